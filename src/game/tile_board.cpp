#include "game/tile_board.h"

namespace jade {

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

void TileBoard::Rebuild(const TileList& tiles) {
  stale_ = false;
  filed_ = tiles;
  state_ = StateOfTiles(tiles);
  index_.Rebuild(state_);
  number_.clear();
  for (size_t k = 0; k < tiles.size(); ++k) number_.emplace(tiles[k].get(), static_cast<std::uint16_t>(k));
}

void TileBoard::Remove(const Tile& tile) {
  auto it = number_.find(&tile);
  if (it == number_.end()) return;
  index_.Remove(it->second);
  std::erase_if(state_.board, [&](const BoardEntry& e) { return e.tile == it->second; });
}

bool TileBoard::IsOpen(const Tile& tile) const {
  if (auto it = number_.find(&tile); it != number_.end()) return index_.IsOpen(it->second);
  return index_.IsOpenAt(tile.layer, tile.normal_position);
}

TileList TileBoard::SearchOpenPair() const {
  const auto pair = index_.SearchOpenPair();
  if (!pair) return {};
  return {filed_[pair->first], filed_[pair->second]};
}

void TileBoard::Fog(bool fogging, Color selectedColor, Color hintColor) const {
  index_.Fog(
      fogging, selectedColor, hintColor, [&](size_t e) { return filed_[e]->color(); },
      [&](size_t e, Color c) { filed_[e]->SetColor(c); });
}

}  // namespace jade
