// The game's history as values, as a server checking a posted game or a tool would use it: steps
// made and taken back, and the board of each position.
#include <gtest/gtest.h>

#include "board/free_rule.h"
#include "board/game_history.h"
#include "board/layout_file.h"

namespace jade {
namespace {

// A row of four on layer 0 and one tile lying on its second: dot_1 dot_2 [wind_1 on it] dot_2 dot_1,
// the wind pairing with a wind apart from the row.
LayoutData RowLayout() {
  LayoutData d;
  d.layers = 2;
  LayoutLayerRecord low{"0", 0, {{0, 0, 1, "dot_1"}, {0.82f, 0, 2, "dot_2"}, {1.64f, 0, 3, "dot_2"},
                                 {2.46f, 0, 4, "dot_1"}, {6, 0, 5, "wind_1"}}};
  LayoutLayerRecord high{"1", 1, {{0.82f, 0, 9, "wind_1"}}};
  d.layerElements = {low, high};
  return d;
}

std::array<std::uint8_t, 42> Unchanged() {
  std::array<std::uint8_t, 42> r{};
  for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<std::uint8_t>(k);
  return r;
}

GameStep Pair(std::uint16_t a, std::uint16_t b) {
  GameStep s;
  s.a = a;
  s.b = b;
  return s;
}

TEST(GameHistoryValue, StepsMadeAndTakenBackGiveTheBoardOfEachPosition) {
  const LayoutData layout = RowLayout();
  BoardState deal = DealOf(layout);
  std::vector<std::uint16_t> first;
  for (const BoardEntry& e : deal.board) first.push_back(e.tile);
  GameHistory h;
  h.Begin("Row", PlacesOf(layout), Unchanged(), first);
  EXPECT_EQ(h.BoardAt(0), deal) << "the deal";
  EXPECT_TRUE(h.AtDeal());
  EXPECT_FALSE(h.CanUndo());
  EXPECT_FALSE(h.Begun());

  // The winds (the top one is free), then the outer dots; the rule agrees at every turn.
  for (const GameStep& step : {Pair(5, 4), Pair(0, 3)}) {
    const BoardState before = h.BoardAt(h.MovesMade());
    for (std::uint16_t tile : {step.a, step.b}) EXPECT_TRUE(rules::IsOpen(before, *before.Find(tile))) << tile;
    h.Push(step);
  }
  EXPECT_EQ(h.MovesMade(), 2u);
  EXPECT_TRUE(h.Begun());
  const BoardState now = h.BoardAt(2);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now.board[0].tile, 1u);
  EXPECT_EQ(now.board[1].tile, 2u);
  EXPECT_EQ(FaceName(now.FaceAt(0)), "dot_2");
  EXPECT_TRUE(h.BoardAt(3).empty()) << "beyond the history";

  // Back one, then a different step: the redo list goes.
  ASSERT_TRUE(h.GoTo(1));
  EXPECT_TRUE(h.CanRedo());
  EXPECT_EQ(h.BoardAt(1).size(), 4u);
  h.Push(Pair(1, 2));
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.record().steps.size(), 2u);
  EXPECT_EQ(h.BoardAt(2).board.size(), 2u);
  EXPECT_EQ(h.BoardAt(2).board[0].tile, 0u);

  // A restart goes back to the deal as one step, which an undo takes back.
  GameStep restart;
  restart.kind = GameStep::Kind::Restart;
  h.Push(restart);
  EXPECT_TRUE(h.AtDeal());
  EXPECT_EQ(h.BoardAt(3), deal);
  ASSERT_TRUE(h.GoTo(2));
  EXPECT_FALSE(h.AtDeal());

  // The record taken up again (as a saved game) gives the same boards.
  GameHistory again;
  again.Resume(PlacesOf(layout), h.record());
  for (size_t m = 0; m <= 3; ++m) EXPECT_EQ(again.BoardAt(m), h.BoardAt(m)) << m;
  EXPECT_EQ(CheckRecord(h.record(), PlacesOf(layout)), std::nullopt);
}

TEST(GameHistoryValue, AStepThatDoesNotFitIsNotMade) {
  const LayoutData layout = RowLayout();
  const BoardState deal = DealOf(layout);
  std::vector<std::uint16_t> first;
  for (const BoardEntry& e : deal.board) first.push_back(e.tile);
  GameHistory h;
  h.Begin("Row", PlacesOf(layout), Unchanged(), first);
  h.Push(Pair(0, 1));  // faces that do not match
  const ReplayResult at = h.GoTo(1);
  EXPECT_FALSE(at);
  EXPECT_NE(at.error.find("do not match"), std::string::npos) << at.error;
  EXPECT_TRUE(h.BoardAt(1).empty());
  EXPECT_EQ(h.BoardAt(0), deal);
}

}  // namespace
}  // namespace jade
