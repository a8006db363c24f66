#pragma once
#include <cmath>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/resources.h"

namespace jade {

// Draws a sprite in world space, centred on its node, tinted, ordered by sortingOrder.
class SpriteRenderer : public Component {
 public:
  SpritePtr sprite;
  Color color;
  int sortingOrder = 0;
  bool WantsUpdate() const override { return false; }
};

// Axis-aligned box that follows its node (position, scale and rotation: a rotated box reports
// the axis-aligned box around it).
class BoxCollider2D : public Component {
 public:
  Vec2 size{1, 1};
  Vec2 offset{0, 0};
  bool WantsUpdate() const override { return false; }

  Bounds bounds() const {
    const Node& n = node();
    Vec3 s = n.lossyScale();
    float hw = 0.5f * size.x * std::fabs(s.x);
    float hh = 0.5f * size.y * std::fabs(s.y);
    float rot = n.rotation();
    Vec3 c = (offset.x == 0 && offset.y == 0) ? n.position() : n.TransformPoint({offset.x, offset.y, 0});
    if (rot != 0) {
      float r = rot * 3.14159265358979f / 180.0f;
      float cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
      float ew = hw * cs + hh * sn, eh = hw * sn + hh * cs;
      hw = ew;
      hh = eh;
    }
    return {{c.x - hw, c.y - hh, c.z}, {c.x + hw, c.y + hh, c.z}};
  }
  bool Contains(Vec3 p) const { return bounds().Contains(p); }
  bool Intersects(const Bounds& b) const { return bounds().Intersects(b); }
};

}  // namespace jade

#include <vector>
namespace jade {
class Engine;
// Active sprite renderers in drawing order: by sorting order, ties in scene order.
std::vector<SpriteRenderer*> WorldDrawOrder(Engine& engine);
}  // namespace jade
