#include <gtest/gtest.h>

#include "board/free_rule.h"
#include "support/board_fixture.h"
#include "engine/log.h"

using namespace jade;
using jade::testing::BoardFixture;
using jade::testing::TileSpec;

namespace {

constexpr float W = 0.82f;

struct FreeCase {
  const char* name;
  std::vector<TileSpec> others;  // the tile under test stands at (0, 0) on layer 0
  bool open;
  const char* logLine;  // expected log line, or null for none
};

class FreeTest : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeTest, Verdict) {
  const FreeCase& c = GetParam();
  BoardFixture b;
  const auto me = b.Add({0, 0, 0});
  for (auto& s : c.others) b.Add(s);
  SortBoardOrder(b.board);
  CapturingLogSink log;
  EXPECT_EQ(rules::IsOpen(b.board, b.At(me)), c.open);
  if (c.logLine) {
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.logLine});
  } else {
    EXPECT_TRUE(log.Lines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FreeTest,
    ::testing::Values(
        FreeCase{"alone", {}, true, nullptr},
        FreeCase{"both_sides", {{-W, 0, 0}, {W, 0, 0}}, false, "Closed at side"},
        FreeCase{"left_only", {{-W, 0, 0}}, true, nullptr},
        FreeCase{"right_only", {{W, 0, 0}}, true, nullptr},
        FreeCase{"neighbours_half_a_tile_off", {{-W, 0.5f, 0}, {W, -0.5f, 0}}, false, "Closed at side"},
        FreeCase{"two_widths_away", {{-2 * W, 0, 0}, {2 * W, 0, 0}}, true, nullptr},
        FreeCase{"half_covered_above_wins_over_sides", {{-W, 0, 0}, {W, 0, 0}, {0.41f, 0, 1}}, false,
                 "Closed above"},
        FreeCase{"lower_layer_never_blocks", {{-W, 0, -1}, {W, 0, -1}}, true, nullptr},
        FreeCase{"two_layers_up_does_not_cover", {{0, 0, 2}}, true, nullptr},
        FreeCase{"stacked_upper_tile_covers", {{-0.06f, 0.06f, 1}}, false, "Closed above"},
        // The tile's box is smaller than the face: an upper tile that only borders
        // this one (one width over plus the stacking offset) leaves it free.
        FreeCase{"upper_tile_bordering_does_not_cover", {{W - 0.06f, 0.06f, 1}}, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeRules, TouchingBoxesCountAsCovering) {
  BoardFixture b;
  const auto me = b.Add({0, 0, 0});
  // Exactly edge to edge with the box's width.
  const float w = kTileBox.x;
  b.Add({w, 0, 1});
  EXPECT_FALSE(rules::IsOpenAbove(b.board, b.At(me)));
  b.board.places.back().x = w + 0.001f;
  EXPECT_TRUE(rules::IsOpenAbove(b.board, b.At(me)));
}

TEST(FreeRules, RightSideNotProbedWhenLeftIsOpen) {
  // With only a right neighbour the tile is free; and a point inside two boxes of one layer
  // gives the first in board order.
  BoardFixture b;
  const auto me = b.Add({0, 0, 0});
  b.Add({W, 0, 0});
  b.Add({W + 0.1f, 0, 0});
  CapturingLogSink log;
  EXPECT_TRUE(rules::IsOpen(b.board, b.At(me)));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(rules::TileAtPosition(b.board, {W + 0.05f, 0, 0}, 0), 1u);
  std::swap(b.board.board[1], b.board.board[2]);
  EXPECT_EQ(b.board.board[*rules::TileAtPosition(b.board, {W + 0.05f, 0, 0}, 0)].tile, 2u);
  EXPECT_EQ(rules::TileAtPosition(b.board, {5, 5, 0}, 0), std::nullopt);
  EXPECT_EQ(rules::TileAtPosition(b.board, {W + 0.05f, 0, 0}, 1), std::nullopt) << "another layer";
}

TEST(FreeRules, LastTileIsFree) {
  BoardFixture b;
  const auto me = b.Add({3, -2, 4});
  EXPECT_TRUE(rules::IsOpen(b.board, b.At(me)));
}

TEST(FreeRules, SearchFindsFirstFreeTileWithAFreeMatch) {
  BoardFixture b;
  // A row of three: the middle one is closed. Flowers match each other.
  const auto a = b.Add({0, 0, 0, "flower_1"});
  const auto mid = b.Add({W, 0, 0, "dot_2"});
  b.Add({2 * W, 0, 0, "dot_2"});
  const auto far = b.Add({6, 0, 0, "flower_3"});
  b.Add({9, 0, 0, "season_1"});
  auto tilesOf = [&](std::optional<std::pair<size_t, size_t>> p) {
    return p ? std::pair<int, int>{b.board.board[p->first].tile, b.board.board[p->second].tile} : std::pair<int, int>{-1, -1};
  };
  EXPECT_EQ(tilesOf(rules::SearchOpenPair(b.board)), (std::pair<int, int>{a, far}));
  // Without the flowers the row keeps its closed middle; the two dots still pair once one of
  // them is free, the left one (first in board order) first.
  b.board.RemoveAt(b.At(a), b.At(far));
  EXPECT_EQ(tilesOf(rules::SearchOpenPair(b.board)), (std::pair<int, int>{mid, 2}));
}

TEST(FreeRules, SearchReturnsEmptyWhenNoFreePair) {
  BoardFixture b;
  b.AddAll({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {3, 0, 0, "season_1"}, {6, 0, 0, "flower_1"}});
  EXPECT_EQ(rules::SearchOpenPair(b.board), std::nullopt);
}

TEST(FreeRules, FogGreysClosedTilesAndKeepsTintsOfFreeOnes) {
  BoardFixture b;
  const auto under = b.Add({0, 0, 0});
  const auto top = b.Add({0, 0, 1});
  const auto selected = b.Add({4, 0, 0});
  const auto hinted = b.Add({8, 0, 0});
  SortBoardOrder(b.board);
  const Color sel{0.7f, 0.85f, 0.7f, 1}, hint{0.6f, 0.8f, 0.9f, 1};
  std::vector<Color> colour(4, Color::White());  // by tile number
  colour[selected] = sel;
  colour[hinted] = hint;
  colour[top] = {0.2f, 0.3f, 0.4f, 1};
  auto fog = [&](bool on) {
    const rules::BoardIndex index(b.board);
    index.Fog(
        on, sel, hint, [&](size_t e) { return colour[index.TileOf(e)]; },
        [&](size_t e, Color c) { colour[index.TileOf(e)] = c; });
  };
  fog(true);
  EXPECT_EQ(colour[under], rules::kFogColor);
  EXPECT_EQ(colour[top], Color::White());
  EXPECT_EQ(colour[selected], sel);
  EXPECT_EQ(colour[hinted], hint);

  // Uncovered, the next pass whitens it.
  b.board.board.erase(b.board.board.begin() + static_cast<std::ptrdiff_t>(b.At(top)));
  fog(true);
  EXPECT_EQ(colour[under], Color::White());

  // Fog off whitens everything, tints included.
  colour[under] = rules::kFogColor;
  fog(false);
  for (auto t : {under, selected, hinted}) EXPECT_EQ(colour[t], Color::White());
}

}  // namespace
