// How two pictures of one scene differ: the pixels that differ, the largest difference of a
// colour channel, and how many of the differing pixels lie on a soft edge of the earlier picture
// (a pixel whose 3x3 neighbourhood spans more than kEdge levels in some channel), and the box
// they all lie in. With a third
// argument it writes the differing pixels white on black there.
//
//   jade_picture_diff <earlier.png> <new.png> [<mask.png>]
//
// Exit status 0 when the pictures are of one size, 2 when not or unreadable.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEdge = 24;

SDL_Surface* Load(const char* file) {
  SDL_Surface* s = IMG_Load(file);
  if (!s) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return rgba;
}

const Uint8* At(const SDL_Surface* s, int x, int y) {
  return static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch + x * 4;
}

bool OnEdge(const SDL_Surface* s, int x, int y) {
  for (int c = 0; c < 3; ++c) {
    int lo = 255, hi = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, s->w - 1), ny = std::clamp(y + dy, 0, s->h - 1);
        lo = std::min<int>(lo, At(s, nx, ny)[c]);
        hi = std::max<int>(hi, At(s, nx, ny)[c]);
      }
    if (hi - lo > kEdge) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: jade_picture_diff <earlier.png> <new.png> [<mask.png>]\n");
    return 2;
  }
  SDL_Surface* a = Load(argv[1]);
  SDL_Surface* b = Load(argv[2]);
  if (!a || !b || a->w != b->w || a->h != b->h) {
    std::fprintf(stderr, "jade_picture_diff: unreadable, or not of one size\n");
    return 2;
  }
  SDL_Surface* mask = argc == 4 ? SDL_CreateRGBSurfaceWithFormat(0, a->w, a->h, 32, SDL_PIXELFORMAT_RGBA32) : nullptr;
  if (mask) SDL_FillRect(mask, nullptr, SDL_MapRGBA(mask->format, 0, 0, 0, 255));
  long differ = 0, onEdge = 0;
  int worst = 0;
  int left = a->w, top = a->h, right = -1, bottom = -1;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const Uint8 *p = At(a, x, y), *q = At(b, x, y);
      int d = 0;
      for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(p[c] - q[c]));
      if (d == 0) continue;
      ++differ;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      worst = std::max(worst, d);
      onEdge += OnEdge(a, x, y);
      if (mask) {
        const SDL_Rect r{x, y, 1, 1};
        SDL_FillRect(mask, &r, SDL_MapRGBA(mask->format, 255, 255, 255, 255));
      }
    }
  const long all = static_cast<long>(a->w) * a->h;
  std::printf("%ld of %ld pixels differ (%.3f %%), at most %d levels in a channel; %ld of them on soft edges\n", differ,
              all, 100.0 * static_cast<double>(differ) / static_cast<double>(all), worst, onEdge);
  if (differ) std::printf("  all within x %d to %d, y %d to %d (from the top)\n", left, right, top, bottom);
  if (mask) IMG_SavePNG(mask, argv[3]);
  return 0;
}
