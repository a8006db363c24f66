#pragma once
// A line of play on a daily deal that ends with the last two tiles one on the other, found by
// search: the deal as dealt, else a shuffle after each step of its construction in turn; on each
// board a matching pair of which one lies on the other is left out and the rest solved, and the
// order kept only when it holds with the pair on the board. Deterministic for a deal.
#include <optional>
#include <vector>

#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "board/layout_solver.h"
#include "engine/log.h"

namespace jade::testing {

struct StackedEnding {
  std::size_t opening = 0;              // pairs of the construction played first
  std::optional<std::vector<std::uint16_t>> shuffle;  // then a shuffle leaving this (TilesByPlace)
  std::vector<TilePair> pairs;          // then these, leaving two tiles stacked
};

// Pairs that take every tile of `board` but u and l off, each free with u and l still there,
// and leave u lying on l.
inline std::optional<std::vector<TilePair>> PairsLeaving(const BoardState& board, std::uint16_t u, std::uint16_t l) {
  BoardState rest = board;
  std::erase_if(rest.board, [&](const BoardEntry& e) { return e.tile == u || e.tile == l; });
  const SolveResult solved = SolveBoard(ByMatchFaces(rest), 20000);
  if (!solved.cleared) return std::nullopt;
  const Log::Quiet quiet;
  BoardState now = board;
  std::vector<TilePair> out;
  for (const auto& [a, b] : solved.order) {
    const TilePair p{rest.board[static_cast<std::size_t>(a)].tile, rest.board[static_cast<std::size_t>(b)].tile};
    const std::size_t ka = *now.Find(p.first), kb = *now.Find(p.second);
    if (!rules::IsOpen(now, ka) || !rules::IsOpen(now, kb)) return std::nullopt;
    now.RemoveAt(ka, kb);
    out.push_back(p);
  }
  if (!rules::EndsStacked(now)) return std::nullopt;
  return out;
}

inline std::optional<std::vector<TilePair>> StackedFrom(const BoardState& board) {
  for (std::size_t i = 0; i < board.size(); ++i)
    for (std::size_t j = 0; j < board.size(); ++j) {
      if (board.LayerAt(j) != board.LayerAt(i) + 1 || !rules::Covers(board.BoxAt(j), board.BoxAt(i))) continue;
      if (!FacesMatch(board.FaceAt(i), board.FaceAt(j))) continue;
      // An upper tile that covers another than its match would keep that one on the board.
      bool coversOnlyIt = true;
      for (std::size_t k = 0; k < board.size() && coversOnlyIt; ++k)
        coversOnlyIt = k == i || board.LayerAt(k) != board.LayerAt(i) || !rules::Covers(board.BoxAt(j), board.BoxAt(k));
      if (!coversOnlyIt) continue;
      if (auto pairs = PairsLeaving(board, board.board[j].tile, board.board[i].tile)) return pairs;
    }
  return std::nullopt;
}

inline std::optional<StackedEnding> FindStackedEnding(const DailyDeal& deal) {
  if (auto pairs = StackedFrom(deal.board)) return StackedEnding{0, std::nullopt, std::move(*pairs)};
  BoardState board = deal.board;
  for (std::size_t k = 0; k + 2 < deal.construction.size(); ++k) {
    BoardState shuffled = board;
    DailyShuffle(shuffled, deal.seed);
    if (auto pairs = StackedFrom(shuffled)) return StackedEnding{k, TilesByPlace(shuffled), std::move(*pairs)};
    board.RemoveAt(*board.Find(deal.construction[k].first), *board.Find(deal.construction[k].second));
  }
  return std::nullopt;
}

}  // namespace jade::testing
