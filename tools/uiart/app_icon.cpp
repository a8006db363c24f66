// The app's icon at the sizes desktops ask for: two tiles, the front one a red dragon, on a jade
// rounded square. Small sizes keep one tile, which still reads at 16 pixels.
#include <string>

#include "pieces.h"

namespace uiart {

namespace {

void Icon(int size, const std::filesystem::path& file) {
  using namespace palette;
  Canvas canvas(size, size);
  cairo_t* cr = canvas.Cr();
  const double s = size;
  const double m = s * 0.04;
  RoundedRect(cr, m, m, s - 2 * m, s - 2 * m, s * 0.2);
  FillVertical(cr, m, s - m, kJadeLight, kJadeDark);
  cairo_new_path(cr);
  if (size >= 32) {
    RoundedRect(cr, m, m, s - 2 * m, s - 2 * m, s * 0.2);
    SetColor(cr, kGold, 0.9);
    cairo_set_line_width(cr, s * 0.025);
    cairo_stroke(cr);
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

}  // namespace uiart
