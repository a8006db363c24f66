// The SDL backend's input: events to the engine's pointer, keys and wheel.
#include <SDL.h>

#include "platform/input.h"
#include "platform/os.h"
#include "platform/sdl/sdl_backend.h"

namespace jade {

Vec2 SdlBackend::WindowToScreen(float x, float y) const {
  int winW = 1, winH = 1;
  if (window_) SDL_GetWindowSize(window_, &winW, &winH);
  float sx = winW > 0 ? static_cast<float>(drawW_) / winW : 1.0f;
  float sy = winH > 0 ? static_cast<float>(drawH_) / winH : 1.0f;
  return {x * sx, static_cast<float>(drawH_ - 1) - y * sy};
}

void SdlBackend::PollInput() {
  SDL_Event e;
  bool any = false;
  while (SDL_PollEvent(&e)) {
    HandleEvent(e);
    any = true;
  }
  if (any) lastActivity_ = SDL_GetPerformanceCounter();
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
    case SDL_KEYDOWN:
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
        Input::BackKey();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; their mouse copies would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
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
      Vec2 p = WindowToScreen(e.tfinger.x * winW, e.tfinger.y * winH);
      // The first finger down is the pointer until it lifts; other fingers are ignored.
      if (e.type == SDL_FINGERDOWN) {
        if (fingerDown_) break;
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        pointerQueue_.push_back({PointerEvent::Down, p});
      } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
        if (e.type == SDL_FINGERUP) fingerDown_ = false;
        pointerQueue_.push_back({e.type == SDL_FINGERUP ? PointerEvent::Up : PointerEvent::Move, p});
      }
      break;
    }
    default:
      break;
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
