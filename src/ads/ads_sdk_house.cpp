#include "ads/ads_sdk_house.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "engine/back_layer.h"
#include "engine/engine.h"
#include "services/http.h"
#include "services/image_check.h"
#include "engine/log.h"
#include "ui/ui.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define JADE_NO_THREADS 1
#endif

namespace jade::ads {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Work for the SDK's worker thread (delayed jobs) and for the frame loop (drained by Poll). Shared
// by the SDK, its adverts and the worker, so none of them outlives it.
struct HouseAdsSdk::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool running = false;  // a job is under way on the worker
  std::multimap<Clock::time_point, std::function<void()>> jobs;  // equal times keep their order
  std::mutex mainMutex;
  std::vector<std::function<void()>> mainJobs;
  std::atomic<unsigned> nextAd{0};
  std::thread worker;

  void Post(std::chrono::milliseconds delay, std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      jobs.emplace(Clock::now() + delay, std::move(job));
    }
    wake.notify_one();
  }
  void PostMain(std::function<void()> job) {
    std::lock_guard lock(mainMutex);
    mainJobs.push_back(std::move(job));
  }
  // Without threads (a browser page) the frame loop runs the jobs that are due, one poll at a time.
  void RunDue() {
    std::unique_lock lock(mutex);
    while (!stopping && !jobs.empty() && jobs.begin()->first <= Clock::now()) {
      std::function<void()> job = std::move(jobs.begin()->second);
      jobs.erase(jobs.begin());
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }
  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (jobs.empty()) {
        wake.wait(lock);
        continue;
      }
      const auto due = jobs.begin()->first;
      if (Clock::now() < due) {
        wake.wait_until(lock, due);
        continue;
      }
      std::function<void()> job = std::move(jobs.begin()->second);
      jobs.erase(jobs.begin());
      running = true;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      running = false;
    }
  }
};

namespace {

// Close-on-exec, unlike an ifstream: this worker may hold it while the frame loop starts a program.
std::vector<unsigned char> ReadFileBytes(const fs::path& file) {
  std::vector<unsigned char> bytes;
  std::FILE* f = std::fopen(file.c_str(), "rbe");
  if (!f) return bytes;
  unsigned char buffer[16384];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

class HouseInterstitial;

// Sits on the overlay's root: when the overlay goes (closed, or the scene unloaded) the advert is
// told, and reports "closed".
class HouseAdOverlayView : public Component {
 public:
  std::weak_ptr<HouseInterstitial> ad;
  bool WantsUpdate() const override { return false; }
  void OnDestroy() override;
};

class HouseInterstitial : public InterstitialAd, public std::enable_shared_from_this<HouseInterstitial> {
 public:
  HouseInterstitial(std::string unit, std::shared_ptr<HouseAdsSdk::Queue> queue, fs::path dir,
                    std::chrono::milliseconds loadDelay)
      : InterstitialAd(std::move(unit)), queue_(std::move(queue)), dir_(std::move(dir)), loadDelay_(loadDelay) {}

  void LoadAd(const AdRequest&) override {
    std::lock_guard lock(mutex_);
    if (state_ == State::Destroyed) {
      Log::Write("[Ads] house ads: LoadAd() on a destroyed interstitial ignored");
      return;
    }
    if (state_ == State::Loading || state_ == State::Showing) return;
    state_ = State::Loading;
    const unsigned generation = ++generation_;
    queue_->Post(loadDelay_, [weak = weak_from_this(), generation] {
      if (auto self = weak.lock()) self->FinishLoad(generation);
    });
  }

  bool IsLoaded() const override {
    std::lock_guard lock(mutex_);
    return state_ == State::Loaded;
  }

  bool IsShowing() const override {
    std::lock_guard lock(mutex_);
    return state_ == State::Showing;
  }

  void Show() override {
    std::lock_guard lock(mutex_);
    switch (state_) {
      case State::Loaded:
        break;
      case State::Showing:
        return;
      case State::Destroyed:
        Log::Write("[Ads] house ads: Show() on a destroyed interstitial: nothing shown");
        return;
      default:
        Log::Write("[Ads] house ads: Show() before the interstitial has loaded: nothing shown");
        return;
    }
    state_ = State::Showing;
    queue_->PostMain([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->Present();
    });
  }

  void Destroy() override {
    bool wasShowing = false;
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::Destroyed) return;
      wasShowing = state_ == State::Showing;
      state_ = State::Destroyed;
      ++generation_;  // a load or a decoding in flight comes to nothing
      picture_ = {};
    }
    DropHandlers();
    // The overlay belongs to the frame loop; keep this advert alive until it is taken down.
    if (wasShowing) queue_->PostMain([self = shared_from_this()] { self->RemoveOverlay(); });
  }

