#include "game/tile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace jade {

Tile::Tile(std::string m_type, int32_t m_layer, NodePtr m_node)
    : type(std::move(m_type)), layer(m_layer), node(std::move(m_node)) {
  if (node) {
    collider = node->GetComponent<BoxCollider2D>();
    renderer = node->GetComponent<SpriteRenderer>();
  }
}

bool TilesMatch(const Tile& a, const Tile& b) {
  if (a.type == b.type) return true;
  if (!a.group || !b.group) return false;
  return (*a.group == "flower" && *b.group == "flower") || (*a.group == "season" && *b.group == "season");
}

int CompareTiles(const Tile& a, const Tile& b) { return (b.layer > a.layer) - (b.layer < a.layer); }

void SortBoardOrder(TileList& tiles) {
  std::sort(tiles.begin(), tiles.end(),
            [](const TilePtr& a, const TilePtr& b) { return CompareTiles(*a, *b) < 0; });
}

}  // namespace jade
