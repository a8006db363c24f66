#pragma once
#include <unordered_map>
#include <vector>

#include "board/board_state.h"
#include "board/free_rule.h"
#include "game/tile.h"

namespace jade {

// The board value of a list of tiles: tile k of the list is tile number k, on a place of its own
// made of its layer, rest position and drawing order.
BoardState StateOfTiles(const TileList& tiles);

// The play screen's board list filed for the free rule: the list's board value and its index, and
// which tile is which entry. It answers as the rule on the list, as long as its owner keeps it in
// step: Remove when a tile leaves the list, Invalidate when tiles get new places, layers or
// faces, or the list is replaced; Sync then rebuilds it before the next question.
class TileBoard {
 public:
  void Invalidate() { stale_ = true; }
  bool stale() const { return stale_; }
  void Sync(const TileList& tiles) {
    if (stale_) Rebuild(tiles);
  }
  void Rebuild(const TileList& tiles);
  void Remove(const Tile& tile);

  // The board value of the list: tile numbers are positions in filed().
  const BoardState& state() const { return state_; }
  // The list as it was filed, by tile number.
  const TileList& filed() const { return filed_; }

  // A tile of the list, or any other at its rest place.
  bool IsOpen(const Tile& tile) const;
  TileList SearchOpenPair() const;
  void Fog(bool fogging, Color selectedColor, Color hintColor) const;
  std::vector<size_t> FreeIndices() const { return index_.FreeIndices(); }

 private:
  bool stale_ = true;
  TileList filed_;
  BoardState state_;
  rules::BoardIndex index_;
  std::unordered_map<const Tile*, std::uint16_t> number_;
};

}  // namespace jade
