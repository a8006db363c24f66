#pragma once
#include "board/board_state.h"
#include "engine/engine.h"

namespace jade {

// Registers "Templates/Tile": a sprite renderer and a box collider of the board's tile box, so a
// press lands on a tile where the rules see it.
void RegisterTileTemplate(Engine& engine);

}  // namespace jade
