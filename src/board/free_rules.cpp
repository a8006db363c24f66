#include "board/free_rules.h"

#include "platform/log.h"

namespace jade::rules {

namespace {
// The free test builds its two lists anew on every call; keep their storage between calls and
// hold plain pointers, which the board list keeps alive for the call.
std::vector<Tile*>& Scratch() {
  thread_local std::vector<Tile*> list;
  return list;
}
Tile* Raw(const TilePtr& t) { return t.get(); }
Tile* Raw(Tile* t) { return t; }

template <class List>
bool OpenAbove(const Tile& m_tile, const List& m_tiles) {
  const Bounds mine = m_tile.box();
  const int above = m_tile.layer + 1;
  for (const auto& t : m_tiles)
    if (t->layer == above && t->box().Intersects(mine)) return false;
  return true;
}

template <class List>
Tile* AtPosition(Vec3 m_position, const Tile& m_tile, const List& m_tiles) {
  for (const auto& t : m_tiles) {
    if (t->layer != m_tile.layer) continue;
    if (t->box().Contains(m_position)) return Raw(t);
  }
  return nullptr;
}
}  // namespace

bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) { return OpenAbove(m_tile, m_tiles); }

Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  return AtPosition(m_position, m_tile, m_tiles);
}

bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize) {
  std::vector<Tile*>& list = Scratch();
  list.clear();
  for (const TilePtr& t : tiles)
    if (t->layer == tile.layer + 1) list.push_back(t.get());
  if (!OpenAbove(tile, list)) {
    list.clear();
    Log::Write("Closed above");
    return false;
  }
  list.clear();
  for (const TilePtr& t : tiles)
    if (t->layer == tile.layer && t.get() != &tile) list.push_back(t.get());

  const Vec3 p = tile.node->position();
  const float d = kSideProbe * tileSize.x;
  auto hits = [&](float dx) {
    return AtPosition(p + Vec3(dx, kVerticalProbe, 0), tile, list) != nullptr ||
           AtPosition(p + Vec3(dx, -kVerticalProbe, 0), tile, list) != nullptr;
  };
  bool open = !hits(-d) || !hits(d);
  list.clear();
  if (!open) Log::Write("Closed at side");
  return open;
}

TileList SearchOpenPair(const TileList& tiles, Vec2 tileSize) {
  for (const TilePtr& a : tiles) {
    if (!IsOpen(*a, tiles, tileSize)) continue;
    for (const TilePtr& b : tiles)
      if (b != a && TilesMatch(*b, *a) && IsOpen(*b, tiles, tileSize)) return {a, b};
  }
  return {};
}

void Fog(const TileList& tiles, bool fogging, Color selectedColor, Color hintColor, Vec2 tileSize) {
  if (!fogging) {
    for (const TilePtr& t : tiles) t->SetColor(Color::White());
    return;
  }
  for (const TilePtr& t : tiles)
    if (!IsOpen(*t, tiles, tileSize)) t->SetColor(kFogColor);
  for (const TilePtr& t : tiles) {
    if (!IsOpen(*t, tiles, tileSize)) continue;
    Color c = t->color();
    if (!Color::Near(c, Color::White()) && !Color::Near(c, selectedColor) && !Color::Near(c, hintColor))
      t->SetColor(Color::White());
  }
}

}  // namespace jade::rules
