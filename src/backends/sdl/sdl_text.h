#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace jade {

// Rendered text textures and the fonts behind them. Text is rendered white and tinted when
// drawn, so a label fading or changing colour reuses its texture. Entries unused for a while are
// evicted, so a ticking timer does not pile up textures.
class TextCache {
 public:
  // Fonts from `fontDir` (DejaVuSans.ttf, DejaVuSans-Bold.ttf).
  TextCache(SDL_Renderer* renderer, std::string fontDir);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Rendered {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  // `align` is a TTF_WRAPPED_ALIGN_* value; `wrapWidth` 0 wraps at line breaks only.
  Rendered Get(const std::string& text, int pixelSize, bool bold, int align, int wrapWidth);
  // Makes the text now (as Get) and keeps it however long it goes unused, until ClearKept: a
  // text made ahead of the frame that first shows it.
  void Keep(const std::string& text, int pixelSize, bool bold, int align, int wrapWidth);
  // The kept texts age again as any other.
  void ClearKept();
  // Ends a frame: drops what was not used recently.
  void EndFrame();
  size_t size() const { return entries_.size(); }
  // Texts rendered so far.
  long made() const { return made_; }

  static constexpr long kKeepFrames = 120;
  static constexpr size_t kMaxEntries = 256;
  static constexpr size_t kMaxFonts = 16;

 private:
  TTF_Font* Font(int pixelSize, bool bold);
  // A font file's bytes, mapped once and shared by every size opened from it: a text made anew
  // (a clock's every second) reads nothing from the file, and the pages are the file's own.
  struct FontFile;
  std::shared_ptr<FontFile> FileOf(bool bold);

  struct Entry {
    Rendered rendered;
    long lastUsed = 0;
    bool kept = false;
  };
  struct FontEntry {
    TTF_Font* font = nullptr;
    long lastUsed = 0;
  };
  using Key = std::tuple<std::string, int, bool, int, int>;
  SDL_Renderer* renderer_;
  std::string fontDir_;
  std::map<Key, Entry> entries_;
  std::map<std::pair<int, bool>, FontEntry> fonts_;
  std::shared_ptr<FontFile> files_[2];
  bool warned_[2] = {false, false};
  long frame_ = 0;
  long made_ = 0;
};

}  // namespace jade
