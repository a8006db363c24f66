#pragma once
// A random player for tests and benchmarks: a move is one free matching pair, drawn at random.
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "board/free_rules.h"
#include "board/tile.h"

namespace jade::testing {

// Takes a random free matching pair off `board` (tiles of `tileSize`); false when there is none.
inline bool TakeRandomFreePair(TileList& board, Vec2 tileSize, std::mt19937& rng) {
  const std::vector<size_t> free = rules::FreeIndices(board, tileSize);
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = a + 1; b < free.size(); ++b)
      if (TilesMatch(*board[free[a]], *board[free[b]])) pairs.emplace_back(free[a], free[b]);
  if (pairs.empty()) return false;
  const auto [a, b] = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(rng)];
  board.erase(board.begin() + static_cast<std::ptrdiff_t>(b));  // b > a: a keeps its place
  board.erase(board.begin() + static_cast<std::ptrdiff_t>(a));
  return true;
}

}  // namespace jade::testing
