#pragma once
// A random player for tests and benchmarks: a move is one free matching pair, drawn at random.
// Also games of it on a layout as the game deals them (the faces relabelled), and winnable deals
// of any set of places made by taking the board apart at random. All on board values.
#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/board_state.h"
#include "board/free_rule.h"
#include "board/layout_file.h"

namespace jade::testing {

// Takes a random free matching pair off `board`; false when there is none.
inline bool TakeRandomFreePair(BoardState& board, std::mt19937& rng) {
  const std::vector<size_t> free = rules::FreeIndices(board);
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t a = 0; a < free.size(); ++a)
    for (size_t b = a + 1; b < free.size(); ++b)
      if (FacesMatch(board.FaceAt(free[a]), board.FaceAt(free[b]))) pairs.emplace_back(free[a], free[b]);
  if (pairs.empty()) return false;
  const auto [a, b] = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(rng)];
  board.RemoveAt(a, b);
  return true;
}

// A one-to-one mapping of the 42 faces as the game draws one for a deal (ChangeTypes), from `rng`.
inline std::map<std::string, std::string> RandomRelabel(std::mt19937& rng) {
  std::vector<std::string> to(kFaceNames.begin(), kFaceNames.end());
  std::shuffle(to.begin(), to.end(), rng);
  std::map<std::string, std::string> map;
  for (size_t k = 0; k < kFaceNames.size(); ++k) map.emplace(std::string(kFaceNames[k]), to[k]);
  return map;
}

// Every position of `games` random games on the layout, the deal included, each game dealt with a
// relabelling of its own and played until no free pair is left.
inline std::vector<BoardState> PlayedPositions(const LayoutData& layout, int games, std::mt19937& rng) {
  std::vector<BoardState> out;
  for (int game = 0; game < games; ++game) {
    const std::map<std::string, std::string> relabel = RandomRelabel(rng);
    BoardState board = DealOf(layout, &relabel);
    do out.push_back(board);
    while (TakeRandomFreePair(board, rng));
  }
  return out;
}

// Gives the tiles faces so that the board can be cleared: takes it apart two free tiles at a time
// at random and gives each pair one of the first `faceCount` of the 42 faces, spread evenly and
// shuffled, as the layout generator deals (which uses all 42). False (faces unchanged) when the
// taking apart got stuck.
inline bool DealWinnable(BoardState& state, std::mt19937& rng, size_t faceCount = kFaceNames.size()) {
  BoardState board = state;
  SortBoardOrder(board);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  while (!board.empty()) {
    std::vector<size_t> open;
    for (size_t k = 0; k < board.size(); ++k)
      if (rules::IsOpen(board, k)) open.push_back(k);
    if (open.size() < 2) return false;
    std::shuffle(open.begin(), open.end(), rng);
    pairs.emplace_back(board.board[open[0]].tile, board.board[open[1]].tile);
    board.RemoveAt(open[0], open[1]);
  }
  const size_t faces = std::clamp<size_t>(faceCount, 1, kFaceNames.size());
  std::vector<Face> perPair;
  for (size_t k = 0; k < pairs.size(); ++k) perPair.push_back(static_cast<Face>(k % faces));
  std::shuffle(perPair.begin(), perPair.end(), rng);
  for (size_t k = 0; k < pairs.size(); ++k) state.faces[pairs[k].first] = state.faces[pairs[k].second] = perPair[k];
  return true;
}

}  // namespace jade::testing
