#include "tile_painter.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tileart {

namespace {

Box FaceBox(double shift) { return {kMargin + shift, kMargin + shift, kFaceWidth, kFaceHeight}; }

// Separable Gaussian blur of an A8 surface in place, the kernel cut at r px.
void BlurAlpha(cairo_surface_t* mask, int r) {
  cairo_surface_flush(mask);
  const int w = cairo_image_surface_get_width(mask);
  const int h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  if (r <= 0) return;
  const double sigma = r / 2.5;
  std::vector<double> kernel(static_cast<size_t>(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) {
    sum += kernel[static_cast<size_t>(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
  }
  for (double& k : kernel) k /= sum;

  std::vector<double> src(static_cast<size_t>(w * h)), tmp(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[static_cast<size_t>(y * w + x)] = data[y * stride + x];
  // Beyond the image edge counts as empty: the shadow never reaches the border anyway.
  const auto pass = [&](const std::vector<double>& in, std::vector<double>& out, int dx, int dy) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double acc = 0;
        for (int i = -r; i <= r; ++i) {
          const int sx = x + i * dx, sy = y + i * dy;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          acc += kernel[static_cast<size_t>(i + r)] * in[static_cast<size_t>(sy * w + sx)];
        }
        out[static_cast<size_t>(y * w + x)] = acc;
      }
    }
  };
  pass(src, tmp, 1, 0);
  pass(tmp, src, 0, 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      data[y * stride + x] =
          static_cast<unsigned char>(std::lround(src[static_cast<size_t>(y * w + x)]));
    }
  }
  cairo_surface_mark_dirty(mask);
}

// The outline of the whole tile, face and slab.
void TileOutlinePath(cairo_t* cr, const TileStyle& s, double shift) {
  for (int d = 0; d <= kSlab; ++d) RoundedRectPath(cr, FaceBox(d + shift), s.cornerRadius);
}

void PaintShadow(cairo_t* cr, const TileStyle& s, const ShadowLayer& layer) {
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, kTileWidth, kTileHeight));
  {
    Context mc = NewContext(mask.get());
    // The outline's rectangles overlap; the winding fill makes one solid shape of them.
    TileOutlinePath(mc.get(), s, layer.offset);
    cairo_set_fill_rule(mc.get(), CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(mc.get(), 0, 0, 0, 1);
    cairo_fill(mc.get());
  }
  BlurAlpha(mask.get(), layer.blur);
  cairo_set_source_rgba(cr, 0.02, 0.04, 0.03, layer.alpha);
  cairo_mask_surface(cr, mask.get(), 0, 0);
}

void PaintSlab(cairo_t* cr, const TileStyle& s) {
  // The contour: every layer's outline stroked wide; the layers filled on top leave only the
  // outer edge of the union visible.
  for (int d = kSlab; d >= 0; --d) {
    RoundedRectPath(cr, FaceBox(d), s.cornerRadius);
  }
  SetSource(cr, s.slabLine);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  for (int d = kSlab; d >= 1; --d) {
    Colour c = d > s.slabNearDepth ? s.slabFar : s.slabNear;
    if (s.shaded) c = Darker(c, 0.18 * d / kSlab);
    RoundedRectPath(cr, FaceBox(d), s.cornerRadius);
    SetSource(cr, c);
    cairo_fill(cr);
  }
  if (s.shaded) {
    // A light line where the near layer meets the back gives the slab its two-material look.
    RoundedRectPath(cr, FaceBox(s.slabNearDepth + 0.5), s.cornerRadius);
    SetSource(cr, Lighter(s.slabFar, 0.25));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  }
}

void PaintFace(cairo_t* cr, const TileStyle& s) {
  const Box face = FaceBox(0);
  RoundedRectPath(cr, face, s.cornerRadius);
  cairo_pattern_t* grad = cairo_pattern_create_linear(0, face.y, 0, face.y + face.h);
  cairo_pattern_add_color_stop_rgb(grad, 0, s.faceTop.r, s.faceTop.g, s.faceTop.b);
  cairo_pattern_add_color_stop_rgb(grad, 1, s.faceBottom.r, s.faceBottom.g, s.faceBottom.b);
  cairo_set_source(cr, grad);
  cairo_fill(cr);
  cairo_pattern_destroy(grad);
  if (s.shaded) {
    // Soft bevel: light on the upper left, shade on the lower right.
    RoundedRectPath(cr, face.Inset(3), s.cornerRadius - 3);
    cairo_pattern_t* bevel = cairo_pattern_create_linear(face.x, face.y, face.x + face.w,
                                                         face.y + face.h);
    cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(bevel, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(bevel, 1, 0.45, 0.35, 0.15, 0.35);
    cairo_set_source(cr, bevel);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_pattern_destroy(bevel);
  }
  const double w = s.faceRimWidth;
  RoundedRectPath(cr, face.Inset(w / 2), s.cornerRadius - w / 2);
  SetSource(cr, s.faceRim);
  cairo_set_line_width(cr, w);
  cairo_stroke(cr);
}

// The face must stay centred in the image, so nothing may spill into the top or left margin
// beyond the contour's half width; a shadow or slab change that breaks this stops the build.
void CheckTopLeftClear(cairo_surface_t* tile) {
  cairo_surface_flush(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  const unsigned char* data = cairo_image_surface_get_data(tile);
  constexpr int kContour = 2;
  for (int y = 0; y < kTileHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < kTileWidth; ++x) {
      const bool margin = x < kMargin - kContour || y < kMargin - kContour;
      if (margin && (row[x] >> 24) != 0) {
        throw std::logic_error("tile art reaches the top or left margin at " + std::to_string(x) +
                               "," + std::to_string(y));
      }
    }
  }
}

}  // namespace

Surface PaintTile(const TileStyle& style, const Face& face) {
  Surface surface = NewSurface(kTileWidth, kTileHeight);
  Context cr = NewContext(surface.get());
  for (const ShadowLayer& layer : kShadowLayers) PaintShadow(cr.get(), style, layer);
  PaintSlab(cr.get(), style);
  PaintFace(cr.get(), style);
  cairo_save(cr.get());
  cairo_translate(cr.get(), kMargin, kMargin);
  DrawFaceContent(cr.get(), style, face);
  cairo_restore(cr.get());
  CheckTopLeftClear(surface.get());
  return surface;
}

}  // namespace tileart
