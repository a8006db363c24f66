#include "ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/time.h"
#include "ui/ui_scroll.h"

namespace jade {

const RectTransform* RectTransform::ParentRect() const {
  Node* p = node().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::size() const {
  Vec2 s = sizeDelta;
  if (const RectTransform* pr = ParentRect()) {
    Vec2 ps = pr->size();
    s.x += (anchorMax.x - anchorMin.x) * ps.x;
    s.y += (anchorMax.y - anchorMin.y) * ps.y;
  }
  return s;
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::ReferencePoint() const {
  const RectTransform* pr = ParentRect();
  if (!pr) return {0, 0};
  Rect r = pr->rect();
  float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
  float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
  return {r.x + ax * r.width, r.y + ay * r.height};
}

void RectTransform::SyncFromNode() const {
  Vec3 lp = node().localPosition();
  if (hasApplied_ && lp == applied_ && appliedParent_ == node().parent()) return;
  Vec2 ref = ReferencePoint();
  anchored_ = {lp.x - ref.x, lp.y - ref.y};
  applied_ = lp;
  appliedParent_ = node().parent();
  hasApplied_ = true;
}

Vec2 RectTransform::anchoredPosition() const {
  SyncFromNode();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  Vec2 ref = ReferencePoint();
  Vec3 lp = node().localPosition();
  anchored_ = p;
  applied_ = {ref.x + p.x, ref.y + p.y, lp.z};
  appliedParent_ = node().parent();
  hasApplied_ = true;
  node().SetLocalPosition(applied_);
}

void RectTransform::Relayout() {
  SyncFromNode();
  Vec2 ref = ReferencePoint();
  Vec3 lp = node().localPosition();
  Vec3 want{ref.x + anchored_.x, ref.y + anchored_.y, lp.z};
  applied_ = want;
  if (want != lp) node().SetLocalPosition(want);
}

Rect RectTransform::WorldRect() const {
  Rect r = rect();
  Vec3 a = node().TransformPoint({r.x, r.y, 0});
  Vec3 b = node().TransformPoint({r.x + r.width, r.y + r.height, 0});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void RectTransform::Anchor(Vec2 anchor, Vec2 newPivot, Vec2 newSize) {
  Vec2 keep = anchoredPosition();
  anchorMin = anchorMax = anchor;
  pivot = newPivot;
  sizeDelta = newSize;
  SetAnchoredPosition(keep);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(left + right), -(bottom + top)};
  SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void Canvas::Awake() {
  if (!node().GetComponent<RectTransform>()) node().AddComponent<RectTransform>();
  Layout(node().engine().screenWidth(), node().engine().screenHeight());
}

namespace {
float touchScreenTarget = 0;
}  // namespace

void SetTouchScreenTarget(float windowPixels) { touchScreenTarget = std::max(0.0f, windowPixels); }
float TouchScreenTarget() { return touchScreenTarget; }

float MinTouchTarget() {
  constexpr float kFloor = 40;
  return std::max(kFloor, touchScreenTarget);
}

float MinTextPixels() {
  constexpr float kFloor = 12;
  return std::max(kFloor, 0.25f * touchScreenTarget);
}

float PressSlop(float floor) { return std::max(floor, 0.25f * touchScreenTarget); }

Rect PressTarget(const Rect& r) {
  Rect out = r;
  if (out.width < touchScreenTarget) {
    out.x -= 0.5f * (touchScreenTarget - out.width);
    out.width = touchScreenTarget;
  }
  if (out.height < touchScreenTarget) {
    out.y -= 0.5f * (touchScreenTarget - out.height);
    out.height = touchScreenTarget;
  }
  return out;
}

float Canvas::ScaleFactorFor(Vec2 reference, int w, int h) {
  if (reference.x <= 0 || reference.y <= 0) return 1;
  const float s = std::min(static_cast<float>(w) / reference.x, static_cast<float>(h) / reference.y);
  return s > 0 ? s : 1;
}

void Canvas::Layout(int w, int h) {
  if (referenceResolution.x > 0 && referenceResolution.y > 0)
    scaleFactor = ScaleFactorFor(referenceResolution, w, h);
  if (scaleFactor <= 0) scaleFactor = 1;
  Node& n = node();
  if (n.localScale() != Vec3(scaleFactor, scaleFactor, 1)) n.SetLocalScale({scaleFactor, scaleFactor, 1});
  if (n.localPosition() != Vec3()) n.SetLocalPosition({});
  if (auto* rt = n.GetComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->sizeDelta = {w / scaleFactor, h / scaleFactor};
  }
}

int ClickEvent::AddListener(std::function<void()> f) {
  listeners_.emplace_back(next_, std::move(f));
  return next_++;
}

void ClickEvent::RemoveListener(int id) {
  std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
}

void ClickEvent::Invoke() {
  auto copy = listeners_;  // a listener may change the list
  for (auto& l : copy) l.second();
}

void Slider::SetValue(float v) { SetValueAndNotify(*this, v); }

void Slider::SetValueWithoutNotify(float v) {
  value_ = std::clamp(v, minValue, maxValue);
  SyncVisuals();
}

void Slider::SyncVisuals() {
  float t = normalizedValue();
  if (fillRect) fillRect->anchorMax.x = t;
  if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = t;
}

float Slider::normalizedValue() const {
  return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void ParticleSystem::Play() {
  playing_ = true;
  Burst();
}

void ParticleSystem::Stop() {
  playing_ = false;
  particles_.clear();
}

void ParticleSystem::Burst() {
  auto next = [this] {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
  };
  Vec3 origin = node().localPosition();
  for (int i = 0; i < burstCount; ++i) {
    float angle = next() * 6.2831853f;
    float sp = speed * (0.5f + next());
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * sp, std::sin(angle) * sp, 0};
    p.life = lifetime * (0.7f + 0.6f * next());
    p.size = startSize;
    p.spin = (next() - 0.5f) * 360.0f;
    particles_.push_back(p);
  }
}

void ParticleSystem::Update() {
  if (particles_.empty()) return;
  float dt = Time::deltaTime();
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.rotation += p.spin * dt;
    float t = Clamp01(p.age / p.life);
    p.size = startSize + (endSize - startSize) * t;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (particles_.empty()) {
    if (loop && playing_)
      Burst();
    else
      playing_ = false;
  }
}

namespace {

void CollectUi(Node* n, std::vector<Node*>& out) {
  if (!n->activeInHierarchy()) return;
  out.push_back(n);
  for (auto& ch : n->children()) CollectUi(ch.get(), out);
}

bool IsRaycastTarget(Node* n) {
  if (!n->GetComponent<RectTransform>()) return false;
  if (auto* img = n->GetComponent<Image>(); img && img->enabled() && img->raycastTarget) return true;
  if (auto* txt = n->GetComponent<TextLabel>(); txt && txt->enabled() && txt->raycastTarget) return true;
  return false;
}

// The selectable owning a hit: the node itself or its nearest ancestor with a button or slider.
Node* SelectableOf(Node* n) {
  for (; n; n = n->parent()) {
    if (auto* b = n->GetComponent<Button>(); b && b->enabled() && b->interactable) return n;
    if (auto* s = n->GetComponent<Slider>(); s && s->enabled() && s->interactable) return n;
  }
  return nullptr;
}

struct PointerState {
  NodeWeak pressed;
};
PointerState& Pointer() {
  static PointerState p;
  return p;
}

void DragSlider(Slider& slider, Vec2 p) {
  auto* rt = slider.node().GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->WorldRect();
  if (r.width <= 0) return;
  float t = Clamp01((p.x - r.x) / r.width);
  slider.SetValue(slider.minValue + t * (slider.maxValue - slider.minValue));
}

}  // namespace

std::vector<Node*> UiDrawOrder(Engine& engine) {
  std::vector<Canvas*> canvases;
  for (auto& root : engine.roots()) {
    std::vector<Node*> stack{root.get()};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (!n->activeInHierarchy()) continue;
      if (auto* c = n->GetComponent<Canvas>()) {
        canvases.push_back(c);
        continue;  // nested canvases draw with their parent canvas
      }
      for (auto& ch : n->children()) stack.push_back(ch.get());
    }
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Node*> out;
  for (Canvas* c : canvases) CollectUi(&c->node(), out);
  return out;
}

Node* UiRaycast(Engine& engine, Vec2 p) {
  auto order = UiDrawOrder(engine);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Node* n = *it;
    if (!IsRaycastTarget(n) || UiMaskedOut(*n, p)) continue;
    const Rect r = n->GetComponent<RectTransform>()->WorldRect();
    // A button too small for a finger takes presses around it too.
    const bool button = n->GetComponent<Button>() != nullptr;
    if ((button ? PressTarget(r) : r).Contains(p)) return n;
  }
  return nullptr;
}

void RunUiPass(Engine& engine) {
  for (auto& root : engine.roots())
    if (auto* c = root->GetComponent<Canvas>()) c->Layout(engine.screenWidth(), engine.screenHeight());
  for (Node* n : UiDrawOrder(engine)) {
    if (auto* s = n->GetComponent<Slider>()) s->SyncVisuals();  // before its children lay out
    if (auto* rt = n->GetComponent<RectTransform>(); rt && !n->GetComponent<Canvas>()) rt->Relayout();
  }

  PointerState& ptr = Pointer();
  Vec2 p = Input::mousePosition();
  if (Input::GetMouseButtonDown()) {
    Node* hit = UiRaycast(engine, p);
    Node* sel = hit ? SelectableOf(hit) : nullptr;
    engine.SetSelected(sel);
    ptr.pressed = sel ? sel->weak_from_this() : NodeWeak();
    if (sel)
      if (auto* s = sel->GetComponent<Slider>()) DragSlider(*s, p);
  } else if (Input::GetMouseButton()) {
    if (auto pressed = ptr.pressed.lock(); pressed && !pressed->destroyed())
      if (auto* s = pressed->GetComponent<Slider>()) DragSlider(*s, p);
  }
  if (RunScrollPass(engine)) ptr.pressed.reset();  // a press that drags a list is no click
  if (Input::GetMouseButtonUp()) {
    auto pressed = ptr.pressed.lock();
    ptr.pressed.reset();
    if (pressed && !pressed->destroyed() && pressed->activeInHierarchy()) {
      if (auto* b = pressed->GetComponent<Button>(); b && b->interactable) {
        Node* hit = UiRaycast(engine, p);
        if (hit && SelectableOf(hit) == pressed.get()) b->onClick.Invoke();
      }
    }
  }
  for (auto& root : engine.roots())
    if (auto* c = root->GetComponent<Canvas>(); c && c->modal && root->activeInHierarchy()) {
      Input::ConsumePointer();
      break;
    }
}

}  // namespace jade
