#include "backends/sdl/sdl_image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <thread>

#include "services/http.h"
#include "services/image_check.h"
#include "services/image_header.h"

#if defined(JADE_HAVE_LIBPNG) && defined(JADE_HAVE_LIBJPEG)
#define JADE_OWN_DECODERS 1
#endif

namespace jade {

#ifndef JADE_OWN_DECODERS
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

SpritePtr Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return nullptr;
}

}  // namespace
#endif

SpritePtr DecodeImageWithSdl(const std::vector<unsigned char>& bytes, std::string* why) {
#ifdef JADE_OWN_DECODERS
  return DecodeImageWhole(bytes, why);
#else
  if (std::string refusal = HeaderRefusal(bytes); !refusal.empty()) return Refuse(why, std::move(refusal));
  const ImageHeader header = *ReadImageHeader(bytes);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Refuse(why, "too large");
  // stb_image shows a JPEG cut short with its missing part grey.
  if (header.format == ImageFormat::Jpeg && !JpegIsWhole(bytes))
    return Refuse(why, "does not decode whole: it ends before its end marker");
  const ReleaseSdlThreadState release;  // declared first: it runs after the surfaces are freed
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return Refuse(why, "out of memory");
  // The loader of the format the header names, never one guessed from the content.
  SurfacePtr decoded(IMG_LoadTyped_RW(rw, 1, header.format == ImageFormat::Png ? "PNG" : "JPG"));
  if (!decoded) return Refuse(why, std::string("does not decode whole: ") + IMG_GetError());
  // The size decoded is the size the budget allowed, or the picture is refused.
  if (decoded->w != header.width || decoded->h != header.height)
    return Refuse(why, "its frame is not the one its header declares");
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba || SDL_LockSurface(rgba.get()) != 0) return Refuse(why, "out of memory");
  const int w = rgba->w, h = rgba->h;
  auto pixels = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(w) * h * 4);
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
#endif
}

void InstallSdlImageDecoder() {
  // Loaded here, once, so decoding threads never race to set up the format libraries (which
  // SDL2_image also reads the app's own art with).
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  Http::SetImageDecoder(&DecodeImageWithSdl);
}

}  // namespace jade
