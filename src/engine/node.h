#pragma once
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/frame_task.h"
#include "engine/math.h"

namespace jade {

class Node;
class Engine;
using NodePtr = std::shared_ptr<Node>;
using NodeWeak = std::weak_ptr<Node>;

// Behaviour attached to a node. Hooks run in this order: Awake (when added), OnEnable (when it
// and its node become active), Start (once, before its first frame step), Update (every frame
// while enabled), OnDisable, OnDestroy. Every component owns a TaskRunner.
class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }
  TaskRunner& tasks() { return tasks_; }
  TaskHandle StartTask(FrameTask task) { return tasks_.Start(std::move(task)); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and on an active node.
  bool IsActiveAndEnabled() const;
  bool started() const { return started_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Whether the engine calls Update; plain data components (renderers, colliders) say no. Asked
  // once, when the component is added.
  virtual bool WantsUpdate() const { return true; }
  // The game time before which Update changes nothing unless input arrives (the window's size
  // counts as input), as things stand after this frame; the frame loop may sleep until then
  // instead of running frames. The default asks for every frame.
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  virtual double QuietUntil() const { return 0; }

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class Engine;
  template <class T>
  friend bool ComponentIs(const Component& c);
  Node* node_ = nullptr;
  unsigned class_ = 0;  // ComponentClassIndex of the most derived class, set when attached
  TaskRunner tasks_;
  bool enabled_ = true;
  bool started_ = false;
  bool live_ = false;      // OnEnable has run without a matching OnDisable
  bool destroyed_ = false;
};

// A small number per component class, from 1, handed out when a component is first attached.
unsigned ComponentClassIndex(const std::type_info& type);

// Whether c is a T, without a dynamic_cast per call: the scene's walk asks this for every node
// every frame. Each class is looked up against T once and the answer kept per thread.
template <class T>
bool ComponentIs(const Component& c) {
  if constexpr (std::is_same_v<T, Component>) {
    return true;
  } else {
    if (c.class_ == 0) return dynamic_cast<const T*>(&c) != nullptr;  // not attached yet
    thread_local std::vector<unsigned char> known;  // by class: 0 not asked, 1 no, 2 yes
    if (c.class_ < known.size() && known[c.class_] != 0) return known[c.class_] == 2;
    const bool is = dynamic_cast<const T*>(&c) != nullptr;
    if (known.size() <= c.class_) known.resize(c.class_ + 1, 0);
    known[c.class_] = is ? 2 : 1;
    return is;
  }
}

// An element of the scene graph: name, tag, active flag, transform, parent, children, components.
// Destroy() is deferred to the end of the frame and takes the subtree with it.
class Node : public std::enable_shared_from_this<Node> {
 public:
  Node(Engine* engine, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;
  std::string tag;

  // Local transform: position, rotation about z in degrees, scale.
  Vec3 localPosition() const { return localPosition_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec3 s);

  // World transform (cached; recomputed after a change of this node or an ancestor).
  Vec3 position() const { return world().t; }
  float rotation() const { return world().rotation; }
  Vec3 lossyScale() const { return world().scale; }
  void SetPosition(Vec3 world);
  void SetRotation(float worldDegrees);
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  Node* parent() const { return parent_; }
  const std::vector<NodePtr>& children() const { return children_; }
  // Keeps the world placement when keepWorld is set.
  void SetParent(Node* newParent, bool keepWorld = true);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_ && ComponentIs<T>(*c)) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // First descendant (depth first, not this node) with the name.
  Node* FindChild(std::string_view childName) const;

  void Destroy();
  bool destroyed() const { return destroyed_ || pendingDestroy_; }
  void DontDestroyOnLoad();
  bool survivesLoad() const { return survivesLoad_; }
  Engine& engine() const { return *engine_; }

 private:
  friend class Engine;
  struct World {
    float a = 1, b = 0, c = 0, d = 1;  // 2x2 linear part (columns: x axis, y axis)
    Vec3 t;                            // translation (z carried through)
    float rotation = 0;
    Vec3 scale{1, 1, 1};
  };
  const World& world() const { return dirty_ ? RecomputeWorld() : world_; }
  const World& RecomputeWorld() const;
  void MarkDirty();
  void Attach(std::unique_ptr<Component> c);
  void PropagateActive(bool wasActive);
  void DestroyNow();  // engine: runs the destroy hooks of the subtree, detaches it

  Engine* engine_;
  Vec3 localPosition_;
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  mutable World world_;
  mutable bool dirty_ = true;
  Node* parent_ = nullptr;
  std::vector<NodePtr> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  bool survivesLoad_ = false;
};

}  // namespace jade
