// Full screen without a window manager, the one window-manager task the SDL backend does on X11
// itself (the still frame's put is the other use of Xlib: sdl_x11_put.cpp).
#include "backends/sdl/sdl_x11.h"

#include "engine/log.h"

// Xlib's macros (None, Success, Bool...) stay in this file.
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define JADE_X11 1
#endif

namespace jade {

#ifdef JADE_X11
namespace {

// A window manager that follows the desktop's conventions names its check window on the root.
bool HasWindowManager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(display, XDefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data);
  if (data) XFree(data);
  return rc == Success && type == XA_WINDOW && count == 1;
}

}  // namespace
#endif

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
#ifdef JADE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  if (HasWindowManager(info.info.x11.display)) return false;
  SDL_Rect bounds{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
  XMoveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y,
                    static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
  XFlush(info.info.x11.display);
  Log::Write("Window: no window manager, the window covers the display itself");
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace jade
