#include <gtest/gtest.h>

#include <set>

#include "support/board_fixture.h"
#include "game/tile.h"

using namespace jade;

TEST(Tile, GroupIsTextBeforeLastUnderscore) {
  EXPECT_EQ(GroupOf("simbol_9"), "simbol");
  EXPECT_EQ(GroupOf("dragon_3"), "dragon");
  EXPECT_EQ(GroupOf("a_b_c"), "a_b");
  // Without an underscore the whole name is the group.
  EXPECT_EQ(GroupOf("plain"), "plain");
}

// Flowers match any flower and seasons any season, while other faces need the same type: dot_5 and
// dot_6 share the group "dot" and still do not match.
TEST(Tile, Matching) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {{"flower_1", "flower_4", true}, {"season_2", "season_3", true}, {"flower_1", "season_1", false},
               {"dot_5", "dot_5", true},       {"dot_5", "dot_6", false},       {"bamboo_1", "simbol_1", false},
               {"wind_2", "wind_2", true},     {"dragon_1", "dragon_2", false}};
  for (auto& c : cases) {
    Tile a(c.a, 0, nullptr), b(c.b, 0, nullptr);
    // The constructor leaves the group unset, so it is filled in by hand before matching.
    a.group = GroupOf(c.a);
    b.group = GroupOf(c.b);
    EXPECT_EQ(TilesMatch(a, b), c.match) << c.a << " " << c.b;
  }
  // The rule compares exactly: a group in another case is another group.
  Tile a("Flower_1", 0, nullptr), b("flower_2", 0, nullptr);
  a.group = "Flower";
  b.group = "flower";
  EXPECT_FALSE(TilesMatch(a, b));
}

TEST(Tile, ConstructorDefaults) {
  Tile t("dot_1", 3, nullptr);
  EXPECT_EQ(t.type, "dot_1");
  EXPECT_EQ(t.layer, 3);
  EXPECT_EQ(t.normal_position, Vec3());
  EXPECT_FALSE(t.corotine);
  EXPECT_FALSE(t.group.has_value());
}

TEST(Tile, ChangeTypesIsAPermutationDrawnAnew) {
  std::set<std::string> names(kFaceNames.begin(), kFaceNames.end());
  ASSERT_EQ(names.size(), 42u);
  int identical = 0;
  auto first = ChangeTypes();
  for (int round = 0; round < 20; ++round) {
    auto map = ChangeTypes();
    ASSERT_EQ(map.size(), 42u);
    std::set<std::string> values;
    for (auto& [k, v] : map) {
      EXPECT_TRUE(names.count(k));
      values.insert(v);
    }
    // With 42 keys, all of them face names, and 42 distinct values, the map is one-to-one.
    EXPECT_EQ(values, names);
    if (map == first) ++identical;
  }
  EXPECT_LT(identical, 2);
}

TEST(Tile, ShuffleListKeepsElementsAndEmptiesInput) {
  std::vector<int> in;
  for (int i = 0; i < 100; ++i) in.push_back(i);
  std::vector<int> out = ShuffleList(in);
  EXPECT_TRUE(in.empty());
  std::vector<int> sorted = out;
  std::sort(sorted.begin(), sorted.end());
  // Once sorted, element i must be i again, which a lost or doubled number would upset.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(sorted[i], i);
  std::vector<int> again = sorted;
  EXPECT_NE(ShuffleList(again), out) << "two shuffles of 100 elements agreeing is vanishingly unlikely";
  std::vector<int> none;
  EXPECT_TRUE(ShuffleList(none).empty());
}

TEST(Tile, BoardOrderPutsHigherLayersFirst) {
  jade::testing::BoardFixture b;
  TileList tiles;
  for (int i = 0; i < 40; ++i) {
    b.Add({static_cast<float>(i), 0, (i * 7) % 5});
    tiles.push_back(std::make_shared<Tile>("dot_1", (i * 7) % 5, nullptr));
    tiles.back()->normal_position = {static_cast<float>(i), 0, 0};
  }
  SortBoardOrder(b.board);
  SortBoardOrder(tiles);
  for (size_t i = 1; i < tiles.size(); ++i) EXPECT_GE(tiles[i - 1]->layer, tiles[i]->layer);
  EXPECT_LT(CompareTiles(*tiles.front(), *tiles.back()), 0);
  EXPECT_EQ(CompareTiles(*tiles[0], *tiles[1]), 0);
  // The board value and the play screen's list keep one order.
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(b.board.RestAt(i), tiles[i]->normal_position) << i;
}
