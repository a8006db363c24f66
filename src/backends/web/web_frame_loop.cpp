#include "backends/web/web_frame_loop.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "backends/web/web_storage.h"
#include "backends/web/web_wake.h"

namespace jade::web {

namespace {

struct Loop {
  std::function<bool(float)> frame;
  std::function<void()> onHidden;
  double last = 0;  // ms, performance.now()
  bool hidden = false;
  bool inFrame = false;
  bool wokeInFrame = false;  // something arrived for the next frame: no rest after this one
  double restAsked = -1;  // ms the running frame asked to rest after it; < 0: none
  bool resting = false;   // the main loop is paused until a wake
  double restStart = 0;   // ms
  double rested = 0;      // ms the rest before the coming frame lasted
  long timeout = 0;       // the timer that ends the rest, 0 when none
};

Loop& TheLoop() {
  static Loop loop;
  return loop;
}

void ClearTimeout(Loop& loop) {
  if (loop.timeout) emscripten_clear_timeout(loop.timeout);
  loop.timeout = 0;
}

void EndRest() {
  Loop& loop = TheLoop();
  if (loop.inFrame) {
    loop.wokeInFrame = true;
    return;
  }
  if (!loop.resting) return;
  loop.resting = false;
  ClearTimeout(loop);
  loop.rested = emscripten_get_now() - loop.restStart;
  if (!loop.hidden && loop.frame) emscripten_resume_main_loop();
}

void RestOver(void*) {
  TheLoop().timeout = 0;
  EndRest();
}

void BeginRest(Loop& loop, double ms) {
  emscripten_pause_main_loop();
  loop.resting = true;
  loop.restStart = emscripten_get_now();
  // setTimeout takes at most 2^31 - 1 ms (about 24 days); more would fire at once.
  if (std::isfinite(ms)) loop.timeout = emscripten_set_timeout(RestOver, std::min(ms, 2147483647.0), nullptr);
}

void Step(void*) {
  Loop& loop = TheLoop();
  const double now = emscripten_get_now();
  // A frame after a long stall (a background tab's throttled frames) is no giant step either; a
  // rest is time that passed, though.
  const double longest = 0.1 + loop.rested / 1000.0;
  const float dt = static_cast<float>(std::clamp((now - loop.last) / 1000.0, 0.0, longest));
  loop.last = now;
  loop.rested = 0;
  loop.restAsked = -1;
  loop.wokeInFrame = false;
  loop.inFrame = true;
  const bool goOn = loop.frame(dt);
  loop.inFrame = false;
  if (!goOn) {
    emscripten_cancel_main_loop();
    loop.frame = nullptr;
    if (loop.onHidden) loop.onHidden();
    EM_ASM({ if (typeof Module.onGameEnded === 'function') Module.onGameEnded(); });
    return;
  }
  if (loop.restAsked > 0 && !loop.wokeInFrame && !loop.hidden) BeginRest(loop, loop.restAsked);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Loop& loop = TheLoop();
  const bool hidden = e->hidden != 0;
  if (hidden == loop.hidden) return EM_FALSE;
  loop.hidden = hidden;
  Log::Write(hidden ? "Page hidden: the clock stops" : "Page shown: the clock runs again");
  if (hidden) {
    // A rest ends with the page: shown again, the loop starts with a frame.
    loop.resting = false;
    ClearTimeout(loop);
    emscripten_pause_main_loop();
    if (loop.onHidden) loop.onHidden();
  } else {
    loop.last = emscripten_get_now();  // the hidden time is no game time
    loop.rested = 0;
    emscripten_resume_main_loop();
  }
  return EM_FALSE;
}

}  // namespace

void RestAfterFrame(double seconds) {
  Loop& loop = TheLoop();
  if (!loop.inFrame || !(seconds > 0)) return;
  loop.restAsked = seconds * 1000.0;
}

void RunFrameLoop(std::function<bool(float dt)> frame, std::function<void()> onHidden) {
  Loop& loop = TheLoop();
  if (loop.frame) {
    // Called from the running loop's own frame: that function is still on the stack, so it is
    // kept, never destroyed (this happens once, after the start-up wait).
    emscripten_cancel_main_loop();
    static std::vector<std::function<bool(float)>> retired;
    retired.push_back(std::move(loop.frame));
  }
  loop.frame = std::move(frame);
  loop.onHidden = std::move(onHidden);
  loop.last = emscripten_get_now();
  loop.inFrame = false;
  SetWakeHandler(EndRest);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  // 0 frames a second: the browser's animation frames (requestAnimationFrame) drive the loop.
  emscripten_set_main_loop_arg(Step, nullptr, 0, 1);
  __builtin_unreachable();
}

void StartWhenStorageReady(const std::string& folder, std::function<void()> start) {
  web_storage::Mount(folder);
  RunFrameLoop(
      [start = std::move(start)](float) {
        if (web_storage::state() == web_storage::State::Loading) return true;
        start();
        return false;  // only when the game could not start
      },
      nullptr);
}

void Stopped() {
  EM_ASM({ if (typeof Module.onGameStopped === 'function') Module.onGameStopped(); });
}

}  // namespace jade::web

// The page calls this when the browser's history goes back (its back button or gesture).
extern "C" EMSCRIPTEN_KEEPALIVE void jade_web_back() {
  jade::Input::BackKey();
  jade::web::Wake();
}
