#include "backends/sdl/sdl_screen_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/engine.h"
#include "engine/log.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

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

std::vector<ScreenWatch::Entry> ScreenWatch::Buttons(Engine& engine, float toWindowX, float toWindowY,
                                                     int drawableHeight) {
  std::vector<Entry> out;
  const Rect screen{0, 0, static_cast<float>(engine.screenWidth()), static_cast<float>(engine.screenHeight())};
  for (Node* n : UiDrawOrder(engine)) {
    auto* button = n->GetComponent<Button>();
    auto* rt = n->GetComponent<RectTransform>();
    if (!button || !rt || !button->enabled() || !button->interactable || !n->activeInHierarchy()) continue;
    Rect r = PressTarget(rt->WorldRect());
    Rect clip = UiClipRect(*n).value_or(screen);
    const float left = std::max({r.x, clip.x, screen.x});
    const float bottom = std::max({r.y, clip.y, screen.y});
    const float right = std::min({r.x + r.width, clip.x + clip.width, screen.x + screen.width});
    const float top = std::min({r.y + r.height, clip.y + clip.height, screen.y + screen.height});
    if (right - left < 1 || top - bottom < 1) continue;
    Entry e;
    e.name = n->name;
    e.x = static_cast<int>(std::lround(left * toWindowX));
    e.y = static_cast<int>(std::lround((static_cast<float>(drawableHeight) - top) * toWindowY));
    e.w = static_cast<int>(std::lround((right - left) * toWindowX));
    e.h = static_cast<int>(std::lround((top - bottom) * toWindowY));
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::uint64_t> ScreenWatch::DueAtMs() const {
  if (reported_ == current_) return std::nullopt;
  return std::max(currentSince_ + kSettleMs, sceneAt_ + kSceneMs);
}

std::optional<std::string> ScreenWatch::Check(Engine& engine, std::uint64_t nowMs, float toWindowX, float toWindowY,
                                              int drawableHeight) {
  if (engine.sceneLoads() != sceneLoads_) {
    sceneLoads_ = engine.sceneLoads();
    sceneAt_ = nowMs;
    reported_.reset();
  }
  std::vector<Entry> buttons = Buttons(engine, toWindowX, toWindowY, drawableHeight);
  if (buttons != current_) {
    current_ = std::move(buttons);
    currentSince_ = nowMs;
    return std::nullopt;
  }
  if (reported_ == current_ || nowMs - currentSince_ < kSettleMs || nowMs - sceneAt_ < kSceneMs) return std::nullopt;
  reported_ = current_;

  const std::string& scene = engine.activeScene();
  if (logButtons_) {
    std::string line = "Buttons (" + scene + "):";
    for (const Entry& e : current_)
      line += " " + e.name + "=" + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.w) + "," +
              std::to_string(e.h);
    Log::Write(line);
  }
  if (screenshotDir_.empty()) return std::nullopt;
  char number[16];
  std::snprintf(number, sizeof number, "%02d", ++shots_);
  return (std::filesystem::path(screenshotDir_) / (std::string(number) + "-" + scene + ".png")).string();
}

}  // namespace jade
