#include "platform/sdl/sdl_image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/http.h"
#include "platform/image_header.h"

namespace jade {

namespace {

// Static initialisation runs on the main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

// SDL keeps an error text per thread and frees it only on threads it started itself; a decoding
// thread of ours hands it back after each picture. Never on the main thread, whose SDL state
// (the renderer's, say) lives on.
struct ReleaseSdlThreadState {
  ~ReleaseSdlThreadState() {
    if (std::this_thread::get_id() != kMainThread) SDL_TLSCleanup();
  }
};

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, FreeSurface>;
}  // namespace

SpritePtr DecodeImageWithSdl(const std::vector<unsigned char>& bytes) {
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header || !WithinImageBudget(*header) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  const ReleaseSdlThreadState release;  // declared first: it runs after the surfaces are freed
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // The loader of the format the header names, never one guessed from the content.
  SurfacePtr decoded(IMG_LoadTyped_RW(rw, 1, header->format == ImageFormat::Png ? "PNG" : "JPG"));
  // The size decoded is the size the budget allowed, or the picture is refused.
  if (!decoded || decoded->w != header->width || decoded->h != header->height) return nullptr;
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return nullptr;
  const int w = rgba->w, h = rgba->h;
  auto pixels = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(w) * h * 4);
  if (SDL_LockSurface(rgba.get()) != 0) return nullptr;
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels->data() + static_cast<std::size_t>(y) * w * 4,
                static_cast<const unsigned char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(w) * 4);
  SDL_UnlockSurface(rgba.get());
  auto sprite = std::make_shared<Sprite>();
  sprite->width = w;
  sprite->height = h;
  sprite->rgba = std::move(pixels);
  return sprite;
}

void InstallSdlImageDecoder() {
  // Loaded here, once, so decoding threads never race to set up the format libraries.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  Http::SetImageDecoder(&DecodeImageWithSdl);
}

}  // namespace jade
