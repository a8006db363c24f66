#include "engine/camera.h"

#include "engine/engine.h"

namespace jade {

float Camera::aspect() const {
  const Engine& e = node().engine();
  return static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
}

float Camera::UnitsPerPixel() const {
  return 2.0f * orthographicSize / static_cast<float>(node().engine().screenHeight());
}

Vec3 Camera::ScreenToWorldPoint(Vec2 s) const {
  const Engine& e = node().engine();
  float upp = UnitsPerPixel();
  Vec3 c = node().position();
  return {c.x + (s.x - e.screenWidth() * 0.5f) * upp, c.y + (s.y - e.screenHeight() * 0.5f) * upp, c.z};
}

Vec2 Camera::WorldToScreenPoint(Vec3 w) const {
  const Engine& e = node().engine();
  float upp = UnitsPerPixel();
  Vec3 c = node().position();
  return {(w.x - c.x) / upp + e.screenWidth() * 0.5f, (w.y - c.y) / upp + e.screenHeight() * 0.5f};
}

Bounds Camera::VisibleBounds() const {
  Vec3 c = node().position();
  float h = orthographicSize;
  float w = h * aspect();
  return {{c.x - w, c.y - h, c.z}, {c.x + w, c.y + h, c.z}};
}

}  // namespace jade
