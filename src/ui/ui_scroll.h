#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

class Engine;

// Clips its descendants to its own rectangle: the draw list cuts them off at the edge, and a
// pointer outside the rectangle never hits them (UiMaskedOut).
class RectMask : public Component {
 public:
  bool WantsUpdate() const override { return false; }
  // The clip rectangle in screen pixels.
  Rect ClipRect() const;
};

// The intersection of every enabled RectMask on the node and its ancestors, in screen pixels;
// nullopt when nothing clips the node. An empty intersection has zero width or height.
std::optional<Rect> UiClipRect(const Node& node);
// True when a mask on the node or an ancestor leaves `screenPoint` outside.
bool UiMaskedOut(const Node& node, Vec2 screenPoint);

// Places the node's active children (those with a UI rectangle) in sibling order, left to right
// and top to bottom, in cells of one size. With `fitHeight` the node's own height follows the
// rows, as a scroll view's content needs.
class GridLayout : public Component {
 public:
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  // Fixed number of columns; 0 = as many as fit the width (at least one).
  int columns = 0;
  bool fitHeight = true;

  bool WantsUpdate() const override { return false; }
  // Done by the UI pass every frame; callers that need the places at once call it themselves.
  void Layout();
  int columnCount() const;
  int rowCount() const;
  // Height the rows need, padding included (canvas units).
  float PreferredHeight() const;
};

class ScrollView;

// A vertical bar: the node's rectangle is the track, `handleRect` (a child) the thumb whose
// length shows the visible part. Value 0 is the bottom, 1 the top.
class Scrollbar : public Component {
 public:
  RectTransform* handleRect = nullptr;
  std::vector<std::function<void(float)>> onValueChanged;

  float value() const { return value_; }
  // Clamps; calls the listeners when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // Length of the handle as a part of the track, 0..1.
  float size() const { return size_; }
  void SetSize(float s);
  // The value that puts the handle's centre under a screen height (`grab` is where the handle
  // was taken, measured from its centre).
  float ValueAt(float screenY, float grab = 0) const;
  // Where the handle is now, in screen pixels.
  Rect HandleWorldRect() const;
  void SyncVisuals();
  bool WantsUpdate() const override { return false; }

 private:
  float value_ = 1;
  float size_ = 1;
};

// A viewport showing part of a taller content, scrolled vertically by dragging it, by the mouse
// wheel over it and by its scrollbar. The content is kept anchored to the viewport's top edge
// and stretched across its width; its offset is how far it has moved up, in canvas units.
class ScrollView : public Component {
 public:
  RectTransform* content = nullptr;   // a child of the viewport
  RectTransform* viewport = nullptr;  // null: this node's own rectangle
  Scrollbar* verticalScrollbar = nullptr;
  bool hideScrollbarWhenFits = true;
  float wheelStep = 80;       // canvas units per wheel notch
  float dragThreshold = 10;   // screen pixels a press moves before it becomes a drag

  // 0 shows the bottom of the content, 1 its top; 1 when the whole content fits.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  float offset() const { return offset_; }
  void SetOffset(float canvasUnits);
  void ScrollBy(float canvasUnits) { SetOffset(offset_ + canvasUnits); }
  // How far the content can move (0 when it fits), canvas units.
  float ScrollRange() const;
  bool dragging() const { return dragging_; }

  // Lays out the content's grid, clamps the offset, places the content and the scrollbar.
  void Refresh();
  RectTransform* viewRect() const;
  // Screen pixels per canvas unit of the content.
  float PixelsPerUnit() const;

  bool WantsUpdate() const override { return false; }

 private:
  friend bool RunScrollPass(Engine& engine);
  void Place();
  float offset_ = 0;
  bool dragging_ = false;
};

// The frame's scrolling, run inside the UI pass: lays out grids and scroll views, scrolls the
// view under the pointer by the wheel, drags views and scrollbars with the pointer. True while a
// drag is under way (including the frame of its release): that press is no click.
bool RunScrollPass(Engine& engine);

}  // namespace jade
