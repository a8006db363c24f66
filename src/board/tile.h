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

  // The rest box about normal_position: its centre's offset and half sizes. A copy without a node
  // (DetachedCopy) keeps the node's here, so its box comes out bit for bit the same.
  struct RestShape {
    Vec3 offset;
    float halfWidth = 0, halfHeight = 0;
  };
  std::optional<RestShape> detachedShape;

  Tile(std::string m_type, int32_t m_layer, NodePtr m_node);

  // Where the tile is drawn now.
  Bounds box() const { return collider ? collider->bounds() : Bounds{node->position(), node->position()}; }
  // Where the tile lies on the board: its box at its rest position, upright. The rules judge by
  // this, so a tile flying in, re-dealt, swaying or shaking counts where it belongs.
  Bounds restBox() const;
  Color color() const { return renderer ? renderer->color : Color::White(); }
  void SetColor(Color c) const {
    if (renderer) renderer->color = c;
  }
};
using TilePtr = std::shared_ptr<Tile>;
using TileList = std::vector<TilePtr>;

// The tile's face, group, layer, rest position and rest box without its node, sprite or tasks:
// the rules judge it as they judge the tile, and nothing in it is shared, so another thread may
// search a board of such copies. Made where the node may be read.
TilePtr DetachedCopy(const Tile& tile);

// Same face, or both flowers, or both seasons.
bool TilesMatch(const Tile& a, const Tile& b);
// The board-order comparison: the second tile's layer against the first's.
int CompareTiles(const Tile& a, const Tile& b);
// Sorts into board order, highest layer first (not stable).
void SortBoardOrder(TileList& tiles);

}  // namespace jade
