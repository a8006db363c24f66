#pragma once
// Small cairo helpers shared by every drawing routine of the tile generator.
#include <cairo.h>

#include <memory>
#include <string>

namespace tileart {

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};

constexpr Colour Hex(unsigned rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xffu) / 255.0, ((rgb >> 8) & 0xffu) / 255.0, (rgb & 0xffu) / 255.0, a};
}
Colour Mix(Colour a, Colour b, double t);
inline Colour Darker(Colour c, double t) { return Mix(c, Colour{0, 0, 0, c.a}, t); }
inline Colour Lighter(Colour c, double t) { return Mix(c, Colour{1, 1, 1, c.a}, t); }

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  double Cx() const { return x + w / 2; }
  double Cy() const { return y + h / 2; }
  // The point at fractions (u, v) of the box.
  double U(double u) const { return x + u * w; }
  double V(double v) const { return y + v * h; }
  Box Inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A transparent ARGB32 surface.
Surface NewSurface(int width, int height);
// A context with fixed font options (grey antialiasing, no hinting) so text scales cleanly and
// renders the same on every run.
Context NewContext(cairo_surface_t* surface);
// Throws when cairo could not write the file.
void WritePng(cairo_surface_t* surface, const std::string& path);

void SetSource(cairo_t* cr, Colour c);
void RoundedRectPath(cairo_t* cr, Box b, double radius);
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0);
void CirclePath(cairo_t* cr, double cx, double cy, double r);

// Fills the current path, then strokes its contour when outlineWidth > 0; clears the path.
void FillOutlined(cairo_t* cr, Colour fill, Colour outline, double outlineWidth);
// Strokes the current path with round caps; with an outline, a wider dark stroke goes first so
// the line gets a contour. Clears the path.
void StrokeOutlined(cairo_t* cr, Colour colour, double width, Colour outline, double outlineWidth);

struct Font {
  const char* family;
  bool bold;
};
// Ink bounds of `text` set at `size`, relative to the pen position.
Box InkBounds(cairo_t* cr, Font font, double size, const std::string& text);
// The largest size up to `maxSize` at which the ink of `text` fits in w x h.
double FitSize(cairo_t* cr, Font font, double maxSize, const std::string& text, double w, double h);
// Appends the glyph outlines of `text` to the path with their ink centred on (cx, cy).
void CentredTextPath(cairo_t* cr, Font font, double size, const std::string& text, double cx,
                     double cy);

}  // namespace tileart
