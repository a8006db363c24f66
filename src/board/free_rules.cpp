#include "board/free_rules.h"

#include "platform/log.h"

namespace jade::rules {

namespace {
// The free test builds its two lists anew on every call; keep their storage between calls and
// hold plain pointers, which the board list keeps alive for the call.
struct Entry {
  Tile* tile;
  Bounds box;  // taken once per call
};
std::vector<Entry>& Scratch() {
  thread_local std::vector<Entry> list;
  return list;
}
}  // namespace

bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) {
  const Bounds mine = m_tile.restBox();
  const int above = m_tile.layer + 1;
  for (const TilePtr& t : m_tiles)
    if (t->layer == above && t->restBox().Intersects(mine)) return false;
  return true;
}

Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  for (const TilePtr& t : m_tiles) {
    if (t->layer != m_tile.layer) continue;
    if (t->restBox().Contains(m_position)) return t.get();
  }
  return nullptr;
}

bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize) {
  std::vector<Entry>& list = Scratch();
  list.clear();
  const Bounds mine = tile.restBox();
  for (const TilePtr& t : tiles)
    if (t->layer == tile.layer + 1 && t->restBox().Intersects(mine)) {
      Log::Write("Closed above");
      return false;
    }
  for (const TilePtr& t : tiles)
    if (t->layer == tile.layer && t.get() != &tile) list.push_back({t.get(), t->restBox()});

  const Vec3 p = tile.normal_position;
  const float d = kSideProbe * tileSize.x;
  auto hit = [&](Vec3 q) {
    for (const Entry& e : list)
      if (e.box.Contains(q)) return true;
    return false;
  };
  auto hits = [&](float dx) {
    return hit(p + Vec3(dx, kVerticalProbe, 0)) || hit(p + Vec3(dx, -kVerticalProbe, 0));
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

std::vector<size_t> FreeIndices(const TileList& tiles, Vec2 tileSize) {
  std::vector<size_t> free;
  for (size_t k = 0; k < tiles.size(); ++k)
    if (IsOpen(*tiles[k], tiles, tileSize)) free.push_back(k);
  return free;
}

bool DrawPasses(const TileList& draw, const std::vector<size_t>& freePlaces) {
  for (size_t i = 0; i < freePlaces.size(); ++i)
    for (size_t j = i + 1; j < freePlaces.size(); ++j)
      if (TilesMatch(*draw[freePlaces[i]], *draw[freePlaces[j]])) return true;
  return false;
}

bool DrawCanPass(const TileList& tiles, const std::vector<size_t>& freePlaces) {
  if (freePlaces.size() < 2) return false;
  for (size_t i = 0; i < tiles.size(); ++i)
    for (size_t j = i + 1; j < tiles.size(); ++j)
      if (TilesMatch(*tiles[i], *tiles[j])) return true;
  return false;
}

int DrawShuffle(TileList& tiles, const std::vector<size_t>& freePlaces, int maxDraws) {
  int draws = 0;
  while (draws < maxDraws) {
    tiles = ShuffleList(tiles);
    ++draws;
    if (DrawPasses(tiles, freePlaces)) break;
  }
  return draws;
}

}  // namespace jade::rules
