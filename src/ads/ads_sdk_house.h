#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "services/ads_sdk.h"

namespace jade::ads {

// The desktop SDK: the publisher's own interstitials ("house ads"), one PNG each in a content
// folder (ad0.png, ad1.png, ... shown in turn). It behaves like a phone SDK: initialisation and
// loads finish after a short delay on a worker thread of its own, and every event is raised from
// that thread. Showing puts a full-window overlay (the picture and a close control) over the
// current scene; that part runs on the frame loop, from Poll(). Dismissing the overlay, or the
// scene going away under it, reports "closed".
class HouseAdsSdk : public AdsSdk {
 public:
  struct Options {
    std::filesystem::path contentDir;
    std::chrono::milliseconds initDelay{50};
    std::chrono::milliseconds loadDelay{300};
    std::string appId = "house";
  };
  static constexpr const char* kOverlayName = "HouseAdOverlay";
  static constexpr const char* kCloseName = "HouseAdClose";
  static constexpr int kOverlaySortOrder = 30000;

  explicit HouseAdsSdk(Options options);
  ~HouseAdsSdk() override;

  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  InterstitialPtr CreateInterstitial(const std::string& adUnitId) override;
  void Poll() override;
  bool Busy() const override;

  struct Queue;

 private:
  Options options_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace jade::ads
