#pragma once
// Ends a rest of the frame loop from any thread: a worker that hands work back to the frame
// thread calls WakeLoop() once the result is there, so the loop can wait for input without a
// cap. The backend that rests installs the handler; without one a wake does nothing.

namespace jade {

void WakeLoop();

// The backend's side: called by WakeLoop, on the waking thread. Null uninstalls.
void SetLoopWakeHandler(void (*handler)());

}  // namespace jade
