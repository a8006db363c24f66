// The one thing the SDL backend asks of X11 itself. Xlib is opened, not linked: SDL has it loaded
// already under X11, and every other video driver goes without it.
#include "backends/sdl/sdl_x11.h"

#include "engine/log.h"

// Xlib's macros (None, Success, Bool...) stay in this file.
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <X11/Xatom.h>
#define JADE_X11 1
#endif

namespace jade {

#ifdef JADE_X11
namespace {

struct Xlib {
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  int (*getWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                           unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  int (*moveResizeWindow)(Display*, Window, int, int, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  Window (*defaultRootWindow)(Display*) = nullptr;
  bool ok() const { return internAtom && getWindowProperty && free && moveResizeWindow && flush && defaultRootWindow; }
};

template <class F>
void Load(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(SDL_LoadFunction(lib, name));
}

const Xlib* OpenXlib() {
  static const Xlib xlib = [] {
    Xlib x;
    void* lib = SDL_LoadObject("libX11.so.6");
    if (!lib) return x;
    Load(lib, x.internAtom, "XInternAtom");
    Load(lib, x.getWindowProperty, "XGetWindowProperty");
    Load(lib, x.free, "XFree");
    Load(lib, x.moveResizeWindow, "XMoveResizeWindow");
    Load(lib, x.flush, "XFlush");
    Load(lib, x.defaultRootWindow, "XDefaultRootWindow");
    return x;
  }();
  return xlib.ok() ? &xlib : nullptr;
}

// A window manager that follows the desktop's conventions names its check window on the root.
bool HasWindowManager(const Xlib& x, Display* display) {
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = x.getWindowProperty(display, x.defaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &count, &after, &data);
  if (data) x.free(data);
  return rc == Success && type == XA_WINDOW && count == 1;
}

}  // namespace
#endif

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
#ifdef JADE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const Xlib* x = OpenXlib();
  if (!x || HasWindowManager(*x, info.info.x11.display)) return false;
  SDL_Rect bounds{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
  x->moveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y,
                      static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
  x->flush(info.info.x11.display);
  Log::Write("Window: no window manager, the window covers the display itself");
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace jade
