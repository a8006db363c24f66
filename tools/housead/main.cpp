// Draws the publisher's own advert art: the house interstitials, their close control, the promotion
// panel's download control, and a sample promotion (picture and icon) for the local feed server.
//   jade_housead art <asset dir>      UI/HouseAds/ad0.png, ad1.png, close.png; UI/Promo/download.png
//   jade_housead promo <folder>       image.png and icon.png of the sample promotion
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1, as cairo takes them.
struct Rgb {
  double r, g, b;
};
// Splits 0xRRGGBB into channels: 0x2f8f6f gives 47, 143 and 111, which become about 0.18, 0.56 and
// 0.44.
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }
constexpr Rgb kJade = Hex(0x2f8f6f), kJadeDark = Hex(0x17533f), kJadeLight = Hex(0x56b892);
constexpr Rgb kCream = Hex(0xfbf4e2), kGold = Hex(0xe3b451), kGoldDark = Hex(0xa87a22);
constexpr Rgb kInk = Hex(0x1b2624), kRed = Hex(0xb8322c), kWhite = Hex(0xffffff);

// Owns one cairo surface and the context that draws on it, and releases both when it goes out of
// scope. Copying is off because two copies would release the same pair twice.
class Picture {
 public:
  Picture(int w, int h) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(surface_)) {}
  ~Picture() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  cairo_t* cr() const { return cr_; }
  // A cairo context keeps its first error and ignores later drawing, so this one status check
  // covers everything drawn before it. Failures are thrown and end up in main's handler.
  void Save(const fs::path& file) const {
    fs::create_directories(file.parent_path());
    cairo_surface_flush(surface_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) throw std::runtime_error(file.string() + ": drawing failed");
    if (cairo_surface_write_to_png(surface_, file.c_str()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("cannot write " + file.string());
  }

 private:
  // Must stay declared before cr_: members are initialised in this order, and the context is
  // created from the surface.
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void Color(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Only builds the path; the caller fills it. The arcs run clockwise from the top right corner, and
// cairo joins them with the straight sides. The radius must not exceed half the shorter side.
void Rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Without this, a current point left by earlier drawing, such as Text, would be joined to the
  // first arc by a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Fills the current path and keeps it, so callers clear it with cairo_new_path before drawing the
// next shape.
void Vertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  // Drops only our reference; the context holds its own while the pattern is its source.
  cairo_pattern_destroy(p);
}

// Centres the inked box of the text, not its advance width or baseline, on (cx, cy). For an ink
// width of 100 and a bearing of 4, cx 800 starts the text at 746, so the ink spans 750 to 850. The
// caller sets the colour first.
void Text(cairo_t* cr, const std::string& text, double size, bool bold, double cx, double cy) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

// A mahjong-like tile seen from the front: cream face, jade slab, a simple mark.
void Tile(cairo_t* cr, double x, double y, double w, double h, double angle, int mark) {
  // From here to the restore the origin is the tile's centre and the axes turn with it, so x and y
  // name the centre, not a corner.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  // The slab goes down first, shifted right and down, so the face leaves only its edge showing.
  // For a 160 by 210 tile the shift is 11.2 and 12.6.
  Rounded(cr, -w / 2 + w * 0.07, -h / 2 + h * 0.06, w, h, w * 0.14);
  Color(cr, kJadeDark, 0.9);
  cairo_fill(cr);
  Rounded(cr, -w / 2, -h / 2, w, h, w * 0.14);
  Vertical(cr, -h / 2, h / 2, kWhite, kCream);
  cairo_new_path(cr);
  const double s = w * 0.16;
  // Callers pass running indices, so the three marks repeat along a row.
  switch (mark % 3) {
    case 0:
      Color(cr, kRed);
      cairo_arc(cr, 0, 0, s * 1.5, 0, 2 * kPi);
      cairo_set_line_width(cr, s * 0.5);
      cairo_stroke(cr);
      break;
    case 1:
      Color(cr, kJade);
      // Bars 0.7 s wide with centres 1.4 s apart, so each gap is as wide as a bar.
      for (int i = -1; i <= 1; ++i) {
        Rounded(cr, i * s * 1.4 - s * 0.35, -h * 0.28, s * 0.7, h * 0.56, s * 0.3);
        cairo_fill(cr);
      }
      break;
    default:
      Color(cr, kGoldDark);
      for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the column and the high bit the row: 0 is top left, 1 top right,
        // 2 bottom left, 3 bottom right. Filling inside the loop clears the path, so no line links
        // one dot to the next.
        cairo_arc(cr, (i % 2 ? 1 : -1) * s, (i / 2 ? 1 : -1) * s * 1.4, s * 0.6, 0, 2 * kPi);
        cairo_fill(cr);
      }
      break;
  }
  cairo_restore(cr);
}

// A radius of half the height makes the ends half circles, so w must be at least h.
void Pill(cairo_t* cr, double cx, double cy, double w, double h, Rgb top, Rgb bottom) {
  Rounded(cr, cx - w / 2, cy - h / 2, w, h, h / 2);
  Vertical(cr, cy - h / 2, cy + h / 2, top, bottom);
  cairo_new_path(cr);
}

// A full-window advert: a gradient, a row of tumbling tiles, the name, a line, a call to action.
void Advert(const fs::path& file, Rgb top, Rgb bottom, const char* name, const char* line, int seed) {
  const int w = 1600, h = 1000;
  Picture pic(w, h);
  cairo_t* cr = pic.cr();
  cairo_rectangle(cr, 0, 0, w, h);
  Vertical(cr, 0, h, top, bottom);
  cairo_new_path(cr);
  // Soft rays behind the tiles.
  for (int i = 0; i < 12; ++i) {
    // A ray starts every 30 degrees and is about 13 wide, leaving gaps of about 17.
    const double a0 = i * kPi / 6, a1 = a0 + kPi / 14;
    cairo_move_to(cr, w / 2.0, h * 0.42);
    // The farthest corner is about 988 from the rays' centre, so a reach of 1400 puts their outer
    // ends outside the picture.
    cairo_line_to(cr, w / 2.0 + 1400 * std::cos(a0), h * 0.42 + 1400 * std::sin(a0));
    cairo_line_to(cr, w / 2.0 + 1400 * std::cos(a1), h * 0.42 + 1400 * std::sin(a1));
    cairo_close_path(cr);
  }
  Color(cr, kWhite, 0.06);
  cairo_fill(cr);
  for (int i = 0; i < 5; ++i) {
    const double x = w / 2.0 + (i - 2) * 210;
    // Neighbours alternate between 374 and 426; an odd seed swaps which come first.
    const double y = h * 0.40 + ((i + seed) % 2 ? -26 : 26);
    // The remainder is 0 to 4, so the tilt runs from -0.14 to 0.14 radians. Seed 0 gives -0.14, 0,
    // 0.14, -0.07, 0.07 from left to right.
    Tile(cr, x, y, 160, 210, ((i * 7 + seed * 3) % 5 - 2) * 0.07, i + seed);
  }
  Color(cr, kWhite);
  Text(cr, name, 96, true, w / 2.0, h * 0.70);
  Color(cr, kCream, 0.92);
  Text(cr, line, 40, false, w / 2.0, h * 0.79);
  Pill(cr, w / 2.0, h * 0.90, 520, 96, kGold, kGoldDark);
  Color(cr, kInk);
  Text(cr, "Play free", 44, true, w / 2.0, h * 0.90);
  pic.Save(file);
}

void CloseControl(const fs::path& file) {
  const int s = 128;
  Picture pic(s, s);
  cairo_t* cr = pic.cr();
  // Radius 60 leaves room for the outline, whose outer half reaches 62.5 of the 64 available.
  cairo_arc(cr, s / 2.0, s / 2.0, s / 2.0 - 4, 0, 2 * kPi);
  Color(cr, kInk, 0.85);
  // Keeps the circle so that the same path can be outlined next.
  cairo_fill_preserve(cr);
  Color(cr, kCream);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 12);
  const double d = 24;
  cairo_move_to(cr, s / 2.0 - d, s / 2.0 - d);
  cairo_line_to(cr, s / 2.0 + d, s / 2.0 + d);
  cairo_move_to(cr, s / 2.0 + d, s / 2.0 - d);
  cairo_line_to(cr, s / 2.0 - d, s / 2.0 + d);
  cairo_stroke(cr);
  pic.Save(file);
}