  // Frame loop only.
  void OverlayGone() {
    {
      std::lock_guard lock(mutex_);
      overlay_.reset();
      if (state_ != State::Showing) return;
      state_ = State::Closed;  // shown once: a new load is needed for the next one
      picture_ = {};
    }
    queue_->Post(std::chrono::milliseconds(0), [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->RaiseClosed();
    });
  }

 private:
  enum class State { Idle, Loading, Loaded, Failed, Showing, Closed, Destroyed };

  // A loaded advert keeps its file's bytes, a tenth of a megabyte; decoded it is over six, which
  // would sit in memory for the whole game although most adverts are never shown.
  struct Picture {
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    std::string name;
    fs::path file;
  };

  // Worker thread.
  void FinishLoad(unsigned generation) {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Loading || generation != generation_) return;
    }
    std::string failure;
    std::optional<Picture> picture = ReadNextPicture(failure);
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Loading || generation != generation_) return;
      state_ = picture ? State::Loaded : State::Failed;
      if (picture) picture_ = std::move(*picture);
    }
    if (picture)
      RaiseLoaded();
    else
      RaiseFailedToLoad(failure);
  }

  std::optional<Picture> ReadNextPicture(std::string& failure) const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("ad", 0) == 0 && entry.path().extension() == ".png") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      failure = "no house advert in " + dir_.string();
      return std::nullopt;
    }
    const fs::path file = files[queue_->nextAd.fetch_add(1) % files.size()];
    auto bytes = std::make_shared<const std::vector<unsigned char>>(ReadFileBytes(file));
    // Decoded here, on the SDK's worker, through the same checks as a download, so a picture
    // that cannot be shown fails the load; row by row, keeping none of its megabytes of pixels,
    // which are made when the advert is shown.
    if (std::string why; !ImageDecodes(*bytes, &why)) {
      failure = "unreadable house advert " + file.string() + ": " + why;
      return std::nullopt;
    }
    return Picture{std::move(bytes), file.stem().string(), file};
  }

  static SpritePtr Decode(const std::vector<unsigned char>& bytes) { return Http::DecodeImage(bytes); }

  // Worker thread: the picture of the advert on screen, handed to the frame loop.
  void DecodeShownPicture(unsigned generation) {
    Picture picture;
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Showing || generation != generation_) return;
      picture = picture_;
    }
    SpritePtr decoded = picture.bytes ? Decode(*picture.bytes) : nullptr;
    if (!decoded) return;  // it decoded at load: only memory running out ends here
    auto sprite = std::make_shared<Sprite>(*decoded);
    sprite->name = picture.name;
    sprite->file = picture.file;
    queue_->PostMain([weak = weak_from_this(), generation, sprite = SpritePtr(sprite)] {
      if (auto self = weak.lock()) self->ShowPicture(generation, sprite);
    });
  }

  // Frame loop.
  void ShowPicture(unsigned generation, const SpritePtr& sprite) {
    NodePtr root;
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Showing || generation != generation_) return;
      root = overlay_.lock();
    }
    Node* picNode = root ? root->engine().Find("HouseAdPicture") : nullptr;
    auto* pic = picNode ? picNode->GetComponent<Image>() : nullptr;
    if (!pic) return;
    pic->sprite = sprite;
    pic->SetEnabled(true);
    queue_->Post(std::chrono::milliseconds(0), [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->RaiseOpening();
    });
  }

  // Frame loop.
  void Present() {
    unsigned generation = 0;
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Showing) return;
      generation = generation_;
    }
    if (!Engine::Exists()) {
      OverlayGone();
      return;
    }
    Engine& e = Engine::Current();
    NodePtr root = e.CreateNode(HouseAdsSdk::kOverlayName);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = HouseAdsSdk::kOverlaySortOrder;
    canvas->modal = true;

    NodePtr backdrop = e.CreateNode("HouseAdBackdrop", root.get());
    backdrop->AddComponent<RectTransform>()->Stretch();
    auto* dim = backdrop->AddComponent<Image>();
    dim->sprite = Resources::LoadSprite("UI/fade");
    dim->color = {0, 0, 0, 0.85f};
    dim->raycastTarget = true;  // nothing under the advert takes a press

    NodePtr picNode = e.CreateNode("HouseAdPicture", root.get());
    picNode->AddComponent<RectTransform>()->Stretch(24, 24, 24, 24);
    auto* pic = picNode->AddComponent<Image>();
    pic->preserveAspect = true;
    pic->raycastTarget = false;
    pic->SetEnabled(false);  // until its picture is decoded, a frame or two from now

    NodePtr close = e.CreateNode(HouseAdsSdk::kCloseName, root.get());
    auto* closeRect = close->AddComponent<RectTransform>();
    closeRect->Anchor({1, 1}, {1, 1}, {88, 88});
    closeRect->SetAnchoredPosition({-20, -20});
    close->AddComponent<Image>()->sprite = Resources::LoadSprite("UI/HouseAds/close");
    close->AddComponent<Button>()->onClick.AddListener([weak = NodeWeak(root)] {
      if (auto n = weak.lock()) n->Destroy();
    });

    // The back key dismisses it as its close control does, before the screen under it sees the key.
    auto* back = root->AddComponent<BackLayer>();
    back->order = HouseAdsSdk::kOverlaySortOrder;
    back->close = [weak = NodeWeak(root)] {
      if (auto n = weak.lock()) n->Destroy();
    };

    // Added last: the overlay's going is reported only once it is complete.
    root->AddComponent<HouseAdOverlayView>()->ad = weak_from_this();
    bool stillShowing = false;
    {
      std::lock_guard lock(mutex_);
      stillShowing = state_ == State::Showing;
      if (stillShowing) overlay_ = root;
    }
    if (!stillShowing) {  // destroyed on another thread meanwhile
      root->Destroy();
      return;
    }
    queue_->Post(std::chrono::milliseconds(0), [weak = weak_from_this(), generation] {
      if (auto self = weak.lock()) self->DecodeShownPicture(generation);
    });
  }

  void RemoveOverlay() {
    NodePtr n;
    {
      std::lock_guard lock(mutex_);
      n = overlay_.lock();
      overlay_.reset();
    }
    if (n) n->Destroy();
  }

  std::shared_ptr<HouseAdsSdk::Queue> queue_;
  const fs::path dir_;
  const std::chrono::milliseconds loadDelay_;
  mutable std::mutex mutex_;
  State state_ = State::Idle;
  unsigned generation_ = 0;
  Picture picture_;
  NodeWeak overlay_;
};

