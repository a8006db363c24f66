#pragma once
#include <SDL.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace jade {

class SdlBackend;

// Where a picture with an alpha channel shows: `visible` bounds every pixel that is not wholly
// transparent, `solid` is a rectangle of wholly opaque ones inside it (empty when there is none
// worth drawing apart). A tile's face is a rounded, shadowed card with a wide transparent margin
// and a large opaque inside: drawn as its opaque inside copied straight and the rest blended,
// it costs half of the blend of the whole, with the same pixels.
struct PictureParts {
  SDL_Rect visible{0, 0, 0, 0};
  SDL_Rect solid{0, 0, 0, 0};
};
// `argb`: width x height pixels, rows top-down, alpha in the top byte.
PictureParts FindParts(const Uint32* argb, int width, int height);

// A picture kept at a size it is drawn at, its colours multiplied by a tint.
struct ScaledCopy {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  Uint8 r = 255, g = 255, b = 255;
  long lastUsed = 0;  // the drawn frame that last used it
  // Read from the copy once made, when it has an alpha channel; otherwise the copy is drawn whole.
  bool hasParts = false;
  PictureParts parts;
  // Made ahead for a frame to come: apart from the budget (the help card's picture at its size on
  // screen is too big for it), not aged out, until ClearKept.
  bool kept = false;
  // A picture of one colour stretched over much of the window (a fade) is copied as a band this
  // many rows high and drawn as that band again and again down the height; 0: the whole copy.
  int bandRows = 0;
  size_t bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(bandRows ? bandRows : height) * 4; }
};

// What a Sprite's backendData holds. The backend keeps a weak list of them so it can free every
// texture before its renderer goes, even while the resource cache still holds the sprites.
struct SdlTexture {
  SDL_Texture* texture = nullptr;  // the picture at its own size: null while let go (see file)
  const SdlBackend* owner = nullptr;
  bool opaque = false;
  int width = 0, height = 0;
  // The picture's file: while its copies are all that is drawn, the picture itself is let go and
  // read again when next needed. Empty for pictures from memory, and for one that failed to load.
  std::filesystem::path file;
  long sourceUsed = 0;  // the drawn frame that last used `texture` itself
  bool kept = false;  // held at its own size, though unused, until ScaledPictures::ClearKept
  long resized = -(1L << 30);  // the drawn frame that made a copy at a new size (a zoom, a flight)
  long drawnAsIs = -(1L << 30);  // the drawn frame that last drew `texture` itself
  int copyWidth = 0, copyHeight = 0;  // the size of the last copy made
  enum class Uniform { Unknown, Yes, No } uniform = Uniform::Unknown;  // every pixel the same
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
//
// A picture read from a file is not held at its own size once its copies are made: the 42 faces
// of a tile set are 11 MB that way, their copies on a 1280x800 board 2.2 MB. The copies a frame
// lacks are made picture by picture (Prepare) and each picture let go again at once, so a scene's
// first frame does not hold them all at the same time; one whose copies change size from frame to
// frame (a zoom, a tile flying into the box) is kept while that goes on. Pictures drawn as they
// are (rotated, at their own size, no room for a copy) are kept while they are drawn.
class ScaledPictures {
 public:
  // `pictures` is the backend's list of every texture it made, for the budget and the ageing.
  ScaledPictures(SDL_Renderer* renderer, const std::vector<std::weak_ptr<SdlTexture>>& pictures, bool enabled);

