// Background themes: each a 256 px tile the game repeats across the window, so every pattern here
// is a function with a period that divides 256 and the edges meet by construction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "pieces.h"

namespace uiart {
namespace {

constexpr double kSize = kThemeTileSize;

double Smoothstep(double a, double b, double x) {
  double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Coverage of a line of half-width `half` at distance d, about one pixel of antialiasing.
double LineCover(double d, double half) { return std::clamp(half + 0.5 - d, 0.0, 1.0); }

double PosMod(double a, double m) { return a - m * std::floor(a / m); }

using Shader = std::function<Rgb(double x, double y)>;

static_assert(NoiseField::kSize == kThemeTileSize);

// Felt: green cloth with a fibre texture. Anything broad would show the 256 px repeat across a
// large window, so the mottling stays faint and fine.
Shader Felt() {
  auto mottle = std::make_shared<NoiseField>(8, 8, 3, 11);
  auto fibre = std::make_shared<NoiseField>(64, 32, 2, 12);
  auto fuzz = std::make_shared<NoiseField>(128, 128, 1, 13);
  return [=](double x, double y) {
    return Shade(Hex(0x2d6a49),
                 0.03 * (*mottle)(x, y) + 0.05 * (*fibre)(x, y) + 0.035 * (*fuzz)(x, y));
  };
}

// Dark jade stone with a double-lined diamond lattice and rings where the lines cross.
Shader JadeLattice() {
  auto stone = std::make_shared<NoiseField>(4, 4, 5, 21);
  auto vein = std::make_shared<NoiseField>(2, 2, 4, 22);
  return [=](double x, double y) {
    Rgb c = Shade(Hex(0x1d4a41), 0.06 * (*stone)(x, y));
    c = Mix(c, Hex(0x2a5f52), 0.22 * (1 - Smoothstep(0.0, 0.12, std::abs((*vein)(x, y)))));
    const double cell = 64;
    const double s2 = std::sqrt(2.0);
    double line = 0;
    for (double t : {PosMod(x + y, cell), PosMod(x - y, cell)}) {
      double d = std::min(t, cell - t) / s2;  // distance to the nearest lattice line
      line = std::max(line, LineCover(std::abs(d - 3.0), 0.65));
    }
    // Nodes where both diagonal families cross: multiples of 32 with an even sum.
    double nx = std::round(x / 32), ny = std::round(y / 32);
    double best = 1e9;
    for (double ox : {-1.0, 0.0, 1.0})
      for (double oy : {-1.0, 0.0, 1.0}) {
        double ix = nx + ox, iy = ny + oy;
        if (static_cast<long>(PosMod(ix + iy, 2)) != 0) continue;
        best = std::min(best, std::hypot(x - ix * 32, y - iy * 32));
      }
    // Inside the ring the lattice stops so the node reads as a small medallion.
    if (best < 8.5) line = 0;
    line = std::max(line, LineCover(std::abs(best - 7.5), 0.8));
    line = std::max(line, LineCover(best, 1.6));
    return Mix(c, Hex(0x3f7a68), 0.55 * line);
  };
}

// Deep blue overlapping wave scales: circles of rings in staggered rows, each row drawn over the
// one above it.
Shader BlueWaves() {
  auto tone = std::make_shared<NoiseField>(2, 2, 4, 31);
  return [=](double x, double y) {
    const double r = 32;  // circle radius; rows every r/2, columns every 2r
    const double rowStep = r / 2;
    int jMax = static_cast<int>(std::floor((y + r) / rowStep));
    double dist = -1;
    for (int j = jMax; j >= jMax - 5; --j) {
      double cy = j * rowStep;
      double off = (PosMod(j, 2) != 0) ? r : 0;
      double cx = std::round((x - off) / (2 * r)) * 2 * r + off;
      double d = std::hypot(x - cx, y - cy);
      if (d < r) {
        dist = d;
        break;
      }
    }
    Rgb c = Shade(Hex(0x1a3159), 0.05 * (*tone)(x, y));
    if (dist < 0) return c;
    // Rings every 7 px from the rim inward; the rim ring is the strongest.
    double fromRim = r - dist;
    double ring = PosMod(fromRim + 3.5, 7.0) - 3.5;
    double k = LineCover(std::abs(ring), 0.85) * (fromRim < 3.5 ? 1.0 : 0.7);
    if (dist < 4) k = std::max(k, 0.7 * LineCover(dist, 2.0));
    return Mix(c, Hex(0x34578c), 0.6 * k);
  };
}

// Warm wood: four planks (their seams off the tile edge), long grain streaks that drift and
// vary in strength, one butt joint per plank, staggered like a real floor.
Shader Wood() {
  constexpr int kPlanks = 4;
  std::vector<std::shared_ptr<NoiseField>> drift, wobble, strength, fibre;
  for (int p = 0; p < kPlanks; ++p) {
    auto seed = static_cast<std::uint32_t>(41 + p * 7);
    drift.push_back(std::make_shared<NoiseField>(1, 2, 2, seed));
    wobble.push_back(std::make_shared<NoiseField>(3, 8, 2, seed + 1));
    strength.push_back(std::make_shared<NoiseField>(4, 8, 2, seed + 2));
    fibre.push_back(std::make_shared<NoiseField>(4, 96, 2, seed + 3));
  }
  return [=](double x, double y) {
    const double plankH = kSize / kPlanks;
    const double joints[kPlanks] = {44, 172, 108, 236};
    const double tones[kPlanks] = {0.02, -0.04, 0.05, -0.01};
    double shifted = y + plankH / 2;
    int plank = static_cast<int>(PosMod(std::floor(shifted / plankH), kPlanks));
    double ly = PosMod(shifted, plankH);
    double warp = (*drift[plank])(x, y) * 14 + (*wobble[plank])(x, y) * 2.5;
    double g = PosMod((ly + warp) / 4.3, 1.0);
    double line = Smoothstep(0.6, 0.9, g) * (1 - Smoothstep(0.9, 1.0, g));
    double k = 0.35 + 0.5 * Smoothstep(-0.3, 0.5, (*strength[plank])(x, y));
    const Rgb light = Shade(Hex(0x7a4c2c), tones[plank]);
    const Rgb dark = Shade(Hex(0x55311b), tones[plank]);
    Rgb c = Mix(light, dark, k * line);
    c = Shade(c, 0.07 * (*fibre[plank])(x, y));
    // Seams: a dark groove with a faint light lip below it.
    c = Mix(c, Hex(0x2e1a0e), 0.6 * LineCover(std::abs(ly - 0.75), 0.9));
    c = Mix(c, Hex(0x8e603c), 0.25 * LineCover(std::abs(ly - 2.2), 0.5));
    double dx = std::abs(PosMod(x - joints[plank] + kSize / 2, kSize) - kSize / 2);
    return Mix(c, Hex(0x2e1a0e), 0.55 * LineCover(dx, 0.7));
  };
}

// Slate night sky with faint, fairly small clouds; stars are added per pixel afterwards.
Shader NightClouds() {
  auto cloud = std::make_shared<NoiseField>(4, 4, 4, 51, 0.55);
  auto wisp = std::make_shared<NoiseField>(8, 16, 2, 52);
  auto tone = std::make_shared<NoiseField>(16, 16, 2, 53);
  return [=](double x, double y) {
    double k = Smoothstep(-0.15, 0.6, (*cloud)(x, y) + 0.15 * (*wisp)(x, y));
    Rgb c = Shade(Hex(0x242b3b), 0.03 * (*tone)(x, y));
    return Mix(c, Hex(0x38425a), 0.55 * k);
  };
}

Shader MakeShader(int theme) {
  switch (theme) {
    case 0: return Felt();
    case 1: return JadeLattice();
    case 2: return BlueWaves();
    case 3: return Wood();
    default: return NightClouds();
  }
}
constexpr int kSamples[kThemeCount] = {1, 4, 4, 3, 1};

unsigned char ToByte(double v) {
  return static_cast<unsigned char>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

}  // namespace

Canvas ThemeTile(int theme) {
  Canvas canvas(kThemeTileSize, kThemeTileSize);
  cairo_surface_t* s = canvas.Surface();
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int n = kSamples[theme];
  const Shader shader = MakeShader(theme);
  const auto seed = static_cast<std::uint32_t>(1000 + theme);
  for (int py = 0; py < kThemeTileSize; ++py) {
    for (int px = 0; px < kThemeTileSize; ++px) {
      Rgb sum;
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          Rgb c = shader(px + (sx + 0.5) / n, py + (sy + 0.5) / n);
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
      Rgb c{sum.r / (n * n), sum.g / (n * n), sum.b / (n * n)};
      if (theme == 4) {
        double h = Hash01(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), 54);
        if (h < 0.0016) c = Mix(c, Hex(0xdfe6f5), 0.12 + 0.25 * Hash01(px, py, 55));
      }
      // A little dither keeps the soft gradients from banding.
      double dither =
          (Hash01(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), seed) - 0.5) *
          2.2 / 255.0;
      unsigned char* p = data + py * stride + px * 4;
      p[0] = ToByte(c.b + dither);
      p[1] = ToByte(c.g + dither);
      p[2] = ToByte(c.r + dither);
      p[3] = 255;
    }
  }
  cairo_surface_mark_dirty(s);
  CheckSeamless(canvas, "theme" + std::to_string(theme));
  return canvas;
}

void CheckSeamless(const Canvas& tile, const std::string& name) {
  cairo_surface_t* s = tile.Surface();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int w = tile.Width(), h = tile.Height();
  auto px = [&](int x, int y, int c) { return static_cast<int>(data[y * stride + x * 4 + c]); };
  // Mean channel difference between columns a and b (or rows, when `rows`).
  auto pairDiff = [&](int a, int b, bool rows) {
    long sum = 0;
    int n = rows ? w : h;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        sum += rows ? std::abs(px(i, a, c) - px(i, b, c)) : std::abs(px(a, i, c) - px(b, i, c));
    return static_cast<double>(sum) / (3.0 * n);
  };
  for (bool rows : {false, true}) {
    int n = rows ? h : w;
    double interior = 0, worst = 0;
    for (int i = 0; i + 1 < n; ++i) {
      double d = pairDiff(i, i + 1, rows);
      interior += d;
      worst = std::max(worst, d);
    }
    interior /= (n - 1);
    double seam = pairDiff(n - 1, 0, rows);
    if (seam > 2.0 * interior + 3.0 || seam > worst + 1.0) {
      char msg[200];
      std::snprintf(msg, sizeof msg,
                    "%s: %s seam %.2f against interior mean %.2f (worst %.2f): not seamless",
                    name.c_str(), rows ? "top/bottom" : "left/right", seam, interior, worst);
      throw std::runtime_error(msg);
    }
  }
}

namespace {

void ThemeThumb(const Canvas& tile, const std::filesystem::path& file) {
  using namespace palette;
  const int size = 300;
  Canvas canvas(size, size);
  cairo_t* cr = canvas.Cr();
  const double m = 6, r = 38;
  // The pattern at the scale it shows beside tiles in the game, repeated.
  RoundedRect(cr, m, m, size - 2 * m, size - 2 * m, r);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile.Surface());
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t mat;
  cairo_matrix_init_scale(&mat, 1 / 0.75, 1 / 0.75);
  cairo_pattern_set_matrix(p, &mat);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);

