#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/free_rule.h"
#include "support/board_fixture.h"

using namespace jade;
using jade::testing::BoardFixture;

namespace {

// The shuffle decides a draw from the free places found once. Checked here against the full
// pair search run on the board as it stands after the draw, every tile moved to its new place.
TEST(ShuffleDraw, FreePlacesGiveTheSameVerdictAsTheFullSearch) {
  std::mt19937 rng(20261223);
  const char* faces[] = {"dot_1", "dot_2", "dot_3", "flower_1", "flower_2", "season_3", "wind_4"};
  int passes = 0, fails = 0;
  for (int board = 0; board < 60; ++board) {
    BoardFixture b;
    // Random tiles on a grid of places, several layers, no two of one layer on one place.
    std::uniform_int_distribution<int> col(0, 6), row(0, 3), layer(0, 2), face(0, 6);
    std::set<std::tuple<int, int, int>> used;
    int count = 6 + board % 20;
    while (static_cast<int>(used.size()) < count) {
      int c = col(rng), r = row(rng), l = layer(rng);
      if (!used.insert({c, r, l}).second) continue;
      b.Add({c * 0.82f - 0.06f * l + (l % 2) * 0.41f, r * 1.0f + 0.06f * l, l, faces[face(rng)]});
    }
    SortBoardOrder(b.board);
    const std::vector<size_t> freePlaces = rules::FreeIndices(b.board);
    for (int draw = 0; draw < 10; ++draw) {
      // Tiles to places in a new order, the places staying where they are.
      BoardState drawn = b.board;
      std::vector<BoardEntry> order = drawn.board;
      order = ShuffleList(order);
      for (size_t k = 0; k < order.size(); ++k) drawn.board[k].tile = order[k].tile;
      const bool quick = rules::DrawPasses(drawn, freePlaces);
      const bool full = rules::SearchOpenPair(drawn).has_value();
      ASSERT_EQ(quick, full) << "board " << board << " draw " << draw;
      (quick ? passes : fails)++;
    }
  }
  // Both verdicts occur, so the comparison covered both.
  EXPECT_GT(passes, 0);
  EXPECT_GT(fails, 0);
}

TEST(ShuffleDraw, StopsAtTheFirstPassingDrawAndGivesUpAfterTheLimit) {
  BoardFixture b;
  b.AddAll({{0, 0, 0, "dot_1"}, {5, 0, 0, "dot_2"}, {10, 0, 0, "dot_3"}});
  auto freePlaces = rules::FreeIndices(b.board);
  EXPECT_EQ(rules::DrawShuffle(b.board, freePlaces, 200), 200) << "no pair at all: every draw fails";
  EXPECT_EQ(b.board.size(), 3u);
  b.Add({15, 0, 0, "dot_1"});
  freePlaces = rules::FreeIndices(b.board);
  EXPECT_EQ(rules::DrawShuffle(b.board, freePlaces, 200), 1) << "all places free: the first draw passes";
}

// With a chooser, each draw that passes is put to it: the one it takes stands; when it takes
// none, or says to stop, the first draw that passed stands, the very draw the plain shuffle keeps
// with the same seeds; draws that fail are never put to it.
TEST(ShuffleDraw, AChooserTakesAPassingDrawOrTheFirstPassingOneStands) {
  BoardFixture b;
  // Eight tiles in a row of four and four apart: free places at both ends of the row and apart.
  b.AddAll({{0, 0, 0, "dot_1"}, {0.82f, 0, 0, "dot_2"}, {1.64f, 0, 0, "dot_3"}, {2.46f, 0, 0, "dot_4"},
            {5, 0, 0, "dot_1"}, {7, 0, 0, "dot_2"}, {9, 0, 0, "dot_3"}, {11, 0, 0, "dot_4"}});
  const std::vector<size_t> freePlaces = rules::FreeIndices(b.board);
  auto types = [](const BoardState& s) {
    std::vector<Face> v;
    for (size_t k = 0; k < s.size(); ++k) v.push_back(s.FaceAt(k));
    return v;
  };
  FixShuffleSeeds(7);
  BoardState plain = b.board;
  const int plainDraws = rules::DrawShuffle(plain, freePlaces, 200);

  struct Case {
    const char* name;
    std::function<rules::DrawChoice(int asked)> answer;
    int asked;           // draws the chooser is asked about
    int standsAsAsked;   // the asked draw that stands, 0: the first that passed
  } cases[] = {
      {"takes none", [](int) { return rules::DrawChoice::Next; }, -1, 1},
      {"takes the third", [](int n) { return n == 3 ? rules::DrawChoice::Take : rules::DrawChoice::Next; }, 3, 3},
      {"stops at the second", [](int n) { return n == 2 ? rules::DrawChoice::Stop : rules::DrawChoice::Next; }, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixShuffleSeeds(7);
    BoardState tiles = b.board;
    std::vector<std::vector<Face>> seen;
    const int draws = rules::DrawShuffle(tiles, freePlaces, 200, [&](const BoardState& draw) {
      EXPECT_TRUE(rules::DrawPasses(draw, freePlaces)) << "only passing draws are put to it";
      seen.push_back(types(draw));
      return c.answer(static_cast<int>(seen.size()));
    });
    if (c.asked > 0) {
      EXPECT_EQ(static_cast<int>(seen.size()), c.asked);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(types(tiles), seen[static_cast<size_t>(c.standsAsAsked - 1)]);
    EXPECT_EQ(seen.front(), types(plain)) << "the first draw put to it is the plain shuffle's";
    EXPECT_GE(draws, plainDraws);
  }
  // No draw can pass: the chooser is never asked, and the last draw stands as before.
  BoardFixture apart;
  apart.AddAll({{0, 0, 0, "dot_1"}, {5, 0, 0, "dot_2"}, {10, 0, 0, "dot_3"}});
  bool asked = false;
  EXPECT_EQ(rules::DrawShuffle(apart.board, rules::FreeIndices(apart.board), 200,
                               [&](const BoardState&) {
                                 asked = true;
                                 return rules::DrawChoice::Take;
                               }),
            200);
  EXPECT_FALSE(asked);
  FixShuffleSeeds(std::nullopt);
}

}  // namespace
