#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_state.h"
#include "board/faces.h"
#include "engine/frame_task.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace jade {

// The view of one tile: the node that shows it, its renderer, the flight moving it, the hint sway
// running on it. Its face, layer, rest position and face family are what the board value gives
// it; the play screen writes them when a move reaches the board (GameScene::ApplyBoard), and
// nothing else does.
struct Tile {
  std::string type;
  int32_t layer;
  Vec3 normal_position;
  NodePtr node;
  TaskHandle corotine;              // empty: none
  std::optional<std::string> group;  // unset until the loader fills it in

  // The flight moving the node now (deal-in, shuffle, collect, slide-off); one at a time, so a
  // new flight stops the one before and two never pull the tile to different places.
  TaskHandle motion;

  // The tile's number on the boards of this game (GameScene::SetViews).
  std::uint16_t number = 0;

  // Looked up once: the rules read the box and the tint of every tile many times per frame.
  BoxCollider2D* collider = nullptr;
  SpriteRenderer* renderer = nullptr;

  Tile(std::string m_type, int32_t m_layer, NodePtr m_node);

  // Where the tile is drawn now.
  Bounds box() const { return collider ? collider->bounds() : Bounds{node->position(), node->position()}; }
  Color color() const { return renderer ? renderer->color : Color::White(); }
  void SetColor(Color c) const {
    if (renderer) renderer->color = c;
  }
};
using TilePtr = std::shared_ptr<Tile>;
using TileList = std::vector<TilePtr>;

// The board value of a list of tiles: tile k of the list is tile number k, on a place of its own
// made of its layer, rest position and drawing order.
BoardState StateOfTiles(const TileList& tiles);

// Same face, or both flowers, or both seasons.
bool TilesMatch(const Tile& a, const Tile& b);
// The board-order comparison: the second tile's layer against the first's.
int CompareTiles(const Tile& a, const Tile& b);
// Sorts into board order, highest layer first (not stable).
void SortBoardOrder(TileList& tiles);

}  // namespace jade
