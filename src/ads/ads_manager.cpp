#include "ads/ads_manager.h"

#include <climits>

#include "ads/cross_promo.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "text/pref_keys.h"
#include "text/settings.h"

namespace jade {

struct ADSManager::Link {
  // Recursive: an SDK may raise an event inside a call the manager makes while holding it.
  std::recursive_mutex mutex;
  ADSManager* manager = nullptr;
};

std::shared_ptr<ADSManager::Link> ADSManager::MakeLink() { return std::make_shared<Link>(); }

namespace {

// Wraps a handler so that it reaches the manager only while it exists, under its mutex.
template <class Args, class Member>
auto Forward(std::shared_ptr<void> keep, std::recursive_mutex* mutex, ADSManager** target, Member member) {
  // Link is private to the manager and can't be named here, so keep holds it as void while the raw
  // mutex and target pointers reach into it; without keep they would dangle once the manager is
  // gone.
  return [keep, mutex, target, member](ads::InterstitialAd& sender, const Args& args) {
    std::lock_guard lock(*mutex);
    if (*target) ((*target)->*member)(sender, args);
  };
}

}  // namespace

void ADSManager::Awake() {
  // A second manager removes itself; its link never gets a manager, and the instance tests below
  // make its other callbacks do nothing.
  if (instance && instance != this) {
    node().Destroy();
    return;
  }
  instance = this;
  link_->manager = this;
  node().DontDestroyOnLoad();
}

void ADSManager::Start() {
  if (instance != this) return;
  Log::Write("[ADS Manager] Start()");
  sdk_ = ads::AdsSdk::Current();
  InitAds();
}

void ADSManager::Update() {
  // The SDK's frame-loop work (an advert drawn over the scene) is pumped from here.
  if (instance == this && sdk_) sdk_->Poll();
}

double ADSManager::QuietUntil() const { return instance == this && sdk_ && sdk_->Busy() ? 0 : kNever; }

void ADSManager::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  ads::InterstitialPtr last;
  {
    std::lock_guard lock(link_->mutex);
    link_->manager = nullptr;
    last = std::move(interstitial);
    interstitial = nullptr;
  }
  // Called with the mutex released, so an SDK thread waiting in a handler is not held up by the
  // teardown.
  if (last) last->Destroy();
}

void ADSManager::InitAds() {
  // A weak reference, so the pending callback does not keep the link alive; it gives up if the
  // link has gone or the manager was cleared.
  std::weak_ptr<Link> weak = link_;
  sdk_->Initialize([weak](const ads::InitializationStatus&) {
    auto link = weak.lock();
    if (!link) return;
    std::lock_guard lock(link->mutex);
    if (!link->manager) return;
    link->manager->sdkReady_ = true;
    if (ads_enabled) link->manager->InitInterstitial();
  });
}

void ADSManager::InitInterstitial() {
  // The mutex has to be recursive here: the SDK-ready callback, Clean and the closed handler come
  // in already holding it.
  std::lock_guard lock(link_->mutex);
  if (interstitial) interstitial->Destroy();
  interstitial = sdk_->CreateInterstitial(Settings::ADS_ANDROID_INTERSTITIAL_ID);
  using Args = ads::AdEventArgs;
  using Failed = ads::AdFailedToLoadEventArgs;
  ADSManager** target = &link_->manager;
  std::recursive_mutex* mutex = &link_->mutex;
  // Handlers are attached before LoadAd, or an early load event could be missed.
  interstitial->OnAdLoaded(Forward<Args>(link_, mutex, target, &ADSManager::HandleOnInterstitialAdLoaded));
  interstitial->OnAdFailedToLoad(
      Forward<Failed>(link_, mutex, target, &ADSManager::HandleOnInterstitialAdFailedToLoad));
  interstitial->OnAdOpening(Forward<Args>(link_, mutex, target, &ADSManager::HandleOnInterstitialAdOpened));
  interstitial->OnAdClosed(Forward<Args>(link_, mutex, target, &ADSManager::HandleOnInterstitialAdClosed));
  interstitial->OnAdLeavingApplication(
      Forward<Args>(link_, mutex, target, &ADSManager::HandleOnInterstitialAdLeavingApplication));
  interstitial->LoadAd(sdk_->BuildDefaultRequest());
}

