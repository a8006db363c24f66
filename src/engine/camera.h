#pragma once
#include "engine/math.h"
#include "engine/node.h"

namespace jade {

// Orthographic camera looking down -z at its node's position. `orthographicSize` is half the
// visible height in world units; the width follows the screen's aspect.
class Camera : public Component {
 public:
  float orthographicSize = 5.0f;
  Color background{0, 0, 0, 1};

  bool WantsUpdate() const override { return false; }
  // Screen pixels (origin bottom-left, y up) to world, and back. z of the result is the node's.
  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec3 world) const;
  float aspect() const;
  // Visible world rectangle.
  Bounds VisibleBounds() const;
  // World units per screen pixel.
  float UnitsPerPixel() const;
};

}  // namespace jade
