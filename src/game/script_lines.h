#pragma once
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace jade {

// A debug aid of the play screen for scripts that drive the game from outside (the end-to-end
// tests), on with JADE_LOG_BUTTONS as the button rectangles are (platform/sdl/sdl_screen_watch.h):
//   "Hint at: X,Y X,Y"        where to press the two hinted tiles
//   "Board: N tiles, M steps made, timer at X,Y,W,H"
//                             on every change of the board list, as the HUD sees it
//   "Notice on screen: save_failed"
//                             when the notice of a failed save comes up (scenes/services.h)
// in the engine's screen pixels with the origin top-left, which are the window's pixels wherever
// the drawable has the window's size (X11). The variable is read once, as the backend reads it.
inline bool ScriptLinesWanted() {
  static const bool wanted = [] {
    const char* v = std::getenv("JADE_LOG_BUTTONS");
    return v && *v && std::string_view(v) != "0";
  }();
  return wanted;
}

inline std::string ScriptPoint(Vec2 screen, int screenHeight) {
  return std::to_string(std::lround(screen.x)) + "," +
         std::to_string(std::lround(static_cast<float>(screenHeight - 1) - screen.y));
}

inline std::string ScriptRect(const Rect& r, int screenHeight) {
  return std::to_string(std::lround(r.x)) + "," +
         std::to_string(std::lround(static_cast<float>(screenHeight) - r.y - r.height)) + "," +
         std::to_string(std::lround(r.width)) + "," + std::to_string(std::lround(r.height));
}

}  // namespace jade
