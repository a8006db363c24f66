// Presses on the play screen while tiles move: the deal-in, a shuffle, a hint sway and the
// collect flight can all reach the same tiles in any order. Whatever the order, every tile must
// end on its place, the rules must judge it by that place, and nothing may keep running for ever.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_fixture.h"

namespace jade::testing {
namespace {

constexpr float W = 0.82f;

class BoardMotionTest : public GameFixture {
 protected:
  BoardMotionTest() { Preferences::SetInt("Rate", -1); }

  // Two rows of three, near the top and the bottom of the view so that they fly in slowly.
  // Only the ends are free, and two pairs of them always match.
  void WriteRows() {
    WriteTiles("Rows", {{-W, 2.5f, 0, "dot_1"}, {0, 2.5f, 0, "dot_2"}, {W, 2.5f, 0, "dot_3"},
                        {-W, -2.5f, 0, "dot_3"}, {0, -2.5f, 0, "dot_2"}, {W, -2.5f, 0, "dot_1"}});
  }
  const TileList& tiles() { return state().tiles(); }
  bool IsHinted(const TilePtr& t) { return t == state().hintTiles()[0] || t == state().hintTiles()[1]; }
  // Every tile on its place; a hinted tile may stand out by its sway.
  void ExpectAllAtRest(const std::string& what) {
    for (const TilePtr& t : tiles()) {
      const Vec3 p = t->node->position(), r = t->normal_position;
      if (IsHinted(t)) {
        EXPECT_EQ(p.y, r.y) << what;
        EXPECT_LE(std::abs(p.x - r.x), 0.07f + 1e-5f) << what;
      } else {
        EXPECT_EQ(p, r) << what;
      }
    }
  }
  std::vector<bool> Verdicts() {
    std::vector<bool> v;
    for (const TilePtr& t : tiles()) v.push_back(game->IsOpen(*t));
    return v;
  }
};

TEST_F(BoardMotionTest, ShuffleWhileTheTilesDealInLandsEveryTileOnItsPlace) {
  WriteRows();
  for (int round = 0; round < 3; ++round) {
    StartGame("Rows", 0.55f);
    ASSERT_EQ(tiles().size(), 6u);
    game->OnShuffle();
    app.RunFor(0.15f);
    // Mid-flight the rules already see the board as it will stand.
    const std::vector<bool> flying = Verdicts();
    app.RunFor(2);
    ExpectAllAtRest("round " + std::to_string(round));
    EXPECT_EQ(flying, Verdicts()) << "round " << round;
    EXPECT_EQ(game->tasks().ActiveCount(), 0) << "round " << round << ": two flights still pull one tile";
    EXPECT_FALSE(state().shuffling());
  }
}

TEST_F(BoardMotionTest, HintWhileTilesFlySwaysThePairOnItsPlace) {
  WriteRows();
  struct Case {
    const char* name;
    float start;      // how long the game runs before the first press
    bool shuffleFirst;
  } cases[] = {{"during the deal-in", 0.55f, false}, {"during a shuffle", 2, true}};
  for (const Case& c : cases) {
    StartGame("Rows", c.start);
    if (c.shuffleFirst) {
      game->OnShuffle();
      app.RunFor(0.1f);
    }
    game->OnHint();
    app.RunFor(2);
    auto& slots = state().hintTiles();
    ASSERT_TRUE(slots[0] && slots[1]) << c.name;
    EXPECT_EQ((TileList{slots[0], slots[1]}), game->SearchOpenPair()) << c.name;
    ExpectAllAtRest(c.name);
    // Still swaying, around the place.
    const float x0 = slots[0]->node->position().x;
    app.RunFor(0.25f);
    EXPECT_NE(slots[0]->node->position().x, x0) << c.name;
    ExpectAllAtRest(c.name);
  }
}

TEST_F(BoardMotionTest, AHintWithNoPairWhileAShuffleRunsWaitsForItsEnd) {
  WriteRows();
  StartGame("Rows");
  game->OnShuffle();
  // The ends now hold four tiles that do not match and the middles a pair: no free pair, but a
  // re-deal can make one.
  const char* ends[] = {"dot_1", "dot_2", "dot_3", "dot_4"};
  int end = 0;
  for (const TilePtr& t : tiles()) {
    t->type = t->normal_position.x == 0 ? "dot_5" : ends[end++];
    t->group = "dot";
  }
  state().Reface();
  ASSERT_TRUE(game->SearchOpenPair().empty());
  // A re-deal shows as a new order of the list: the tile at index k takes place k.
  const TileList dealt = tiles();

  game->OnHint();
  EXPECT_EQ(tiles(), dealt) << "no second shuffle beside the running one";
  app.RunFor(0.5f);
  EXPECT_EQ(tiles(), dealt);
  EXPECT_TRUE(state().shuffling());
  // Once the first shuffle is over, the hint's own shuffle runs, and only it.
  app.RunFor(0.3f);
  EXPECT_NE(tiles(), dealt);
  EXPECT_TRUE(state().shuffling()) << "the hint's shuffle is still flying";
  const TileList redealt = tiles();
  game->OnShuffle();
  EXPECT_EQ(tiles(), redealt) << "the button does nothing while it runs";
  app.RunFor(1.5f);
  EXPECT_FALSE(state().shuffling());
  ASSERT_TRUE(state().hintTiles()[0]) << "the hint comes after the shuffles";
  EXPECT_EQ((TileList{state().hintTiles()[0], state().hintTiles()[1]}), game->SearchOpenPair());
  ExpectAllAtRest("after both shuffles");
}

TEST_F(BoardMotionTest, NoHintOrShuffleOnAnEndedBoard) {
  // A pair and two stacked tiles: removing the pair ends the game with the stack left over.
  WriteTiles("Pair", {{-2, 0, 0, "dot_1"}, {2, 0, 0, "dot_1"}});
  WriteTiles("Stack", {{-2, 0, 0, "dot_1"}, {2, 0, 0, "dot_1"}, {0, 0, 0, "dot_2"}, {-0.06f, 0.06f, 1, "dot_3"}});
  struct Case {
    const char* layout;
    bool hint;
    float after;  // seconds between the pair's removal and the press
  } cases[] = {{"Pair", true, 0.1f}, {"Pair", true, 1.4f}, {"Pair", false, 1.4f},
               {"Stack", true, 1.4f}, {"Stack", false, 1.4f}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.layout) + (c.hint ? " hint " : " shuffle ") + std::to_string(c.after);
    StartGame(c.layout);
    std::vector<TilePtr> pair;
    for (const TilePtr& t : tiles())
      if (std::abs(t->normal_position.x) == 2) pair.push_back(t);
    PressTile(pair[0]);
    PressTile(pair[1]);
    app.RunFor(c.after);
    c.hint ? game->OnHint() : game->OnShuffle();
    EXPECT_FALSE(state().shuffling()) << name;
    app.RunFor(3);
    EXPECT_TRUE(game->finish) << name;
    EXPECT_FALSE(state().shuffling()) << name;
    EXPECT_EQ(game->tasks().ActiveCount(), 0) << name << ": something keeps running";
    if (tiles().size() == 2 && c.after > 1) {
      // The stack slid off the screen and stays there.
      Bounds view = game->CameraBounds();
      for (const TilePtr& t : tiles())
        EXPECT_TRUE(t->node->position().y > view.max.y || t->node->position().y < view.min.y) << name;
    }
  }
}

TEST_F(BoardMotionTest, HintOnABoardNoShuffleCanHelpStartsNoEndlessShuffle) {
  // One free place at most: no re-deal can ever give a free pair.
  WriteTiles("Two", {{0, 0, 0, "dot_1"}, {-0.06f, 0.06f, 1, "dot_1"}});
  WriteTiles("Tower", {{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {0, 0, 2, "dot_2"}, {0, 0, 3, "dot_2"}});
  for (const char* layout : {"Two", "Tower"}) {
    StartGame(layout);
    const TileList dealt = tiles();
    game->OnHint();
    app.RunFor(2);
    EXPECT_FALSE(state().shuffling()) << layout;
    EXPECT_EQ(game->tasks().ActiveCount(), 0) << layout << ": something keeps running";
    EXPECT_EQ(state().hintTiles()[0], nullptr) << layout;
    EXPECT_FALSE(game->finish) << layout << ": the player may still leave or shuffle by hand";
    EXPECT_EQ(tiles(), dealt) << layout << ": nothing was re-dealt";
    ExpectAllAtRest(layout);
  }
}

TEST_F(BoardMotionTest, APairTakenDuringTheDealInFliesIntoTheBox) {
  WriteTiles("Far", {{-2, 0, 0, "dot_1"}, {2, 0, 0, "dot_1"}, {0, 2, 0, "dot_2"}, {0, -2, 0, "dot_2"}});
  StartGame("Far", 0.6f);
  std::vector<TilePtr> pair;
  for (const TilePtr& t : tiles())
    if (t->normal_position.y == 0) pair.push_back(t);
  ASSERT_EQ(pair.size(), 2u);
  ASSERT_NE(pair[0]->node->position(), pair[0]->normal_position) << "still flying in";
  PressTile(pair[0]);
  PressTile(pair[1]);
  ASSERT_EQ(state().collected().size(), 2u);
  bool backOnTheBoard = false;
  for (int i = 0; i < 160; ++i) {
    app.Step();
    for (const TilePtr& t : pair)
      if (Vec3::Distance(t->node->position(), t->normal_position) < 0.05f) backOnTheBoard = true;
  }
  EXPECT_FALSE(backOnTheBoard);
  const Vec3 p1 = game->boxPoint1->position(), p2 = game->boxPoint2->position();
  for (const TilePtr& t : pair) {
    const Vec3 p = t->node->position();
    EXPECT_TRUE(Vec3::Distance(p, p1) < 1e-4f || Vec3::Distance(p, p2) < 1e-4f) << p.x << " " << p.y;
  }
  ExpectAllAtRest("the rest of the board");
}

TEST_F(BoardMotionTest, TheRulesFollowTheBoardListThroughPairsAndReDeals) {
  // The largest shipped layout, played pair by pair through real presses, re-dealt now and then:
  // every answer of the play screen is the one the plain board list gives.
  std::filesystem::copy_file(std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes" / "Shape0.xml",
                             dir / "assets/Shapes/Shape0.xml");
  StartGame("Shape0");
  // The read-only list: asking for the writable one would tell the play screen it changed.
  const TileList& board = game->boardTiles();
  ASSERT_EQ(board.size(), 144u);
  auto expectSameAsTheList = [&](const std::string& when) {
    const BoardState value = StateOfTiles(board);
    for (size_t k = 0; k < board.size(); ++k) {
      const TilePtr& t = board[k];
      const bool open = rules::IsOpen(value, k);
      ASSERT_EQ(game->IsOpen(*t), open) << when;
      ASSERT_EQ(t->color() == rules::kFogColor, !open) << when << ": the fog";
    }
    const auto pair = rules::SearchOpenPair(value);
    const TileList want = pair ? TileList{board[pair->first], board[pair->second]} : TileList{};
    ASSERT_EQ(game->SearchOpenPair(), want) << when;
  };
  expectSameAsTheList("dealt");
  for (int move = 0; move < 24 && !game->finish; ++move) {
    const std::string when = "move " + std::to_string(move);
    TileList pair = game->SearchOpenPair();
    if (pair.empty() || move % 5 == 4) {
      game->OnShuffle();
      app.RunFor(1.5f);
      expectSameAsTheList(when + ", re-dealt");
      continue;
    }
    PressTile(pair[0]);
    PressTile(pair[1]);
    app.RunFor(1.5f);
    expectSameAsTheList(when + ", a pair taken");
  }
  EXPECT_LT(board.size(), 120u) << "the game went on";

  // Taken back and done again, pairs and re-deals alike: the answers still follow the list.
  for (int step = 0; step < 6 && game->CanUndo(); ++step) {
    game->OnUndo();
    app.RunFor(1.5f);
    expectSameAsTheList("undo " + std::to_string(step));
  }
  for (int step = 0; step < 3 && game->CanRedo(); ++step) {
    game->OnRedo();
    app.RunFor(1.5f);
    expectSameAsTheList("redo " + std::to_string(step));
  }
}

}  // namespace
}  // namespace jade::testing
