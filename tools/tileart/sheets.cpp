#include "sheets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "motifs.h"
#include "tile_painter.h"

namespace tileart {

namespace {

size_t FaceIndex(const std::string& name) {
  const auto& faces = AllFaces();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (faces[i].name == name) return i;
  }
  throw std::invalid_argument("unknown face " + name);
}

// Draws a tile image scaled so its centre lands on (cx, cy).
void DrawTileAt(cairo_t* cr, cairo_surface_t* tile, double cx, double cy, double scale,
                double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, tile, -kTileWidth / 2.0, -kTileHeight / 2.0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

Surface MakeThumbnail(const std::vector<Surface>& tiles) {
  constexpr int kWidth = 360;
  constexpr int kHeight = 300;
  Surface surface = NewSurface(kWidth, kHeight);
  Context cr = NewContext(surface.get());
  // A small block of six faces packed as on the board: each kind of artwork of the set shows
  // whole, and the slabs show the set's thickness.
  const std::array<const char*, 6> names = {"bamboo_1", "dot_5",  "simbol_8",
                                            "dragon_1", "wind_1", "flower_1"};
  const double scale = 0.62;
  const double faceW = kFaceWidth * scale;
  const double faceH = kFaceHeight * scale;
  const double slab = kSlab * scale;
  const double left = (kWidth - 3 * faceW - slab) / 2;
  const double top = (kHeight - 2 * faceH - slab) / 2;
  // Shadow under the block so it reads on any panel colour.
  for (int blur = 0; blur < 5; ++blur) {
    const double grow = 8.0 - blur * 2.0;
    RoundedRectPath(cr.get(), {left + 5 - grow, top + 7 - grow, 3 * faceW + slab + 2 * grow,
                               2 * faceH + slab + 2 * grow}, 14 + grow);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.06);
    cairo_fill(cr.get());
  }
  // Back to front: rows from the top, columns from the left, so each slab tucks under the
  // neighbour to its lower right.
  for (size_t i = 0; i < names.size(); ++i) {
    const double col = static_cast<double>(i % 3);
    const double row = static_cast<double>(i / 3);
    const double faceCx = left + faceW * (col + 0.5);
    const double faceCy = top + faceH * (row + 0.5);
    DrawTileAt(cr.get(), tiles[FaceIndex(names[i])].get(), faceCx, faceCy, scale, 0);
  }
  return surface;
}

Surface MakeContactSheet(const std::vector<Surface>& tiles, double scale) {
  const std::array<std::array<int, 2>, 5> rows = {{{0, 9}, {9, 9}, {18, 9}, {27, 7}, {34, 8}}};
  // A cell holds what a tile shows: the face, then slab and shadow to its right and below; the
  // image's empty top and left margins stay out of the layout.
  const double shown = kTileWidth - kMargin;
  const double cellTileW = shown * scale;
  const double cellTileH = (kTileHeight - kMargin) * scale;
  const double labelSize = std::max(9.0, 16 * scale);
  const double gap = std::max(4.0, 12 * scale);
  const double cellW = cellTileW + gap;
  const double cellH = cellTileH + labelSize * 1.6 + gap;
  const int width = static_cast<int>(std::ceil(cellW * 9 + gap));
  const int height = static_cast<int>(std::ceil(cellH * static_cast<double>(rows.size()) + gap));
  Surface surface = NewSurface(width, height);
  Context cr = NewContext(surface.get());
  cairo_set_source_rgb(cr.get(), 0.27, 0.36, 0.32);
  cairo_paint(cr.get());
  const Font label{"DejaVu Sans", false};
  const double faceW = kFaceWidth * scale;
  const double faceH = kFaceHeight * scale;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < rows[r][1]; ++c) {
      const size_t i = static_cast<size_t>(rows[r][0] + c);
      const double x = gap + c * cellW;
      const double y = gap + static_cast<double>(r) * cellH;
      DrawTileAt(cr.get(), tiles[i].get(), x + faceW / 2, y + faceH / 2, scale, 0);
      const std::string& name = AllFaces()[i].name;
      const Box ink = InkBounds(cr.get(), label, labelSize, name);
      cairo_move_to(cr.get(), x + faceW / 2 - ink.w / 2 - ink.x, y + cellTileH + labelSize * 1.15);
      cairo_text_path(cr.get(), name.c_str());
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_fill(cr.get());
    }
  }
  return surface;
}

}  // namespace tileart
