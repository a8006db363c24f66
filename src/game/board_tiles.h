#pragma once
#include <functional>
#include <map>
#include <string>

#include "board/layout_file.h"
#include "game/tile.h"
#include "engine/engine.h"

namespace jade {

inline constexpr const char* kTileTemplate = "Templates/Tile";

// What the tiles of a board are made with besides their records.
struct BoardTileOptions {
  // The game's face relabelling; without it the faces stay as written.
  const std::map<std::string, std::string>* relabel = nullptr;
  // The tile set's sprites by face name; without them the tiles get no sprite.
  const std::map<std::string, SpritePtr>* sprites = nullptr;
  // Where each tile's node is made; at its rest position when unset.
  std::function<Vec3(const LayoutTileRecord&)> start;
};

struct BoardTiles {
  TileList tiles;       // in document order; the nodes are loose (no parent)
  std::string problem;  // empty when every tile was made

  explicit operator bool() const { return problem.empty(); }
};

// One Tile per record from the tile template: its face (relabelled), layer, rest position and
// face family, its node with the face's sprite and the record's drawing order. All or nothing:
// what the faces or the sprites lack is found before anything is made, and a template that fails
// part-way takes the nodes already made with it, so a refused board leaves nothing behind.
BoardTiles BuildBoardTiles(Engine& engine, const LayoutData& layout, const BoardTileOptions& options = {});

}  // namespace jade
