// The SDL backend's screenshots: the frame read back and written as PNG.
#include <SDL.h>
#include <SDL_image.h>

#include "engine/draw_list.h"
#include "engine/log.h"
#include "backends/sdl/sdl_backend.h"

namespace jade {

bool SdlBackend::ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h) {
  w = h = 0;
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  pixels.assign(static_cast<size_t>(ow) * oh, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), ow * 4) != 0) {
    Log::Write(std::string("Reading the frame failed: ") + SDL_GetError());
    pixels.clear();
    return false;
  }
  // A screen has no transparency, whatever the window surface says about alpha.
  for (auto& px : pixels) px |= 0xFF000000u;
  w = ow;
  h = oh;
  return true;
}

bool SdlBackend::ReadFrame() { return ReadPixels(captured_, capturedW_, capturedH_); }

SdlBackend::Pixel SdlBackend::CapturedPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= capturedW_ || y >= capturedH_) return {};
  std::uint32_t v = captured_[static_cast<size_t>(y) * capturedW_ + x];
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
          static_cast<std::uint8_t>(v >> 24)};
}

bool SdlBackend::SaveScreenshot(const std::string& pngPath, const DrawList* current) {
  if (!renderer_) return false;
  if (captured_.empty()) {
    if (!current) return false;
    Execute(*current);
    redraw_ = true;  // the window's surface no longer holds the frame last shown
    if (!ReadFrame()) return false;
  }
  return WritePng(captured_, capturedW_, capturedH_, pngPath);
}

bool SdlBackend::WritePng(const std::vector<std::uint32_t>& pixels, int w, int h, const std::string& pngPath) {
  if (pixels.empty()) return false;
  // SDL only reads the pixels here, whatever the signature says.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), w, h, 32,
                                                            w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = IMG_SavePNG(surface, pngPath.c_str()) == 0;
  if (!ok) Log::Write("Screenshot not saved: " + pngPath + ": " + IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace jade
