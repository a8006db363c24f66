#pragma once
// A whole tile image: side slab, face and face content.
#include "faces.h"
#include "paint.h"
#include "tile_style.h"

namespace tileart {

constexpr int kTileWidth = 192;
constexpr int kTileHeight = 228;
constexpr int kMargin = 14;  // face inset on every side
constexpr int kSlab = 12;    // thickness drawn into the right and bottom margins

Surface PaintTile(const TileStyle& style, const Face& face);

}  // namespace tileart
