// The SDL backend's input: events to the engine's pointer, keys and wheel.
#include <SDL.h>

#include <cmath>

#include "engine/input.h"
#include "services/os.h"
#include "backends/sdl/sdl_backend.h"

namespace jade {

namespace {

Key KeyOf(const SDL_Keysym& k) {
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k.sym - SDLK_a));
  // A layout without Latin letters still names the letter keys by their place.
  if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z && (k.sym & SDLK_SCANCODE_MASK) == 0 && k.sym > 0x7f)
    return static_cast<Key>(static_cast<int>(Key::A) + (k.scancode - SDL_SCANCODE_A));
  if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k.sym - SDLK_F1));
  switch (k.sym) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    default: return Key::Other;
  }
}

unsigned ModsOf(Uint16 mod) {
  unsigned m = kModNone;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_ALT) m |= kModAlt;
  if (mod & KMOD_GUI) m |= kModGui;
  return m;
}

// Keys that only change state (Shift, Ctrl, Caps Lock...) are no key press of their own.
bool IsModifierKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Vec2 SdlBackend::WindowToScreen(float x, float y) const {
  int winW = 1, winH = 1;
  if (window_) SDL_GetWindowSize(window_, &winW, &winH);
  float sx = winW > 0 ? static_cast<float>(drawW_) / winW : 1.0f;
  float sy = winH > 0 ? static_cast<float>(drawH_) / winH : 1.0f;
  return {x * sx, static_cast<float>(drawH_ - 1) - y * sy};
}

void SdlBackend::PollInput() {
  frameStart_ = SDL_GetPerformanceCounter();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  // Desktop SDL types text from the start (the game's '?' and '+' come that way), so text input
  // is only ever stopped where an on-screen keyboard would otherwise stay up.
  if (Input::textInputWanted() && !SDL_IsTextInputActive())
    SDL_StartTextInput();
  else if (!Input::textInputWanted() && SDL_HasScreenKeyboardSupport() && SDL_IsTextInputActive())
    SDL_StopTextInput();
  UpdateDrawableSize();
  ApplyPointerEvents();
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Os::Quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Os::Quit();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateDrawableSize();
      // Every window event, not just a move: the frame's edges may become known after the move
      // that placed the window.
      TrackWindowState();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
        redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      ResetTextures();
      redraw_ = true;
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      const SDL_Keycode sym = e.key.keysym.sym;
      if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) Input::BackKey();
      if (sym == SDLK_AC_BACK || IsModifierKey(sym)) break;
      const Key key = KeyOf(e.key.keysym);
      const unsigned mods = ModsOf(e.key.keysym.mod);
      Input::KeyDown(key, mods);
      // Full screen is the window's business, the same on every screen.
      if (key == Key::F11 && mods == kModNone) SetFullscreen(!fullscreen());
      break;
    }
    case SDL_TEXTINPUT:
      Input::Text(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; their mouse copies would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) Input::SetPointerIsTouch(false);
      pointerQueue_.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Down : PointerEvent::Up,
                               WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      pointerQueue_.push_back(
          {PointerEvent::Move, WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float amount = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      Input::Scroll(amount);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      int winW = 1, winH = 1;
      SDL_GetWindowSize(window_, &winW, &winH);
      HandleFinger(e.type, e.tfinger.fingerId, WindowToScreen(e.tfinger.x * winW, e.tfinger.y * winH));
      break;
    }
    default:
      break;
  }
}

// The first finger down is the pointer until it lifts. A second one makes a pinch with it, which
// lasts until both have lifted; fingers beyond two are ignored.
void SdlBackend::HandleFinger(Uint32 type, SDL_FingerID id, Vec2 p) {
  Finger* f = fingers_[0].down && fingers_[0].id == id ? &fingers_[0]
              : fingers_[1].down && fingers_[1].id == id ? &fingers_[1]
                                                         : nullptr;
  const auto distance = [this] {
    const Vec2 d = fingers_[0].at - fingers_[1].at;
    return std::sqrt(d.x * d.x + d.y * d.y);
  };
  const auto centre = [this] { return (fingers_[0].at + fingers_[1].at) * 0.5f; };
  if (type == SDL_FINGERDOWN) {
    if (f) return;
    if (!fingers_[0].down && !Input::pinching()) {
      fingers_[0] = {true, id, p};
      Input::SetPointerIsTouch(true);
      pointerQueue_.push_back({PointerEvent::Down, p});
    } else if (fingers_[0].down && !fingers_[1].down) {
      fingers_[1] = {true, id, p};
      Input::PinchStart(centre());
    }
    return;
  }
  if (!f) return;
  const bool both = fingers_[0].down && fingers_[1].down;
  const float before = both ? distance() : 0;
  f->at = p;
  if (both && before > 0) Input::PinchMove(distance() / before, centre());
  if (f == &fingers_[0]) pointerQueue_.push_back({type == SDL_FINGERUP ? PointerEvent::Up : PointerEvent::Move, p});
  if (type == SDL_FINGERUP) {
    f->down = false;
    if (!fingers_[0].down && !fingers_[1].down) Input::PinchEnd();
  }
}

// A frame sees at most one press and one release, press first: a quick click whose press and
// release arrive together is still a click, and a second press waits for the next frame instead
// of turning the first release into a click of the new press.
void SdlBackend::ApplyPointerEvents() {
  bool down = false, up = false;
  while (!pointerQueue_.empty()) {
    const PointerEvent& ev = pointerQueue_.front();
    if (up) break;
    if (ev.kind == PointerEvent::Down) {
      if (down) break;
      Input::PointerDown(ev.position);
      down = true;
    } else if (ev.kind == PointerEvent::Up) {
      Input::PointerUp(ev.position);
      up = true;
    } else {
      Input::PointerMove(ev.position);
    }
    pointerQueue_.pop_front();
  }
}

}  // namespace jade