  // Three tiles: two side by side and one on top of them, shifted up-left as layouts do.
  const double tw = 74, th = 90, depth = 9;
  const double baseX = 150 - tw, baseY = 150 - th / 2 + 14;
  cairo_save(cr);
  RoundedRect(cr, m, m, size - 2 * m, size - 2 * m, r);
  cairo_clip(cr);
  PaintBlurred(cr, size, size, 7, kInk, 0.45, [&](cairo_t* c) {
    RoundedRect(c, baseX + 6, baseY + 8, tw * 2 + depth, th + depth, 10);
    cairo_fill(c);
  });
  DrawTile(cr, baseX, baseY, tw, th, depth);
  DrawTile(cr, baseX + tw, baseY, tw, th, depth);
  DrawTile(cr, baseX + tw / 2 - 7, baseY - 20, tw, th, depth);
  cairo_restore(cr);

  // The frame: a gold band with a dark inner line.
  RoundedRect(cr, m + 3, m + 3, size - 2 * m - 6, size - 2 * m - 6, r - 3);
  SetColor(cr, kGold);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);
  RoundedRect(cr, m + 7.5, m + 7.5, size - 2 * m - 15, size - 2 * m - 15, r - 7.5);
  SetColor(cr, kInk, 0.45);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  RoundedRect(cr, m + 0.5, m + 0.5, size - 2 * m - 1, size - 2 * m - 1, r);
  SetColor(cr, kGoldDark);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  SavePng(canvas, file);
}

}  // namespace

std::vector<Canvas> WriteBackgrounds(const std::filesystem::path& out) {
  std::vector<Canvas> tiles;
  for (int t = 0; t < kThemeCount; ++t) {
    const Canvas& tile = tiles.emplace_back(ThemeTile(t));
    SavePng(tile, out / "UI/Backgrounds" / ("theme" + std::to_string(t) + ".png"));
    ThemeThumb(tile, out / "ThemesThumbs" / ("ThemeThumb" + std::to_string(t) + ".png"));
  }
  return tiles;
}

}  // namespace uiart
