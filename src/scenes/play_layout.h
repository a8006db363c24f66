#pragma once
#include "platform/node.h"
#include "platform/ui.h"

namespace jade {

class GameScene;

// The HUD of the play screen: where its buttons, the timer and the box sit. Landscape windows
// get a column at each side (the board fit leaves room left and right), portrait windows a row at
// the top and one at the bottom (the fit leaves room above and below). When the board leaves too
// little room for the preferred arrangement, the other one is taken if it fits better, and the
// items shrink (down to half size) to fit what room there is.
class HudLayout : public Component {
 public:
  enum class Arrangement { Columns, Rows };
  struct Items {
    RectTransform* main = nullptr;
    RectTransform* pause = nullptr;
    RectTransform* sound = nullptr;
    RectTransform* fog = nullptr;
    RectTransform* hint = nullptr;
    RectTransform* shuffle = nullptr;
    RectTransform* zoomIn = nullptr;
    RectTransform* zoomOut = nullptr;
    RectTransform* timer = nullptr;
    RectTransform* boxSlot = nullptr;
  };

  // Canvas units at item scale 1.
  static constexpr float kMargin = 20;     // from the screen edge
  static constexpr float kClearance = 8;   // from the board
  static constexpr float kButton = 84;
  static constexpr float kGap = 14;
  static constexpr Vec2 kBoxSlot{144, 89};  // the box image's aspect
  static constexpr Vec2 kTimer{120, 48};
  static constexpr int kTimerFont = 34;
  static constexpr float kMinScale = 0.5f;

  Canvas* canvas = nullptr;
  const GameScene* game = nullptr;
  Items items;

  // Lays out again when the screen changes size or the board has just been dealt (the camera is
  // fitted to the board then; later zooms move nothing).
  void Update() override;
  // Lays out now, against the screen and the board as they are.
  void Apply();

  Arrangement arrangement() const { return arrangement_; }
  float itemScale() const { return scale_; }

 private:
  struct Room {
    float left, right, bottom, top;  // canvas units between the board and each screen edge
  };
  Room BoardRoom() const;
  float FitColumns(const Room& room, Vec2 canvasSize) const;
  float FitRows(const Room& room, Vec2 canvasSize) const;
  void PlaceColumns(float k);
  void PlaceRows(float k);

  int lastWidth_ = -1, lastHeight_ = -1;
  bool boardSeen_ = false;
  Arrangement arrangement_ = Arrangement::Columns;
  float scale_ = 1;
};

// Keeps the box, a world-space node, on its HUD slot: centred on it and scaled so the box image
// spans the slot's width on screen, whatever the camera size.
class BoxAnchor : public Component {
 public:
  Node* slot = nullptr;
  // The box image's width in the box node's own units.
  float imageWidth = 260;
  void Update() override { Apply(); }
  void Apply();
};

// Starts the node's particle system afresh whenever the node is shown.
class PlayOnEnable : public Component {
 public:
  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace jade
