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

#include "board/faces.h"
#include "platform/frame_task.h"
#include "platform/math.h"
#include "platform/node.h"
#include "platform/sprite.h"

namespace jade {

// One tile of the board. Plain data: the face, the layer, the rest position, the node that shows
// it, the hint sway running on it and the face family.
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

// Same face, or both flowers, or both seasons.
bool TilesMatch(const Tile& a, const Tile& b);
// The board-order comparison: the second tile's layer against the first's.
int CompareTiles(const Tile& a, const Tile& b);
// Sorts into board order, highest layer first (not stable).
void SortBoardOrder(TileList& tiles);

}  // namespace jade
