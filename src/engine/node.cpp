#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <typeindex>
#include <unordered_map>

#include "engine/engine.h"

namespace jade {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
float SafeInverse(float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; }
}  // namespace

Component::~Component() = default;

unsigned ComponentClassIndex(const std::type_info& type) {
  static std::mutex lock;
  static std::unordered_map<std::type_index, unsigned> classes;
  std::lock_guard hold(lock);
  auto [it, added] = classes.try_emplace(std::type_index(type), static_cast<unsigned>(classes.size() + 1));
  return it->second;
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (destroyed_ || !node_ || !node_->activeInHierarchy()) return;
  if (on && !live_) {
    live_ = true;
    OnEnable();
  } else if (!on && live_) {
    live_ = false;
    OnDisable();
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && node_ && node_->activeInHierarchy();
}

Node::Node(Engine* engine, std::string n) : name(std::move(n)), engine_(engine) {}

Node::~Node() = default;

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}

void Node::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  MarkDirty();
}

void Node::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

void Node::MarkDirty() {
  if (dirty_) return;  // children of a dirty node are dirty already
  dirty_ = true;
  for (auto& c : children_) c->MarkDirty();
}

const Node::World& Node::RecomputeWorld() const {
  World local;
  float rad = localRotation_ * kDegToRad;
  float cs = localRotation_ == 0 ? 1.0f : std::cos(rad);
  float sn = localRotation_ == 0 ? 0.0f : std::sin(rad);
  local.a = cs * localScale_.x;
  local.b = sn * localScale_.x;
  local.c = -sn * localScale_.y;
  local.d = cs * localScale_.y;
  local.t = localPosition_;
  local.rotation = localRotation_;
  local.scale = localScale_;
  if (parent_) {
    const World& p = parent_->world();
    world_.a = p.a * local.a + p.c * local.b;
    world_.b = p.b * local.a + p.d * local.b;
    world_.c = p.a * local.c + p.c * local.d;
    world_.d = p.b * local.c + p.d * local.d;
    world_.t = Vec3(p.a * local.t.x + p.c * local.t.y + p.t.x, p.b * local.t.x + p.d * local.t.y + p.t.y,
                    p.t.z + local.t.z * p.scale.z);
    world_.rotation = p.rotation + local.rotation;
    world_.scale = Vec3(p.scale.x * local.scale.x, p.scale.y * local.scale.y, p.scale.z * local.scale.z);
  } else {
    world_ = local;
  }
  dirty_ = false;
  return world_;
}


Vec3 Node::TransformPoint(Vec3 p) const {
  const World& w = world();
  return {w.a * p.x + w.c * p.y + w.t.x, w.b * p.x + w.d * p.y + w.t.y, w.t.z + p.z * w.scale.z};
}

Vec3 Node::InverseTransformPoint(Vec3 q) const {
  const World& w = world();
  float det = w.a * w.d - w.b * w.c;
  float inv = SafeInverse(det);
  float dx = q.x - w.t.x, dy = q.y - w.t.y;
  return {(w.d * dx - w.c * dy) * inv, (-w.b * dx + w.a * dy) * inv,
          (q.z - w.t.z) * SafeInverse(w.scale.z)};
}

void Node::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Node::SetRotation(float worldDegrees) {
  SetLocalRotation(parent_ ? worldDegrees - parent_->rotation() : worldDegrees);
}

void Node::SetParent(Node* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (Node* p = newParent; p; p = p->parent_)
    if (p == this) return;  // never make a cycle
  Vec3 pos = position();
  float rot = rotation();
  Vec3 scale = lossyScale();
  NodePtr self = shared_from_this();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
  } else {
    engine_->RemoveRoot(this);
  }
  bool wasActive = activeInHierarchy();
  parent_ = newParent;
  if (parent_)
    parent_->children_.push_back(self);
  else
    engine_->AddRoot(self);
  dirty_ = false;
  MarkDirty();
  if (keepWorld) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1, 1, 1);
    localScale_ = Vec3(scale.x * SafeInverse(ps.x), scale.y * SafeInverse(ps.y), scale.z * SafeInverse(ps.z));
    localRotation_ = parent_ ? rot - parent_->rotation() : rot;
    localPosition_ = parent_ ? parent_->InverseTransformPoint(pos) : pos;
    dirty_ = false;
    MarkDirty();
  }
  PropagateActive(wasActive);
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return !destroyed_;
}

void Node::SetActive(bool on) {
  if (active_ == on) return;
  bool wasActive = activeInHierarchy();
  active_ = on;
  PropagateActive(wasActive);
}

void Node::PropagateActive(bool wasActive) {
  bool nowActive = activeInHierarchy();
  if (wasActive == nowActive) return;
  for (auto& c : components_) {
    if (c->destroyed_ || !c->enabled_) continue;
    if (nowActive && !c->live_) {
      c->live_ = true;
      c->OnEnable();
    } else if (!nowActive && c->live_) {
      c->live_ = false;
      c->OnDisable();
    }
  }
  // Children whose own flag is off were inactive before and after.
  auto kids = children_;
  for (auto& ch : kids)
    if (ch->active_) ch->PropagateActive(wasActive);
}

void Node::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->node_ = this;
  raw->class_ = ComponentClassIndex(typeid(*raw));
  components_.push_back(std::move(c));
  engine_->RegisterComponent(raw);
  raw->Awake();
  if (!raw->destroyed_ && raw->enabled_ && activeInHierarchy() && !raw->live_) {
    raw->live_ = true;
    raw->OnEnable();
  }
}

Node* Node::FindChild(std::string_view childName) const {
  for (auto& ch : children_) {
    if (ch->name == childName) return ch.get();
    if (Node* found = ch->FindChild(childName)) return found;
  }
  return nullptr;
}

void Node::Destroy() {
  if (destroyed_ || pendingDestroy_) return;
  pendingDestroy_ = true;
  engine_->QueueDestroy(shared_from_this());
}

void Node::DontDestroyOnLoad() {
  // Only a root survives on its own; move the node to the top, keeping its placement.
  if (parent_) SetParent(nullptr, true);
  survivesLoad_ = true;
}

void Node::DestroyNow() {
  if (destroyed_) return;
  auto kids = children_;
  for (auto& ch : kids) ch->DestroyNow();
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (c->live_) {
      c->live_ = false;
      c->OnDisable();
    }
    c->destroyed_ = true;
    c->OnDestroy();
    c->tasks_.StopAll();
    engine_->UnregisterComponent(c.get());
  }
  destroyed_ = true;
  NodePtr self = shared_from_this();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    parent_ = nullptr;
  } else {
    engine_->RemoveRoot(this);
  }
  children_.clear();
}

}  // namespace jade
