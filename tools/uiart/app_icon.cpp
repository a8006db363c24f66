// The app's icon at the sizes desktops ask for: two tiles, the front one a red dragon, on a jade
// rounded square. Small sizes keep one tile, which still reads at 16 pixels. The web page's icons
// are the same picture: the installable page's at 192 and 512, a full-bleed one that a phone cuts
// to its own shape, and the browser tab's.
#include <string>

#include "pieces.h"

namespace uiart {

namespace {

// `fullBleed`: the jade fills the square edge to edge and the tiles keep inside the middle
// circle of 80 % of the width, which every launcher's mask leaves whole.
void Icon(int size, const std::filesystem::path& file, bool fullBleed = false) {
  using namespace palette;
  Canvas canvas(size, size);
  cairo_t* cr = canvas.Cr();
  const double s = size;
  const double m = fullBleed ? 0 : s * 0.04;
  RoundedRect(cr, m, m, s - 2 * m, s - 2 * m, fullBleed ? 0 : s * 0.2);
  FillVertical(cr, m, s - m, kJadeLight, kJadeDark);
  cairo_new_path(cr);
  if (size >= 32 && !fullBleed) {
    RoundedRect(cr, m, m, s - 2 * m, s - 2 * m, s * 0.2);
    SetColor(cr, kGold, 0.9);
    cairo_set_line_width(cr, s * 0.025);
    cairo_stroke(cr);
  }
  if (fullBleed) {
    // The two tiles span 0.14 to 0.87 of the square; scaled about the middle so their corners
    // stay inside the safe circle.
    cairo_translate(cr, s * 0.5, s * 0.5);
    cairo_scale(cr, 0.72, 0.72);
    cairo_translate(cr, -s * 0.5, -s * 0.5);
  }
  const double depth = s * 0.05;
  if (size >= 48) {
    const double w = s * 0.38, h = w / 0.82;
    DrawTile(cr, s * 0.14, s * 0.14, w, h, depth);
    DrawFaceMark(cr, FaceMark::Dots, s * 0.14, s * 0.14, w, h);
    DrawTile(cr, s * 0.44, s * 0.34, w, h, depth);
    DrawFaceMark(cr, FaceMark::RedDragon, s * 0.44, s * 0.34, w, h);
  } else {
    const double h = s * 0.7, w = h * 0.82;
    const double x = (s - w - depth) / 2, y = (s - h - depth) / 2;
    DrawTile(cr, x, y, w, h, depth);
    DrawFaceMark(cr, FaceMark::RedDragon, x, y, w, h);
  }
  SavePng(canvas, file);
}

}  // namespace

void WriteAppIcon(const std::filesystem::path& out) {
  for (int size : kAppIconSizes) Icon(size, out / "UI/Icon" / ("icon_" + std::to_string(size) + ".png"));
}

void WriteWebIcons(const std::filesystem::path& dir) {
  Icon(192, dir / "icon-192.png");
  Icon(512, dir / "icon-512.png");
  Icon(512, dir / "icon-maskable-512.png", true);
  // Home-screen icons on iOS are squares the system rounds itself.
  Icon(180, dir / "apple-touch-icon-180.png", true);
  Icon(32, dir / "favicon-32.png");
}

}  // namespace uiart
