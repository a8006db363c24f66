#include "board/free_rule.h"
#include "game/game_scene.h"

namespace jade {

void GameScene::SetViews(TileList views) {
  views_ = std::move(views);
  for (size_t k = 0; k < views_.size(); ++k) views_[k]->number = static_cast<std::uint16_t>(k);
}

void GameScene::ApplyBoard(BoardState next) {
  board_ = std::move(next);
  index_.Rebuild(board_);
  positionOf_.assign(views_.size(), kOffBoard);
  tiles.clear();
  tiles.reserve(board_.size());
  for (size_t k = 0; k < board_.size(); ++k) {
    const BoardEntry& e = board_.board[k];
    const TilePtr& view = views_[e.tile];
    const BoardPlace& p = board_.places[e.place];
    view->layer = p.layer;
    view->normal_position = p.rest();
    if (view->renderer) view->renderer->sortingOrder = p.s;
    positionOf_[e.tile] = k;
    tiles.push_back(view);
  }
  BoardChanged();
}

void GameScene::AdoptTiles(TileList list) {
  SetViews(list);
  ApplyBoard(StateOfTiles(list));
}

std::optional<size_t> GameScene::PositionOf(const Tile& tile) const {
  // A tile of another list (or none) is not on this board.
  if (tile.number >= views_.size() || views_[tile.number].get() != &tile) return std::nullopt;
  if (positionOf_[tile.number] == kOffBoard) return std::nullopt;
  return positionOf_[tile.number];
}

bool GameScene::IsOpen(const Tile& tile) const {
  if (const std::optional<size_t> k = PositionOf(tile)) return index_.IsOpen(*k);
  return index_.IsOpenAt(tile.layer, tile.normal_position);
}

// The test on a tile list judges each tile by its box at its rest place, as the free rule does.

Tile* GameScene::GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  for (const TilePtr& t : m_tiles)
    if (t->layer == m_tile.layer && rules::Holds(TileBox(t->normal_position), m_position)) return t.get();
  return nullptr;
}

TileList GameScene::SearchOpenPair() const {
  const auto pair = index_.SearchOpenPair();
  if (!pair) return {};
  return {tiles[pair->first], tiles[pair->second]};
}

FrameTask GameScene::Fogging() {
  index_.Fog(
      fogging, selectedColor, hintColor, [&](size_t k) { return tiles[k]->color(); },
      [&](size_t k, Color c) { tiles[k]->SetColor(c); });
  co_return;
}

}  // namespace jade
