#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/resources.h"

namespace jade {

class Engine;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// The smallest side a pressable control may have on screen, in window pixels: the game's own
// floor of 40, or the platform's minimum touch target where that is larger.
float MinTouchTarget();
// The smallest pixel size (the font's em) any text is drawn at, in window pixels: 12, what a
// phone's small print is, or a quarter of the touch screen's minimum target (12 of its 48 dp)
// where that is larger.
float MinTextPixels();
// The platform's minimum touch target in window pixels, 0 where the screen takes no touch. The
// backend tells it with its screen (engine/backend.h), again when the pixel density changes.
void SetTouchScreenTarget(float windowPixels);
float TouchScreenTarget();
// How far a press may move, in window pixels, and still be a press rather than a drag: `floor`,
// or a quarter of the touch screen's minimum target where that is more (a fingertip rolls).
float PressSlop(float floor);
// Where a button of rectangle `r` takes a press: `r`, grown about its centre to the touch
// screen's minimum on each side that is smaller.
Rect PressTarget(const Rect& r);

// A UI rectangle: anchors in the parent rectangle, a pivot, a size, and the anchored position
// (the pivot's offset from the anchor reference point). Positions are canvas units; under a
// canvas with scale factor 1 they are screen pixels, origin bottom-left, y up.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  bool WantsUpdate() const override { return false; }
  // A new rectangle sits with its pivot on the anchor point, whatever the node's position was.
  void Awake() override { SetAnchoredPosition({0, 0}); }
  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  Vec2 size() const;
  // The rectangle in the node's local space.
  Rect rect() const;
  // The rectangle in world space (screen pixels on a screen-space canvas); rotation ignored.
  Rect WorldRect() const;
  // Anchors at a point of the parent (min = max) with the given pivot and size.
  void Anchor(Vec2 anchor, Vec2 newPivot, Vec2 newSize);
  // Stretch over the whole parent with insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Re-applies the anchored position after the parent rectangle changed (the UI pass does this
  // every frame, parents first). A node moved directly keeps its new place.
  void Relayout();

 private:
  Vec2 ReferencePoint() const;
  const RectTransform* ParentRect() const;
  void SyncFromNode() const;
  mutable Vec2 anchored_{0, 0};
  mutable Vec3 applied_{};
  mutable const Node* appliedParent_ = nullptr;  // a new parent makes the cached place stale
  mutable bool hasApplied_ = false;
};

// Root of a UI tree drawn in screen space. The canvas rectangle is the screen divided by the
// scale factor; its node carries the scale.
class Canvas : public Component {
 public:
  float scaleFactor = 1.0f;
  int sortOrder = 0;
  // When set, the scale factor follows the screen: min(W / reference.x, H / reference.y).
  Vec2 referenceResolution{0, 0};
  // A modal canvas (a full-window advert) takes every pointer press while it is up: the UI under
  // it gets them, the frame steps of the scene behind it see none.
  bool modal = false;
  // Drawn before the world sprites (a background behind the board), still in sort order.
  bool behindWorld = false;
  bool WantsUpdate() const override { return false; }
  // Lays out at once, so a scene builder can place children against the real screen.
  void Awake() override;
  void Layout(int screenW, int screenH);
  // The scale factor that a reference resolution gives on a screen of that size.
  static float ScaleFactorFor(Vec2 reference, int screenW, int screenH);
};

class Image : public Component {
 public:
  enum class Type { Simple, Tiled };
  SpritePtr sprite;
  SpritePtr overrideSprite;
  Color color;
  bool raycastTarget = true;
  bool preserveAspect = false;
  Type type = Type::Simple;
  bool WantsUpdate() const override { return false; }
  SpritePtr activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
};

class TextLabel : public Component {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  Color color{0.1f, 0.1f, 0.1f, 1};
  int fontSize = 32;
  Align align = Align::Center;
  bool bold = false;
  bool raycastTarget = false;
  bool WantsUpdate() const override { return false; }
};

// Click listeners, removable by the id AddListener returns.
class ClickEvent {
 public:
  int AddListener(std::function<void()> f);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke();
  size_t size() const { return listeners_.size(); }

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int next_ = 1;
};

// Selectable: pointer down on it selects it; a release over it clicks it.
class Button : public Component {
 public:
  ClickEvent onClick;
  bool interactable = true;
  bool WantsUpdate() const override { return false; }
};

// SetValue of the value widgets (slider, scrollbar): sets the value through the widget's
// SetValueWithoutNotify and, when that changed it, calls the listeners with the new value. They
// are called from a copy of the list, so one may add or remove listeners.
template <class Widget>
void SetValueAndNotify(Widget& widget, float v) {
  const float old = widget.value();
  widget.SetValueWithoutNotify(v);
  if (widget.value() != old) {
    auto listeners = widget.onValueChanged;
    for (auto& f : listeners) f(widget.value());
  }
}

class Slider : public Component {
 public:
  float minValue = 0, maxValue = 1;
  bool interactable = true;
  std::vector<std::function<void(float)>> onValueChanged;
  // Optional visuals kept in step with the value: the fill's right anchor and the handle's
  // horizontal anchors sit at the normalised value.
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  float value() const { return value_; }
  // Clamps; calls the listeners when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  // Moves the fill and handle to the value (done on every change and by the UI pass).
  void SyncVisuals();
  bool WantsUpdate() const override { return false; }

 private:
  float value_ = 0;
};

// A burst emitter: Play() spawns `burstCount` particles that fly, fall and fade. Positions are in
// the space of the node's parent (world units for board effects, pixels on a canvas).
class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1, size = 1, spin = 0, rotation = 0;
  };
  SpritePtr sprite;
  Color color;
  int burstCount = 12;
  float lifetime = 0.6f;
  float speed = 2.0f;
  float gravity = 0;
  float startSize = 0.3f;
  float endSize = 0.0f;
  bool loop = false;  // re-burst when the last particle dies
  int sortingOrder = 1000;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  const std::vector<Particle>& particles() const { return particles_; }
  void Update() override;
  double QuietUntil() const override { return particles_.empty() ? kNever : 0; }

 private:
  void Burst();
  std::vector<Particle> particles_;
  bool playing_ = false;
  unsigned seed_ = 12345;
};

// Lays out canvases and handles the pointer: hit-tests raycast targets top-down, keeps the
// selected element, clicks buttons and drags sliders. Called by the frame loop.
void RunUiPass(Engine& engine);
// The UI nodes in drawing order (canvases by sort order, then depth first).
std::vector<Node*> UiDrawOrder(Engine& engine);
// The topmost raycast target under a screen point, or null.
Node* UiRaycast(Engine& engine, Vec2 screenPoint);

}  // namespace jade
