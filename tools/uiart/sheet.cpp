// One preview sheet of everything this tool draws, read back from the written files: the
// backgrounds as 2x2 repeats (a seam would show as a cross), mock play screens at 1:1 to judge
// tile readability, then every sprite on a checkerboard.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pieces.h"

namespace uiart {
namespace {

namespace fs = std::filesystem;
// Collects images and mock screens into titled sections, arranges them in rows and paints them
// onto one tall canvas. Each Item carries its size and a draw function that works from its own top
// left corner, so layout and painting need not know what it shows. The order is fixed: items are
// gathered first, the layout pass then sets positions and total height, and only then can the
// canvas be created. The pictures are loaded from the asset folder while gathering, so they have
// to be written beforehand.
constexpr int kSheetWidth = 2720;
constexpr int kPad = 24;
constexpr int kLabel = 22;

// The size is set when the item is built; x and y stay zero until the layout pass fills them in.
struct Item {
  std::string label;
  double w = 0, h = 0;
  // Called with the origin moved to the item and clipped to its box. It may change the transform
  // freely, because the caller restores it.
  std::function<void(cairo_t*, double w, double h)> draw;
  double x = 0, y = 0;
};

struct Section {
  std::string title;
  std::vector<Item> items;
  double y = 0;
};

Item Sprite(const fs::path& assets, const std::string& rel, double scale) {
  // The draw function runs long after this function returns, so it shares ownership of the image.
  // A shared pointer also keeps the lambda copyable, which std::function requires.
  auto image = std::make_shared<Canvas>(LoadPng(assets / rel));
  Item item;
  item.label = rel;
  item.w = image->Width() * scale;
  item.h = image->Height() * scale;
  item.draw = [image, scale](cairo_t* cr, double, double) {
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image->Surface(), 0, 0);
    // The filter belongs to the current source pattern, so it must be set after the surface
    // becomes the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  };
  return item;
}

// The pattern is anchored at the current origin, not at x and y. Both callers pass 0, 0, which
// starts the first tile exactly in the corner.
void Repeat(cairo_t* cr, const Canvas& tile, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile.Surface());
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// A 500 x 320 corner of a 1280 x 800 play screen at 1:1: background, a few tiles at the size a
// mid-sized layout shows them, and two buttons at their on-screen size.
Item MockScreen(const fs::path& assets, int theme) {
  auto bg = std::make_shared<Canvas>(
      LoadPng(assets / "UI/Backgrounds" / ("theme" + std::to_string(theme) + ".png")));
  auto hint = std::make_shared<Canvas>(LoadPng(assets / "UI/Buttons/hint.png"));
  auto shuffle = std::make_shared<Canvas>(LoadPng(assets / "UI/Buttons/shuffle.png"));
  Item item;
  item.label = "mock play screen, theme " + std::to_string(theme);
  item.w = 500;
  item.h = 320;
  item.draw = [bg, hint, shuffle](cairo_t* cr, double w, double h) {
    Repeat(cr, *bg, 0, 0, w, h);
    const double tw = 50, th = 61, depth = 6, shift = 6;
    const FaceMark marks[] = {FaceMark::Dots, FaceMark::Bamboo, FaceMark::RedDragon,
                              FaceMark::Wind, FaceMark::GreenDragon};
    // A lower layer of 6 x 3 tiles and an upper one of 4 x 2.
    const int cols[] = {6, 4}, rows[] = {3, 2};
    for (int layer = 0; layer < 2; ++layer)
      for (int r = 0; r < rows[layer]; ++r)
        for (int c = 0; c < cols[layer]; ++c) {
          // Centres each layer on (250, 150), then lifts the upper one up and left by the shift:
          // the first columns start at x 100 and 144.
          double x = 250 + (c - cols[layer] / 2.0) * tw - layer * shift;
          double y = 150 + (r - rows[layer] / 2.0) * th - layer * shift;
          DrawTile(cr, x, y, tw, th, depth);
          // Rows start three marks apart and the upper layer two further on, so neighbours differ:
          // the lower rows begin with marks 0, 3 and 1.
          DrawFaceMark(cr, marks[(r * 3 + c + layer * 2) % 5], x, y, tw, th);
        }
    for (int i = 0; i < 2; ++i) {
      cairo_save(cr);
      cairo_translate(cr, 20, 40 + i * 76);
      // Shows the button images at half their pixel size. The scale comes after the translation,
      // so the 76-pixel spacing stays in screen pixels.
      cairo_scale(cr, 0.5, 0.5);
      cairo_set_source_surface(cr, (i == 0 ? hint : shuffle)->Surface(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  };
  return item;
}

void Checker(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // The last squares can overhang: a width of 500 takes 42 columns of 12, which reach 504, and the
  // clip trims the rest.
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.52, 0.52, 0.52);
  const double c = 12;
  for (int j = 0; j * c < h; ++j)
    for (int i = 0; i * c < w; ++i)
      if ((i + j) % 2 == 0) cairo_rectangle(cr, x + i * c, y + j * c, c, c);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

void WriteContactSheet(const fs::path& assets, const fs::path& sheet) {
  std::vector<Section> sections;
  auto add = [&](std::string title) { sections.push_back({std::move(title), {}, 0}); };
  auto sprite = [&](const std::string& rel, double scale = 1.0) {
    sections.back().items.push_back(Sprite(assets, rel, scale));
  };

  add("Backgrounds, each repeated 2 x 2 at 1:1");
  for (int t = 0; t < kThemeCount; ++t) {
    auto tile = std::make_shared<Canvas>(
        LoadPng(assets / "UI/Backgrounds" / ("theme" + std::to_string(t) + ".png")));
    Item item;
    item.label = "UI/Backgrounds/theme" + std::to_string(t) + ".png x4";
    item.w = 2 * tile->Width();
    item.h = 2 * tile->Height();
    item.draw = [tile](cairo_t* cr, double w, double h) { Repeat(cr, *tile, 0, 0, w, h); };
    sections.back().items.push_back(std::move(item));
  }
  add("Mock play screens at 1:1");
  for (int t = 0; t < kThemeCount; ++t) sections.back().items.push_back(MockScreen(assets, t));
  add("Theme thumbnails and menu pictures");
  for (int t = 0; t < kThemeCount; ++t)
    sprite("ThemesThumbs/ThemeThumb" + std::to_string(t) + ".png");
  for (const char* m : {"play", "tiles", "themes"}) sprite(std::string("UI/Menu/") + m + ".png");
  add("Buttons, sliders, particles");
  for (const char* b :
       {"hint", "shuffle", "zoom_in", "zoom_out", "fog", "sound", "pause", "main", "back", "undo", "redo", "help"})
    sprite(std::string("UI/Buttons/") + b + ".png");
  sprite("UI/Buttons/button.png");
  sprite("UI/Slider/track.png");
  sprite("UI/Slider/fill.png");
  sprite("UI/Slider/handle.png");
  sprite("UI/Particles/puff.png");
  sprite("UI/Particles/star.png");
  sprite("UI/fade.png");
  sprite("UI/Badge/store.png");
  add("Panels (at 0.5), ribbon, pause, tray, selection frame");
  sprite("UI/Panels/sound_panel.png", 0.5);
  sprite("UI/Panels/finish_dialog.png", 0.5);
  sprite("UI/Panels/rate_dialog.png", 0.5);
  sprite("UI/Panels/ribbon.png");
  sprite("UI/Panels/pause.png");
  sprite("UI/Box/box.png");
  sprite("UI/Frame/selection.png");
  add("Layout thumbnails (at 0.6)");
  std::map<int, std::string> thumbs;
  std::error_code ec;
  if (fs::is_directory(assets / "ShapesThumbs", ec))
    for (const fs::directory_entry& e : fs::directory_iterator(assets / "ShapesThumbs")) {
      std::string name = e.path().filename().string();
      if (name.starts_with("ShapeThumb") && name.ends_with(".png"))
        thumbs[std::atoi(name.c_str() + 10)] = "ShapesThumbs/" + name;
    }
  for (const auto& [k, rel] : thumbs) sprite(rel, 0.6);
  if (thumbs.empty()) sections.back().title += ": none, no layout files yet";

  // Flow layout: items left to right, wrapping at the sheet width.
  double y = kPad;
  for (Section& s : sections) {
    s.y = y;
    y += 40;
    double x = kPad, rowH = 0;
    for (Item& item : s.items) {
      if (x + item.w > kSheetWidth - kPad && x > kPad) {
        x = kPad;
        y += rowH + kLabel + kPad;
        rowH = 0;
      }
      item.x = x;
      item.y = y;
      x += std::max(item.w, 7.5 * static_cast<double>(item.label.size())) + kPad;
      rowH = std::max(rowH, item.h);
    }
    y += rowH + kLabel + kPad * 2;
  }

  Canvas canvas(kSheetWidth, static_cast<int>(std::ceil(y)));
  cairo_t* cr = canvas.Cr();
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.18);
  cairo_paint(cr);
  for (const Section& s : sections) {
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.88);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 24);
    cairo_move_to(cr, kPad, s.y + 26);
    cairo_show_text(cr, s.title.c_str());
    for (const Item& item : s.items) {
      Checker(cr, item.x, item.y, item.w, item.h);
      cairo_save(cr);
      cairo_translate(cr, item.x, item.y);
      cairo_rectangle(cr, 0, 0, item.w, item.h);
      cairo_clip(cr);
      item.draw(cr, item.w, item.h);
      cairo_restore(cr);
      cairo_set_source_rgb(cr, 0.8, 0.8, 0.78);
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 13);
      cairo_move_to(cr, item.x, item.y + item.h + 16);
      cairo_show_text(cr, item.label.c_str());
    }
  }
  SavePng(canvas, sheet);
}

}  // namespace uiart
