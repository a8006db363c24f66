#pragma once
// A random player for tests and benchmarks: a move is one free matching pair, drawn at random.
// Also games of it on a layout as the game deals them (the faces relabelled), and winnable deals
// of any set of places made by taking the board apart at random.
#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/free_rules.h"
#include "board/layout_file.h"
#include "board/tile.h"
#include "game/board_tiles.h"
#include "game/board_verdict.h"
#include "engine/engine.h"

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

// A one-to-one mapping of the 42 faces as the game draws one for a deal (ChangeTypes), from `rng`.
inline std::map<std::string, std::string> RandomRelabel(std::mt19937& rng) {
  std::vector<std::string> to(kFaceNames.begin(), kFaceNames.end());
  std::shuffle(to.begin(), to.end(), rng);
  std::map<std::string, std::string> map;
  for (size_t k = 0; k < kFaceNames.size(); ++k) map.emplace(std::string(kFaceNames[k]), to[k]);
  return map;
}

// Every position of `games` random games on the layout, the deal included, each game dealt with a
// relabelling of its own and played until no free pair is left. The tiles are the verdict's
// detached copies (VerdictBoard: flowers and seasons named after their family) in board order.
inline std::vector<TileList> PlayedPositions(Engine& engine, const LayoutData& layout, int games, std::mt19937& rng,
                                             Vec2 tileSize = {0.82f, 1.0f}) {
  std::vector<TileList> out;
  for (int game = 0; game < games; ++game) {
    const std::map<std::string, std::string> relabel = RandomRelabel(rng);
    BoardTileOptions options;
    options.relabel = &relabel;
    BoardTiles made = BuildBoardTiles(engine, layout, options);
    if (!made) return {};
    TileList board = VerdictBoard(made.tiles);
    for (const TilePtr& t : made.tiles) t->node->Destroy();
    SortBoardOrder(board);
    do out.push_back(board);
    while (TakeRandomFreePair(board, tileSize, rng));
  }
  return out;
}

// Gives the tiles faces so that the board can be cleared: takes it apart two free tiles at a time
// at random and names each pair after one of the first `faceCount` of the 42 faces, spread
// evenly and shuffled, as the layout generator deals (which uses all 42). False (faces
// unchanged) when the taking apart got stuck.
inline bool DealWinnable(const TileList& tiles, std::mt19937& rng, size_t faceCount = kFaceNames.size(),
                         Vec2 tileSize = {0.82f, 1.0f}) {
  TileList board = tiles;
  SortBoardOrder(board);
  std::vector<std::pair<Tile*, Tile*>> pairs;
  while (!board.empty()) {
    TileList open;
    for (const TilePtr& t : board)
      if (rules::IsOpen(*t, board, tileSize)) open.push_back(t);
    if (open.size() < 2) return false;
    std::shuffle(open.begin(), open.end(), rng);
    pairs.emplace_back(open[0].get(), open[1].get());
    std::erase(board, open[0]);
    std::erase(board, open[1]);
  }
  const std::vector<std::string> faces(kFaceNames.begin(),
                                      kFaceNames.begin() + static_cast<std::ptrdiff_t>(std::clamp<size_t>(faceCount, 1, kFaceNames.size())));
  std::vector<std::string> perPair;
  for (size_t k = 0; k < pairs.size(); ++k) perPair.push_back(faces[k % faces.size()]);
  std::shuffle(perPair.begin(), perPair.end(), rng);
  for (size_t k = 0; k < pairs.size(); ++k) {
    pairs[k].first->type = pairs[k].second->type = perPair[k];
    pairs[k].first->group = pairs[k].second->group = GroupOf(perPair[k]);
  }
  return true;
}

}  // namespace jade::testing
