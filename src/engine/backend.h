#pragma once
// The seam between the engine and a drawing/windowing backend: what each hands the other. A
// backend sees the frame's draw list and these few facts, never the engine itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/draw_list.h"
#include "engine/math.h"

namespace jade {

// A button the player can press now: the visible part of its press target (cut to its clips and
// the screen) in screen pixels, origin bottom-left, y up.
struct ScreenButton {
  std::string name;
  float left = 0, bottom = 0, right = 0, top = 0;
};

// What a backend is told of the scene whose draw list it gets.
struct DrawnScene {
  std::string_view name;  // the active scene; empty while the first one waits for its assets
  int loads = 0;          // scene loads so far: a new one counts even under the same name
  // The pressable buttons in drawing order; filled only for a backend that asks (WantsButtons).
  std::vector<ScreenButton> buttons;
};

// The drawable as the backend has it; the engine takes it on creation and after every PollInput.
struct ScreenState {
  int width = 0, height = 0;  // drawable pixels; 0 while unknown, and the engine keeps its own
  // Window coordinates per drawable pixel (Engine::windowScale).
  Vec2 windowScale{1, 1};
  // The platform's minimum touch target (SetTouchScreenTarget), where the backend knows it.
  std::optional<float> touchTarget;
};

// The headless backend draws nothing; the SDL one owns the window.
class Backend {
 public:
  virtual ~Backend() = default;
  // Collect this frame's input into Input (called at the start of every frame).
  virtual void PollInput() {}
  virtual ScreenState screen() const { return {}; }
  // Whether Draw wants the scene's pressable buttons (walking them costs a pass over the UI).
  virtual bool WantsButtons() const { return false; }
  // Shows the frame's draw list (called in the draw phase of every frame).
  virtual void Draw(const DrawList&, const DrawnScene&) {}
  // The pictures and texts of the list are made ready now, ahead of the frame that first draws
  // them (a card not shown yet), and kept ready until the next call.
  virtual void Prepare(const DrawList&) {}
  // Called at the end of every frame with the real seconds, counted from the frame's start, in
  // which no frame can change anything unless input arrives (0 when the next frame is needed;
  // infinite when only input can). A backend may wait that long for input instead of running
  // frames; the next frame step then covers the time it waited.
  virtual void Rest(double /*seconds*/) {}
};

}  // namespace jade
