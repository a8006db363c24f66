#include <gtest/gtest.h>

#include <random>

#include "board/free_rules.h"
#include "board_fixture.h"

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
    SortBoardOrder(b.tiles);
    const std::vector<size_t> freePlaces = rules::FreeIndices(b.tiles, b.tileSize);
    struct Place {
      int layer;
      Vec3 position;
    };
    std::vector<Place> places;
    for (auto& t : b.tiles) places.push_back({t->layer, t->normal_position});

    for (int draw = 0; draw < 10; ++draw) {
      TileList tiles = b.tiles;
      tiles = ShuffleList(tiles);
      bool quick = rules::DrawPasses(tiles, freePlaces);
      for (size_t k = 0; k < tiles.size(); ++k) {
        tiles[k]->layer = places[k].layer;
        tiles[k]->normal_position = places[k].position;
        tiles[k]->node->SetPosition(places[k].position);
      }
      bool full = !rules::SearchOpenPair(tiles, b.tileSize).empty();
      ASSERT_EQ(quick, full) << "board " << board << " draw " << draw;
      (quick ? passes : fails)++;
      // Back to the recorded arrangement for the next draw.
      for (size_t k = 0; k < b.tiles.size(); ++k) {
        b.tiles[k]->layer = places[k].layer;
        b.tiles[k]->normal_position = places[k].position;
        b.tiles[k]->node->SetPosition(places[k].position);
      }
    }
  }
  // Both verdicts occur, so the comparison covered both.
  EXPECT_GT(passes, 0);
  EXPECT_GT(fails, 0);
}

TEST(ShuffleDraw, StopsAtTheFirstPassingDrawAndGivesUpAfterTheLimit) {
  BoardFixture b;
  b.AddAll({{0, 0, 0, "dot_1"}, {5, 0, 0, "dot_2"}, {10, 0, 0, "dot_3"}});
  auto freePlaces = rules::FreeIndices(b.tiles, b.tileSize);
  EXPECT_EQ(rules::DrawShuffle(b.tiles, freePlaces, 200), 200) << "no pair at all: every draw fails";
  EXPECT_EQ(b.tiles.size(), 3u);
  b.Add({15, 0, 0, "dot_1"});
  freePlaces = rules::FreeIndices(b.tiles, b.tileSize);
  EXPECT_EQ(rules::DrawShuffle(b.tiles, freePlaces, 200), 1) << "all places free: the first draw passes";
}

}  // namespace
