#include "board/free_rules.h"
#include "game/game_scene.h"

namespace jade {

bool GameScene::IsOpen(const Tile& tile) const { return rules::IsOpen(tile, tiles, tileSize); }

bool GameScene::IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) {
  return rules::IsOpenAbove(m_tile, m_tiles);
}

Tile* GameScene::GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  return rules::GetTileAtPosition(m_position, m_tile, m_tiles);
}

TileList GameScene::SearchOpenPair() const { return rules::SearchOpenPair(tiles, tileSize); }

FrameTask GameScene::Fogging() {
  rules::Fog(tiles, fogging, selectedColor, hintColor, tileSize);
  co_return;
}

}  // namespace jade
