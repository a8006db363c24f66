// jade_window: what the end-to-end scripts do to the game's window from outside.
//
//   jade_window save <window id> <png>
//       writes the window's picture as the X server shows it
//   jade_window compare <a.png> <b.png> [<x>,<y>,<w>,<h> ...]
//       counts the pixels that differ between the two pictures outside the given rectangles;
//       prints the count and the box around them; exits 0 when none differ, 1 otherwise (also
//       when the sizes differ)
//   jade_window close <window id>
//       asks the window to close as a window manager does for its close button
//       (WM_DELETE_WINDOW), so the game quits the way a player makes it quit
//
// Exits 2 on an error.
#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Accepts a decimal number only if it fills the whole text: "12x" stops at the x and fails, as do
// an empty text, a leading blank, a "0x" prefix and a value too large for T.
template <class T>
bool Parse(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The right and bottom edges are exclusive: x 10 with w 5 covers columns 10 to 14. A zero or
// negative size contains nothing.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Needs exactly four integers, and leaves `box` untouched unless all of them parse.
bool ParseBox(std::string_view text, Box& box) {
  int v[4];
  for (int i = 0; i < 4; ++i) {
    // The first three numbers must end at a comma and the fourth takes all that is left, so
    // "1,2,3,4,5" fails on "4,5".
    const size_t comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos || !Parse(text.substr(0, comma), v[i])) return false;
    // On the last turn comma + 1 lies one past the end, and remove_prefix must not be given more
    // than the size.
    text.remove_prefix(std::min(text.size(), comma + 1));
  }
  box = {v[0], v[1], v[2], v[3]};
  return true;
}

// Null means failure with the message already printed, so callers just return 2. On success the
// caller owns the connection. Whether the window exists is not checked here.
Display* OpenWindow(const char* id, Window& window) {
  unsigned long w = 0;
  if (!Parse(std::string_view(id), w)) {
    std::fprintf(stderr, "jade_window: bad window id %s\n", id);
    return nullptr;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) std::fprintf(stderr, "jade_window: no X display\n");
  window = w;
  return d;
}

