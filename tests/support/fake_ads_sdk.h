#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads_sdk.h"

namespace jade::ads {

class FakeAdsSdk;

// An interstitial that does nothing by itself: a test raises its events (from any thread) and
// reads what was asked of it.
class FakeInterstitial : public InterstitialAd {
 public:
  FakeInterstitial(std::string unit, FakeAdsSdk* sdk) : InterstitialAd(std::move(unit)), sdk_(sdk) {}

  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override;
  void Show() override;
  void Destroy() override;
  // From a Show that presented it until Close or Destroy.
  bool IsShowing() const override;

  // Events on command. Loaded marks the ad loaded; Closed ends a showing.
  void Loaded();
  void FailToLoad(const std::string& message);
  void Open();
  void Close();
  void LeaveApplication();

  bool destroyed() const;
  int loads() const;
  // Show calls that found the ad loaded and not destroyed (what a player would have seen).
  int presented() const;
  int index = 0;  // creation order in its SDK, from 0

 private:
  FakeAdsSdk* sdk_;
  mutable std::mutex mutex_;
  bool loaded_ = false, destroyed_ = false, showing_ = false;
  int loads_ = 0, presented_ = 0;
};

// Records every call as a line ("Initialize", "Create <unit> #0", "Load #0", "Show #0",
// "Destroy #0") and keeps every interstitial it made.
class FakeAdsSdk : public AdsSdk {
 public:
  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  InterstitialPtr CreateInterstitial(const std::string& adUnitId) override;
  void Poll() override;

  // Runs the initialisation callback (on the calling thread); false when none is pending.
  bool CompleteInitialization();
  std::vector<std::string> Calls() const;
  int Count(std::string_view callPrefix) const;
  std::shared_ptr<FakeInterstitial> Interstitial(size_t index) const;
  std::shared_ptr<FakeInterstitial> Last() const;
  size_t InterstitialCount() const;
  int polls() const;

  void Record(std::string call);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::shared_ptr<FakeInterstitial>> interstitials_;
  std::function<void(const InitializationStatus&)> pendingInit_;
  int polls_ = 0;
};

}  // namespace jade::ads
