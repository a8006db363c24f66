#include "support/fake_ads_sdk.h"

#include "engine/log.h"

namespace jade::ads {

void FakeInterstitial::LoadAd(const AdRequest&) {
  {
    std::lock_guard lock(mutex_);
    ++loads_;
  }
  sdk_->Record("Load #" + std::to_string(index));
}

bool FakeInterstitial::IsLoaded() const {
  std::lock_guard lock(mutex_);
  // Both flags are needed: a Loaded raised after Destroy sets loaded_ again, and the advert must
  // still report that it is not loaded.
  return loaded_ && !destroyed_;
}

void FakeInterstitial::Show() {
  // Recorded before the outcome is known, so the log counts refused calls too, while presented_
  // counts those that found a loaded advert.
  sdk_->Record("Show #" + std::to_string(index));
  std::lock_guard lock(mutex_);
  // Destroyed is tested first because Destroy also clears loaded_; the other order would report a
  // destroyed advert as one not yet loaded.
  if (destroyed_)
    Log::Write("[Ads] fake: Show() on a destroyed interstitial: nothing shown");
  else if (!loaded_)
    Log::Write("[Ads] fake: Show() before the interstitial has loaded: nothing shown");
  else {
    ++presented_;
    showing_ = true;
  }
}

bool FakeInterstitial::IsShowing() const {
  std::lock_guard lock(mutex_);
  return showing_;
}

void FakeInterstitial::Destroy() {
  sdk_->Record("Destroy #" + std::to_string(index));
  {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    loaded_ = showing_ = false;
  }
  // Once the handlers are dropped, a later Loaded or Close still changes the flags here but
  // reaches nobody.
  DropHandlers();
}

void FakeInterstitial::Loaded() {
  {
    std::lock_guard lock(mutex_);
    loaded_ = true;
  }
  RaiseLoaded();
}
void FakeInterstitial::FailToLoad(const std::string& message) { RaiseFailedToLoad(message); }
void FakeInterstitial::Open() { RaiseOpening(); }
void FakeInterstitial::Close() {
  {
    std::lock_guard lock(mutex_);
    // Closing uses the advert up, so another Show needs a new Loaded first. The flags change
    // before the event, and a handler that asks already sees the advert as gone.
    loaded_ = showing_ = false;
  }
  RaiseClosed();
}
void FakeInterstitial::LeaveApplication() { RaiseLeavingApplication(); }

bool FakeInterstitial::destroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}
int FakeInterstitial::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}
int FakeInterstitial::presented() const {
  std::lock_guard lock(mutex_);
  return presented_;
}

void FakeAdsSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  Record("Initialize");
  std::lock_guard lock(mutex_);
  // The callback is kept, not run, until CompleteInitialization. A second Initialize before that
  // replaces it.
  pendingInit_ = std::move(onComplete);
}

InterstitialPtr FakeAdsSdk::CreateInterstitial(const std::string& adUnitId) {
  std::shared_ptr<FakeInterstitial> ad;
  {
    std::lock_guard lock(mutex_);
    ad = std::make_shared<FakeInterstitial>(adUnitId, this);
    // The list size before the insertion is the creation number: 0 for the first advert, 1 for the
    // second.
    ad->index = static_cast<int>(interstitials_.size());
    interstitials_.push_back(ad);
  }
  // Record takes mutex_ itself, and std::mutex can't be locked twice by one thread, so the block
  // above has to end first.
  Record("Create " + adUnitId + " #" + std::to_string(ad->index));
  return ad;
}

void FakeAdsSdk::Poll() {
  std::lock_guard lock(mutex_);
  ++polls_;
}

bool FakeAdsSdk::CompleteInitialization() {
  std::function<void(const InitializationStatus&)> cb;
  {
    std::lock_guard lock(mutex_);
    // The callback is taken out under the lock and run after it, since it may create an
    // interstitial, which locks mutex_ again. Clearing the member makes a second call return
    // false.
    cb = std::move(pendingInit_);
    pendingInit_ = nullptr;
  }
  if (!cb) return false;
  cb(InitializationStatus{});
  return true;
}

void FakeAdsSdk::Record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> FakeAdsSdk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Matches the start of a line: "Show" counts the calls on all adverts, "Show #0" those on the
// first.
int FakeAdsSdk::Count(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& c : calls_)
    if (c.rfind(prefix, 0) == 0) ++n;
  return n;
}

std::shared_ptr<FakeInterstitial> FakeAdsSdk::Interstitial(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < interstitials_.size() ? interstitials_[index] : nullptr;
}

std::shared_ptr<FakeInterstitial> FakeAdsSdk::Last() const {
  std::lock_guard lock(mutex_);
  return interstitials_.empty() ? nullptr : interstitials_.back();
}

size_t FakeAdsSdk::InterstitialCount() const {
  std::lock_guard lock(mutex_);
  return interstitials_.size();
}

int FakeAdsSdk::polls() const {
  std::lock_guard lock(mutex_);
  return polls_;
}

}  // namespace jade::ads
