#pragma once
#include <memory>
#include <string_view>

#include "engine/engine.h"

namespace jade {

// No window: the test owns the screen size, the input and the clock, and advances the engine
// frame by frame. Every later behaviour can be tested by running real frames with it, and what
// a frame draws can be read from its draw list.
class HeadlessApp {
 public:
  explicit HeadlessApp(int width = 1280, int height = 800);
  ~HeadlessApp();
  Engine& engine() { return *engine_; }
  // What the last frame drew, in window pixels (origin top-left, y down).
  const DrawList& drawList() const { return engine_->drawList(); }

  static constexpr float kFrame = 1.0f / 64.0f;  // exact in binary, so sums of frames are exact

  void Step(float dt = kFrame);
  void RunFrames(int n, float dt = kFrame);
  // Runs frames until `seconds` of unscaled time have passed.
  void RunFor(float seconds, float dt = kFrame);
  // Pointer down in the next frame and up in the one after (screen pixels, origin bottom-left).
  void Click(Vec2 screen);
  void PointerDown(Vec2 screen);
  void PointerUp(Vec2 screen);
  void PressBack();
  // A key down in the next frame (Escape also as the back key, as the real backend does).
  void PressKey(Key key, unsigned mods = kModNone);
  // Characters typed in the next frame.
  void Type(std::string_view utf8);
  // The wheel turned in the next frame, with the pointer at `screen` (notches, up positive).
  void Wheel(Vec2 screen, float notches);
  void Resize(int width, int height);

 private:
  class Backend;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace jade
