#pragma once
// A whole tile image: drop shadow, side slab, face and face content.
#include <algorithm>
#include <array>

#include "faces.h"
#include "motifs.h"
#include "paint.h"
#include "tile_style.h"

namespace tileart {

constexpr int kSlab = 12;  // thickness drawn into the right and bottom margins

// The shadow a tile casts down-right onto whatever lies beneath it sets a higher layer apart from
// the one under it at play size, where the slab alone is a few pixels. Each layer is the tile's
// outline moved by `offset` and blurred `blur` px outwards: a tight one marks the step right at the
// tile's edge, a wide one carries the shadow far enough to read on a 50 px tile.
struct ShadowLayer {
  int offset;
  int blur;
  double alpha;  // at the layer's core
};
inline constexpr std::array<ShadowLayer, 2> kShadowLayers = {{{5, 4, 0.22}, {14, 12, 0.3}}};
constexpr int ShadowReach() {
  int reach = 0;
  for (const ShadowLayer& l : kShadowLayers) {
    // offset >= blur keeps the shadow out of the top and left margins.
    if (l.blur > l.offset) throw "a shadow layer would reach the top or left margin";
    reach = std::max(reach, l.offset + l.blur);
  }
  return reach;
}

// The face inset on every side: the engine draws a sprite centred on the tile, so the face stays
// in the middle and the slab and shadow fit the right and bottom margins; the top and left
// margins stay transparent.
constexpr int kMargin = kSlab + ShadowReach();
constexpr int kTileWidth = static_cast<int>(kFaceWidth) + 2 * kMargin;
constexpr int kTileHeight = static_cast<int>(kFaceHeight) + 2 * kMargin;

Surface PaintTile(const TileStyle& style, const Face& face);

}  // namespace tileart