int Save(const char* id, const char* path) {
  Window window = 0;
  Display* d = OpenWindow(id, window);
  if (!d) return 2;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) {
    std::fprintf(stderr, "jade_window: no window %s\n", id);
    return 2;
  }
  // The X server grants this only for a window that is mapped and lies wholly on the screen; parts
  // covered by other windows have undefined contents.
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "jade_window: cannot read window %s\n", id);
    return 2;
  }
  // RGBA32 means the bytes R, G, B, A in that order on any machine, which is what the row writes
  // below rely on.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, a.width, a.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return 2;
  // The masks say where each colour lies in an X pixel, whatever the server's depth.
  auto channel = [](unsigned long pixel, unsigned long mask) -> Uint8 {
    // Without this the loop below would look for a set bit that a zero mask does not have.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    // Scales a field of any width to 0..255. For mask 0xF800 the shift is 11 and max is 31, so a
    // field of 31 gives 255 and one of 16 gives 131; an 8-bit field stays as it is.
    const unsigned long max = mask >> shift;
    return static_cast<Uint8>(((pixel & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < a.height; ++y) {
    // Rows are stepped by pitch, since a surface may pad them beyond four bytes per pixel.
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      row[4 * x + 0] = channel(p, image->red_mask);
      row[4 * x + 1] = channel(p, image->green_mask);
      row[4 * x + 2] = channel(p, image->blue_mask);
      // Opaque by hand, as the window's alpha is not taken from the X pixel.
      row[4 * x + 3] = 255;
    }
  }
  // The surface now holds its own copy of every pixel, so the image and the connection can go
  // before the file is written.
  XDestroyImage(image);
  XCloseDisplay(d);
  const int rc = IMG_SavePNG(s, path);
  SDL_FreeSurface(s);
  if (rc != 0) {
    std::fprintf(stderr, "jade_window: cannot write %s: %s\n", path, IMG_GetError());
    return 2;
  }
  return 0;
}

// Both pictures pass through the same pixel format, so Compare can match them byte by byte
// whatever format each file had. The caller frees the result.
SDL_Surface* Load(const char* path) {
  SDL_Surface* loaded = IMG_Load(path);
  if (!loaded) {
    std::fprintf(stderr, "jade_window: cannot read %s: %s\n", path, IMG_GetError());
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  return s;
}

// Returns the exit code: 0 for no difference outside the masks, 1 for a difference in pixels or
// size, 2 when a picture cannot be loaded.
int Compare(const char* pathA, const char* pathB, const std::vector<Box>& masks) {
  SDL_Surface* a = Load(pathA);
  SDL_Surface* b = a ? Load(pathB) : nullptr;
  if (!a || !b) {
    // Here `b` is null in either case, so only `a` can need freeing, and SDL_FreeSurface accepts
    // null.
    SDL_FreeSurface(a);
    return 2;
  }
  int rc = 0;
  if (a->w != b->w || a->h != b->h) {
    std::printf("the pictures differ in size: %dx%d and %dx%d\n", a->w, a->h, b->w, b->h);
    rc = 1;
  } else {
    long differ = 0;
    // The box starts inside out, so the first differing pixel sets all four sides. Differences at
    // (10,5) and (14,5) alone print as 10,5,5,1.
    int x0 = a->w, y0 = a->h, x1 = -1, y1 = -1;
    for (int y = 0; y < a->h; ++y) {
      const auto* ra = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
      const auto* rb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
      for (int x = 0; x < a->w; ++x) {
        // Three bytes leave alpha out. This cheap test comes first, so the masks are searched only
        // for pixels that differ.
        if (std::memcmp(ra + 4 * x, rb + 4 * x, 3) == 0) continue;
        if (std::any_of(masks.begin(), masks.end(), [&](const Box& m) { return m.Contains(x, y); })) continue;
        ++differ;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
    if (differ == 0) {
      std::printf("the pictures are the same outside %zu masked rectangles\n", masks.size());
    } else {
      std::printf("%ld pixels differ, within %d,%d,%d,%d\n", differ, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      rc = 1;
    }
  }
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
  return rc;
}

int Close(const char* id) {
  Window window = 0;
  Display* d = OpenWindow(id, window);
  if (!d) return 2;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takesIt = false;
  // A result of zero means the window lists no protocols; otherwise Xlib allocated the list and it
  // must be released with XFree.
  if (XGetWMProtocols(d, window, &list, &count)) {
    takesIt = std::find(list, list + count, del) != list + count;
    XFree(list);
  }
  // A window that does not list the protocol is not expected to act on the message, so this is an
  // error instead of a request without effect.
  if (!takesIt) {
    std::fprintf(stderr, "jade_window: window %s does not take WM_DELETE_WINDOW\n", id);
    XCloseDisplay(d);
    return 2;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  // Format 32 makes the receiver read the data as longs: the first names the protocol, the second
  // is the time.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(del);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window. Success means
  // only that it was sent; the caller must wait for the window to close by itself.
  const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "save" && argc == 4) return Save(argv[2], argv[3]);
  if (command == "close" && argc == 3) return Close(argv[2]);
  if (command == "compare" && argc >= 4) {
    // Every rectangle is parsed before a picture is opened, so a bad one ends with 2 and no
    // comparison. With none given the whole picture is compared.
    std::vector<Box> masks;
    for (int i = 4; i < argc; ++i) {
      Box box;
      if (!ParseBox(argv[i], box)) {
        std::fprintf(stderr, "jade_window: bad rectangle %s\n", argv[i]);
        return 2;
      }
      masks.push_back(box);
    }
    return Compare(argv[2], argv[3], masks);
  }
  std::fprintf(stderr,
               "usage: jade_window save <window id> <png>\n"
               "       jade_window compare <a.png> <b.png> [<x>,<y>,<w>,<h> ...]\n"
               "       jade_window close <window id>\n");
  return 2;
}
