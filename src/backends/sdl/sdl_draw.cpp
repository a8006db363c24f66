// The SDL backend's drawing: a draw list turned into renderer calls, and the textures behind it.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/draw_damage.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_scaled_pictures.h"
#include "backends/sdl/sdl_text.h"

namespace jade {

namespace {

std::string FontDir() {
  if (const char* dir = std::getenv("JADE_FONT_DIR"); dir && *dir) return dir;
  return "/usr/share/fonts/truetype/dejavu";
}

int TtfAlign(TextAlign align) {
  return align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
         : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                     : TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

void SdlBackend::CreateDrawingResources() {
  white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (white_) {
    Uint32 pixel = 0xFFFFFFFFu;
    SDL_UpdateTexture(white_, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
  text_ = std::make_unique<TextCache>(renderer_, FontDir());
  // Other renderers scale on the GPU for nothing.
  scaled_ = std::make_unique<ScaledPictures>(renderer_, textures_, rendererName_ == "software");
}

void SdlBackend::SetScaledPictureBudget(std::optional<size_t> bytes) {
  budgetOverride_ = bytes;
  if (scaled_) scaled_->SetBudget(bytes ? *bytes : ScaledPictures::BudgetFor(drawW_, drawH_));
}

size_t SdlBackend::scaledPictureBudget() const { return scaled_ ? scaled_->budget() : 0; }

size_t SdlBackend::scaledPictureBytes() const { return scaled_ ? scaled_->bytes() : 0; }

long SdlBackend::scaledCopiesMade() const { return scaled_ ? scaled_->made() : 0; }

long SdlBackend::pictureLoads() const { return scaled_ ? scaled_->loads() : 0; }

size_t SdlBackend::heldPictureBytes() const { return scaled_ ? scaled_->sourceBytes() : 0; }

size_t SdlBackend::peakFilePictureBytes() const { return scaled_ ? scaled_->peakSourceBytes() : 0; }

void SdlBackend::DropTextures() {
  for (auto& weak : textures_)
    if (auto t = weak.lock()) {
      t->DropScaled();
      if (t->texture) SDL_DestroyTexture(t->texture);
      t->texture = nullptr;
      t->owner = nullptr;  // loads again on next use
    }
  textures_.clear();
}

void SdlBackend::ResetTextures() {
  DropTextures();
  text_ = std::make_unique<TextCache>(renderer_, FontDir());
}

SdlBackend::TextureRef SdlBackend::TextureOf(const Sprite& sprite) {
  if (auto held = std::static_pointer_cast<SdlTexture>(sprite.backendData); held && held->owner == this)
    return {held->texture, held->opaque, held.get()};  // null when it failed to load: logged once
  auto held = std::make_shared<SdlTexture>();
  held->owner = this;
  const bool decoded = sprite.rgba && sprite.width > 0 && sprite.height > 0 &&
                       sprite.rgba->size() == static_cast<size_t>(sprite.width) * sprite.height * 4;
  if (decoded) {  // decoded off the frame thread already
    held->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, sprite.width,
                                      sprite.height);
    if (held->texture && (SDL_UpdateTexture(held->texture, nullptr, sprite.rgba->data(), sprite.width * 4) != 0 ||
                          SDL_SetTextureBlendMode(held->texture, SDL_BLENDMODE_BLEND) != 0)) {
      SDL_DestroyTexture(held->texture);
      held->texture = nullptr;
    }
  } else if (sprite.encoded && !sprite.encoded->empty()) {  // a downloaded picture
    held->texture = IMG_LoadTexture_RW(
        renderer_, SDL_RWFromConstMem(sprite.encoded->data(), static_cast<int>(sprite.encoded->size())), 1);
  } else {
    // Read from its file when first drawn (ScaledPictures::Source), which may be never: only its
    // copies, say. The size is its header's until then.
    held->file = sprite.file;
    held->width = sprite.width;
    held->height = sprite.height;
  }
  if (held->texture) {
    Uint32 format = 0;
    SDL_QueryTexture(held->texture, &format, nullptr, &held->width, &held->height);
    held->opaque = !SDL_ISPIXELFORMAT_ALPHA(format);
    if (decoded) {  // a picture without transparency draws without blending, as from a file
      held->opaque = true;
      for (size_t i = 3; i < sprite.rgba->size() && held->opaque; i += 4) held->opaque = (*sprite.rgba)[i] == 255;
    }
    SDL_SetTextureScaleMode(held->texture, SDL_ScaleModeLinear);
  } else if (held->file.empty()) {
    Log::Write("Texture unavailable: " + sprite.name + ": " + IMG_GetError());
  }
  sprite.backendData = held;
  textures_.push_back(held);
  return {held->texture, held->opaque, held.get()};
}

std::optional<ScaledPictures::Want> SdlBackend::CopyWanted(const Quad& quad, SdlTexture& picture) const {
  // The renderer draws at whole pixels, cutting the fractions off; a copy of that size is then
  // drawn at the same pixels unscaled.
  const bool onScreen = quad.x < static_cast<float>(drawW_) && quad.y < static_cast<float>(drawH_) &&
                        quad.x + quad.w > 0 && quad.y + quad.h > 0;
  if (!onScreen || quad.angle != 0 || quad.flipX || quad.flipY) return std::nullopt;
  const Tint in = quad.tint.a == 255 ? quad.tint : Tint{};
  return ScaledPictures::Want{&picture, static_cast<int>(quad.w), static_cast<int>(quad.h), in.r, in.g, in.b};
}

void SdlBackend::PrepareCopies(const DrawList& list, const Damage& damage) {
  if (!scaled_->enabled()) return;
  // Copies of what lies outside the drawn rectangles age out unused while the screen is still;
  // made again here, each would have its picture read from its file for nothing.
  auto drawn = [&](const Quad& quad) {
    if (damage.full) return true;
    const PixelRect box = QuadBox(quad);
    return std::any_of(damage.rects.begin(), damage.rects.end(),
                       [&](const PixelRect& r) { return !CutRect(box, r).empty(); });
  };
  std::vector<ScaledPictures::Want> wanted;
  bool hidden = false;  // under an empty clip, as Execute skips it
  for (const DrawItem& item : list.items()) {
    if (const Clip* clip = std::get_if<Clip>(&item.what)) hidden = clip->active && clip->active->empty();
    const Quad* quad = std::get_if<Quad>(&item.what);
    if (hidden || !quad || !quad->sprite || !drawn(*quad)) continue;
    SdlTexture* picture = TextureOf(*quad->sprite).picture;
    if (!picture) continue;
    if (auto want = CopyWanted(*quad, *picture);
        want && !scaled_->Has(*picture, want->width, want->height, want->r, want->g, want->b))
      wanted.push_back(*want);
  }
  scaled_->Prepare(wanted);
}

void SdlBackend::Copy(const TextureRef& texture, const SDL_FRect& dst, float clockwiseDegrees, bool flipX,
                      bool flipY, Tint tint) {
  if (!texture.texture || dst.w == 0 || dst.h == 0) return;
  SDL_SetTextureColorMod(texture.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(texture.texture, tint.a);
  // Opaque art copies straight: the software renderer blends several times slower.
  SDL_SetTextureBlendMode(texture.texture,
                          texture.opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (clockwiseDegrees == 0 && flip == SDL_FLIP_NONE)
    SDL_RenderCopyF(renderer_, texture.texture, nullptr, &dst);
  else
    SDL_RenderCopyExF(renderer_, texture.texture, nullptr, &dst, clockwiseDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

void SdlBackend::CopyBands(const ScaledCopy& copy, const SDL_FRect& dst, Tint tint, bool opaque) {
  const float x = std::trunc(dst.x), y = std::trunc(dst.y);
  SDL_SetTextureColorMod(copy.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(copy.texture, tint.a);
  SDL_SetTextureBlendMode(copy.texture, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  for (int top = 0; top < copy.height; top += copy.bandRows) {
    const int rows = std::min(copy.bandRows, copy.height - top);
    const SDL_Rect from{0, 0, copy.width, rows};
    const SDL_FRect to{x, y + static_cast<float>(top), static_cast<float>(copy.width), static_cast<float>(rows)};
    SDL_RenderCopyF(renderer_, copy.texture, &from, &to);
  }
}

void SdlBackend::CopyParts(const ScaledCopy& copy, const SDL_FRect& dst) {
  // At the whole pixels the renderer would put the whole copy at.
  const float x = std::trunc(dst.x), y = std::trunc(dst.y);
  SDL_SetTextureColorMod(copy.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(copy.texture, 255);
  auto part = [&](const SDL_Rect& r, SDL_BlendMode mode) {
    if (r.w <= 0 || r.h <= 0) return;
    SDL_SetTextureBlendMode(copy.texture, mode);
    const SDL_FRect to{x + static_cast<float>(r.x), y + static_cast<float>(r.y), static_cast<float>(r.w),
                       static_cast<float>(r.h)};
    SDL_RenderCopyF(renderer_, copy.texture, &r, &to);
  };
  const SDL_Rect& v = copy.parts.visible;
  const SDL_Rect& s = copy.parts.solid;
  if (s.w <= 0 || s.h <= 0) {
    part(v, SDL_BLENDMODE_BLEND);
    return;
  }
  // Opaque pixels blend to themselves, so the inside copies straight; around it, bands above and
  // below and the sides between them.
  part(s, SDL_BLENDMODE_NONE);
  part({v.x, v.y, v.w, s.y - v.y}, SDL_BLENDMODE_BLEND);
  part({v.x, s.y + s.h, v.w, v.y + v.h - s.y - s.h}, SDL_BLENDMODE_BLEND);
  part({v.x, s.y, s.x - v.x, s.h}, SDL_BLENDMODE_BLEND);
  part({s.x + s.w, s.y, v.x + v.w - s.x - s.w, s.h}, SDL_BLENDMODE_BLEND);
}

void SdlBackend::Prepare(const DrawList& list) {
  if (!text_ || !scaled_) return;
  text_->ClearKept();
  scaled_->ClearKept();
  for (const DrawItem& item : list.items()) {
    if (const TextRun* t = std::get_if<TextRun>(&item.what)) {
      text_->Keep(t->text, t->pixelSize, t->bold, TtfAlign(t->align), t->wrapWidth);
    } else if (const Quad* q = std::get_if<Quad>(&item.what); q && q->sprite) {
      SdlTexture* picture = TextureOf(*q->sprite).picture;
      if (!picture) continue;
      const auto want = CopyWanted(*q, *picture);
      scaled_->Keep(*picture, want ? &*want : nullptr);
    }
  }
}

std::pair<int, int> SdlBackend::TextSize(const TextRun& t) {
  if (!text_) return {0, 0};
  const TextCache::Rendered r = text_->Get(t.text, t.pixelSize, t.bold, TtfAlign(t.align), t.wrapWidth);
  return r.texture ? std::pair{r.width, r.height} : std::pair{0, 0};
}

bool SdlBackend::OpaqueFromTheStart(const DrawList& list, const PixelRect& area) {
  std::vector<PixelRect> cover;
  std::optional<PixelRect> clip;  // what is drawn is cut to it
  for (const DrawItem& item : list.items()) {
    if (const Clip* c = std::get_if<Clip>(&item.what)) {
      clip = c->active;
      continue;
    }
    const Quad* q = std::get_if<Quad>(&item.what);
    if (!q || q->angle != 0 || q->tint.a != 255 || cover.size() >= 256) break;
    const TextureRef texture = q->sprite ? TextureOf(*q->sprite) : White();
    SdlTexture* picture = texture.picture;
    // Only a picture that is there to draw: one let go might not be read again.
    const bool there = picture ? picture->opaque && (picture->texture ||
                                                      scaled_->Has(*picture, static_cast<int>(q->w), static_cast<int>(q->h), q->tint.r, q->tint.g, q->tint.b))
                               : texture.texture && texture.opaque;
    if (!there) break;
    // The whole pixels the renderer fills: position and size with their fractions cut off.
    const PixelRect filled{static_cast<int>(q->x), static_cast<int>(q->y), static_cast<int>(q->w), static_cast<int>(q->h)};
    cover.push_back(clip ? CutRect(filled, *clip) : filled);
  }
  return !cover.empty() && RectsCover(cover, area);
}

void SdlBackend::Execute(const DrawList& list, const PixelRect* region) {
  // A region is drawn on a picture of its own size, then copied in. The software renderer scales
  // a picture that reaches past the edge of what it draws on as a whole and then cuts it, but one
  // cut by a clip rectangle from a rounded part of its source: only the first gives the pixels of
  // the whole frame.
  SDL_Texture* target = region ? RegionTarget(region->w, region->h) : nullptr;
  if (region && (!target || SDL_SetRenderTarget(renderer_, target) != 0)) {
    Execute(list);
    return;
  }
  const int ox = region ? region->x : 0, oy = region ? region->y : 0;
  const Tint bg = list.background();
  // An item wholly outside the region (or the drawable) is not even looked at: a picture of it
  // let go is not read again for nothing.
  const PixelRect drawn = region ? *region : PixelRect{0, 0, drawW_, drawH_};
  // Clearing a big window costs as much as copying its background picture over it.
  if (!OpaqueFromTheStart(list, drawn)) {
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
  }
  auto outside = [&](const PixelRect& box) { return CutRect(box, drawn).empty(); };
  // The renderer truncates positions to whole pixels; shifted after that, they land as before.
  auto place = [&](float x, float y, float w, float h) {
    return region ? SDL_FRect{std::trunc(x) - static_cast<float>(ox), std::trunc(y) - static_cast<float>(oy), w, h}
                  : SDL_FRect{x, y, w, h};
  };
  bool hidden = false;  // under an empty clip
  for (const DrawItem& item : list.items()) {
    std::visit(
        [&](const auto& what) {
          using T = std::decay_t<decltype(what)>;
          if constexpr (std::is_same_v<T, Clip>) {
            std::optional<PixelRect> clip = what.active;
            if (clip && region) clip = CutRect(*clip, *region);
            hidden = clip && clip->empty();
            if (clip && !hidden) {
              const SDL_Rect r{clip->x - ox, clip->y - oy, clip->w, clip->h};
              SDL_RenderSetClipRect(renderer_, &r);
            } else {
              SDL_RenderSetClipRect(renderer_, nullptr);
            }
          } else if constexpr (std::is_same_v<T, Quad>) {
            if (hidden || outside(QuadBox(what))) return;
            TextureRef texture = what.sprite ? TextureOf(*what.sprite) : White();
            SDL_FRect dst{what.x, what.y, what.w, what.h};
            Tint tint = what.tint;
            const ScaledCopy* copy = nullptr;
            if (texture.picture)
              if (const auto want = CopyWanted(what, *texture.picture))
                copy = scaled_->Get(*texture.picture, want->width, want->height, want->r, want->g, want->b);
            if (copy && copy->bandRows) {
              CopyBands(*copy, place(dst.x, dst.y, dst.w, dst.h), what.tint.a == 255 ? Tint{} : what.tint,
                        texture.picture->opaque);
              return;
            }
            if (copy && copy->hasParts && what.tint.a == 255) {
              CopyParts(*copy, place(dst.x, dst.y, dst.w, dst.h));
              return;
            }
            if (copy) {
              texture.texture = copy->texture;
              dst.w = std::trunc(dst.w);
              dst.h = std::trunc(dst.h);
              if (what.tint.a == 255) tint = Tint{};
            } else if (texture.picture) {
              texture.texture = scaled_->Source(*texture.picture, true);
            }
            if (texture.picture) texture.opaque = texture.picture->opaque;
            Copy(texture, place(dst.x, dst.y, dst.w, dst.h), what.angle, what.flipX, what.flipY, tint);
          } else {
            if (hidden || !text_) return;
            TextCache::Rendered r =
                text_->Get(what.text, what.pixelSize, what.bold, TtfAlign(what.align), what.wrapWidth);
            if (!r.texture || outside(TextBox(what, r.width, r.height))) return;
            const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
            const auto [x, y] = TextTopLeft(what, w, h);
            Copy({r.texture, false}, place(x, y, w, h), what.angle, false, false, what.tint);
          }
        },
        item.what);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (region) {
    SDL_SetRenderTarget(renderer_, nullptr);
    const SDL_Rect to{region->x, region->y, region->w, region->h};
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, target, nullptr, &to);
  }
}

SDL_Texture* SdlBackend::RegionTarget(int w, int h) {
  if (regionTarget_) {
    int tw = 0, th = 0;
    SDL_QueryTexture(regionTarget_, nullptr, nullptr, &tw, &th);
    if (tw == w && th == h) return regionTarget_;
    SDL_DestroyTexture(regionTarget_);
  }
  // The window's own format, so blending gives what it gives on the window.
  regionTarget_ = SDL_CreateTexture(renderer_, SDL_GetWindowPixelFormat(window_), SDL_TEXTUREACCESS_TARGET, w, h);
  return regionTarget_;
}

}  // namespace jade
