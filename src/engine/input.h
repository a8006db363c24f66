#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace jade {

enum class Orientation { Portrait, Landscape, FaceUp, FaceDown, Unknown };

// Keys by what they are, whatever the backend calls them. Letters follow the keyboard's layout
// where it has Latin letters. Characters that move between layouts ('?', '+') come as text.
enum class Key : std::uint8_t {
  Other,  // any key without a name here
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Space, Enter, Escape, Tab, Backspace,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Modifier keys held with a key, as bits.
enum KeyMod : unsigned { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4, kModGui = 8 };

struct KeyPress {
  Key key = Key::Other;
  unsigned mods = kModNone;
};

// This frame's part of a two-finger pinch (see Input::pinch).
struct PinchStep {
  float scale = 1;
  Vec2 centre, lastCentre;
};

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
  // Keys that went down in this frame, in order (held keys repeating are not reported).
  static const std::vector<KeyPress>& keysDown() { return keys_; }
  // The key went down in this frame with exactly these modifiers (Shift, Ctrl, Alt, Gui).
  static bool GetKeyDown(Key key, unsigned mods = kModNone) {
    return std::any_of(keys_.begin(), keys_.end(), [&](const KeyPress& k) { return k.key == key && k.mods == mods; });
  }
  // The characters typed in this frame (UTF-8), after the keyboard's layout and Shift.
  static const std::string& textInput() { return text_; }
  static Orientation deviceOrientation() { return orientation_; }
  // A screen asks for typed text (a number field has the focus): a backend with an on-screen
  // keyboard shows it while this holds. Keyboards type text whether or not it is asked for.
  static void WantTextInput(bool want) { wantText_ = want; }
  static bool textInputWanted() { return wantText_; }
  // Two fingers on a touch screen. A pinch lasts from the second finger down until both have
  // lifted; this frame's part of it is the ratio of the fingers' distance to that of the frame
  // before (above 1: apart) and their midpoint now and then, in screen pixels.
  using Pinch = PinchStep;
  static bool pinching() { return pinching_; }
  static const Pinch& pinch() { return pinch_; }
  // The primary pointer's press came from a finger, not a mouse.
  static bool pointerIsTouch() { return touch_; }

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
  static void SetPointerIsTouch(bool touch) { touch_ = touch; }
  static void PinchStart(Vec2 centre) {
    pinching_ = true;
    pinch_ = {1, centre, centre};
  }
  // Adds a change of the fingers' distance by `ratio` and their midpoint now.
  static void PinchMove(float ratio, Vec2 centre) {
    pinch_.scale *= ratio;
    pinch_.centre = centre;
  }
  static void PinchEnd() { pinching_ = false; }
  static void BackKey() { back_ = true; }
  static void KeyDown(Key key, unsigned mods = kModNone) { keys_.push_back({key, mods}); }
  static void Text(std::string_view utf8) { text_ += utf8; }
  static void SetOrientation(Orientation o) { orientation_ = o; }
  // Synthetic pointer events (the attract mode, end-to-end drivers) go through the same path as
  // the backend's: queued now, applied at the start of the next frame, one event per frame.
  static void InjectPointerDown(Vec2 p) { injected_.push_back({p, true}); }
  static void InjectPointerUp(Vec2 p) { injected_.push_back({p, false}); }
  static bool HasInjected() { return !injected_.empty(); }
  static void ApplyInjected() {
    if (injected_.empty()) return;
    Injected e = injected_.front();
    injected_.erase(injected_.begin());
    if (e.down)
      PointerDown(e.position);
    else
      PointerUp(e.position);
  }
  // Hides this frame's back press (and the Escape key that made it) from everyone after the
  // caller.
  static void ConsumeBack() {
    back_ = false;
    std::erase_if(keys_, [](const KeyPress& k) { return k.key == Key::Escape; });
  }
  // Hides this frame's pointer press and release from everyone after the caller.
  static void ConsumePointer() { down_ = up_ = false; }
  static void EndFrame() {
    down_ = up_ = back_ = false;
    scroll_ = 0;
    pinch_ = {1, pinch_.centre, pinch_.centre};
    keys_.clear();
    text_.clear();
  }
  static void Reset() {
    EndFrame();
    injected_.clear();
    held_ = false;
    touch_ = pinching_ = false;
    wantText_ = false;
    pinch_ = Pinch{};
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
  static inline bool touch_ = false, pinching_ = false, wantText_ = false;
  static inline Pinch pinch_;
  static inline std::vector<KeyPress> keys_;
  static inline std::string text_;
  static inline Vec2 position_{};
  static inline Orientation orientation_ = Orientation::Landscape;
};

}  // namespace jade
