#pragma once
// Everything that differs between the three tile sets. The motif routines read only this, so the
// sets share one drawing code path.
#include "paint.h"

namespace tileart {

struct TileStyle {
  // Tile body.
  Colour faceTop, faceBottom;  // vertical gradient of the face (equal for a flat face)
  Colour faceRim;
  double faceRimWidth;
  Colour slabNear, slabFar;  // the side slab: a thin layer under the face, then the back
  double slabNearDepth;      // px of the near layer
  Colour slabLine;           // contour of the slab
  double cornerRadius;

  // Drawing manner.
  bool geometric;  // plain geometric pips and figures instead of drawn detail
  bool shaded;     // gradients and highlights
  Colour outline;  // contour drawn around every shape when outlineWidth > 0
  double outlineWidth;
  double cjkWeight;  // extra stroke that thickens the regular-weight CJK font

  // Inks by role. "green", "red" and "blue" are the three traditional suit inks; the
  // colour-blind set maps them onto hues that stay apart under red-green colour blindness.
  Colour ink;    // index, winds, character numerals
  Colour paper;  // light colour inside pips
  Colour green, red, blue;
  Colour gold, pink, purple, brown, sky, leaf;

  // Corner index.
  double indexSize;    // font size of the index
  double stripHeight;  // band at the top of the face kept for the index
  Colour indexColour;
};

// Set 0 classic ivory, 1 modern flat, 2 high contrast.
const TileStyle& StyleForSet(int set);
constexpr int kSetCount = 3;

}  // namespace tileart
