#include "board/free_rule.h"
#include "game/game_scene.h"

namespace jade {

const TileBoard& GameScene::Board() const {
  boardIndex.Sync(tiles);
  return boardIndex;
}

bool GameScene::IsOpen(const Tile& tile) const { return Board().IsOpen(tile); }

// The two tests on tile lists judge each tile by its box at its rest place, as the free rule does.
bool GameScene::IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) {
  const Bounds mine = TileBox(m_tile.normal_position);
  for (const TilePtr& t : m_tiles)
    if (t->layer == m_tile.layer + 1 && rules::Covers(TileBox(t->normal_position), mine)) return false;
  return true;
}

Tile* GameScene::GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  for (const TilePtr& t : m_tiles)
    if (t->layer == m_tile.layer && rules::Holds(TileBox(t->normal_position), m_position)) return t.get();
  return nullptr;
}

TileList GameScene::SearchOpenPair() const { return Board().SearchOpenPair(); }

FrameTask GameScene::Fogging() {
  Board().Fog(fogging, selectedColor, hintColor);
  co_return;
}

}  // namespace jade
