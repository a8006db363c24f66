/*
 * A small toolkit over cairo for UI art: colours, canvases and PNG files, paths, blurred shadows,
 * repeating noise, and tiles with their marks. A caller makes or loads a Canvas, draws through its
 * context and saves it. RoundedRect and Star only add to the current path, which the caller then
 * fills or strokes. Shadows go through PaintBlurred, which draws a separate alpha mask and passes
 * it to Blur. Noise builds up from Hash through wrapped lattice gradients to PeriodicNoise,
 * PeriodicFbm and the presampled NoiseField.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace uiart {

// Linear per channel: t = 0 gives a, t = 1 gives b. t is not clamped, so values outside that range
// extrapolate.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// For example, f = -0.25 scales each channel to 75 percent, and f = 0.1 moves it a tenth of the
// way to white.
Rgb Shade(Rgb c, double f) { return f >= 0 ? Mix(c, Rgb{1, 1, 1}, f) : Mix(c, Rgb{0, 0, 0}, -f); }

Canvas::Canvas(int width, int height)
    : Canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

Canvas::Canvas(cairo_surface_t* adopt) : surface_(adopt) {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    // The destructor does not run when a constructor throws, so the adopted surface has to be
    // released here.
    cairo_surface_destroy(surface_);
    throw std::runtime_error("cannot create an image surface");
  }
  // cairo reports failure through the context's status instead of a null pointer; SavePng checks
  // that status before writing.
  cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
  // Both pointers are null in a moved-from canvas.
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), cr_(std::exchange(other.cr_, nullptr)) {}

// Swapping hands the old surface and context to `other`, whose destructor releases them; moving a
// canvas onto itself changes nothing.
Canvas& Canvas::operator=(Canvas&& other) noexcept {
  std::swap(surface_, other.surface_);
  std::swap(cr_, other.cr_);
  return *this;
}

int Canvas::Width() const { return cairo_image_surface_get_width(surface_); }
int Canvas::Height() const { return cairo_image_surface_get_height(surface_); }

Canvas LoadPng(const std::filesystem::path& file) {
  // On failure cairo returns an error surface, not null, which is why the status is tested and the
  // surface still destroyed.
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw std::runtime_error("cannot read " + file.string());
  }
  return Canvas(s);
}

void SavePng(const Canvas& canvas, const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_flush(canvas.Surface());
  // A cairo context keeps its first error and ignores later drawing, so this one check catches a
  // failure from any earlier call on it.
  if (cairo_status(canvas.Cr()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(file.string() + ": drawing failed: " +
                             cairo_status_to_string(cairo_status(canvas.Cr())));
  if (cairo_surface_write_to_png(canvas.Surface(), file.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + file.string());
}

void SetColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  RoundedRect(cr, x, y, w, h, r, r, r, r);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double rTopLeft,
                 double rTopRight, double rBottomRight, double rBottomLeft) {
  const double pi = std::numbers::pi;
  // Without a new sub-path, cairo_arc would draw a line from the current point to the first
  // corner.
  cairo_new_sub_path(cr);
  // The arcs run clockwise from the top-right corner, and cairo joins each to the next with a
  // straight edge. With w = 100 and a radius of 20 this one goes from (x + 80, y) to (x + 100, y +
  // 20).
  cairo_arc(cr, x + w - rTopRight, y + rTopRight, rTopRight, -pi / 2, 0);
  cairo_arc(cr, x + w - rBottomRight, y + h - rBottomRight, rBottomRight, 0, pi / 2);
  cairo_arc(cr, x + rBottomLeft, y + h - rBottomLeft, rBottomLeft, pi / 2, pi);
  cairo_arc(cr, x + rTopLeft, y + rTopLeft, rTopLeft, pi, 1.5 * pi);
  cairo_close_path(cr);
}

// Since the path survives, a caller must stroke it or call cairo_new_path before starting another
// shape, or the next fill covers both.
void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern, so this drops only the local one.
  cairo_pattern_destroy(p);
}

// Sets state only and draws nothing; the settings stay on the context until changed or restored.
void IconStroke(cairo_t* cr, double width, double alpha) {
  SetColor(cr, palette::kIcon, alpha);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Starts straight up, as y grows downwards, and alternates outer and inner vertices: 5 points
    // give 10 vertices 36 degrees apart.
    double a = -pi / 2 + i * pi / points;
    double r = (i % 2 == 0) ? outer : inner;
    cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

namespace {
// One box pass along rows (stride 1) or columns; values beyond the edge count as transparent.
void BoxPass(std::vector<double>& v, int w, int h, int radius, bool horizontal) {
  // Results wait here because the sliding sum still has to subtract original values from behind
  // the current position.
  std::vector<double> line(static_cast<std::size_t>(horizontal ? w : h));
  const int n = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  // The divisor stays the full window width even at the edges, so ink fades there as if surrounded
  // by empty pixels.
  const double norm = 1.0 / (2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> double& {
      return horizontal ? v[static_cast<std::size_t>(l) * w + i]
                        : v[static_cast<std::size_t>(i) * w + l];
    };
    double sum = 0;
    for (int i = 0; i <= std::min(radius, n - 1); ++i) sum += at(i);
    for (int i = 0; i < n; ++i) {
      line[static_cast<std::size_t>(i)] = sum * norm;
      // Slides the window by one. With radius 2, after i = 3 (covering 1 to 5) it adds 6 and drops
      // 1, giving 2 to 6 for i = 4.
      int add = i + radius + 1;
      int drop = i - radius;
      if (add < n) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
    for (int i = 0; i < n; ++i) at(i) = line[static_cast<std::size_t>(i)];
  }
}
}  // namespace

// The box radius is radius / 1.7 rounded, but at least 1, so even radius 0 softens the image
// slightly. The channels are blurred independently, which suits premultiplied colour because
// transparent pixels add no colour of their own.
void Blur(cairo_surface_t* surface, double radius) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int channels = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Three box passes of this width approximate a Gaussian of the given radius (sigma ~ radius/2).
  const int box = std::max(1, static_cast<int>(std::lround(radius / 1.7)));
  // Only the region the ink can reach is worth blurring.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        if (data[y * stride + x * channels + c] != 0) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
  // An empty image has no bounding box, and none of its pixels change.
  if (x1 < 0) return;
  // Three passes spread ink by 3 * box pixels, so a smaller margin would cut the blur off. Radius
  // 6 gives box 4 and a reach of 13.
  const int reach = 3 * box + 1;
  x0 = std::max(0, x0 - reach);
  y0 = std::max(0, y0 - reach);
  x1 = std::min(w - 1, x1 + reach);
  y1 = std::min(h - 1, y1 + reach);
  const int rw = x1 - x0 + 1, rh = y1 - y0 + 1;
  std::vector<double> channel(static_cast<std::size_t>(rw) * rh);
  for (int c = 0; c < channels; ++c) {
    auto at = [&](int x, int y) -> unsigned char& {
      return data[(y0 + y) * stride + (x0 + x) * channels + c];
    };
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x) channel[static_cast<std::size_t>(y) * rw + x] = at(x, y);
    for (int pass = 0; pass < 3; ++pass) {
      BoxPass(channel, rw, rh, box, true);
      BoxPass(channel, rw, rh, box, false);
    }
    // Clamped because rounding errors in the running sums can stray just past the byte range,
    // where the cast would wrap.
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x)
        at(x, y) = static_cast<unsigned char>(
            std::clamp(std::lround(channel[static_cast<std::size_t>(y) * rw + x]), 0L, 255L));
  }
  cairo_surface_mark_dirty(surface);
}

void PaintBlurred(cairo_t* cr, int width, int height, double radius, Rgb color, double alpha,
                  const std::function<void(cairo_t*)>& shape) {
  // One colour: blurring the coverage alone is enough, then the colour is painted through it.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  // The mask has its own context with no transform, and only coverage inside width x height is
  // kept. Anything the shape or its blur puts beyond that is lost.
  cairo_t* mc = cairo_create(mask);
  cairo_set_source_rgba(mc, 0, 0, 0, 1);
  shape(mc);
  cairo_destroy(mc);
  Blur(mask, radius);
  // Save and restore keep the caller's source colour.
  cairo_save(cr);
  SetColor(cr, color, alpha);
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

// Proportions follow h: at h = 200 the shadow drops 7 px with a blur radius of 6, and the rim is 9
// px. The radius should exceed twice the rim, since the sheen's corners use what is left after
// subtracting it.
void ButtonBody(cairo_t* cr, int canvasW, int canvasH, double x, double y, double w, double h,
                double radius) {
  using namespace palette;
  const double shadowDrop = h * 0.035;
  PaintBlurred(cr, canvasW, canvasH, h * 0.03, kInk, 0.45, [&](cairo_t* c) {
    RoundedRect(c, x, y + shadowDrop, w, h, radius);
    cairo_fill(c);
  });
  // Rim, then the body inset by the rim width, then a sheen over the upper half.
  const double rim = std::max(2.0, h * 0.045);
  RoundedRect(cr, x, y, w, h, radius);
  FillVertical(cr, y, y + h, Shade(kJadeDark, 0.1), Shade(kJadeDark, -0.25));
  // FillVertical kept the rim's path; dropping it stops the body's gradient from being filled over
  // the rim too.
  cairo_new_path(cr);
  RoundedRect(cr, x + rim, y + rim, w - 2 * rim, h - 2 * rim, radius - rim);
  FillVertical(cr, y + rim, y + h - rim, kJadeLight, Shade(kJade, -0.12));
  cairo_new_path(cr);
  const double sheenH = (h - 2 * rim) * 0.48;
  RoundedRect(cr, x + rim * 2, y + rim * 1.6, w - 4 * rim, sheenH, radius - 2 * rim,
              radius - 2 * rim, (radius - 2 * rim) * 0.6, (radius - 2 * rim) * 0.6);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y + rim, 0, y + rim + sheenH);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.30);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.04);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Unsigned 32-bit arithmetic wraps by definition, so equal inputs give equal results on any
// platform. The rotation between mixing in x and y keeps the two from being interchangeable.
// Changing a constant changes all noise built on this.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x9e3779b9u;
  h ^= x * 0x85ebca6bu;
  h = (h << 13) | (h >> 19);
  h ^= y * 0xc2b2ae35u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // The top 24 bits over 2^24: the largest result is 16777215 / 16777216, so 1 is never reached.
  return (Hash(x, y, seed) >> 8) / 16777216.0;
}

namespace {
// In C++ % keeps the sign of the dividend, hence the second step: Wrap(-1, 256) goes from -1 to
// 255. The period must be positive.
int Wrap(int i, int period) { return ((i % period) + period) % period; }

// Rises from 0 to 1 with zero first and second derivatives at both ends, so neighbouring noise
// cells join without creases.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Unit vectors evenly spaced around the circle; the 256 entries match the 8-bit index that GradDot
// takes from the hash.
struct Gradients {
  double x[256], y[256];
  Gradients() {
    for (int i = 0; i < 256; ++i) {
      x[i] = std::cos(i * 2 * std::numbers::pi / 256);
      y[i] = std::sin(i * 2 * std::numbers::pi / 256);
    }
  }
};
// Filled during static initialisation, so initialisers of globals in other source files must not
// call the noise functions.
const Gradients kGradients;

double GradDot(int ix, int iy, int px, int py, std::uint32_t seed, double dx, double dy) {
  // Wrapping before hashing is what makes the noise repeat: with a period of 4, column 4 gets the
  // gradient of column 0. The offsets dx and dy stay unwrapped.
  std::uint32_t i = Hash(static_cast<std::uint32_t>(Wrap(ix, px)),
                         static_cast<std::uint32_t>(Wrap(iy, py)), seed) >> 24;
  return kGradients.x[i] * dx + kGradients.y[i] * dy;
}
}  // namespace

double PeriodicNoise(double x, double y, int periodX, int periodY, std::uint32_t seed) {
  // floor, not truncation, keeps the fraction in [0, 1) for negative input: -0.25 falls in cell -1
  // with fraction 0.75.
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  double fx = x - x0;
  double fy = y - y0;
  double n00 = GradDot(x0, y0, periodX, periodY, seed, fx, fy);
  double n10 = GradDot(x0 + 1, y0, periodX, periodY, seed, fx - 1, fy);
  double n01 = GradDot(x0, y0 + 1, periodX, periodY, seed, fx, fy - 1);
  double n11 = GradDot(x0 + 1, y0 + 1, periodX, periodY, seed, fx - 1, fy - 1);
  double u = Fade(fx);
  double v = Fade(fy);
  double nx0 = n00 + (n10 - n00) * u;
  double nx1 = n01 + (n11 - n01) * u;
  // With unit gradients the blend peaks at about 0.707 in the middle of a cell, so the square root
  // of 2 stretches it to the full range. The clamp catches rounding.
  return std::clamp((nx0 + (nx1 - nx0) * v) * 1.41421356, -1.0, 1.0);
}

double PeriodicFbm(double u, double v, int cellsX, int cellsY, int octaves, std::uint32_t seed,
                   double gain) {
  double sum = 0;
  double amp = 1;
  double norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Cells double with each octave (4, 8, 16) and the period doubles with them, so all octaves
    // repeat over the same unit square.
    int cx = cellsX << o;
    int cy = cellsY << o;
    sum += amp * PeriodicNoise(u * cx, v * cy, cx, cy, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amp;
    amp *= gain;
  }
  // Dividing by the summed amplitudes keeps the result within [-1, 1]; three octaves at gain 0.5
  // sum to 1.75. At least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

NoiseField::NoiseField(int cellsX, int cellsY, int octaves, std::uint32_t seed, double gain)
    : values_(kSize * kSize) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      values_[y * kSize + x] =
          PeriodicFbm((x + 0.5) / kSize, (y + 0.5) / kSize, cellsX, cellsY, octaves, seed, gain);
}

double NoiseField::At(int x, int y) const { return values_[Wrap(y, kSize) * kSize + Wrap(x, kSize)]; }

double NoiseField::operator()(double x, double y) const {
  // Samples sit at pixel centres, so (10.5, 20.5) returns At(10, 20) exactly. At x = 0.2 the
  // column becomes -1 with weight 0.7, blending column 255 into column 0.
  double fx = x - 0.5, fy = y - 0.5;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  double tx = fx - x0, ty = fy - y0;
  double a = At(x0, y0) + (At(x0 + 1, y0) - At(x0, y0)) * tx;
  double b = At(x0, y0 + 1) + (At(x0 + 1, y0 + 1) - At(x0, y0 + 1)) * tx;
  return a + (b - a) * ty;
}

// Expects no leftover path on cr, because saving the state does not set the path aside and the
// first fill would include it. The slab adds `depth` to the width and height, which callers must
// leave room for.
void DrawTile(cairo_t* cr, double x, double y, double w, double h, double depth,
              const TileLook& look) {
  const double r = w * 0.13;
  // The slab: the face outline swept toward the lower right, a thin ivory layer over the jade back.
  cairo_save(cr);
  const double step = 0.5;
  // Paints from the deepest copy to the shallowest, so each covers all but a thin edge of the one
  // before. With depth 10, copies from 10 down to 6 take the slab colour and those from 5.5 down
  // the ivory one.
  for (double d = depth; d > 0; d -= step) {
    RoundedRect(cr, x + d, y + d, w, h, r);
    double t = d / depth;
    SetColor(cr, t > 0.55 ? Shade(look.slab, -0.15 * t) : Shade(look.faceLow, -0.12));
    cairo_fill(cr);
  }
  // Stroked before the face is painted, so the face hides the part of this contour that runs
  // beneath it.
  RoundedRect(cr, x + depth, y + depth, w, h, r);
  SetColor(cr, Shade(look.slab, -0.45), 0.6);
  cairo_set_line_width(cr, std::max(0.8, w * 0.012));
  cairo_stroke(cr);
  RoundedRect(cr, x, y, w, h, r);
  cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + w * 0.6, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, look.face.r, look.face.g, look.face.b);
  cairo_pattern_add_color_stop_rgb(p, 1, look.faceLow.r, look.faceLow.g, look.faceLow.b);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  SetColor(cr, look.edge, 0.9);
  cairo_set_line_width(cr, std::max(0.8, w * 0.015));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CentredText(cairo_t* cr, const std::string& text, const char* family, double size, bool bold,
                 double cx, double cy) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Bearings give the ink's offset from the text origin, so subtracting them centres the ink
  // itself. With width 40, x_bearing 3 and cx 100, the origin is 77 and the ink spans 80 to 120.
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

// Takes the same face rectangle as DrawTile and must be called after it, or the face would cover
// the mark.
void DrawFaceMark(cairo_t* cr, FaceMark mark, double x, double y, double w, double h) {
  using namespace palette;
  const double cx = x + w / 2;
  const double cy = y + h / 2;
  cairo_save(cr);
  switch (mark) {
    case FaceMark::Dots: {
      // Five dots: four corners in blue and green, a red centre.
      const double r = w * 0.15;
      const double dx = w * 0.24;
      const double dy = h * 0.25;
      // Used row by row from the top left, so blue lands on one diagonal and green on the other.
      const Rgb colors[] = {Hex(0x1f5f8b), Hex(0x2a7a4a), Hex(0x2a7a4a), Hex(0x1f5f8b)};
      int i = 0;
      for (int sy : {-1, 1})
        for (int sx : {-1, 1}) {
          cairo_arc(cr, cx + sx * dx, cy + sy * dy, r, 0, 2 * std::numbers::pi);
          SetColor(cr, colors[i++]);
          cairo_fill(cr);
          cairo_arc(cr, cx + sx * dx, cy + sy * dy, r * 0.45, 0, 2 * std::numbers::pi);
          SetColor(cr, kCream);
          cairo_fill(cr);
        }
      cairo_arc(cr, cx, cy, r * 1.1, 0, 2 * std::numbers::pi);
      SetColor(cr, kRed);
      cairo_fill(cr);
      cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * std::numbers::pi);
      SetColor(cr, kCream);
      cairo_fill(cr);
      break;
    }
    case FaceMark::Bamboo: {
      // Three stalks with nodes.
      const double sw = w * 0.13;
      const double sh = h * 0.62;
      for (int i = -1; i <= 1; ++i) {
        double sx = cx + i * w * 0.24 - sw / 2;
        // The middle stalk sits slightly higher than the outer two.
        double sy = cy - sh / 2 + (i == 0 ? -h * 0.02 : h * 0.03);
        RoundedRect(cr, sx, sy, sw, sh, sw / 2);
        SetColor(cr, i == 0 ? kRed : Hex(0x2a7a4a));
        cairo_fill(cr);
        for (double t : {0.33, 0.66}) {
          cairo_move_to(cr, sx - sw * 0.15, sy + sh * t);
          cairo_line_to(cr, sx + sw * 1.15, sy + sh * t);
        }
        SetColor(cr, kCream);
        cairo_set_line_width(cr, sh * 0.035);
        cairo_stroke(cr);
      }
      break;
    }
    case FaceMark::RedDragon:
      SetColor(cr, kRed);
      // cairo's toy font API substitutes another font when this family is missing, without
      // reporting an error, so the glyph depends on the installed fonts.
      CentredText(cr, "\xe4\xb8\xad", "WenQuanYi Micro Hei", h * 0.62, true, cx, cy);
      break;
    case FaceMark::GreenDragon:
      SetColor(cr, Hex(0x2a7a4a));
      CentredText(cr, "\xe7\x99\xbc", "WenQuanYi Micro Hei", h * 0.56, true, cx, cy);
      break;
    case FaceMark::Wind:
      SetColor(cr, kInk);
      CentredText(cr, "\xe6\x9d\xb1", "WenQuanYi Micro Hei", h * 0.58, true, cx, cy);
      break;
  }
  cairo_restore(cr);
}

}  // namespace uiart
