// The SDL backend's frame pacing: a frame cap, and waits for input while the engine says nothing
// can change before a known time.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_screen_watch.h"
#include "services/os.h"

#ifdef __EMSCRIPTEN__
#include "backends/web/web_frame_loop.h"
#endif

namespace jade {

#ifndef __EMSCRIPTEN__
namespace {

// A wait leaves SDL's end-of-poll mark ahead of the event that ended it, and the next poll would
// stop at the mark: the event would reach only the frame after.
void DropPollMark() {
#if SDL_VERSION_ATLEAST(2, 0, 22)
  SDL_FlushEvent(SDL_POLLSENTINEL);
#endif
}

}  // namespace
#endif

void SdlBackend::Pace() {
  idleWait_ = 0;
  if (options_.frameCap <= 0) return;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 period = freq / static_cast<Uint64>(options_.frameCap);
  const Uint64 now = SDL_GetPerformanceCounter();
  // Deadlines follow each other by one period, so the rate holds on average although SDL_Delay
  // sleeps whole milliseconds; more than a frame late starts the count again rather than rushing.
  if (nextFrameAt_ == 0 || now > nextFrameAt_ + period) {
    nextFrameAt_ = now;
  } else if (now < nextFrameAt_) {
    auto ms = static_cast<Uint32>((nextFrameAt_ - now) * 1000 / freq);
    if (ms > 0) SDL_Delay(ms);
  }
  nextFrameAt_ += period;
}

void SdlBackend::Rest(double seconds) {
#ifdef __EMSCRIPTEN__
  // The browser's animation frames pace the loop (no frame cap): a rest is one of them skipped.
  const double period = 1.0 / 60.0;
#else
  if (options_.frameCap <= 0) return;
  const double period = 1.0 / static_cast<double>(options_.frameCap);
#endif
  if (!options_.rest || frameStart_ == 0 || !(seconds > 0)) return;
  // Presses and releases held over for the next frames are input already there; a frame to be
  // captured is waited for.
  if (!pointerQueue_.empty() || captureNext_) return;
  // A quit asked for (the window closed, a signal) is the loop's to act on, not to wait through.
  if (Os::QuitRequested()) return;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 now = SDL_GetPerformanceCounter();
  const double spent = static_cast<double>(now - frameStart_) / static_cast<double>(freq);
  // The screen watch reports an arrangement once it has held for a while.
  if (watch_)
    if (const std::optional<std::uint64_t> due = watch_->DueAtMs()) {
      const std::uint64_t nowMs = SDL_GetTicks64();
      seconds = std::min(seconds, *due > nowMs ? static_cast<double>(*due - nowMs) / 1000.0 + spent : 0.0);
    }
#ifdef __EMSCRIPTEN__
  // Input or web::Wake ends the rest sooner. The frame loop asks for no animation frame meanwhile.
  if (seconds - spent > period) web::RestAfterFrame(seconds - spent);
#else
  // Until the next frame's start lies at or past the change: rounded up to the millisecond. Input
  // or a worker's wake (engine/loop_wake.h) ends it sooner; with nothing due it waits for them.
  const double left = seconds - spent;
  if (left <= period) return;
  const int timeoutMs = left < kLongestTimedRestMs / 1000.0 ? static_cast<int>(std::ceil(left * 1000.0)) : -1;
  SDL_WaitEventTimeout(nullptr, timeoutMs);  // leaves the event queued
  DropPollMark();
  const Uint64 woke = SDL_GetPerformanceCounter();
  idleWait_ += static_cast<double>(woke - now) / static_cast<double>(freq);
  // The frame after the wait is not held back: it may be the only one before the next wait.
  nextFrameAt_ = 0;
#endif
}

}  // namespace jade
