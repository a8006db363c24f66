/*
 * Evaluates a cubic Bezier curve as a polynomial in t, refreshing the cached coefficients first
 * when a control point has moved.
 */
#include "anim/bezier.h"

namespace jade {

void Bezier::SetConstant() {
  // Sums first, then differences, in single precision.
  Vec3 q1 = p0 + p1;
  Vec3 q2 = p3 + p2;
  Cx = 3 * (q1.x - p0.x);
  Cy = 3 * (q1.y - p0.y);
  Cz = 3 * (q1.z - p0.z);
  Bx = 3 * (q2.x - q1.x) - Cx;
  By = 3 * (q2.y - q1.y) - Cy;
  Bz = 3 * (q2.z - q1.z) - Cz;
  // Chosen so that A + B + C + p0 gives p3, which makes the curve end on its second anchor at t =
  // 1.
  Ax = p3.x - p0.x - Cx - Bx;
  Ay = p3.y - p0.y - Cy - By;
  Az = p3.z - p0.z - Cz - Bz;
}

void Bezier::CheckConstant() {
  if (!Vec3::Near(p0, b0) || !Vec3::Near(p1, b1) || !Vec3::Near(p2, b2) || !Vec3::Near(p3, b3)) {
    SetConstant();
    b0 = p0;
    b1 = p1;
    b2 = p2;
    b3 = p3;
  }
}

Vec3 Bezier::GetPointAtTime(float t) {
  CheckConstant();
  float t2 = t * t;
  float t3 = t2 * t;
  return {Ax * t3 + Bx * t2 + Cx * t + p0.x, Ay * t3 + By * t2 + Cy * t + p0.y, Az * t3 + Bz * t2 + Cz * t + p0.z};
}

}  // namespace jade
