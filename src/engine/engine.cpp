#include "engine/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/back_layer.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "ui/screen_buttons.h"
#include "ui/ui.h"

namespace jade {

namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(Backend* backend) : backend_(backend) {
  assert(gCurrent == nullptr && "one engine at a time");
  gCurrent = this;
  Time::Reset();
  Input::Reset();
  if (backend_) TakeScreen(true);
}

Engine::~Engine() {
  DestroyAll(false);
  TaskScheduler::Instance().Clear();
  gCurrent = nullptr;
}

Engine& Engine::Current() { return *gCurrent; }
bool Engine::Exists() { return gCurrent != nullptr; }

void Engine::SetScreenSize(int w, int h) {
  screenWidth_ = std::max(1, w);
  screenHeight_ = std::max(1, h);
  Input::SetOrientation(screenHeight_ > screenWidth_ ? Orientation::Portrait : Orientation::Landscape);
}

void Engine::TakeScreen(bool always) {
  const ScreenState s = backend_->screen();
  if (s.touchTarget) SetTouchScreenTarget(*s.touchTarget);
  if (s.width <= 0 || s.height <= 0) {
    if (always) windowScale_ = s.windowScale;
    return;
  }
  if (always || s.width != screenWidth_ || s.height != screenHeight_) SetScreenSize(s.width, s.height);
  windowScale_ = s.windowScale;
}

NodePtr Engine::CreateNode(std::string name, Node* parent) {
  auto n = std::make_shared<Node>(this, std::move(name));
  if (parent) {
    n->parent_ = parent;
    parent->children_.push_back(n);
  } else {
    roots_.push_back(n);
  }
  return n;
}

namespace {
Node* FindIn(const std::vector<NodePtr>& list, std::string_view name) {
  for (auto& n : list) {
    if (n->destroyed()) continue;
    if (n->name == name) return n.get();
    if (Node* f = FindIn(n->children(), name)) return f;
  }
  return nullptr;
}
void CollectTag(const std::vector<NodePtr>& list, std::string_view tag, std::vector<Node*>& out) {
  for (auto& n : list) {
    if (n->destroyed()) continue;
    if (n->tag == tag) out.push_back(n.get());
    CollectTag(n->children(), tag, out);
  }
}
}  // namespace

Node* Engine::Find(std::string_view name) const { return FindIn(roots_, name); }

std::vector<Node*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  CollectTag(roots_, tag, out);
  return out;
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  scenes_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void Engine::LoadScene(std::string name) { pendingScene_ = std::move(name); }

bool Engine::SceneAssetsReady(std::string_view scene) {
  if (!sceneAssets_) return true;
  const SceneAssets assets = sceneAssets_(scene);
  for (const std::string& path : assets.soon) Resources::Fetch(path);
  for (const std::string& path : assets.needed) {
    if (Resources::Fetch(path) != Resources::AssetState::Fetching) continue;
    if (waitingLogged_ != scene) {
      waitingLogged_ = std::string(scene);
      Log::Write("Scene " + waitingLogged_ + " waits for " + path);
    }
    return false;
  }
  waitingLogged_.clear();
  return true;
}

void Engine::LoadSceneNow(std::string name) {
  pendingScene_.clear();
  DoLoadScene(name);
}

void Engine::DoLoadScene(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    Log::Write("Scene not found: " + name);
    return;
  }
  DestroyAll(true);
  activeScene_ = name;
  ++sceneLoads_;
  Log::Write("Scene loaded: " + name);
  it->second(*this);
}

void Engine::DestroyAll(bool keepSurvivors) {
  auto roots = roots_;
  for (auto& n : roots)
    if (!(keepSurvivors && n->survivesLoad_)) n->DestroyNow();
  // Destroys queued for nodes that are gone already are no-ops.
  destroyQueue_.clear();
  EraseGone();
}

