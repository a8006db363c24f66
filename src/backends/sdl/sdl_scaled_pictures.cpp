#include "backends/sdl/sdl_scaled_pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/log.h"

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

bool ScaledPictures::Has(const SdlTexture& picture, int width, int height, Uint8 r, Uint8 g, Uint8 b) const {
  for (const ScaledCopy& c : picture.scaled)
    if (c.width == width && c.height == height && c.r == r && c.g == g && c.b == b) return true;
  return false;
}

SDL_Texture* ScaledPictures::Source(SdlTexture& picture, bool drawn) {
  picture.sourceUsed = frame_;
  if (drawn) picture.drawnAsIs = frame_;
  if (picture.texture || picture.file.empty()) return picture.texture;
  picture.texture = IMG_LoadTexture(renderer_, picture.file.c_str());
  if (!picture.texture) {
    Log::Write("Texture unavailable: " + picture.file.string() + ": " + IMG_GetError());
    picture.file.clear();  // logged once
    return nullptr;
  }
  ++loads_;
  Uint32 format = 0;
  SDL_QueryTexture(picture.texture, &format, nullptr, &picture.width, &picture.height);
  picture.opaque = !SDL_ISPIXELFORMAT_ALPHA(format);
  SDL_SetTextureScaleMode(picture.texture, SDL_ScaleModeLinear);
  size_t held = 0;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock(); p && p->texture && !p->file.empty())
      held += static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4;
  peakSourceBytes_ = std::max(peakSourceBytes_, held);
  return picture.texture;
}

void ScaledPictures::Release(SdlTexture& picture, bool still) {
  if (!enabled_ || budget_ == 0 || picture.kept || picture.file.empty() || !picture.texture || picture.scaled.empty() ||
      frame_ - picture.drawnAsIs <= kKeepFrames || (!still && frame_ - picture.resized <= kResizingFrames))
    return;
  SDL_DestroyTexture(picture.texture);
  picture.texture = nullptr;
}

void ScaledPictures::Prepare(std::vector<Want>& wanted) {
  // Grouped by picture in the order the pictures are first drawn, so which copies find room in
  // a full budget does not hang on where the pictures lie in memory.
  std::unordered_map<const SdlTexture*, size_t> first;
  for (const Want& w : wanted) first.emplace(w.picture, first.size());
  std::stable_sort(wanted.begin(), wanted.end(),
                   [&first](const Want& a, const Want& b) { return first[a.picture] < first[b.picture]; });
  bool allMade = true;  // of the picture's copies so far
  for (size_t i = 0; i < wanted.size(); ++i) {
    const Want& w = wanted[i];
    allMade = Get(*w.picture, w.width, w.height, w.r, w.g, w.b) && allMade;
    if (i + 1 < wanted.size() && wanted[i + 1].picture == w.picture) continue;
    // A copy that found no room has the picture drawn itself in this frame.
    if (allMade) Release(*w.picture);
    allMade = true;
  }
}

PictureParts FindParts(const Uint32* argb, int width, int height) {
  PictureParts parts;
  if (width <= 0 || height <= 0) return parts;
  auto alpha = [&](int x, int y) { return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + x] >> 24; };
  int left = width, right = -1, top = height, bottom = -1;
  // Each row's run of opaque pixels through the middle column; empty when that pixel is not.
  std::vector<int> from(static_cast<size_t>(height), 0), to(static_cast<size_t>(height), -1);
  const int middle = width / 2;
  for (int y = 0; y < height; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      if (alpha(x, y)) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    if (alpha(middle, y) != 255) continue;
    int l = middle, r = middle;
    while (l > 0 && alpha(l - 1, y) == 255) --l;
    while (r + 1 < width && alpha(r + 1, y) == 255) ++r;
    from[static_cast<size_t>(y)] = l;
    to[static_cast<size_t>(y)] = r;
  }
  if (bottom < 0) return parts;  // wholly transparent
  parts.visible = {left, top, right - left + 1, bottom - top + 1};
  // The largest rectangle of opaque rows stacked on the middle column.
  long best = 0;
  for (int t = top; t <= bottom; ++t) {
    int l = 0, r = width - 1;
    for (int y = t; y <= bottom && to[static_cast<size_t>(y)] >= from[static_cast<size_t>(y)]; ++y) {
      l = std::max(l, from[static_cast<size_t>(y)]);
      r = std::min(r, to[static_cast<size_t>(y)]);
      const long area = static_cast<long>(r - l + 1) * (y - t + 1);
      if (area > best) {
        best = area;
        parts.solid = {l, t, r - l + 1, y - t + 1};
      }
    }
  }
  // Four more blits cost more than the blend they spare on a small inside.
  if (best * 4 < static_cast<long>(parts.visible.w) * parts.visible.h) parts.solid = {0, 0, 0, 0};
  return parts;
}

