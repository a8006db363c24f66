#pragma once
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace jade {

class SdlBackend;

// A picture kept at a size it is drawn at, its colours multiplied by a tint.
struct ScaledCopy {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  Uint8 r = 255, g = 255, b = 255;
  long lastUsed = 0;  // the drawn frame that last used it
  size_t bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

// What a Sprite's backendData holds. The backend keeps a weak list of them so it can free every
// texture before its renderer goes, even while the resource cache still holds the sprites.
struct SdlTexture {
  SDL_Texture* texture = nullptr;
  const SdlBackend* owner = nullptr;
  bool opaque = false;
  int width = 0, height = 0;
  std::vector<ScaledCopy> scaled;
  SdlTexture() = default;
  SdlTexture(const SdlTexture&) = delete;
  SdlTexture& operator=(const SdlTexture&) = delete;
  ~SdlTexture();
  void DropScaled();
};

// SDL's software renderer scales a picture anew on every copy, through a temporary surface, and
// that costs several times the blit itself: a frame of the play screen spent most of its time
// shrinking the same tile faces again. So, with that renderer, a picture drawn at another size
// than its own is scaled once into a copy of that size (the same filter, so the same pixels) and
// the copy is blitted straight from then on. An opaque tint (the fog over closed tiles) is
// applied in the copy too: the renderer's blit that tints and blends is four times the one that
// only blends. A new camera zoom or window size makes new copies;
// the old ones age out. All copies together stay within a budget of bytes, which the backend
// sizes to its window (BudgetFor); a picture that finds no room is drawn scaled, as without the
// copies.
class ScaledPictures {
 public:
  // `pictures` is the backend's list of every texture it made, for the budget and the ageing.
  ScaledPictures(SDL_Renderer* renderer, const std::vector<std::weak_ptr<SdlTexture>>& pictures, bool enabled);

  // The copy of `picture` at width x height, its colours multiplied by r, g, b, made now when
  // there is room; null when the picture is to be drawn as it is (its own size and no tint, no
  // room, or copies are off for this renderer).
  SDL_Texture* Get(SdlTexture& picture, int width, int height, Uint8 r = 255, Uint8 g = 255, Uint8 b = 255);
  // After each drawn frame: copies unused for kKeepFrames drawn frames go (a scene that went, an
  // old zoom).
  void EndFrame();

  // Frees every copy: the scene they were made for went.
  void Clear();
  // 0 turns the copies off (and frees them).
  void SetBudget(size_t bytes);
  size_t budget() const { return budget_; }
  size_t bytes() const;
  bool enabled() const { return enabled_; }
  long made() const { return made_; }

  // The budget a drawable of width x height pixels gets: three quarters of its own bytes, and
  // never less than kDefaultBudget. The copies of the 144-tile board take about 0.55 of the
  // window's bytes at any size (its tiles grow with the window); a fixed budget was full from
  // 1920x1080 on, and most faces were then scaled again on every copy.
  static size_t BudgetFor(int width, int height);

  static constexpr size_t kDefaultBudget = 3u << 20;
  static constexpr long kKeepFrames = 90;

 private:
  // Frees the least recently used copies not used in this frame until `bytes` more fit.
  bool MakeRoom(size_t bytes);

  SDL_Renderer* renderer_;
  const std::vector<std::weak_ptr<SdlTexture>>& pictures_;
  bool enabled_;
  size_t budget_ = kDefaultBudget;
  long frame_ = 1;
  long made_ = 0;
};

}  // namespace jade
