#include <gtest/gtest.h>

#include "board/free_rules.h"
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
  TilePtr me = b.Add({0, 0, 0});
  for (auto& s : c.others) b.Add(s);
  SortBoardOrder(b.tiles);
  CapturingLogSink log;
  EXPECT_EQ(rules::IsOpen(*me, b.tiles, b.tileSize), c.open);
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
        // The box of the tile template is smaller than the face: an upper tile that only borders
        // this one (one width over plus the stacking offset) leaves it free.
        FreeCase{"upper_tile_bordering_does_not_cover", {{W - 0.06f, 0.06f, 1}}, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreeRules, TouchingBoxesCountAsCovering) {
  BoardFixture b;
  TilePtr me = b.Add({0, 0, 0});
  // Exactly edge to edge with the collider's width.
  float w = me->box().Size().x;
  b.Add({w, 0, 1});
  EXPECT_FALSE(rules::IsOpenAbove(*me, b.tiles));
  b.tiles.back()->normal_position = {w + 0.001f, 0, 0};
  EXPECT_TRUE(rules::IsOpenAbove(*me, b.tiles));
}

TEST(FreeRules, RightSideNotProbedWhenLeftIsOpen) {
  // With only a right neighbour the tile is free; and a point inside two boxes of one layer
  // returns the first in list order.
  BoardFixture b;
  TilePtr me = b.Add({0, 0, 0});
  TilePtr r1 = b.Add({W, 0, 0});
  TilePtr r2 = b.Add({W + 0.1f, 0, 0});
  EXPECT_TRUE(rules::IsOpen(*me, b.tiles, b.tileSize));
  EXPECT_EQ(rules::GetTileAtPosition({W + 0.05f, 0, 0}, *me, b.tiles), r1.get());
  std::swap(b.tiles[1], b.tiles[2]);
  EXPECT_EQ(rules::GetTileAtPosition({W + 0.05f, 0, 0}, *me, b.tiles), r2.get());
  EXPECT_EQ(rules::GetTileAtPosition({5, 5, 0}, *me, b.tiles), nullptr);
}

TEST(FreeRules, LastTileIsFree) {
  BoardFixture b;
  TilePtr me = b.Add({3, -2, 4});
  EXPECT_TRUE(rules::IsOpen(*me, b.tiles, b.tileSize));
}

TEST(FreeRules, SearchFindsFirstFreeTileWithAFreeMatch) {
  BoardFixture b;
  // A row of three: the middle one is closed. Flowers match each other.
  TilePtr a = b.Add({0, 0, 0, "flower_1"});
  TilePtr mid = b.Add({W, 0, 0, "dot_2"});
  TilePtr c = b.Add({2 * W, 0, 0, "dot_2"});
  TilePtr far = b.Add({6, 0, 0, "flower_3"});
  TilePtr season = b.Add({9, 0, 0, "season_1"});
  TileList pair = rules::SearchOpenPair(b.tiles, b.tileSize);
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0], a);
  EXPECT_EQ(pair[1], far);
  // Take the flowers away: dot_2 pair has one closed tile... until the row shrinks.
  b.tiles = {mid, c, season};
  pair = rules::SearchOpenPair(b.tiles, b.tileSize);
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0], mid);
  b.tiles = {mid, c, season, b.Add({-W, 0, 0, "wind_1"})};
  // now mid has a left neighbour?  no: wind_1 is left of `a`'s old place, two widths from mid
  pair = rules::SearchOpenPair(b.tiles, b.tileSize);
  EXPECT_EQ(pair.size(), 2u);
}

TEST(FreeRules, SearchReturnsEmptyWhenNoFreePair) {
  BoardFixture b;
  b.AddAll({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {3, 0, 0, "season_1"}, {6, 0, 0, "flower_1"}});
  EXPECT_TRUE(rules::SearchOpenPair(b.tiles, b.tileSize).empty());
}

TEST(FreeRules, FogGreysClosedTilesAndKeepsTintsOfFreeOnes) {
  BoardFixture b;
  TilePtr under = b.Add({0, 0, 0});
  TilePtr top = b.Add({0, 0, 1});
  TilePtr selected = b.Add({4, 0, 0});
  TilePtr hinted = b.Add({8, 0, 0});
  SortBoardOrder(b.tiles);
  const Color sel{0.7f, 0.85f, 0.7f, 1}, hint{0.7f, 0.85f, 0.7f, 1};
  selected->SetColor(sel);
  hinted->SetColor(hint);
  top->SetColor({0.2f, 0.3f, 0.4f, 1});
  rules::Fog(b.tiles, true, sel, hint, b.tileSize);
  EXPECT_EQ(under->color(), rules::kFogColor);
  EXPECT_EQ(top->color(), Color::White());
  EXPECT_EQ(selected->color(), sel);
  EXPECT_EQ(hinted->color(), hint);

  // Uncovered, the next pass whitens it.
  std::erase(b.tiles, top);
  rules::Fog(b.tiles, true, sel, hint, b.tileSize);
  EXPECT_EQ(under->color(), Color::White());

  // Fog off whitens everything, tints included.
  under->SetColor(rules::kFogColor);
  rules::Fog(b.tiles, false, sel, hint, b.tileSize);
  for (auto& t : b.tiles) EXPECT_EQ(t->color(), Color::White());
}

TEST(FreeRules, ATileIsJudgedWhereItRestsNotWhereItIsDrawn) {
  // Between two neighbours: closed, however the tiles are drawn this frame.
  struct Case {
    const char* name;
    int moved;  // 0: the tile itself, 1: its right neighbour
    Vec3 drawnAt;
    float angle;
  } cases[] = {{"neighbour flying in", 1, {3, 4, 0}, 0},
               {"neighbour swaying away", 1, {W + 0.07f, 0, 0}, 0},
               {"tile swaying away from its left neighbour", 0, {-0.07f, 0, 0}, 0},
               {"neighbour shaking", 1, {W, 0, 0}, -10}};
  for (const Case& c : cases) {
    BoardFixture b;
    TilePtr me = b.Add({0, 0, 0});
    TilePtr right = b.Add({W, 0, 0});
    b.Add({-W, 0, 0});
    TilePtr moved = c.moved ? right : me;
    moved->node->SetPosition(c.drawnAt);
    moved->node->SetRotation(c.angle);
    EXPECT_FALSE(rules::IsOpen(*me, b.tiles, b.tileSize)) << c.name;
    EXPECT_EQ(rules::GetTileAtPosition({W, 0, 0}, *me, b.tiles), right.get()) << c.name;
  }
  // A new place is what counts.
  BoardFixture b;
  TilePtr me = b.Add({0, 0, 0});
  TilePtr right = b.Add({W, 0, 0});
  b.Add({-W, 0, 0});
  right->normal_position = {3, 0, 0};
  EXPECT_TRUE(rules::IsOpen(*me, b.tiles, b.tileSize));
}

}  // namespace
