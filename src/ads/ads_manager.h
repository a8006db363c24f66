#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "services/ads_sdk.h"
#include "engine/node.h"

namespace jade {

// The surviving advert scheduler, the only caller of the advertising SDK. It keeps one
// interstitial prepared and, at every play-screen start, decides from the persistent counter
// whether that start shows nothing, an interstitial or the cross-promotion panel.
//
// The SDK raises its events on a thread of its own; the handlers only log or prepare a new
// interstitial. The interstitial handle is shared with those threads and guarded by one mutex.
class ADSManager : public Component {
 public:
  static ADSManager* GetInstance() { return instance; }
  // Gates preparing the interstitial after SDK start-up and showing it.
  static inline bool ads_enabled = true;
  // True when the latest Show decided on an interstitial; the play screen reads it right after.
  static inline bool advertisementTime = false;

  // Resource path of the cross-promotion panel's node template (its root carries a CrossPromo).
  std::string promoTemplate;

  void Awake() override;
  void Start() override;
  void Update() override;
  double QuietUntil() const override;
  void OnDestroy() override;

  void Show();
  void ShowPromo();
  void Clean();
  void ShowInterstitial();

  // An interstitial covers the app now: the play screen holds its clock and board meanwhile.
  bool InterstitialOnScreen() const;

  // The interstitial handle held now (tests).
  ads::InterstitialPtr currentInterstitial() const;

 private:
  struct Link;
  static std::shared_ptr<Link> MakeLink();

  void InitAds();
  void InitInterstitial();

  void HandleOnInterstitialAdLoaded(ads::InterstitialAd& sender, const ads::AdEventArgs& args);
  void HandleOnInterstitialAdFailedToLoad(ads::InterstitialAd& sender, const ads::AdFailedToLoadEventArgs& args);
  void HandleOnInterstitialAdOpened(ads::InterstitialAd& sender, const ads::AdEventArgs& args);
  void HandleOnInterstitialAdClosed(ads::InterstitialAd& sender, const ads::AdEventArgs& args);
  void HandleOnInterstitialAdLeavingApplication(ads::InterstitialAd& sender, const ads::AdEventArgs& args);

  ads::InterstitialPtr interstitial;
  static inline ADSManager* instance = nullptr;

  std::shared_ptr<ads::AdsSdk> sdk_;
  // What the SDK's callbacks hold instead of the manager: cleared (under its mutex) when the
  // manager goes, so a late event finds nobody instead of a freed object.
  std::shared_ptr<Link> link_ = MakeLink();
  bool sdkReady_ = false;  // guarded by link_->mutex
};

}  // namespace jade
