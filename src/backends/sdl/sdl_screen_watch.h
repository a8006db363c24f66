#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend.h"

namespace jade {

// Debug aids for scripts that drive the app from outside (the end-to-end tests), each off unless
// its environment variable is set:
//   JADE_LOG_BUTTONS=1       logs, once the buttons on screen have settled in a new arrangement,
//                            one line with the window rectangle of each:
//                            "Buttons (MainScene): Thumb0=x,y,w,h Thumb1=..." (window
//                            coordinates, origin top-left; a masked button shows its visible part)
//   JADE_SCREENSHOT_DIR=DIR  saves the screen as DIR/NN-Scene.png at those moments
// An arrangement counts as settled after kSettleMs without change and kSceneMs into its scene,
// so intros and slides are over; every scene load is reported, even with the same buttons.
class ScreenWatch {
 public:
  static constexpr std::uint64_t kSettleMs = 400;
  static constexpr std::uint64_t kSceneMs = 1000;

  // Null when neither variable is set.
  static std::unique_ptr<ScreenWatch> FromEnvironment();
  ScreenWatch(bool logButtons, std::string screenshotDir);

  // Once per frame before it is drawn, with the scene's pressable buttons. `toWindow` turns
  // drawable pixels into window coordinates. Returns the PNG path this frame is to be saved to,
  // if any.
  std::optional<std::string> Check(const DrawnScene& scene, std::uint64_t nowMs, float toWindowX, float toWindowY,
                                   int drawableHeight);

  // When a frame must next be checked for a report to come out on time (SDL ticks); none while
  // the arrangement on screen has been reported.
  std::optional<std::uint64_t> DueAtMs() const;

  struct Entry {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Entry&) const = default;
  };
  // The buttons in window coordinates, rounded to whole ones.
  static std::vector<Entry> InWindow(const std::vector<ScreenButton>& buttons, float toWindowX, float toWindowY,
                                     int drawableHeight);

 private:
  bool logButtons_;
  std::string screenshotDir_;
  int sceneLoads_ = -1;
  std::uint64_t sceneAt_ = 0;
  std::vector<Entry> current_;
  std::uint64_t currentSince_ = 0;
  std::optional<std::vector<Entry>> reported_;
  int shots_ = 0;
};

}  // namespace jade
