#pragma once
// The browser's frame loop: one engine frame per animation frame, the browser pacing it, nothing
// waiting on the main thread; while nothing can change, no animation frame at all.
#include <functional>
#include <string>

namespace jade::web {

// Calls `frame` with the seconds since the previous frame on every animation frame, from now on;
// main() returns into the browser and its locals stay alive. While the page is hidden no frame
// runs and the hidden time is no step of game time; `onHidden` runs as the page hides (save what
// must outlive a closed tab). `frame` returning false ends the loop.
// Called again from inside a frame, it replaces the running loop.
[[noreturn]] void RunFrameLoop(std::function<bool(float dt)> frame, std::function<void()> onHidden);

// Called from inside a frame: after it, no animation frame is asked for during `seconds` (infinite:
// until woken). An input event, Wake() (web_wake.h), the page shown again or the time running out
// ends the rest; the frame after it covers the time rested, so game time keeps up as with frames.
void RestAfterFrame(double seconds);

// Mounts the data folder on the browser's storage (web_storage) and calls `start` from an animation
// frame once it has loaded; does not return.
[[noreturn]] void StartWhenStorageReady(const std::string& folder, std::function<void()> start);

// Tells the page the game stopped before it could start (the console says why).
void Stopped();

}  // namespace jade::web
