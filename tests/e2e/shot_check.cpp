// jade_shot_check: looks at a screenshot of the play screen with the dealt board at rest.
//
//   jade_shot_check <png> <width>x<height> <name>=<x>,<y>,<w>,<h> ...
//
// The rectangles are the HUD buttons as the game logs them ("Buttons (GameScene): ..."; window
// coordinates, origin top-left). Tiles are told from the felt by their light faces and slabs; the
// buttons' own light icons are masked out by their rectangles, and the timer by the HUD's bands.
// It fails (exit 1) when the picture is not of that size, a button is under 40 px, a tile shows
// in the window's outermost pixels (the board runs off), a tile shows in a button's corners around
// its round picture (the button lies over a tile), or the board spans less than 85 % of the room
// between the HUD's bands both across and down (the tiles are needlessly small). It prints what it
// measured.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Box {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

bool ParseInts(std::string_view text, char sep, std::vector<int>& out) {
  while (true) {
    size_t at = text.find(sep);
    int v = 0;
    std::string_view part = text.substr(0, at);
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || end != part.data() + part.size()) return false;
    out.push_back(v);
    if (at == std::string_view::npos) return true;
    text.remove_prefix(at + 1);
  }
}

class Picture {
 public:
  explicit Picture(SDL_Surface* s) : s_(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0)) {}
  ~Picture() { SDL_FreeSurface(s_); }
  bool ok() const { return s_ != nullptr; }
  int width() const { return s_->w; }
  int height() const { return s_->h; }
  // A tile's face or slab: light and warm or grey, never the green of the felt or the buttons;
  // closed tiles are greyed to 70 %, which still passes.
  bool IsTile(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(s_->pixels) + y * s_->pitch + x * 4;
    const int r = p[0], g = p[1], b = p[2];
    return r > 140 && g > 130 && b > 90 && r + 12 >= g;
  }

 private:
  SDL_Surface* s_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <png> <width>x<height> <name>=<x>,<y>,<w>,<h> ...\n", argv[0]);
    return 2;
  }
  std::vector<int> size;
  if (!ParseInts(argv[2], 'x', size) || size.size() != 2) {
    std::fprintf(stderr, "bad size %s\n", argv[2]);
    return 2;
  }
  std::vector<Box> buttons;
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    size_t eq = arg.find('=');
    std::vector<int> v;
    if (eq == std::string_view::npos || !ParseInts(arg.substr(eq + 1), ',', v) || v.size() != 4) {
      std::fprintf(stderr, "bad rectangle %s\n", argv[i]);
      return 2;
    }
    buttons.push_back({std::string(arg.substr(0, eq)), v[0], v[1], v[2], v[3]});
  }

  SDL_Surface* loaded = IMG_Load(argv[1]);
  if (!loaded) {
    std::fprintf(stderr, "FAIL: cannot read %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  Picture pic(loaded);
  SDL_FreeSurface(loaded);
  if (!pic.ok()) {
    std::fprintf(stderr, "FAIL: cannot convert %s\n", argv[1]);
    return 1;
  }
  const int W = pic.width(), H = pic.height();
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  if (W != size[0] || H != size[1])
    fail("the picture is " + std::to_string(W) + "x" + std::to_string(H) + ", not " + argv[2]);

  auto find = [&](std::string_view name) -> const Box* {
    for (const Box& b : buttons)
      if (b.name == name) return &b;
    return nullptr;
  };
  const Box* main = find("ButtonMain");
  const Box* pause = find("ButtonPause");
  if (!main || !pause || buttons.size() < 8) {
    fail("the eight HUD buttons are not all given");
    return 1;
  }
  for (const Box& b : buttons)
    if (std::min(b.w, b.h) < 40) fail(b.name + " is " + std::to_string(b.w) + "x" + std::to_string(b.h) + " px");

  auto masked = [&](int x, int y) {
    for (const Box& b : buttons)
      if (b.Contains(x, y)) return true;
    return false;
  };

  // The window's outermost pixels.
  constexpr int kEdge = 3;
  int edgeTiles = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool edge = x < kEdge || y < kEdge || x >= W - kEdge || y >= H - kEdge;
      if (edge && !masked(x, y) && pic.IsTile(x, y)) ++edgeTiles;
    }
  if (edgeTiles > 0) fail(std::to_string(edgeTiles) + " tile pixels at the window's edge");

  // A button's picture is round: its corners show what lies under it.
  for (const Box& b : buttons) {
    const float cx = static_cast<float>(b.x) + 0.5f * static_cast<float>(b.w);
    const float cy = static_cast<float>(b.y) + 0.5f * static_cast<float>(b.h);
    const float radius = 0.5f * static_cast<float>(std::min(b.w, b.h)) + 1;
    int under = 0;
    for (int y = std::max(0, b.y); y < std::min(H, b.bottom()); ++y)
      for (int x = std::max(0, b.x); x < std::min(W, b.right()); ++x) {
        const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
        if (dx * dx + dy * dy > radius * radius && pic.IsTile(x, y)) ++under;
      }
    if (under > 0) fail(b.name + " lies over a tile (" + std::to_string(under) + " tile pixels in its corners)");
  }

  // The room between the HUD's bands: columns at the sides or rows at the top and bottom. The
  // timer and the box share a column with the buttons and are wider than they are, and the box is
  // a little taller than the buttons it shares a row with.
  const bool columns = std::abs(main->x - pause->x) <= 2;
  int x0 = 0, x1 = W, y0 = 0, y1 = H;
  for (const Box& b : buttons) {
    if (columns && b.x + b.w / 2 < W / 2) x0 = std::max(x0, b.right() + b.w / 2);
    if (columns && b.x + b.w / 2 >= W / 2) x1 = std::min(x1, b.x - b.w / 2);
    if (!columns && b.y + b.h / 2 < H / 2) y0 = std::max(y0, b.bottom() + b.h / 8);
    if (!columns && b.y + b.h / 2 >= H / 2) y1 = std::min(y1, b.y - b.h / 8);
  }
  int bx0 = W, bx1 = -1, by0 = H, by1 = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pic.IsTile(x, y)) {
        bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
        by0 = std::min(by0, y), by1 = std::max(by1, y);
      }
  if (bx1 < 0) {
    fail("no tile in the room between the HUD's bands");
    return 1;
  }
  const float across = static_cast<float>(bx1 - bx0 + 1) / static_cast<float>(x1 - x0);
  const float down = static_cast<float>(by1 - by0 + 1) / static_cast<float>(y1 - y0);
  std::printf("%dx%d: HUD in %s, buttons %dx%d px, room %dx%d px, board %dx%d px (%.0f %% across, %.0f %% down)\n",
              W, H, columns ? "columns" : "rows", main->w, main->h, x1 - x0, y1 - y0, bx1 - bx0 + 1, by1 - by0 + 1,
              100 * across, 100 * down);
  if (across < 0.85f && down < 0.85f) fail("the board fills neither the room's width nor its height");
  return failures == 0 ? 0 : 1;
}