// The promotion panel's download control when the feed asks for no store badge: an arrow into a
// tray on a jade pill, no words, so it needs no translation.
void DownloadControl(const fs::path& file) {
  const int w = 600, h = 180;
  Picture pic(w, h);
  cairo_t* cr = pic.cr();
  // The dark pill spans 14 to 174 from top to bottom and the bright one over it 10 to 166, so 8
  // pixels of dark show as a lower edge.
  Pill(cr, w / 2.0, h / 2.0 + 4, w - 16, h - 20, kJadeDark, kJadeDark);
  Pill(cr, w / 2.0, h / 2.0 - 2, w - 16, h - 24, kJadeLight, kJade);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 14);
  Color(cr, kWhite);
  // The drawing centre sits 4 above the middle of the bright pill, because the tray reaches 40
  // below it with its line width on top.
  const double cx = w / 2.0, cy = h / 2.0 - 6;
  // Shaft, head and tray are separate open lines in one path, drawn by a single stroke.
  cairo_move_to(cr, cx, cy - 44);
  cairo_line_to(cr, cx, cy + 14);
  cairo_move_to(cr, cx - 26, cy - 10);
  cairo_line_to(cr, cx, cy + 16);
  cairo_line_to(cr, cx + 26, cy - 10);
  cairo_move_to(cr, cx - 46, cy + 22);
  cairo_line_to(cr, cx - 46, cy + 40);
  cairo_line_to(cr, cx + 46, cy + 40);
  cairo_line_to(cr, cx + 46, cy + 22);
  cairo_stroke(cr);
  pic.Save(file);
}

