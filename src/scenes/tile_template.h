#pragma once
#include "engine/engine.h"

namespace jade {

// The tile's box in world units. A little smaller than the 0.82 x 1 face, so an upper tile that
// only borders a lower one (shifted by the stacking offset) does not count as lying on it, while
// a same-layer neighbour one width away, or half a tile higher, still covers the side probes
// (0.492 out, 0.3 up and down).
inline constexpr Vec2 kTileColliderSize{0.74f, 0.92f};

// Registers "Templates/Tile": a sprite renderer and a box collider.
void RegisterTileTemplate(Engine& engine);

}  // namespace jade
