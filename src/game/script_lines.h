#pragma once
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "ui/ui.h"

namespace jade {

// A debug aid of the play screen for scripts that drive the game from outside (the end-to-end
// tests), on with JADE_LOG_BUTTONS as the button rectangles are (backends/sdl/sdl_screen_watch.h):
//   "Hint at: X,Y X,Y"        where to press the two hinted tiles
//   "Board: N tiles, M steps made, timer at X,Y,W,H"
//                             on every change of the board list, as the HUD sees it
//   "View: size S, fitted F, pan X,Y"
//                             the camera once it rests after a zoom, pinch, pan or refit (world
//                             units: the orthographic size, the fit's, the pan from the scene's place)
//   "Notice on screen: save_failed"
//                             when the notice of a failed save comes up (scenes/services.h)
// in window coordinates with the origin top-left, as the button rectangles and input are: the
// window's pixels on the desktop, CSS pixels in a browser (the engine's screen pixels times
// Engine::windowScale). The variable is read once, as the backend reads it.
inline bool ScriptLinesWanted() {
  static const bool wanted = [] {
    const char* v = std::getenv("JADE_LOG_BUTTONS");
    return v && *v && std::string_view(v) != "0";
  }();
  return wanted;
}

// A point in screen pixels (origin bottom-left), as the backend maps a press at it back.
inline std::string ScriptPoint(Vec2 screen, const Engine& engine) {
  const Vec2 k = engine.windowScale();
  return std::to_string(std::lround(screen.x * k.x)) + "," +
         std::to_string(std::lround((static_cast<float>(engine.screenHeight() - 1) - screen.y) * k.y));
}

inline std::string ScriptRect(const Rect& r, const Engine& engine) {
  const Vec2 k = engine.windowScale();
  return std::to_string(std::lround(r.x * k.x)) + "," +
         std::to_string(std::lround((static_cast<float>(engine.screenHeight()) - r.y - r.height) * k.y)) + "," +
         std::to_string(std::lround(r.width * k.x)) + "," + std::to_string(std::lround(r.height * k.y));
}

}  // namespace jade