void PromoPicture(const fs::path& file) {
  const int w = 1600, h = 600;
  Picture pic(w, h);
  cairo_t* cr = pic.cr();
  cairo_rectangle(cr, 0, 0, w, h);
  Vertical(cr, 0, h, Hex(0x23415f), Hex(0x0f1d2c));
  cairo_new_path(cr);
  // Centres run from 200 to 1400, which leaves 50 between upright tiles 150 wide. The tilt cycles
  // through -0.1, 0 and 0.1.
  for (int i = 0; i < 7; ++i) Tile(cr, 200 + i * 200, h / 2.0 + (i % 2 ? -40 : 40), 150, 196, (i % 3 - 1) * 0.1, i);
  pic.Save(file);
}

void PromoIcon(const fs::path& file) {
  const int s = 256;
  Picture pic(s, s);
  cairo_t* cr = pic.cr();
  // The 8 pixel border and the cut corners stay transparent, as a new ARGB surface starts out
  // clear.
  Rounded(cr, 8, 8, s - 16, s - 16, 48);
  Vertical(cr, 8, s - 8, Hex(0x3a6d9a), Hex(0x1a3550));
  cairo_new_path(cr);
  Tile(cr, s / 2.0, s / 2.0, 120, 156, -0.12, 0);
  pic.Save(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Any other argument count leaves the mode empty, which leads to the usage text and status 2; a
  // failed drawing or write gives 1.
  const std::string_view mode = argc == 3 ? argv[1] : "";
  try {
    if (mode == "art") {
      const fs::path out = argv[2];
      Advert(out / "UI/HouseAds/ad0.png", Hex(0x2f8f6f), Hex(0x0e3a2c), "Jade Garden",
             "A calm tile puzzle for every evening", 0);
      Advert(out / "UI/HouseAds/ad1.png", Hex(0x8a2f2a), Hex(0x3a0f0d), "Jade Solitaire",
             "Classic patience with the jade tiles", 1);
      CloseControl(out / "UI/HouseAds/close.png");
      DownloadControl(out / "UI/Promo/download.png");
    } else if (mode == "promo") {
      PromoPicture(fs::path(argv[2]) / "image.png");
      PromoIcon(fs::path(argv[2]) / "icon.png");
    } else {
      std::fprintf(stderr, "usage: jade_housead art <asset dir>\n       jade_housead promo <folder>\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jade_housead: %s\n", e.what());
    return 1;
  }
  // Drops cairo's and fontconfig's caches so leak checkers see a clean exit.
  cairo_debug_reset_static_data();
  // Runs after cairo's reset, which drops the fonts it had cached. Each Picture is local to its
  // drawing function, so none is alive by now.
  FcFini();
  return 0;
}
