#include "board/tile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace jade {

Tile::Tile(std::string m_type, int32_t m_layer, NodePtr m_node)
    : type(std::move(m_type)), layer(m_layer), node(std::move(m_node)) {
  // A null node is allowed, as DetachedCopy passes one; both pointers then stay null.
  if (node) {
    collider = node->GetComponent<BoxCollider2D>();
    renderer = node->GetComponent<SpriteRenderer>();
  }
}

namespace {
std::optional<Tile::RestShape> ShapeOf(const Tile& t) {
  if (!t.collider) return t.detachedShape;
  const Vec3 s = t.node->lossyScale();
  // A negative scale mirrors the offset but must not turn the size negative: at scale -0.5, offset
  // 0.2 becomes -0.1 and size 2 a half width of 0.5.
  return Tile::RestShape{Vec3(t.collider->offset.x * s.x, t.collider->offset.y * s.y, 0),
                         0.5f * t.collider->size.x * std::fabs(s.x), 0.5f * t.collider->size.y * std::fabs(s.y)};
}
}  // namespace

Bounds Tile::restBox() const {
  const std::optional<RestShape> shape = ShapeOf(*this);
  // Without a shape the box shrinks to a point at the rest position.
  if (!shape) return {normal_position, normal_position};
  const float hw = shape->halfWidth, hh = shape->halfHeight;
  const Vec3 c = normal_position + shape->offset;
  return {{c.x - hw, c.y - hh, c.z}, {c.x + hw, c.y + hh, c.z}};
}

TilePtr DetachedCopy(const Tile& tile) {
  auto copy = std::make_shared<Tile>(tile.type, tile.layer, nullptr);
  copy->normal_position = tile.normal_position;
  copy->group = tile.group;
  // Going through ShapeOf lets a copy be copied again, since it then returns the stored shape.
  copy->detachedShape = ShapeOf(tile);
  return copy;
}

bool TilesMatch(const Tile& a, const Tile& b) {
  if (a.type == b.type) return true;
  // Sharing a group is not enough: flower_1 matches flower_3, but bamboo_1 does not match
  // bamboo_2.
  if (!a.group || !b.group) return false;
  return (*a.group == "flower" && *b.group == "flower") || (*a.group == "season" && *b.group == "season");
}

// Layers 2 and 5 give 1, putting the higher layer first. Comparing instead of subtracting cannot
// overflow.
int CompareTiles(const Tile& a, const Tile& b) { return (b.layer > a.layer) - (b.layer < a.layer); }

void SortBoardOrder(TileList& tiles) {
  std::sort(tiles.begin(), tiles.end(),
            [](const TilePtr& a, const TilePtr& b) { return CompareTiles(*a, *b) < 0; });
}

}  // namespace jade