void Engine::RegisterTemplate(std::string path, TemplateBuilder builder) {
  templates_[std::move(path)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view path) const { return templates_.find(path) != templates_.end(); }

NodePtr Engine::Instantiate(std::string_view path, Vec3 position, float rotation) {
  auto it = templates_.find(path);
  if (it == templates_.end()) {
    Log::Write("Template not found: " + std::string(path));
    return nullptr;
  }
  NodePtr n = it->second(*this);
  if (!n) return nullptr;
  if (n->parent()) n->SetParent(nullptr, true);
  n->SetPosition(position);
  n->SetRotation(rotation);
  return n;
}

Camera* Engine::mainCamera() const {
  Camera* firstFound = nullptr;
  for (Component* c : cameras_) {
    if (!c) continue;
    auto* cam = static_cast<Camera*>(c);
    if (!cam->IsActiveAndEnabled()) continue;
    if (cam->node().tag == "MainCamera") return cam;
    if (!firstFound) firstFound = cam;
  }
  return firstFound;
}

void Engine::SetSelected(Node* n) {
  if (n)
    selected_ = n->weak_from_this();
  else
    selected_.reset();
}

double Engine::QuietUntil() const {
  const double now = Time::timeExact();
  if (!pendingScene_.empty() || !destroyQueue_.empty() || Input::HasInjected()) return now;
  double until = TaskScheduler::Instance().EarliestWake(now);
  for (const Component* c : unstarted_)
    if (c && !c->started_ && c->IsActiveAndEnabled()) return now;
  for (const Component* c : updating_) {
    if (until <= now) break;
    if (!c || !c->IsActiveAndEnabled()) continue;
    until = std::min(until, c->QuietUntil());
  }
  return until;
}

long Engine::frameCount() const { return Time::frameCount(); }

void Engine::RegisterComponent(Component* c) {
  components_.push_back(c);
  unstarted_.push_back(c);
  if (c->WantsUpdate()) updating_.push_back(c);
  if (ComponentIs<Camera>(*c)) cameras_.push_back(c);
}

void Engine::UnregisterComponent(Component* c) {
  for (auto* list : {&components_, &unstarted_, &updating_, &cameras_}) {
    auto it = std::find(list->rbegin(), list->rend(), c);
    if (it != list->rend()) *it = nullptr;
  }
}

void Engine::EraseGone() {
  std::erase(components_, nullptr);
  std::erase_if(unstarted_, [](const Component* c) { return c == nullptr || c->started_; });
  std::erase(updating_, nullptr);
  std::erase(cameras_, nullptr);
}

void Engine::QueueDestroy(NodePtr n) { destroyQueue_.push_back(std::move(n)); }

void Engine::AddRoot(NodePtr n) { roots_.push_back(std::move(n)); }

void Engine::RemoveRoot(Node* n) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const NodePtr& r) { return r.get() == n; });
  if (it != roots_.end()) roots_.erase(it);
}

void Engine::RunDestroys() {
  // Destroy hooks may queue further destroys; run until the queue stays empty.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& n : queue) n->DestroyNow();
  }
}

void Engine::Draw() {
  BuildDrawList(*this, drawList_);
  if (!backend_) return;
  DrawnScene scene{activeScene_, sceneLoads_, {}};
  if (backend_->WantsButtons()) scene.buttons = PressableButtons(*this);
  backend_->Draw(drawList_, scene);
}

void Engine::PrepareAtRest(std::vector<Node*> nodes) {
  toPrepare_.clear();
  for (Node* n : nodes)
    if (n) toPrepare_.push_back(n->weak_from_this());
}

void Engine::Frame(float deltaSeconds) {
  inFrame_ = true;
  Time::Advance(deltaSeconds);
  const long frame = Time::frameCount();
  if (backend_) {
    backend_->PollInput();
    TakeScreen(false);
  }
  Input::ApplyInjected();
  // A back press closes what lies on top; the screens see it only when nothing did.
  if (Input::GetBackKeyDown() && BackLayer::CloseTopMost(components_)) Input::ConsumeBack();

  RunUiPass(*this);

  // Start() of components that have not started, then frame steps. Components added during
  // this loop start next frame.
  size_t n = unstarted_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = unstarted_[i];
    if (c && !c->started_ && c->IsActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
  n = updating_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updating_[i];
    if (c && c->started_ && c->IsActiveAndEnabled()) c->Update();
  }

  TaskScheduler::Instance().RunTimedPhase(Time::timeExact(), frame);
  Draw();
  TaskScheduler::Instance().RunEndOfFramePhase(frame);

  RunDestroys();
  TaskScheduler::Instance().Sweep();
  EraseGone();
  if (!pendingScene_.empty() && SceneAssetsReady(pendingScene_)) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    DoLoadScene(name);
  }
  Input::EndFrame();
  inFrame_ = false;
  if (backend_) {
    const double until = QuietUntil(), now = Time::timeExact();
    double seconds = 0;
    if (until > now) seconds = Time::timeScale() > 0 ? (until - now) / Time::timeScale() : Component::kNever;
    if (seconds > 0 && !toPrepare_.empty()) {
      DrawList hidden;
      for (const NodeWeak& weak : toPrepare_)
        if (NodePtr n = weak.lock()) CollectHidden(*this, *n, hidden);
      toPrepare_.clear();
      backend_->Prepare(hidden);
    }
    backend_->Rest(seconds);
  }
}

}  // namespace jade
