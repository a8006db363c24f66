// jade_frame_change: waits, from outside the game, for its window to show a different picture.
//
//   jade_frame_change <window id> <min changed pixels> <timeout ms>
//
// Takes the window's picture now, prints "ready" (so the caller can press a key), then reads the
// picture again as fast as the X server gives it and, at the first one in which at least <min
// changed pixels> differ from the first, prints "changed <unix time in microseconds> <pixels>"
// and exits 0. Prints "unchanged" and exits 1 when the timeout passes first, 2 on an error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

long long NowMicros() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<long long>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

template <class T>
bool Parse(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The window's pixels as 32-bit words, row by row; empty when it cannot be read.
std::vector<unsigned> Grab(Display* d, Window w, int width, int height) {
  XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<unsigned> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    unsigned* row = pixels.data() + static_cast<size_t>(y) * width;
    if (image->bits_per_pixel == 32)
      std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line, static_cast<size_t>(width) * 4);
    else
      for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned>(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long window = 0;
  long minChanged = 0, timeoutMs = 0;
  if (argc != 4 || !Parse(argv[1], window) || !Parse(argv[2], minChanged) || !Parse(argv[3], timeoutMs)) {
    std::fprintf(stderr, "usage: jade_frame_change <window id> <min changed pixels> <timeout ms>\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "jade_frame_change: no X display\n");
    return 2;
  }
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, window, &attributes)) {
    std::fprintf(stderr, "jade_frame_change: no window %lu\n", window);
    return 2;
  }
  const int w = attributes.width, h = attributes.height;
  const std::vector<unsigned> base = Grab(d, window, w, h);
  if (base.empty()) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  const long long deadline = NowMicros() + timeoutMs * 1000;
  while (NowMicros() < deadline) {
    XWindowAttributes now{};
    if (!XGetWindowAttributes(d, window, &now)) return 2;
    long changed = 0;
    if (now.width != w || now.height != h) {
      changed = static_cast<long>(w) * h;
    } else {
      const std::vector<unsigned> pixels = Grab(d, window, w, h);
      for (size_t i = 0; i < pixels.size() && i < base.size(); ++i) changed += pixels[i] != base[i];
    }
    // Read after the picture: it was on screen by then at the latest.
    if (changed >= minChanged) {
      std::printf("changed %lld %ld\n", NowMicros(), changed);
      return 0;
    }
    // A breath between reads: a watcher that keeps the X server busy would slow the game it
    // watches.
    usleep(2000);
  }
  std::printf("unchanged\n");
  return 1;
}