void HouseAdOverlayView::OnDestroy() {
  if (auto a = ad.lock()) a->OverlayGone();
}

}  // namespace

HouseAdsSdk::HouseAdsSdk(Options options) : options_(std::move(options)), queue_(std::make_shared<Queue>()) {
#ifndef JADE_NO_THREADS
  queue_->worker = std::thread([q = queue_] { q->Run(); });
#endif
}

HouseAdsSdk::~HouseAdsSdk() {
  std::multimap<Clock::time_point, std::function<void()>> jobs;
  std::vector<std::function<void()>> mainJobs;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    jobs.swap(queue_->jobs);
  }
  queue_->wake.notify_all();
  {
    std::lock_guard lock(queue_->mainMutex);
    mainJobs.swap(queue_->mainJobs);  // they may hold adverts that hold the queue
  }
  if (queue_->worker.get_id() == std::this_thread::get_id())
    queue_->worker.detach();  // released from one of our own events: the loop ends by itself
  else if (queue_->worker.joinable())
    queue_->worker.join();
}

void HouseAdsSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  Log::Write("[Ads] house ads for app " + options_.appId + " from " + options_.contentDir.string());
  queue_->Post(options_.initDelay, [cb = std::move(onComplete)] {
    if (cb) cb(InitializationStatus{});
  });
}

InterstitialPtr HouseAdsSdk::CreateInterstitial(const std::string& adUnitId) {
  return std::make_shared<HouseInterstitial>(adUnitId, queue_, options_.contentDir, options_.loadDelay);
}

bool HouseAdsSdk::Busy() const {
  {
    std::lock_guard lock(queue_->mainMutex);
    if (!queue_->mainJobs.empty()) return true;
  }
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->running || !queue_->jobs.empty()) return true;
  }
  // A job that ended just now may have handed its part over after the first look.
  std::lock_guard lock(queue_->mainMutex);
  return !queue_->mainJobs.empty();
}

void HouseAdsSdk::Poll() {
#ifdef JADE_NO_THREADS
  queue_->RunDue();
#endif
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard lock(queue_->mainMutex);
    jobs.swap(queue_->mainJobs);
  }
  for (auto& job : jobs) job();
}

}  // namespace jade::ads
