#pragma once
// The browser's frame loop: one engine frame per animation frame, the browser pacing it, nothing
// waiting on the main thread.
#include <functional>

namespace jade::web {

// Calls `frame` with the seconds since the previous frame on every animation frame, from now on;
// main() returns into the browser and its locals stay alive. While the page is hidden no frame
// runs and the hidden time is no step of game time; `onHidden` runs as the page hides (save what
// must outlive a closed tab). `frame` returning false ends the loop.
[[noreturn]] void RunFrameLoop(std::function<bool(float dt)> frame, std::function<void()> onHidden);

}  // namespace jade::web
