#include "game/tile.h"

#include <algorithm>
#include <unordered_map>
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

BoardState StateOfTiles(const TileList& tiles) {
  BoardState s;
  s.places.reserve(tiles.size());
  s.faces.reserve(tiles.size());
  s.board.reserve(tiles.size());
  std::unordered_map<std::string, Face> others;
  for (const TilePtr& t : tiles) {
    const auto n = static_cast<std::uint16_t>(s.places.size());
    const int order = t->renderer ? t->renderer->sortingOrder : 0;
    s.places.push_back({t->layer, t->normal_position.x, t->normal_position.y, order});
    std::optional<Face> face = FaceOf(t->type);
    if (!face) face = others.try_emplace(t->type, static_cast<Face>(kFaceNames.size() + others.size())).first->second;
    s.faces.push_back(*face);
    s.board.push_back({n, n});
  }
  return s;
}

}  // namespace jade
