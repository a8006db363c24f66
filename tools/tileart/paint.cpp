/*
 * Builds cairo paths for shapes and text, paints them, and handles the surface setup and PNG
 * output around that. The path helpers append to the context's current path, so several shapes can
 * be gathered before one FillOutlined or StrokeOutlined call paints and clears them. Text joins
 * the same flow once it has been measured through InkBounds. Source colour, line width and
 * selected font stay changed on the context after a call.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tileart {

Colour Mix(Colour a, Colour b, double t) {
  // Alpha is blended too, and t is not clamped: 0 gives a, 1 gives b, and 0.25 between 0.2 and 1.0
  // gives 0.4.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Surface NewSurface(int width, int height) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // Cairo reports failure through an error surface, not a null pointer, so the status must be
  // tested.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cairo could not create a surface");
  }
  return s;
}

Context NewContext(cairo_surface_t* surface) {
  Context cr(cairo_create(surface));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr.get(), options);
  cairo_font_options_destroy(options);
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  return cr;
}

void WritePng(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path);
  }
}

void SetSource(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRectPath(cairo_t* cr, Box b, double radius) {
  // Capping at half the shorter side keeps the corner arcs from overlapping: a 100 x 20 box with
  // radius 14 gets 10.
  const double r = std::min({radius, b.w / 2, b.h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.x + b.w - r, b.y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, M_PI / 2);
  cairo_arc(cr, b.x + r, b.y + b.h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, b.x + r, b.y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  // Restoring before any stroke keeps the line width even; the path keeps its stretched shape.
  cairo_restore(cr);
}

void CirclePath(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr);
}

void FillOutlined(cairo_t* cr, Colour fill, Colour outline, double outlineWidth) {
  SetSource(cr, fill);
  if (outlineWidth > 0) {
    cairo_fill_preserve(cr);
    SetSource(cr, outline);
    cairo_set_line_width(cr, outlineWidth);
    // The stroke is centred on the contour, so a width of 4 covers 2 units of the fill.
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

void StrokeOutlined(cairo_t* cr, Colour colour, double width, Colour outline,
                    double outlineWidth) {
  if (outlineWidth > 0) {
    SetSource(cr, outline);
    // Width 6 with outline 2 strokes 10 first, leaving 2 visible on each side.
    cairo_set_line_width(cr, width + 2 * outlineWidth);
    cairo_stroke_preserve(cr);
  }
  SetSource(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

static void SelectFont(cairo_t* cr, Font font, double size) {
  cairo_select_font_face(cr, font.family, CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

Box InkBounds(cairo_t* cr, Font font, double size, const std::string& text) {
  SelectFont(cr, font, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return {e.x_bearing, e.y_bearing, e.width, e.height};
}

double FitSize(cairo_t* cr, Font font, double maxSize, const std::string& text, double w,
               double h) {
  const Box ink = InkBounds(cr, font, maxSize, text);
  double scale = 1.0;
  // Blank text has no ink, so the guard avoids dividing by zero.
  if (ink.w > 0) scale = std::min(scale, w / ink.w);
  if (ink.h > 0) scale = std::min(scale, h / ink.h);
  // Ink grows in proportion to size: 80 x 50 at size 100 fits 40 x 40 at 50.
  return maxSize * scale;
}

void CentredTextPath(cairo_t* cr, Font font, double size, const std::string& text, double cx,
                     double cy) {
  // This also selects the font that cairo_text_path uses below.
  const Box ink = InkBounds(cr, font, size, text);
  // Subtracting the bearing centres the ink, not the advance: cx 50, ink.x 2 and ink.w 20 put the
  // pen at 38 and the ink at 40 to 60.
  cairo_move_to(cr, cx - ink.x - ink.w / 2, cy - ink.y - ink.h / 2);
  cairo_text_path(cr, text.c_str());
}

}  // namespace tileart
