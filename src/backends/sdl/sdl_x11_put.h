#pragma once
// Rectangles of a software-drawn window put into its X11 window without waiting for the X
// server's answer. SDL's own update (SDL_UpdateWindowSurfaceRects) ends every put with XSync: a
// round trip that wakes the loop a second time for each still-screen frame (the clock's tick).
// The plain XPutImage copies the pixels into the request as it is made, so the frame buffer may be
// drawn again at once and nothing need come back.
#include <SDL.h>

#include <memory>

namespace jade {

class X11Put {
 public:
  // Null when the window is not an X11 one (another video driver, the web).
  static std::unique_ptr<X11Put> For(SDL_Window* window);
  virtual ~X11Put() = default;

  // Puts `rects` of `surface` (the window's frame buffer, window-sized) into the window and sends
  // the requests; false when this surface's format cannot be put this way (SDL's update then).
  virtual bool Put(SDL_Surface* surface, const SDL_Rect* rects, int count) = 0;

  // Requests the window's connection has sent and the last the server is known to have done: after
  // a put without a wait the second lags the first. For tests.
  virtual unsigned long nextRequest() const = 0;
  virtual unsigned long lastKnownProcessed() const = 0;

  // A put of more than this many pixels goes through SDL's shared-memory update: through the
  // socket a whole window would cost more than the wait it saves.
  static constexpr long kMaxPixels = 128 * 1024;
};

}  // namespace jade