const ScaledCopy* ScaledPictures::Get(SdlTexture& picture, int width, int height, Uint8 r, Uint8 g, Uint8 b,
                                      bool ahead) {
  const bool tinted = (r & g & b) != 255;
  if (!enabled_ || (!picture.texture && picture.file.empty()) || width <= 0 || height <= 0 ||
      (width == picture.width && height == picture.height && !tinted))
    return nullptr;
  SDL_Texture* plain = nullptr;  // the untinted copy of this size
  for (ScaledCopy& c : picture.scaled) {
    if (c.width == width && c.height == height && c.r == r && c.g == g && c.b == b) {
      c.lastUsed = frame_;
      return &c;
    }
    if (c.width == width && c.height == height && (c.r & c.g & c.b) == 255) plain = c.texture;
  }
  ScaledCopy copy{nullptr, width, height, r, g, b, frame_, false, {}, false, 0};
  // A small picture of one colour stretched over the window (a fade) is copied as a band: the
  // renderer stretches it into a picture of the window's size, of that colour, on every copy.
  if (!ahead && height > kBandRows && copy.bytes() > budget_ / 4 &&
      picture.width * picture.height <= kMaxUniformPixels && picture.uniform != SdlTexture::Uniform::No &&
      !tinted) {
    SDL_Texture* small = Source(picture);
    if (small && IsUniform(picture, small)) copy.bandRows = kBandRows;
  }
  // One copy may not take the most of the budget: a small picture stretched over the window
  // (a fade) is drawn as before.
  if (!ahead && (copy.bytes() > budget_ / 4 || !MakeRoom(copy.bytes()))) return nullptr;
  copy.kept = ahead;
  // The renderer scales a tinted picture into a picture of its own first and tints that, so a
  // tinted copy is the untinted one tinted: the picture itself need not be read again for it.
  SDL_Texture* source = plain ? plain : Source(picture);
  Uint32 format = 0;
  if (!source || SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
  // The renderer scales pictures of other layouts through a conversion first; those are rare
  // here and keep that path.
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_FOURCC(format) || format == SDL_PIXELFORMAT_ARGB2101010)
    return nullptr;
  const int rows = copy.bandRows ? copy.bandRows : height;
  copy.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, rows);
  if (!copy.texture) return nullptr;
  // A copy at another size than the last one: the picture is changing size (a zoom, a window
  // resized), and copies of more sizes will follow.
  if (picture.copyWidth && (picture.copyWidth != width || picture.copyHeight != height)) picture.resized = frame_;
  picture.copyWidth = width;
  picture.copyHeight = height;

  SDL_Rect clip{};
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  bool made = SDL_SetRenderTarget(renderer_, copy.texture) == 0;
  if (made) {
    // Exactly the scaling (and colour) a straight scaled copy does, without its blending and
    // alpha: those apply when the copy is drawn.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, 255);
    made = SDL_RenderCopy(renderer_, source, nullptr, nullptr) == 0;
    if (made && SDL_ISPIXELFORMAT_ALPHA(format) && height <= kMaxPartsHeight && !copy.bandRows) {
      std::vector<Uint32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
      if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0) {
        copy.parts = FindParts(pixels.data(), width, height);
        copy.hasParts = true;
      }
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  }
  if (!made) {
    SDL_DestroyTexture(copy.texture);
    return nullptr;
  }
  picture.scaled.push_back(copy);
  ++made_;
  return &picture.scaled.back();
}

size_t ScaledPictures::BudgetFor(int width, int height) {
  const size_t window = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
  return std::max(kDefaultBudget, window / 4 * 3);
}

size_t ScaledPictures::sourceBytes() const {
  size_t total = 0;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock(); p && p->texture) total += static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 4;
  return total;
}

void ScaledPictures::EndFrame() {
  // Pictures drawn from their copies that were not needed themselves in this frame.
  for (const auto& weak : pictures_)
    if (auto p = weak.lock(); p && p->sourceUsed != frame_) Release(*p);
  ++frame_;
  if (frame_ % 30 != 0) return;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock())
      std::erase_if(p->scaled, [this](ScaledCopy& c) {
        if (c.kept || frame_ - c.lastUsed <= kKeepFrames) return false;
        SDL_DestroyTexture(c.texture);
        return true;
      });
}

void ScaledPictures::Still() {
  for (const auto& weak : pictures_)
    if (auto p = weak.lock()) Release(*p, true);
}

