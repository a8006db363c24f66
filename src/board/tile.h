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

#include "engine/frame_task.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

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

// The 42 face names, in the order the relabelling walks them.
inline constexpr std::array<std::string_view, 42> kFaceNames = {
    "bamboo_1", "bamboo_2", "bamboo_3", "bamboo_4", "bamboo_5", "bamboo_6", "bamboo_7",
    "bamboo_8", "bamboo_9", "dot_1",    "dot_2",    "dot_3",    "dot_4",    "dot_5",
    "dot_6",    "dot_7",    "dot_8",    "dot_9",    "dragon_1", "dragon_2", "dragon_3",
    "flower_1", "flower_2", "flower_3", "flower_4", "season_1", "season_2", "season_3",
    "season_4", "simbol_1", "simbol_2", "simbol_3", "simbol_4", "simbol_5", "simbol_6",
    "simbol_7", "simbol_8", "simbol_9", "wind_1",   "wind_2",   "wind_3",   "wind_4"};

bool IsFaceName(std::string_view name);
// The face name cut before its last "_" ("bamboo_7" gives "bamboo").
std::string GroupOf(std::string_view faceName);
// Same face, or both flowers, or both seasons.
bool TilesMatch(const Tile& a, const Tile& b);
// The board-order comparison: the second tile's layer against the first's.
int CompareTiles(const Tile& a, const Tile& b);
// Sorts into board order, highest layer first (not stable).
void SortBoardOrder(TileList& tiles);

// A fresh clock-seeded generator per call; the input is left empty.
uint32_t ShuffleSeed();
// From now on the seeds follow from `base` alone, one after the other, so that a run of the
// same presses deals the same boards (tests); nullopt goes back to the clock.
void FixShuffleSeeds(std::optional<uint32_t> base);
template <class T>
std::vector<T> ShuffleList(std::vector<T>& list) {
  std::mt19937 rng(ShuffleSeed());
  std::vector<T> result;
  result.reserve(list.size());
  while (!list.empty()) {
    std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
    size_t i = pick(rng);
    result.push_back(std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return result;
}

// A uniformly random one-to-one mapping of the 42 face names onto themselves.
std::map<std::string, std::string> ChangeTypes();

}  // namespace jade
