// Main menu pictures: one square size for all three so the menu lays them out as equals.
#include <cmath>
#include <numbers>

#include "pieces.h"

namespace uiart {
namespace {

// Draws the three main menu pictures, each on its own square canvas that is saved as a PNG.
// WriteMenuPictures calls one function per picture, and these share only the canvas size and the
// palette. Each paints blurred shadows before the shapes that cast them, since later drawing
// covers earlier. The themes picture also needs the finished background tiles, passed in theme
// order, so those must be made first.
constexpr int kMenuSize = 400;
constexpr double kPi = std::numbers::pi;

// A small pyramid of plain tiles with a red dragon on top: each layer shifted up-left, drawn
// back to front.
void PlayPicture(const std::filesystem::path& file) {
  using namespace palette;
  Canvas canvas(kMenuSize, kMenuSize);
  cairo_t* cr = canvas.Cr();
  const double tw = 100, th = 122, depth = 13, shift = 14;
  struct Layer {
    int cols, rows;
  };
  const Layer layers[] = {{3, 2}, {2, 1}, {1, 1}};
  // Centres the three-tile-wide bottom layer, then moves left by half the slab and right by half a
  // shift to balance the upper layers: 200 - 150 - 6.5 + 7 = 50.5.
  const double x0 = kMenuSize / 2.0 - 1.5 * tw - depth / 2 + shift / 2;
  const double y0 = kMenuSize / 2.0 - th - depth / 2 + shift / 2;
  PaintBlurred(cr, kMenuSize, kMenuSize, 10, kInk, 0.5, [&](cairo_t* c) {
    RoundedRect(c, x0 + 6, y0 + 12, 3 * tw + depth, 2 * th + depth, 14);
    cairo_fill(c);
  });
  for (int l = 0; l < 3; ++l) {
    const Layer& layer = layers[l];
    // Each column fewer than three moves the layer in by half a tile, which centres it on the base
    // before the shift. The top tile lands at 50.5 + 100 - 28 = 122.5.
    double lx = x0 + (3 - layer.cols) * tw / 2 - l * shift;
    double ly = y0 + (2 - layer.rows) * th / 2 - l * shift;
    TileLook look;
    // Higher tiles catch a little more light.
    look.face = Shade(kCream, 0.3 * l);
    look.faceLow = Shade(kCreamDark, 0.12 * l);
    for (int r = 0; r < layer.rows; ++r)
      for (int c = 0; c < layer.cols; ++c)
        DrawTile(cr, lx + c * tw, ly + r * th, tw, th, depth, look);
    // The top layer is a single tile, so the layer corner is also the corner of the tile that gets
    // the mark.
    if (l == 2) DrawFaceMark(cr, FaceMark::RedDragon, lx, ly, tw, th);
  }
  SavePng(canvas, file);
}

// Five tile faces fanned out from a point below the picture.
void TilesPicture(const std::filesystem::path& file) {
  using namespace palette;
  Canvas canvas(kMenuSize, kMenuSize);
  cairo_t* cr = canvas.Cr();
  const double tw = 110, th = 134, depth = 12;
  const double pivotX = kMenuSize / 2.0, pivotY = 378;
  const FaceMark marks[] = {FaceMark::Wind, FaceMark::Bamboo, FaceMark::RedDragon, FaceMark::Dots,
                            FaceMark::GreenDragon};
  for (int i = 0; i < 5; ++i) {
    // Angles run from -0.56 to 0.56 radians, with the middle tile upright.
    double angle = (i - 2) * 0.28;
    // Cairo applies the last transform to the points first: the tile is moved until its bottom
    // centre sits 128 above the origin, then turned, then carried to the pivot. The upright tile
    // thus spans y 116 to 250. Shadow and tile share this so they stay aligned.
    auto place = [&](cairo_t* c) {
      cairo_translate(c, pivotX, pivotY);
      cairo_rotate(c, angle);
      cairo_translate(c, -tw / 2, -th - 128);
    };
    // Painted per tile inside the loop, so each shadow also falls on the tiles already drawn.
    PaintBlurred(cr, kMenuSize, kMenuSize, 8, kInk, 0.4, [&](cairo_t* c) {
      place(c);
      RoundedRect(c, 5, 8, tw + depth, th + depth, 14);
      cairo_fill(c);
    });
    // Without save and restore the rotations would add up from tile to tile.
    cairo_save(cr);
    place(cr);
    DrawTile(cr, 0, 0, tw, th, depth);
    DrawFaceMark(cr, marks[i], 0, 0, tw, th);
    cairo_restore(cr);
  }
  SavePng(canvas, file);
}

// A painter's palette whose paint blobs are the five background themes.
void ThemesPicture(const std::filesystem::path& file, const std::vector<Canvas>& tiles) {
  using namespace palette;
  Canvas canvas(kMenuSize, kMenuSize);
  cairo_t* cr = canvas.Cr();
  auto board = [](cairo_t* c) {
    // A rounded kidney shape with a thumb hole on the lower right.
    cairo_save(c);
    cairo_translate(c, 200, 205);
    cairo_rotate(c, -0.25);
    cairo_scale(c, 1.0, 0.82);
    cairo_move_to(c, 40, 150);
    cairo_curve_to(c, -90, 175, -185, 95, -180, -10);
    cairo_curve_to(c, -175, -120, -70, -180, 50, -170);
    cairo_curve_to(c, 150, -162, 195, -95, 182, -20);
    cairo_curve_to(c, 172, 40, 120, 30, 100, 70);
    cairo_curve_to(c, 85, 100, 115, 140, 40, 150);
    cairo_close_path(c);
    // Starts the hole as a separate outline; otherwise cairo would draw a line from the board's
    // edge to the arc.
    cairo_new_sub_path(c);
    // The hole runs against the direction of the outline, so the winding rule sums to zero inside
    // it and leaves it unfilled.
    cairo_arc_negative(c, 125, 5, 24, 0, -2 * kPi);
    cairo_close_path(c);
    // Restoring drops the squash and rotation but keeps the path, so the later stroke has an even
    // width all round.
    cairo_restore(c);
  };
  PaintBlurred(cr, kMenuSize, kMenuSize, 12, kInk, 0.5, [&](cairo_t* c) {
    cairo_translate(c, 6, 12);
    board(c);
    cairo_fill(c);
  });
  board(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_pattern_t* wood = cairo_pattern_create_linear(60, 60, 340, 340);
  cairo_pattern_add_color_stop_rgb(wood, 0, 0.93, 0.82, 0.62);
  cairo_pattern_add_color_stop_rgb(wood, 1, 0.80, 0.64, 0.42);
  cairo_set_source(cr, wood);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(wood);
  SetColor(cr, Hex(0x8a6238));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);

  // Blob centres in canvas pixels, one per theme. Raising kThemeCount without adding entries here
  // would leave zeros and put the new blobs in the top left corner.
  const double spots[kThemeCount][2] = {{95, 190}, {120, 112}, {200, 82}, {282, 100}, {185, 270}};
  for (int t = 0; t < kThemeCount; ++t) {
    // at() throws if fewer tiles than themes were passed in.
    const Canvas& tile = tiles.at(static_cast<std::size_t>(t));
    const double cx = spots[t][0], cy = spots[t][1], r = 38;
    cairo_arc(cr, cx + 2, cy + 4, r, 0, 2 * kPi);
    SetColor(cr, kInk, 0.3);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile.Surface());
    // The tile's origin is not at the blob's edge, so repeating is needed: the blob at y 82 starts
    // at 44, while its tile starts at 49.2.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // A pattern matrix maps canvas to tile, so the factor is inverted: 1 / 0.6 shows the tile at
    // 60 percent, and a 256-pixel tile repeats every 153.6 pixels.
    cairo_matrix_init_scale(&m, 1 / 0.6, 1 / 0.6);
    cairo_matrix_translate(&m, -cx * 0.6, -cy * 0.6);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetColor(cr, Hex(0xfff4dc), 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // A wet highlight on each blob.
    cairo_arc(cr, cx - r * 0.35, cy - r * 0.4, r * 0.22, 0, 2 * kPi);
    SetColor(cr, Rgb{1, 1, 1}, 0.22);
    cairo_fill(cr);
  }
  SavePng(canvas, file);
}

}  // namespace

void WriteMenuPictures(const std::filesystem::path& out, const std::vector<Canvas>& themeTiles) {
  PlayPicture(out / "UI/Menu/play.png");
  TilesPicture(out / "UI/Menu/tiles.png");
  ThemesPicture(out / "UI/Menu/themes.png", themeTiles);
}

}  // namespace uiart
