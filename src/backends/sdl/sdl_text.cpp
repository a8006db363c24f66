#include "backends/sdl/sdl_text.h"

#include <algorithm>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/log.h"

namespace jade {

struct TextCache::FontFile {
  const void* bytes = nullptr;
  size_t size = 0;
  ~FontFile() {
#ifndef __EMSCRIPTEN__
    if (bytes) munmap(const_cast<void*>(bytes), size);
#endif
  }
};

std::shared_ptr<TextCache::FontFile> TextCache::FileOf(bool bold) {
  std::shared_ptr<FontFile>& held = files_[bold];
  if (held) return held;
  held = std::make_shared<FontFile>();
#ifndef __EMSCRIPTEN__  // a page's files are in memory already
  const std::string file = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      held->bytes = p;
      held->size = static_cast<size_t>(st.st_size);
    }
  }
  if (fd >= 0) close(fd);
#endif
  return held;
}

TextCache::TextCache(SDL_Renderer* renderer, std::string fontDir)
    : renderer_(renderer), fontDir_(std::move(fontDir)) {}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_)
    if (e.rendered.texture) SDL_DestroyTexture(e.rendered.texture);
  for (auto& [key, f] : fonts_)
    if (f.font) TTF_CloseFont(f.font);
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    it->second.lastUsed = frame_;
    return it->second.font;
  }
  if (fonts_.size() >= kMaxFonts) {
    // Sizes change while a label is scaled by a tween; keep only the recent ones open.
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUsed < b.second.lastUsed;
    });
    if (oldest->second.font) TTF_CloseFont(oldest->second.font);
    fonts_.erase(oldest);
  }
  std::string file = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  const std::shared_ptr<FontFile> mapped = FileOf(bold);
  TTF_Font* font = mapped->bytes ? TTF_OpenFontRW(SDL_RWFromConstMem(mapped->bytes, static_cast<int>(mapped->size)), 1,
                                                  pixelSize)
                                 : TTF_OpenFont(file.c_str(), pixelSize);
  if (!font && !warned_[bold]) {
    warned_[bold] = true;
    Log::Write("Font unavailable: " + file + ": " + TTF_GetError());
  }
  fonts_[key] = {font, frame_};
  return font;
}

TextCache::Rendered TextCache::Get(const std::string& text, int pixelSize, bool bold, int align,
                                   int wrapWidth) {
  if (text.empty() || pixelSize <= 0) return {};
  Key key{text, pixelSize, bold, align, wrapWidth};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.rendered;
  }
  Rendered r;
  ++made_;
  if (TTF_Font* font = Font(pixelSize, bold)) {
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (wrapWidth <= 0 && text.find('\n') == std::string::npos) {
      // One line (a clock's every second): the wrapping render would shape it twice for the same pixels.
      surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    } else {
      TTF_SetFontWrappedAlign(font, align);
      surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, wrapWidth);
    }
    if (surface) {
      r.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      if (r.texture) {
        SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
        r.width = surface->w;
        r.height = surface->h;
      }
      SDL_FreeSurface(surface);
    }
  }
  // A failure is kept too, so it is not retried every frame.
  entries_[key] = {r, frame_};
  return r;
}

void TextCache::Keep(const std::string& text, int pixelSize, bool bold, int align, int wrapWidth) {
  Get(text, pixelSize, bold, align, wrapWidth);
  if (auto it = entries_.find(Key{text, pixelSize, bold, align, wrapWidth}); it != entries_.end()) it->second.kept = true;
}

void TextCache::ClearKept() {
  for (auto& [key, e] : entries_) {
    if (e.kept) e.lastUsed = std::max(e.lastUsed, frame_);  // its age starts now
    e.kept = false;
  }
}

void TextCache::EndFrame() {
  ++frame_;
  if (entries_.size() <= 32 && frame_ % 60 != 0) return;
  std::vector<std::pair<long, Key>> byAge;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.kept && frame_ - it->second.lastUsed > kKeepFrames) {
      if (it->second.rendered.texture) SDL_DestroyTexture(it->second.rendered.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  if (entries_.size() <= kMaxEntries) return;
  for (auto& [key, e] : entries_)
    if (!e.kept) byAge.emplace_back(e.lastUsed, key);
  std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; entries_.size() > kMaxEntries && i < byAge.size(); ++i) {
    auto it = entries_.find(byAge[i].second);
    if (it->second.rendered.texture) SDL_DestroyTexture(it->second.rendered.texture);
    entries_.erase(it);
  }
}

}  // namespace jade
