#pragma once
// A tiny board value for rule tests: places, faces and the tiles on them, no engine.
#include <initializer_list>
#include <string>

#include "board/board_state.h"

namespace jade::testing {

struct TileSpec {
  float x, y;
  int layer;
  std::string type = "dot_1";
};

struct BoardFixture {
  // Adds a tile on a place of its own at the end of the board; returns its number.
  std::uint16_t Add(const TileSpec& s) {
    const auto n = static_cast<std::uint16_t>(board.places.size());
    board.places.push_back({s.layer, s.x, s.y, 0});
    board.faces.push_back(FaceOf(s.type).value());
    board.board.push_back({n, n});
    return n;
  }
  void AddAll(std::initializer_list<TileSpec> specs) {
    for (auto& s : specs) Add(s);
    SortBoardOrder(board);
  }
  // Where the tile is on the board now.
  size_t At(std::uint16_t tile) const { return board.Find(tile).value(); }

  BoardState board;
};

}  // namespace jade::testing