bool ScaledPictures::IsUniform(SdlTexture& picture, SDL_Texture* source) {
  if (picture.uniform != SdlTexture::Uniform::Unknown) return picture.uniform == SdlTexture::Uniform::Yes;
  picture.uniform = SdlTexture::Uniform::No;
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return false;
  SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!probe) return false;
  SDL_Rect clip{};
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  bool read = false;
  if (SDL_SetRenderTarget(renderer_, probe) == 0) {
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    read = SDL_RenderCopy(renderer_, source, nullptr, nullptr) == 0 &&
           SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  }
  SDL_DestroyTexture(probe);
  if (read && std::all_of(pixels.begin(), pixels.end(), [&](Uint32 p) { return p == pixels.front(); }))
    picture.uniform = SdlTexture::Uniform::Yes;
  return picture.uniform == SdlTexture::Uniform::Yes;
}

bool ScaledPictures::CopyFromFile(SdlTexture& picture, int width, int height) {
  // The renderer's scaled copy of a texture is the linear stretch of its surface, so the file's
  // pixels stretched straight into the copy give the same; the picture is then held only as the
  // decoded file, not also as a texture of its own.
  if (!enabled_ || picture.texture || picture.file.empty() || width <= 0 || height <= 0) return false;
  SDL_Surface* file = IMG_Load(picture.file.c_str());
  if (!file) return false;
  bool made = false;
  const Uint32 format = file->format->format;
  if (SDL_ISPIXELFORMAT_ALPHA(format) && SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_FOURCC(format) &&
      format != SDL_PIXELFORMAT_ARGB2101010) {
    ScaledCopy copy{nullptr, width, height, 255, 255, 255, frame_, false, {}, true, 0};
    copy.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    SDL_Surface* pixels = nullptr;
    if (copy.texture && SDL_LockTextureToSurface(copy.texture, nullptr, &pixels) == 0) {
      made = SDL_SoftStretchLinear(file, nullptr, pixels, nullptr) == 0;
      if (made && height <= kMaxPartsHeight && pixels->pitch == width * 4) {
        copy.parts = FindParts(static_cast<const Uint32*>(pixels->pixels), width, height);
        copy.hasParts = true;
      }
      SDL_UnlockTexture(copy.texture);
    }
    if (made) {
      SDL_SetTextureScaleMode(copy.texture, SDL_ScaleModeLinear);
      ++loads_;
      peakSourceBytes_ = std::max(peakSourceBytes_, static_cast<size_t>(file->w) * static_cast<size_t>(file->h) * 4);
      picture.width = file->w;
      picture.height = file->h;
      picture.opaque = false;
      picture.copyWidth = width;
      picture.copyHeight = height;
      picture.scaled.push_back(copy);
      ++made_;
    } else if (copy.texture) {
      SDL_DestroyTexture(copy.texture);
    }
  }
  SDL_FreeSurface(file);
  return made;
}

void ScaledPictures::Keep(SdlTexture& picture, const Want* copy) {
  if (copy && (copy->r & copy->g & copy->b) == 255 && !Has(picture, copy->width, copy->height, 255, 255, 255) &&
      CopyFromFile(picture, copy->width, copy->height))
    return;
  if (copy && budget_ > 0 && Get(picture, copy->width, copy->height, copy->r, copy->g, copy->b, true)) {
    for (ScaledCopy& c : picture.scaled)
      if (c.width == copy->width && c.height == copy->height && c.r == copy->r && c.g == copy->g && c.b == copy->b)
        c.kept = true;
    Release(picture, true);
    return;
  }
  Source(picture);
  picture.kept = true;
}

void ScaledPictures::ClearKept() {
  for (const auto& weak : pictures_)
    if (auto p = weak.lock()) {
      p->kept = false;
      for (ScaledCopy& c : p->scaled)
        if (c.kept) {
          c.kept = false;
          c.lastUsed = std::max(c.lastUsed, frame_);  // its age starts now
        }
    }
}

void ScaledPictures::Clear() {
  for (const auto& weak : pictures_)
    if (auto p = weak.lock()) p->DropScaled();
}

void ScaledPictures::SetBudget(size_t bytes) {
  if (bytes == budget_ && bytes != 0) return;
  budget_ = bytes;
  if (budget_ == 0) {
    Clear();
    return;
  }
  ++frame_;  // nothing counts as in use while shrinking
  MakeRoom(0);
}

size_t ScaledPictures::bytes(bool kept) const {
  size_t total = 0;
  for (const auto& weak : pictures_)
    if (auto p = weak.lock())
      for (const ScaledCopy& c : p->scaled)
        if (c.kept == kept) total += c.bytes();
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
          if (!p->scaled[i].kept && p->scaled[i].lastUsed < oldest) {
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
