/*
 * Keeps the one process-wide advertising SDK behind a mutex and gives every interstitial its
 * handler lists. Current makes the SDK from the environment when none is installed, and Install
 * swaps it. An advert implementation calls the Raise methods, which go through one template that
 * runs the subscribed handlers, until DropHandlers closes the lists for good. The advert-free SDK
 * here answers its callers at once and on their own thread.
 */
#include "platform/ads_sdk.h"

#include <cstdlib>
#include <utility>

#include "platform/ads_sdk_house.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace jade::ads {

namespace {

// Built on first use, so a call made while other static objects are being constructed still finds
// a live mutex.
std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<AdsSdk>& CurrentRef() {
  static std::shared_ptr<AdsSdk> sdk;
  return sdk;
}
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class NoAdsInterstitial : public InterstitialAd {
 public:
  explicit NoAdsInterstitial(std::string unit) : InterstitialAd(std::move(unit)) {}
  void LoadAd(const AdRequest&) override {
    // The failure handlers run before LoadAd returns, so they must be subscribed before the call.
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
  // After DropHandlers a late subscription is discarded; stored, it would never run and would keep
  // its captures alive as long as the advert.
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
    // The copy lets a handler subscribe or destroy the advert without upsetting this loop. If the
    // first of three handlers calls Destroy, the other two still run, and the next event finds the
    // flag set and stops.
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

std::shared_ptr<AdsSdk> AdsSdk::Current() {
  std::lock_guard lock(CurrentMutex());
  auto& sdk = CurrentRef();
  // Made under the lock, so two threads asking first get the same SDK. FromEnvironment must
  // therefore not call Current: the mutex is not recursive.
  if (!sdk) sdk = FromEnvironment();
  return sdk;
}

void AdsSdk::Install(std::shared_ptr<AdsSdk> sdk) {
  std::shared_ptr<AdsSdk> old;
  {
    std::lock_guard lock(CurrentMutex());
    // Destroying the old SDK may join a worker whose job is itself waiting in Current; under this
    // lock neither would finish. A caller still holding the old pointer keeps that SDK alive.
    old = std::exchange(CurrentRef(), std::move(sdk));
  }
  // The old SDK (and its worker thread) goes here, outside the lock.
}

std::shared_ptr<AdsSdk> AdsSdk::FromEnvironment() {
  const std::string kind = Env("JADE_ADS");
  const std::string appId = Env("JADE_ADS_APP_ID");
  if (kind == "none") {
    Log::Write("[Ads] adverts switched off (JADE_ADS=none)");
    return std::make_shared<NoAdsSdk>();
  }
  // Unset and empty both read as "" and choose house adverts; a misspelling such as "hose" gives
  // none.
  if (!kind.empty() && kind != "house") {
    Log::Write("[Ads] unknown JADE_ADS value \"" + kind + "\": adverts switched off");
    return std::make_shared<NoAdsSdk>();
  }
  HouseAdsSdk::Options options;
  options.contentDir = Resources::Root() / "UI/HouseAds";
  options.appId = appId.empty() ? "house" : appId;
  return std::make_shared<HouseAdsSdk>(options);
}

void NoAdsSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  // Calling an empty std::function throws, hence the test.
  if (onComplete) onComplete(InitializationStatus{});
}

InterstitialPtr NoAdsSdk::CreateInterstitial(const std::string& adUnitId) {
  return std::make_shared<NoAdsInterstitial>(adUnitId);
}

}  // namespace jade::ads
