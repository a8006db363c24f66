#pragma once
#include <vector>

#include "platform/math.h"

namespace jade {

enum class Orientation { Portrait, Landscape, FaceUp, FaceDown, Unknown };

// Input of the current frame. Backends (or tests) feed events before the frame; the "down"
// flags hold for exactly one frame.
class Input {
 public:
  // Primary pointer (mouse button 0 / first touch).
  static bool GetMouseButtonDown() { return down_; }
  static bool GetMouseButtonUp() { return up_; }
  static bool GetMouseButton() { return held_; }
  // Pointer position in screen pixels, origin bottom-left, y up.
  static Vec2 mousePosition() { return position_; }
  static float scrollDelta() { return scroll_; }
  static bool GetBackKeyDown() { return back_; }
  static Orientation deviceOrientation() { return orientation_; }

  // Feeding side.
  static void PointerMove(Vec2 p) { position_ = p; }
  static void PointerDown(Vec2 p) {
    position_ = p;
    down_ = true;
    held_ = true;
  }
  static void PointerUp(Vec2 p) {
    position_ = p;
    up_ = true;
    held_ = false;
  }
  static void Scroll(float amount) { scroll_ += amount; }
  static void BackKey() { back_ = true; }
  static void SetOrientation(Orientation o) { orientation_ = o; }
  // Synthetic pointer events (the attract mode, end-to-end drivers) go through the same path as
  // the backend's: queued now, applied at the start of the next frame, one event per frame.
  static void InjectPointerDown(Vec2 p) { injected_.push_back({p, true}); }
  static void InjectPointerUp(Vec2 p) { injected_.push_back({p, false}); }
  static void ApplyInjected() {
    if (injected_.empty()) return;
    Injected e = injected_.front();
    injected_.erase(injected_.begin());
    if (e.down)
      PointerDown(e.position);
    else
      PointerUp(e.position);
  }
  // Hides this frame's pointer press and release from everyone after the caller.
  static void ConsumePointer() { down_ = up_ = false; }
  static void EndFrame() {
    down_ = up_ = back_ = false;
    scroll_ = 0;
  }
  static void Reset() {
    EndFrame();
    injected_.clear();
    held_ = false;
    position_ = {};
    orientation_ = Orientation::Landscape;
  }

 private:
  struct Injected {
    Vec2 position;
    bool down;
  };
  static inline std::vector<Injected> injected_;
  static inline bool down_ = false, up_ = false, held_ = false, back_ = false;
  static inline float scroll_ = 0;
  static inline Vec2 position_{};
  static inline Orientation orientation_ = Orientation::Landscape;
};

}  // namespace jade
