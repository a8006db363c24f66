// The text cache's fonts: a label made anew (the play screen's clock, every second) reads nothing
// from the font file once the font is open.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "backends/sdl/sdl_text.h"
#include "support/proc_io.h"

namespace jade {
namespace {

using testing::ReadCalls;

TEST(TextCache, NewTextsOfAnOpenFontReadNothingFromItsFile) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  {
    TextCache cache(renderer, "/usr/share/fonts/truetype/dejavu");
    for (bool bold : {false, true}) {
      ASSERT_NE(cache.Get("0:00", 24, bold, TTF_WRAPPED_ALIGN_LEFT, 0).texture, nullptr) << TTF_GetError();
      // A snapshot's own reads, to take off the count below.
      const long a = ReadCalls(), b = ReadCalls();
      for (int s = 1; s <= 12; ++s) {
        const std::string text = "0:" + std::string(s < 10 ? "0" : "") + std::to_string(s);
        ASSERT_NE(cache.Get(text, 24, bold, TTF_WRAPPED_ALIGN_LEFT, 0).texture, nullptr) << text;
      }
      const long c = ReadCalls();
      ASSERT_GE(a, 0) << "no /proc/self/io";
      EXPECT_EQ((c - b) - (b - a), 0) << (bold ? "bold" : "regular") << ": read calls while the clock ticked";
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
  TTF_Quit();
}

}  // namespace
}  // namespace jade
