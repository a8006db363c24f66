#include "backends/sdl/sdl_x11_put.h"

#include <SDL_syswm.h>

#include <algorithm>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define JADE_X11_PUT 1
#endif

namespace jade {

#ifdef JADE_X11_PUT
namespace {

class XlibPut final : public X11Put {
 public:
  XlibPut(Display* display, ::Window window, Visual* visual, int depth)
      : display_(display), window_(window), visual_(visual), depth_(depth) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
  }
  ~XlibPut() override {
    DropImage();
    if (gc_) XFreeGC(display_, gc_);
  }

  bool Put(SDL_Surface* surface, const SDL_Rect* rects, int count) override {
    if (!gc_ || !surface || !surface->pixels || surface->format->BytesPerPixel != 4) return false;
    if (!image_ || pixels_ != surface->pixels || w_ != surface->w || h_ != surface->h || pitch_ != surface->pitch) {
      DropImage();
      image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                            static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                            static_cast<unsigned>(surface->h), 32, surface->pitch);
      if (!image_) return false;
      // The pixels are in this machine's order whatever the server's (as SDL's own image says).
      image_->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
      if (image_->bits_per_pixel != 32) {
        DropImage();
        return false;
      }
      pixels_ = surface->pixels;
      w_ = surface->w;
      h_ = surface->h;
      pitch_ = surface->pitch;
    }
    for (int i = 0; i < count; ++i) {
      const int x = std::max(0, rects[i].x), y = std::max(0, rects[i].y);
      const int right = std::min(w_, rects[i].x + rects[i].w), bottom = std::min(h_, rects[i].y + rects[i].h);
      if (right > x && bottom > y)
        XPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(right - x),
                  static_cast<unsigned>(bottom - y));
    }
    XFlush(display_);
    return true;
  }

  unsigned long nextRequest() const override { return XNextRequest(display_); }
  unsigned long lastKnownProcessed() const override { return LastKnownRequestProcessed(display_); }

 private:
  void DropImage() {
    if (!image_) return;
    image_->data = nullptr;  // SDL's frame buffer, not ours to free
    XDestroyImage(image_);
    image_ = nullptr;
  }

  Display* display_;
  ::Window window_;
  Visual* visual_;
  int depth_;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  void* pixels_ = nullptr;
  int w_ = 0, h_ = 0, pitch_ = 0;
};

}  // namespace

std::unique_ptr<X11Put> X11Put::For(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual)
    return nullptr;
  return std::make_unique<XlibPut>(info.info.x11.display, info.info.x11.window, attributes.visual,
                                   attributes.depth);
}

#else

std::unique_ptr<X11Put> X11Put::For(SDL_Window*) { return nullptr; }

#endif

}  // namespace jade
