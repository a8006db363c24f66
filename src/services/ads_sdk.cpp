#include "services/ads_sdk.h"

#include <utility>

#include "engine/log.h"

namespace jade::ads {

namespace {

class NoAdsInterstitial : public InterstitialAd {
 public:
  explicit NoAdsInterstitial(std::string unit) : InterstitialAd(std::move(unit)) {}
  void LoadAd(const AdRequest&) override {
    if (!destroyed_) RaiseFailedToLoad("adverts are switched off");
  }
  bool IsLoaded() const override { return false; }
  void Show() override { Log::Write("[Ads] Show(): no advert to show"); }
  void Destroy() override {
    destroyed_ = true;
    DropHandlers();
  }

 private:
  bool destroyed_ = false;
};

}  // namespace

void InterstitialAd::OnAdLoaded(Handler handler) {
  std::lock_guard lock(handlersMutex_);
  if (!handlersDropped_) loaded_.push_back(std::move(handler));
}
void InterstitialAd::OnAdFailedToLoad(FailedHandler handler) {
  std::lock_guard lock(handlersMutex_);
  if (!handlersDropped_) failed_.push_back(std::move(handler));
}
void InterstitialAd::OnAdOpening(Handler handler) {
  std::lock_guard lock(handlersMutex_);
  if (!handlersDropped_) opening_.push_back(std::move(handler));
}
void InterstitialAd::OnAdClosed(Handler handler) {
  std::lock_guard lock(handlersMutex_);
  if (!handlersDropped_) closed_.push_back(std::move(handler));
}
void InterstitialAd::OnAdLeavingApplication(Handler handler) {
  std::lock_guard lock(handlersMutex_);
  if (!handlersDropped_) leaving_.push_back(std::move(handler));
}

template <class H, class A>
void InterstitialAd::Raise(const std::vector<H>& list, const A& args) {
  std::vector<H> copy;
  {
    std::lock_guard lock(handlersMutex_);
    if (handlersDropped_) return;
    copy = list;
  }
  for (auto& h : copy) h(*this, args);
}

void InterstitialAd::RaiseLoaded() { Raise(loaded_, AdEventArgs{}); }
void InterstitialAd::RaiseFailedToLoad(const std::string& message) {
  Raise(failed_, AdFailedToLoadEventArgs{message});
}
void InterstitialAd::RaiseOpening() { Raise(opening_, AdEventArgs{}); }
void InterstitialAd::RaiseClosed() { Raise(closed_, AdEventArgs{}); }
void InterstitialAd::RaiseLeavingApplication() { Raise(leaving_, AdEventArgs{}); }

void InterstitialAd::DropHandlers() {
  std::vector<Handler> a, b, c, d;
  std::vector<FailedHandler> e;
  {
    std::lock_guard lock(handlersMutex_);
    handlersDropped_ = true;
    a.swap(loaded_);
    b.swap(opening_);
    c.swap(closed_);
    d.swap(leaving_);
    e.swap(failed_);
  }
  // The handlers' captures are released here, outside the lock.
}

void NoAdsSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  if (onComplete) onComplete(InitializationStatus{});
}

InterstitialPtr NoAdsSdk::CreateInterstitial(const std::string& adUnitId) {
  return std::make_shared<NoAdsInterstitial>(adUnitId);
}

}  // namespace jade::ads
