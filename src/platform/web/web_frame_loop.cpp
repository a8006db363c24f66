#include "platform/web/web_frame_loop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/web/web_storage.h"

namespace jade::web {

namespace {

struct Loop {
  std::function<bool(float)> frame;
  std::function<void()> onHidden;
  double last = 0;  // ms, performance.now()
  bool hidden = false;
};

Loop& TheLoop() {
  static Loop loop;
  return loop;
}

void Step(void*) {
  Loop& loop = TheLoop();
  const double now = emscripten_get_now();
  // A frame after a long stall (a background tab's throttled frames) is no giant step either.
  const float dt = static_cast<float>(std::clamp((now - loop.last) / 1000.0, 0.0, 0.1));
  loop.last = now;
  if (!loop.frame(dt)) {
    emscripten_cancel_main_loop();
    loop.frame = nullptr;
    if (loop.onHidden) loop.onHidden();
    EM_ASM({ if (typeof Module.onGameEnded === 'function') Module.onGameEnded(); });
  }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Loop& loop = TheLoop();
  const bool hidden = e->hidden != 0;
  if (hidden == loop.hidden) return EM_FALSE;
  loop.hidden = hidden;
  Log::Write(hidden ? "Page hidden: the clock stops" : "Page shown: the clock runs again");
  if (hidden) {
    emscripten_pause_main_loop();
    if (loop.onHidden) loop.onHidden();
  } else {
    loop.last = emscripten_get_now();  // the hidden time is no game time
    emscripten_resume_main_loop();
  }
  return EM_FALSE;
}

}  // namespace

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
extern "C" EMSCRIPTEN_KEEPALIVE void jade_web_back() { jade::Input::BackKey(); }
