#include "board/free_rules.h"
#include "game/game_scene.h"

namespace jade {

const rules::TileIndex& GameScene::Board() const {
  boardIndex.Sync(tiles, tileSize);
  return boardIndex;
}

bool GameScene::IsOpen(const Tile& tile) const { return Board().IsOpen(tile); }

bool GameScene::IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) {
  return rules::IsOpenAbove(m_tile, m_tiles);
}

Tile* GameScene::GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  return rules::GetTileAtPosition(m_position, m_tile, m_tiles);
}

TileList GameScene::SearchOpenPair() const { return Board().SearchOpenPair(); }

FrameTask GameScene::Fogging() {
  Board().Fog(fogging, selectedColor, hintColor);
  co_return;
}

}  // namespace jade
