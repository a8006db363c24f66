#include "backends/sdl/sdl_screen_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/log.h"

namespace jade {

std::unique_ptr<ScreenWatch> ScreenWatch::FromEnvironment() {
  const char* buttons = std::getenv("JADE_LOG_BUTTONS");
  const char* dir = std::getenv("JADE_SCREENSHOT_DIR");
  const bool log = buttons && *buttons && std::string_view(buttons) != "0";
  std::string shots = dir ? dir : "";
  if (!log && shots.empty()) return nullptr;
  if (!shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
    if (ec) Log::Write("Screenshots: cannot create " + shots + ": " + ec.message());
  }
  return std::make_unique<ScreenWatch>(log, std::move(shots));
}

ScreenWatch::ScreenWatch(bool logButtons, std::string screenshotDir)
    : logButtons_(logButtons), screenshotDir_(std::move(screenshotDir)) {}

std::vector<ScreenWatch::Entry> ScreenWatch::InWindow(const std::vector<ScreenButton>& buttons, float toWindowX,
                                                      float toWindowY, int drawableHeight) {
  std::vector<Entry> out;
  for (const ScreenButton& b : buttons) {
    Entry e;
    e.name = b.name;
    e.x = static_cast<int>(std::lround(b.left * toWindowX));
    e.y = static_cast<int>(std::lround((static_cast<float>(drawableHeight) - b.top) * toWindowY));
    e.w = static_cast<int>(std::lround((b.right - b.left) * toWindowX));
    e.h = static_cast<int>(std::lround((b.top - b.bottom) * toWindowY));
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::uint64_t> ScreenWatch::DueAtMs() const {
  if (reported_ == current_) return std::nullopt;
  return std::max(currentSince_ + kSettleMs, sceneAt_ + kSceneMs);
}

std::optional<std::string> ScreenWatch::Check(const DrawnScene& scene, std::uint64_t nowMs, float toWindowX,
                                              float toWindowY, int drawableHeight) {
  if (scene.loads != sceneLoads_) {
    sceneLoads_ = scene.loads;
    sceneAt_ = nowMs;
    reported_.reset();
  }
  std::vector<Entry> buttons = InWindow(scene.buttons, toWindowX, toWindowY, drawableHeight);
  if (buttons != current_) {
    current_ = std::move(buttons);
    currentSince_ = nowMs;
    return std::nullopt;
  }
  if (reported_ == current_ || nowMs - currentSince_ < kSettleMs || nowMs - sceneAt_ < kSceneMs) return std::nullopt;
  reported_ = current_;

  const std::string name(scene.name);
  if (logButtons_) {
    std::string line = "Buttons (" + name + "):";
    for (const Entry& e : current_)
      line += " " + e.name + "=" + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.w) + "," +
              std::to_string(e.h);
    Log::Write(line);
  }
  if (screenshotDir_.empty()) return std::nullopt;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", ++shots_);
  return (std::filesystem::path(screenshotDir_) / (std::string(number) + "-" + name + ".png")).string();
}

}  // namespace jade
