#pragma once
// Drawing helpers shared by every piece of UI art: colours, canvases, shapes, the button and icon
// look, soft shadows, periodic noise and the tile silhouette.
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace uiart {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

constexpr Rgb Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}
Rgb Mix(Rgb a, Rgb b, double t);
// f > 0 moves toward white, f < 0 toward black.
Rgb Shade(Rgb c, double f);

// The house palette: jade for controls, cream for tiles and panels, gold for accents.
namespace palette {
constexpr Rgb kJade = Hex(0x2f8f6f);
constexpr Rgb kJadeLight = Hex(0x56b892);
constexpr Rgb kJadeDark = Hex(0x17533f);
constexpr Rgb kCream = Hex(0xfbf4e2);
constexpr Rgb kCreamDark = Hex(0xe6d6b3);
constexpr Rgb kGold = Hex(0xe3b451);
constexpr Rgb kGoldDark = Hex(0xa87a22);
constexpr Rgb kInk = Hex(0x1b2624);
constexpr Rgb kRed = Hex(0xb8322c);
constexpr Rgb kIcon = Hex(0xfff9ec);
}  // namespace palette

// An ARGB32 image surface with a context on it.
class Canvas {
 public:
  Canvas(int width, int height);
  // Takes ownership of an existing image surface (e.g. one loaded from a PNG).
  explicit Canvas(cairo_surface_t* adopt);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas(Canvas&& other) noexcept;
  Canvas& operator=(Canvas&& other) noexcept;

  cairo_t* Cr() const { return cr_; }
  cairo_surface_t* Surface() const { return surface_; }
  int Width() const;
  int Height() const;

 private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

Canvas LoadPng(const std::filesystem::path& file);
// Writes the canvas, creating folders; throws on failure.
void SavePng(const Canvas& canvas, const std::filesystem::path& file);

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Radii clockwise from the top-left corner.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double rTopLeft,
                 double rTopRight, double rBottomRight, double rBottomLeft);
// Fills the current path with a vertical gradient from y0 to y1 and keeps the path.
void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);
// The stroke every icon uses: cream, round caps and joins.
void IconStroke(cairo_t* cr, double width, double alpha = 1.0);
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points);

// Box blur (three passes, close to a Gaussian) of a premultiplied ARGB32 or an A8 image in place.
void Blur(cairo_surface_t* surface, double radius);
// Paints `shape` blurred onto cr in one colour: soft shadows and glows. The callback draws
// (fills or strokes; its source is already set) in the target's pixel coordinates.
void PaintBlurred(cairo_t* cr, int width, int height, double radius, Rgb color, double alpha,
                  const std::function<void(cairo_t*)>& shape);

// The shared look of round and wide buttons: jade body, darker rim, top sheen, soft shadow.
void ButtonBody(cairo_t* cr, int canvasW, int canvasH, double x, double y, double w, double h,
                double radius);

// Periodic gradient noise in [-1, 1]: lattice coordinates wrap at periodX/periodY cells, so a
// texture sampled over exactly one period repeats without a seam.
double PeriodicNoise(double x, double y, int periodX, int periodY, std::uint32_t seed);
// Sum of octaves on (u, v) in [0, 1): the first octave has cellsX x cellsY cells.
double PeriodicFbm(double u, double v, int cellsX, int cellsY, int octaves, std::uint32_t seed,
                   double gain = 0.5);
// PeriodicFbm over one 256 px period, sampled once per pixel centre and read back bilinearly
// with wrap-around: patterns sampled many times per pixel cost one lookup, and stay periodic.
class NoiseField {
 public:
  static constexpr int kSize = 256;
  NoiseField(int cellsX, int cellsY, int octaves, std::uint32_t seed, double gain = 0.5);
  double operator()(double x, double y) const;  // pixel coordinates, any range
  double At(int x, int y) const;                // one pixel, wrapped

 private:
  std::vector<double> values_;
};

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// Uniform in [0, 1) from a hash.
double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed);

// A mahjong tile seen from the lower right: the face at (x, y, w, h) and its slab of `depth`
// pixels below and to the right.
struct TileLook {
  Rgb face = palette::kCream;
  Rgb faceLow = palette::kCreamDark;
  Rgb slab = palette::kJade;
  Rgb edge = Hex(0x8c7a58);
};
void DrawTile(cairo_t* cr, double x, double y, double w, double h, double depth,
              const TileLook& look = {});

// Simple marks for tile faces in menu art: they only need to read as mahjong at a glance.
enum class FaceMark { Dots, Bamboo, RedDragon, GreenDragon, Wind };
void DrawFaceMark(cairo_t* cr, FaceMark mark, double x, double y, double w, double h);

// Text with the toy API, centred at (cx, cy) by its ink extents.
void CentredText(cairo_t* cr, const std::string& text, const char* family, double size, bool bold,
                 double cx, double cy);

}  // namespace uiart
