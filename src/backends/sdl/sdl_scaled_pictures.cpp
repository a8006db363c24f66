#include "backends/sdl/sdl_scaled_pictures.h"

#include <algorithm>

namespace jade {

SdlTexture::~SdlTexture() {
  DropScaled();
  if (texture) SDL_DestroyTexture(texture);
}

void SdlTexture::DropScaled() {
  for (ScaledCopy& c : scaled)
    if (c.texture) SDL_DestroyTexture(c.texture);
  scaled.clear();
}

ScaledPictures::ScaledPictures(SDL_Renderer* renderer, const std::vector<std::weak_ptr<SdlTexture>>& pictures,
                               bool enabled)
    : renderer_(renderer), pictures_(pictures), enabled_(enabled && SDL_RenderTargetSupported(renderer)) {}

SDL_Texture* ScaledPictures::Get(SdlTexture& picture, int width, int height, Uint8 r, Uint8 g, Uint8 b) {
  const bool tinted = (r & g & b) != 255;
  if (!enabled_ || !picture.texture || width <= 0 || height <= 0 ||
      (width == picture.width && height == picture.height && !tinted))
    return nullptr;
  for (ScaledCopy& c : picture.scaled)
    if (c.width == width && c.height == height && c.r == r && c.g == g && c.b == b) {
      c.lastUsed = frame_;
      return c.texture;
    }
  Uint32 format = 0;
  if (SDL_QueryTexture(picture.texture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
  // The renderer scales pictures of other layouts through a conversion first; those are rare
  // here and keep that path.
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_FOURCC(format) || format == SDL_PIXELFORMAT_ARGB2101010)
    return nullptr;
  ScaledCopy copy{nullptr, width, height, r, g, b, frame_};
  // One copy may not take the most of the budget: a small picture stretched over the window
  // (a fade) is drawn as before.
  if (copy.bytes() > budget_ / 4 || !MakeRoom(copy.bytes())) return nullptr;
  copy.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!copy.texture) return nullptr;

  SDL_Rect clip{};
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  bool made = SDL_SetRenderTarget(renderer_, copy.texture) == 0;
  if (made) {
    // Exactly the scaling (and colour) a straight scaled copy does, without its blending and
    // alpha: those apply when the copy is drawn.
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(picture.texture, r, g, b);
    SDL_SetTextureAlphaMod(picture.texture, 255);
    made = SDL_RenderCopy(renderer_, picture.texture, nullptr, nullptr) == 0;
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  }
  if (!made) {
    SDL_DestroyTexture(copy.texture);
    return nullptr;
  }
  picture.scaled.push_back(copy);
  ++made_;
  return copy.texture;
}

size_t ScaledPictures::BudgetFor(int width, int height) {
  const size_t window = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
  return std::max(kDefaultBudget, window / 4 * 3);
}

void ScaledPictures::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock())
      std::erase_if(p->scaled, [this](ScaledCopy& c) {
        if (frame_ - c.lastUsed <= kKeepFrames) return false;
        SDL_DestroyTexture(c.texture);
        return true;
      });
}

void ScaledPictures::Clear() {
  for (const auto& weak : pictures_)
    if (auto p = weak.lock()) p->DropScaled();
}

void ScaledPictures::SetBudget(size_t bytes) {
  budget_ = bytes;
  if (budget_ == 0) {
    Clear();
    return;
  }
  ++frame_;  // nothing counts as in use while shrinking
  MakeRoom(0);
}

size_t ScaledPictures::bytes() const {
  size_t total = 0;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock())
      for (const ScaledCopy& c : p->scaled) total += c.bytes();
  return total;
}

bool ScaledPictures::MakeRoom(size_t bytes) {
  size_t total = this->bytes();
  while (total + bytes > budget_) {
    SdlTexture* owner = nullptr;
    size_t index = 0;
    long oldest = frame_;
    for (const auto& weak : pictures_)
      if (auto p = weak.lock())
        for (size_t i = 0; i < p->scaled.size(); ++i)
          if (p->scaled[i].lastUsed < oldest) {
            oldest = p->scaled[i].lastUsed;
            owner = p.get();
            index = i;
          }
    if (!owner) return false;  // everything held is in use in this frame
    total -= owner->scaled[index].bytes();
    SDL_DestroyTexture(owner->scaled[index].texture);
    owner->scaled.erase(owner->scaled.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return true;
}

}  // namespace jade