void ADSManager::Show() {
  advertisementTime = false;
  // Saturates rather than overflowing on a counter that has reached the top of its range.
  const int stored = Preferences::GetInt(PrefKeys::ADS_COUNTER, PrefKeys::ADS_COUNTER_DEFAULT);
  const int counter = stored < INT_MAX ? stored + 1 : INT_MAX;
  Preferences::SetInt(PrefKeys::ADS_COUNTER, counter);
  Preferences::Save();
  Log::Write("[ADS Manager] Init(), Counter: " + std::to_string(counter) +
             ", freq: " + std::to_string(Settings::ADS_FREQUENCY));
  // The promotion goes before an interstitial. With made-up frequencies of 4 for promo, 6 for rate
  // and 3 for ads, start 4 shows the promotion, start 12 is barred from it by the rate test and
  // goes on to the advert test, and start 3 shows an advert. All three are divisors and must not
  // be zero.
  if (counter % Settings::RATE_FREQUENCY != 0 && counter % Settings::PROMO_FREQUENCY == 0) {
    ShowPromo();
    return;
  }
  // Keeps the first start free of adverts even with a frequency of 1.
  if (counter < 2) return;
  if (counter % Settings::ADS_FREQUENCY != 0) return;
  Log::Write("[ADS Manager] Time");
  // Set for a due start even if no advert is ready or adverts are off, since ShowInterstitial
  // reports nothing back.
  advertisementTime = true;
  ShowInterstitial();
}

void ADSManager::ShowPromo() {
  Log::Write("[i] Show Cross promo");
  Engine& e = node().engine();
  // A panel already up stays the only one; CrossPromo takes this name in Awake.
  if (e.Find(CrossPromo::kNodeName)) return;
  if (promoTemplate.empty() || !e.HasTemplate(promoTemplate)) return;
  NodePtr panel = e.Instantiate(promoTemplate, {0, 0, 0}, 0);
  if (!panel) return;
  if (auto* promo = panel->GetComponent<CrossPromo>()) promo->Show(Settings::PACKAGE_ID);
}

void ADSManager::Clean() {
  Log::Write("[ADS Manager] Clean()");
  std::lock_guard lock(link_->mutex);
  if (!interstitial) return;
  interstitial->Destroy();
  // Prepared again at once, so the next due start of the play screen has an advert to show.
  if (sdkReady_ && ads_enabled) InitInterstitial();
}

void ADSManager::ShowInterstitial() {
  std::lock_guard lock(link_->mutex);
  if (interstitial && ads_enabled) interstitial->Show();
}

bool ADSManager::InterstitialOnScreen() const {
  std::lock_guard lock(link_->mutex);
  return interstitial && interstitial->IsShowing();
}

ads::InterstitialPtr ADSManager::currentInterstitial() const {
  std::lock_guard lock(link_->mutex);
  return interstitial;
}

void ADSManager::HandleOnInterstitialAdLoaded(ads::InterstitialAd&, const ads::AdEventArgs&) {
  Log::Write("HandleAdLoaded event received");
}

void ADSManager::HandleOnInterstitialAdFailedToLoad(ads::InterstitialAd&, const ads::AdFailedToLoadEventArgs& args) {
  Log::Write("HandleFailedToReceiveAd event received with message: " + args.message);
}

void ADSManager::HandleOnInterstitialAdOpened(ads::InterstitialAd&, const ads::AdEventArgs&) {
  Log::Write("HandleAdOpened event received");
}

void ADSManager::HandleOnInterstitialAdClosed(ads::InterstitialAd& sender, const ads::AdEventArgs&) {
  Log::Write("HandleAdClosed event received");
  // Only the advert that was on screen is replaced; a late event of an older one changes nothing.
  if (interstitial.get() == &sender) InitInterstitial();
}

void ADSManager::HandleOnInterstitialAdLeavingApplication(ads::InterstitialAd&, const ads::AdEventArgs&) {
  Log::Write("HandleAdLeavingApplication event received");
}

}  // namespace jade