  // The copy of `picture` at width x height, its colours multiplied by r, g, b, made now when
  // there is room; null when the picture is to be drawn as it is (its own size and no tint, no
  // room, or copies are off for this renderer).
  // `ahead`: made for a frame to come (Keep), apart from the budget and kept until ClearKept.
  const ScaledCopy* Get(SdlTexture& picture, int width, int height, Uint8 r = 255, Uint8 g = 255, Uint8 b = 255,
                        bool ahead = false);
  // Whether `picture` has that copy already.
  bool Has(const SdlTexture& picture, int width, int height, Uint8 r, Uint8 g, Uint8 b) const;
  // The picture at its own size, read from its file again when it was let go; null when it
  // cannot be. `drawn`: it is drawn itself (turned, or with no copy to stand for it), and is
  // then held for kKeepFrames drawn frames, so that it is not read again and again.
  SDL_Texture* Source(SdlTexture& picture, bool drawn = false);
  // One wanted copy of a frame.
  struct Want {
    SdlTexture* picture;
    int width, height;
    Uint8 r, g, b;
  };
  // Makes the copies a frame will draw that are not there yet, one picture after the other,
  // letting each picture go again as soon as its copies are made unless it is changing size.
  void Prepare(std::vector<Want>& wanted);
  // After each drawn frame: copies unused for kKeepFrames drawn frames go (a scene that went, an
  // old zoom), and so do pictures from files that this frame did not use at their own size.
  void EndFrame();

  // A frame with nothing to draw: whatever was changing size has stopped.
  void Still();
  // Makes ready what a frame to come will draw of `picture` (one about to be shown) and holds it
  // until ClearKept, however long it goes unused: the copy `copy` asks for, the picture itself
  // let go again at once; or, drawn as it is (`copy` null, or no room), the picture itself.
  void Keep(SdlTexture& picture, const Want* copy);
  void ClearKept();
  // Frees every copy: the scene they were made for went.
  void Clear();
  // 0 turns the copies off (and frees them).
  void SetBudget(size_t bytes);
  size_t budget() const { return budget_; }
  // Bytes of the copies within the budget; with `kept`, of those made ahead (Keep), which are apart.
  size_t bytes(bool kept = false) const;
  bool enabled() const { return enabled_; }
  long made() const { return made_; }
  // Pictures read from their files so far, and the most bytes of pictures from files held at
  // their own size at one time.
  long loads() const { return loads_; }
  size_t peakSourceBytes() const { return peakSourceBytes_; }
  // Bytes of all pictures held at their own size now (files or not).
  size_t sourceBytes() const;

  // The budget a drawable of width x height pixels gets: three quarters of its own bytes, and
  // never less than kDefaultBudget. The copies of the 144-tile board take about 0.55 of the
  // window's bytes at any size (its tiles grow with the window); a fixed budget was full from
  // 1920x1080 on, and most faces were then scaled again on every copy.
  static size_t BudgetFor(int width, int height);

  static constexpr size_t kDefaultBudget = 3u << 20;
  static constexpr long kKeepFrames = 90;
  // A picture whose copies changed size this many drawn frames ago is still held: a zoom's
  // sizes, cut to whole pixels, stay the same for a frame or two on the way.
  static constexpr long kResizingFrames = 4;
  // Copies taller than this are drawn whole: finding their parts would take longer than it spares.
  static constexpr int kMaxPartsHeight = 720;
  // The rows of a one-coloured picture's band (ScaledCopy::bandRows), and the most pixels a
  // picture may have to be looked at for being of one colour.
  static constexpr int kBandRows = 32;
  static constexpr int kMaxUniformPixels = 64 * 64;

 private:
  // A kept copy of a picture that is not held, stretched from its file's pixels without making
  // the picture a texture; false when that cannot be (its layout, no file).
  bool CopyFromFile(SdlTexture& picture, int width, int height);
  // Whether every pixel of `source` (a small picture) is the same.
  bool IsUniform(SdlTexture& picture, SDL_Texture* source);
  // Frees the least recently used copies not used in this frame until `bytes` more fit.
  bool MakeRoom(size_t bytes);

  SDL_Renderer* renderer_;
  const std::vector<std::weak_ptr<SdlTexture>>& pictures_;
  bool enabled_;
  size_t budget_ = kDefaultBudget;
  // Lets the picture go when it can be read again, copies stand for it and it was not drawn
  // itself lately, nor (unless the screen is `still`) changing size.
  void Release(SdlTexture& picture, bool still = false);

  long frame_ = 1;
  long made_ = 0;
  long loads_ = 0;
  size_t peakSourceBytes_ = 0;
};

}  // namespace jade
