#pragma once
#include "engine/math.h"

namespace jade {

// A cubic Bezier curve in 3D from an anchor and a handle at each end (handles relative to their
// anchors). The polynomial coefficients are cached and recomputed when a control point moves.
class Bezier {
 public:
  Vec3 p0, p1, p2, p3;

  Bezier(Vec3 v0, Vec3 v1, Vec3 v2, Vec3 v3) : p0(v0), p1(v1), p2(v2), p3(v3) {}
  // Not clamped: values outside 0..1 extend the curve beyond its anchors.
  Vec3 GetPointAtTime(float t);
  void CheckConstant();
  void SetConstant();

 private:
  Vec3 b0, b1, b2, b3;
  float Ax = 0, Ay = 0, Az = 0;
  float Bx = 0, By = 0, Bz = 0;
  float Cx = 0, Cy = 0, Cz = 0;
};

}  // namespace jade
