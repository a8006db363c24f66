#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jade::ads {

// A default request: no targeting, no extras.
struct AdRequest {};
struct InitializationStatus {};
struct AdEventArgs {};
struct AdFailedToLoadEventArgs {
  std::string message;
};

// One interstitial advert. Its events may be raised on an SDK thread, as a phone SDK does: a
// handler must not touch the scene. Show on an ad that is not loaded, or that was destroyed, shows
// nothing and writes a log line. Destroy is idempotent and drops every handler; a handler that is
// already running when Destroy is called may still finish.
class InterstitialAd {
 public:
  using Handler = std::function<void(InterstitialAd& sender, const AdEventArgs& args)>;
  using FailedHandler = std::function<void(InterstitialAd& sender, const AdFailedToLoadEventArgs& args)>;

  virtual ~InterstitialAd() = default;
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  const std::string& adUnitId() const { return adUnitId_; }

  // Subscriptions; callable from any thread.
  void OnAdLoaded(Handler handler);
  void OnAdFailedToLoad(FailedHandler handler);
  void OnAdOpening(Handler handler);
  void OnAdClosed(Handler handler);
  void OnAdLeavingApplication(Handler handler);

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
  // On screen, covering the app: from a Show that found it loaded until it is dismissed or
  // destroyed. Asked from the frame loop, where a phone would have paused the app instead.
  virtual bool IsShowing() const { return false; }

 protected:
  explicit InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}
  // The raising side, for implementations. Handlers run on the calling thread without any lock of
  // ours held, so they may call back into the SDK.
  void RaiseLoaded();
  void RaiseFailedToLoad(const std::string& message);
  void RaiseOpening();
  void RaiseClosed();
  void RaiseLeavingApplication();
  void DropHandlers();

 private:
  template <class H, class A>
  void Raise(const std::vector<H>& list, const A& args);

  std::string adUnitId_;
  mutable std::mutex handlersMutex_;
  bool handlersDropped_ = false;
  std::vector<Handler> loaded_, opening_, closed_, leaving_;
  std::vector<FailedHandler> failed_;
};
using InterstitialPtr = std::shared_ptr<InterstitialAd>;

// The advertising SDK as the game sees it.
class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  // Starts the SDK; `onComplete` runs once it is ready, possibly on an SDK thread.
  virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
  AdRequest BuildDefaultRequest() const { return {}; }
  virtual InterstitialPtr CreateInterstitial(const std::string& adUnitId) = 0;
  // Work that has to happen on the frame loop (putting an advert over the scene). The SDK's host
  // calls it on the main thread once per frame.
  virtual void Poll() {}
  // Work is under way that Poll may have to hand to the frame loop.
  virtual bool Busy() const { return false; }

  // The process's SDK: the installed one, else the one the environment names (made on first use).
  //   JADE_ADS=house (default)  the publisher's own interstitials from UI/HouseAds/ad*.png
  //   JADE_ADS=none             no adverts: every load fails at once
  //   JADE_ADS_APP_ID           the ad network's app identifier, reported at start-up
  // These three are defined with the adverts (ads/ads_sdk_current.cpp), which know the house SDK.
  static std::shared_ptr<AdsSdk> Current();
  // Replaces the process's SDK (tests install a fake); null goes back to the environment's choice.
  static void Install(std::shared_ptr<AdsSdk> sdk);
  static std::shared_ptr<AdsSdk> FromEnvironment();
};

// An SDK without adverts.
class NoAdsSdk : public AdsSdk {
 public:
  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  InterstitialPtr CreateInterstitial(const std::string& adUnitId) override;
};

}  // namespace jade::ads
