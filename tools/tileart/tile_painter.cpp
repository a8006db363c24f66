#include "tile_painter.h"

#include "motifs.h"

namespace tileart {

namespace {

Box FaceBox(double shift) { return {kMargin + shift, kMargin + shift, kFaceWidth, kFaceHeight}; }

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

}  // namespace

Surface PaintTile(const TileStyle& style, const Face& face) {
  Surface surface = NewSurface(kTileWidth, kTileHeight);
  Context cr = NewContext(surface.get());
  PaintSlab(cr.get(), style);
  PaintFace(cr.get(), style);
  cairo_save(cr.get());
  cairo_translate(cr.get(), kMargin, kMargin);
  DrawFaceContent(cr.get(), style, face);
  cairo_restore(cr.get());
  return surface;
}

}  // namespace tileart
