#pragma once
#include <utility>
#include <vector>

#include "game/play_fit.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

class GameScene;

// The HUD of the play screen: where its buttons, the timer and the box sit. Landscape windows
// get a column at each side, portrait windows a row at the top and one at the bottom, unless the
// other arrangement lets the board's tiles be larger; the board fit and this layout are one
// computation (FitPlayScreen), so the camera's fit leaves the room the items take.
class HudLayout : public Component {
 public:
  using Arrangement = HudArrangement;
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
    RectTransform* undo = nullptr;
    RectTransform* tilesLeft = nullptr;
    RectTransform* movesLeft = nullptr;
    RectTransform* notice = nullptr;
    RectTransform* offer = nullptr;
    RectTransform* redo = nullptr;
    RectTransform* help = nullptr;
  };
  // Labels whose font follows the scale of the item they are in, with their size at scale 1.
  struct ScaledLabel {
    TextLabel* label;
    int font;
    HudItem item;
  };
  std::vector<ScaledLabel> scaledLabels;

  Canvas* canvas = nullptr;
  const GameScene* game = nullptr;
  Items items;

  // Lays out again when the screen changes size or the board has just been dealt (the camera is
  // fitted to the board then; later zooms and removals move nothing).
  void Update() override;
  double QuietUntil() const override { return NeedsLayout() ? 0 : kNever; }
  // Lays out now, against the screen and the board as they are.
  void Apply();

  Arrangement arrangement() const { return arrangement_; }
  float itemScale() const { return scale_; }

 private:
  bool NeedsLayout() const;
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
  double QuietUntil() const override;
  void Apply();

 private:
  // Where and how large the box belongs now; false when it cannot be placed.
  bool Target(Vec3& position, Vec3& scale) const;
};

}  // namespace jade
