#pragma once
// Ends a rest of the browser's frame loop (web_frame_loop.h) so that the next animation frame
// runs a frame. Input events wake it by themselves; this is for what reaches the game from
// elsewhere: a web reply, a decoded picture, the browser's back, the end of a storage write.
// From JavaScript: Module._jade_web_wake().

namespace jade::web {

void Wake();

// The frame loop's side: what Wake calls (nothing until a loop runs).
void SetWakeHandler(void (*handler)());

}  // namespace jade::web
