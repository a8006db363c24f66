#pragma once
#include <SDL.h>

namespace jade {

// Without a window manager nobody acts on SDL's request for full screen on X11: SDL then reports
// the display's size while the window keeps its own, and the picture drawn for the display is cut
// off at the window's edges. This moves and sizes the window over its display, as a window manager
// would have; it does nothing (false) elsewhere: another video driver, or a window manager there.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace jade
