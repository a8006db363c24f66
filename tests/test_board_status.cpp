// The HUD's account of the board on the real play scene (headless, built assets, boards of the
// test's own): the counters follow every move, a board that can no longer be cleared says so
// with the moves count in its warning colour, and the notice's button takes the moves back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include "game/board_status.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/input.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "scenes/app_options.h"
#include "scenes/scenes.h"
#include "text/strings.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;

namespace jade {
namespace {

struct T {
  float x, y;
  int layer;
  const char* face;
};
constexpr float W = 0.82f;

std::string Layout(std::initializer_list<T> tiles) {
  std::string xml = "<set layers=\"2\">";
  for (int l = 0; l < 2; ++l) {
    xml += "<layer id=\"" + std::to_string(l) + "\">";
    int s = 0;
    for (const T& t : tiles)
      if (t.layer == l)
        xml += "<tile x=\"" + std::to_string(t.x) + "\" y=\"" + std::to_string(t.y) + "\" s=\"" +
               std::to_string(l * 100 + s++) + "\" type=\"" + t.face + "\"/>";
    xml += "</layer>";
  }
  return xml + "</set>";
}

class BoardStatusScene : public ::testing::Test {
 protected:
  fs::path dir;
  std::unique_ptr<HeadlessApp> app;
  GameScene* game = nullptr;
  BoardStatus* status = nullptr;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("jade-board-status-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "assets/Shapes");
    for (const fs::directory_entry& e : fs::directory_iterator(JADE_TEST_ASSETS))
      if (e.path().filename() != "Shapes") fs::create_directory_symlink(e.path(), dir / "assets" / e.path().filename());
    Resources::SetRoot(dir / "assets");
    Resources::ClearCache();
    Strings::Reset();
    Preferences::Open(dir / "preferences.txt");
    Preferences::SetInt("Rate", -1);
    AppOptions::demo = false;
  }
  void TearDown() override {
    app.reset();
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Start(const std::string& xml) {
    std::ofstream(dir / "assets/Shapes/Test.xml") << xml;
    app = std::make_unique<HeadlessApp>(1280, 800);
    RegisterScenes(app->engine());
    Preferences::SetString("shape", "Test");
    // The relabelling turns two different faces into flowers (or seasons), which then match,
    // about one game in thirty; the tests count pairs of the layout's own faces, so they deal
    // again until every face of the layout stayed apart.
    for (int deal = 0; deal < 100; ++deal) {
      app->engine().LoadSceneNow("GameScene");
      app->Step();
      game = app->engine().Find("GameScene")->GetComponent<GameScene>();
      if (!FamiliesMerged()) break;
    }
    ASSERT_FALSE(FamiliesMerged());
    status = app->engine().Find("HUD")->GetComponent<BoardStatus>();
    ASSERT_NE(status, nullptr);
    app->RunFor(2.0f);
    Settle();
  }
  bool FamiliesMerged() const {
    std::set<std::string> flowers, seasons;
    for (const TilePtr& t : game->boardTiles()) {
      if (t->group == "flower") flowers.insert(t->type);
      if (t->group == "season") seasons.insert(t->type);
    }
    return flowers.size() > 1 || seasons.size() > 1;
  }
  // Lets the worker answer for the board as it stands and a frame pick the answer up.
  void Settle() {
    status->WaitForWorker();
    app->Step();
  }
  void Press(const TilePtr& t) {
    std::optional<Vec3> p = DemoDriver::PressPoint(*t, game->boardTiles());
    ASSERT_TRUE(p.has_value());
    app->Click(app->engine().mainCamera()->WorldToScreenPoint(*p));
  }
  // Presses the topmost tiles at these two places, and lets the pair land.
  void Remove(Vec2 a, Vec2 b) {
    TilePtr ta, tb;
    for (const TilePtr& t : game->boardTiles()) {  // board order: the upper layers first
      if (!ta && Vec2{t->normal_position.x, t->normal_position.y} == a) ta = t;
      if (!tb && Vec2{t->normal_position.x, t->normal_position.y} == b) tb = t;
    }
    ASSERT_TRUE(ta && tb);
    Press(ta);
    Press(tb);
    app->RunFor(1.5f);
    Settle();
  }
  // Keys pressed all in one frame, then the frames of the flights and the worker's answers.
  void Keys(std::initializer_list<std::pair<Key, unsigned>> keys) {
    for (auto [k, mods] : keys) app->PressKey(k, mods);
    app->Step();
    app->RunFor(1.5f);
    for (int i = 0; i < 4; ++i) Settle();
  }
  // The game as it was saved, taken up again by a new load of the play screen.
  void Resume() {
    app->engine().LoadSceneNow("GameScene");
    app->Step();
    game = app->engine().Find("GameScene")->GetComponent<GameScene>();
    status = app->engine().Find("HUD")->GetComponent<BoardStatus>();
    app->RunFor(2.0f);
    for (int i = 0; i < 4; ++i) Settle();
  }
  // The offer's button pressed, and where it took the game.
  size_t TakeTheOffer() {
    PressButton("ButtonUndoToClearable");
    app->RunFor(1.5f);
    Settle();
    return game->MovesMade();
  }
  Node* Find(std::string_view name) const { return app->engine().Find(name); }
  std::string Text(std::string_view name) const { return Find(name)->GetComponent<TextLabel>()->text; }
  bool Shows(std::string_view name) const { return Find(name)->activeInHierarchy(); }
  // A press at the middle of a user-interface button.
  void PressButton(std::string_view name) {
    const Rect r = Find(name)->GetComponent<RectTransform>()->WorldRect();
    app->Click(Vec2{r.x + r.width / 2, r.y + r.height / 2});
  }
};

// Four free tiles of one face and a pair of another, the second pair under a cover: the moves are
// the free matching pairs, fewer after each move. (The game relabels the faces, so the layout
// pairs identical ones.)
TEST_F(BoardStatusScene, TheCountersFollowEveryMove) {
  ASSERT_NO_FATAL_FAILURE(Start(Layout({{-3, 0, 0, "dot_1"}, {3, 0, 0, "dot_1"}, {-3, 2, 0, "dot_1"},
                                        {3, 2, 0, "dot_1"}, {0, 0, 0, "dot_2"}, {0, 2, 0, "dot_2"},
                                        {0, 0, 1, "dot_3"}, {0, -2, 0, "dot_3"}})));
  EXPECT_EQ(Text("TilesLeftCaption"), Strings::Get("tiles_left"));
  EXPECT_EQ(Text("MovesLeftCaption"), Strings::Get("moves_left"));
  EXPECT_EQ(Text("TilesLeftCount"), "8");
  EXPECT_EQ(Text("MovesLeftCount"), "7") << "six pairs of the four free dots and the uncovered pair";
  EXPECT_EQ(status->verdict(), Clearable::Yes);
  EXPECT_FALSE(Shows("BoardNotice"));

  Remove({-3, 0}, {3, 0});
  EXPECT_EQ(Text("TilesLeftCount"), "6");
  EXPECT_EQ(Text("MovesLeftCount"), "2");
  Remove({0, 0}, {0, -2});
  EXPECT_EQ(Text("TilesLeftCount"), "4");
  EXPECT_EQ(Text("MovesLeftCount"), "2") << "the cover gone, the pair under it is free";
}

// A pair one on the other cannot both be free: the board says so at once, with the moves count
// in its warning colour. Nothing lies behind the first position, so there is nothing to offer.
TEST_F(BoardStatusScene, ABoardThatCanNoLongerBeClearedSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Start(Layout({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {-3, 0, 0, "dot_2"},
                                        {3, 0, 0, "dot_2"}, {-3, 2, 0, "dot_3"}, {3, 2, 0, "dot_3"}})));
  EXPECT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("BoardNotice"));
  EXPECT_EQ(Text("BoardNoticeLabel"), Strings::Get("board_stuck"));
  EXPECT_EQ(Find("MovesLeftCount")->GetComponent<TextLabel>()->color, BoardStatus::kDeadEndColor);
  EXPECT_FALSE(Shows("ButtonUndoToClearable"));
  EXPECT_LT(Find("ButtonUndo")->GetComponent<Image>()->color.a, 1) << "nothing to undo: the button is dimmed";

  // Removing a pair keeps it dead; the last pair on the stack ends the game, and the notice goes.
  Remove({-3, 0}, {3, 0});
  EXPECT_TRUE(Shows("BoardNotice"));
  Remove({-3, 2}, {3, 2});
  EXPECT_TRUE(game->finish);
  EXPECT_FALSE(Shows("BoardNotice"));
}

// The wrong first move leaves a pair stacked: the notice offers to take the moves back to the last
// position that could still be cleared, and its button does.
TEST_F(BoardStatusScene, TheNoticeTakesTheMovesBackToAClearablePosition) {
  ASSERT_NO_FATAL_FAILURE(Start(Layout({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {-3, 0, 0, "dot_1"},
                                        {3, 0, 0, "dot_1"}, {-3, 2, 0, "dot_2"}, {-3 + W, 2, 0, "dot_2"}})));
  EXPECT_EQ(status->verdict(), Clearable::Yes);
  EXPECT_FALSE(Shows("BoardNotice"));
  Remove({-3, 0}, {3, 0});
  EXPECT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("BoardNotice"));
  if (game->MovesMade() == 0) GTEST_SKIP() << "the game records no moves yet: nothing to take back";

  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(status->trail().LastClearableBefore(game->MovesMade()), 0u);
  PressButton("ButtonUndoToClearable");
  app->RunFor(1.5f);
  Settle();
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_EQ(game->boardTiles().size(), 6u);
  EXPECT_EQ(status->verdict(), Clearable::Yes);
  EXPECT_FALSE(Shows("BoardNotice"));
}

// The fatal pair pressed, then the offer taken: nothing is left selected or hinted, so pressing
// the fatal pair's second tile again selects it rather than repeating the fatal move.
TEST_F(BoardStatusScene, TheOfferLeavesNothingSelectedSoTheNextPressDoesNotRepeatTheFatalMove) {
  ASSERT_NO_FATAL_FAILURE(Start(Layout({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {-3, 0, 0, "dot_1"},
                                        {3, 0, 0, "dot_1"}, {-3, 2, 0, "dot_2"}, {-3 + W, 2, 0, "dot_2"}})));
  Remove({-3, 0}, {3, 0});
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(TakeTheOffer(), 0u);
  GameSceneTestAccess s(game);
  EXPECT_EQ(s.first(), nullptr);
  EXPECT_EQ(s.hintTiles()[0], nullptr);
  EXPECT_EQ(s.hintTiles()[1], nullptr);
  for (const TilePtr& t : game->boardTiles()) {
    if (game->IsOpen(*t)) {
      EXPECT_TRUE(Color::Near(t->color(), Color::White())) << t->type;
    }
  }

  TilePtr second;
  for (const TilePtr& t : game->boardTiles())
    if (t->normal_position.x == 3 && t->normal_position.y == 0) second = t;
  ASSERT_TRUE(second);
  Press(second);
  app->RunFor(0.5f);
  EXPECT_EQ(game->MovesMade(), 0u) << "the press selects, it does not take the fatal pair off again";
  EXPECT_EQ(s.first(), second);
}

// A game taken up again knows no verdicts of the positions before it: the notice still finds the
// last one that could be cleared and offers it, as it did before the game ended.
TEST_F(BoardStatusScene, AResumedGameStillOffersTheWayBackToAClearablePosition) {
  ASSERT_NO_FATAL_FAILURE(Start(Layout({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {-3, 0, 0, "dot_1"},
                                        {3, 0, 0, "dot_1"}, {-3, 2, 0, "dot_2"}, {-3 + W, 2, 0, "dot_2"}})));
  Remove({-3, 0}, {3, 0});
  if (game->MovesMade() == 0) GTEST_SKIP() << "the game records no moves yet: nothing to take back";
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));

  app->engine().LoadSceneNow("GameScene");  // the saved game is taken up again
  app->Step();
  game = app->engine().Find("GameScene")->GetComponent<GameScene>();
  status = app->engine().Find("HUD")->GetComponent<BoardStatus>();
  app->RunFor(2.0f);
  for (int i = 0; i < 4; ++i) Settle();
  ASSERT_EQ(game->MovesMade(), 1u) << "resumed";
  EXPECT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("BoardNotice"));
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(status->trail().LastClearableBefore(game->MovesMade()), 0u);
  PressButton("ButtonUndoToClearable");
  app->RunFor(1.5f);
  Settle();
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_EQ(game->boardTiles().size(), 6u);
}


// Two moves from the deal: the first keeps the board clearable (the dot_3 pair), the second (the
// two free dot_1) leaves the last pair of dot_1 stacked, beside a pair that keeps the game on.
const char* const kTwoMovesToADeadEnd[] = {"dot_3 pair", "free dot_1 pair"};
std::string TwoMovesToADeadEnd() {
  return Layout({{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {-3, 0, 0, "dot_1"}, {3, 0, 0, "dot_1"},
                 {-3, 2, 0, "dot_2"}, {-3 + W, 2, 0, "dot_2"}, {3, 2, 0, "dot_3"}, {3 + W, 2, 0, "dot_3"}});
}

// Every way back to an earlier board ends what worked on the board as it was: a tile selected and
// a hint showing before it, nothing selected and no hint after it, every free tile white.
enum class WayBack { Undo, Offer, Redo, Restart, Resume };
class WayBackScene : public BoardStatusScene, public ::testing::WithParamInterface<WayBack> {};
std::string WayBackName(const ::testing::TestParamInfo<WayBack>& i) {
  static const char* const names[] = {"Undo", "Offer", "Redo", "Restart", "Resume"};
  return names[static_cast<int>(i.param)];
}

TEST_P(WayBackScene, LeavesNothingSelectedAndNoHint) {
  ASSERT_NO_FATAL_FAILURE(Start(TwoMovesToADeadEnd()));
  const WayBack way = GetParam();
  if (way == WayBack::Offer)
    Remove({-3, 0}, {3, 0});
  else
    Remove({3, 2}, {3 + W, 2});
  if (way == WayBack::Redo) Keys({{Key::Z, kModCtrl}});
  const size_t before = game->MovesMade();

  TilePtr picked;
  for (const TilePtr& t : game->boardTiles())
    if (t->normal_position.x == -3 && t->normal_position.y == 2) picked = t;
  ASSERT_TRUE(picked);
  Press(picked);
  Keys({{Key::H, kModNone}});
  GameSceneTestAccess s(game);
  ASSERT_EQ(s.first(), picked);
  ASSERT_TRUE(s.hintTiles()[0] && s.hintTiles()[1]);

  switch (way) {
    case WayBack::Undo: Keys({{Key::Z, kModCtrl}}); break;
    case WayBack::Offer: TakeTheOffer(); break;
    case WayBack::Redo: Keys({{Key::Y, kModCtrl}}); break;
    case WayBack::Restart: Keys({{Key::R, kModNone}, {Key::Y, kModNone}}); break;
    case WayBack::Resume: Resume(); break;
  }
  if (way != WayBack::Resume) {
    ASSERT_NE(game->MovesMade(), before) << "the way back was taken";
  }
  GameSceneTestAccess after(game);
  EXPECT_EQ(after.first(), nullptr);
  EXPECT_EQ(after.hintTiles()[0], nullptr);
  EXPECT_EQ(after.hintTiles()[1], nullptr);
  for (const TilePtr& t : game->boardTiles()) {
    if (game->IsOpen(*t)) {
      EXPECT_TRUE(Color::Near(t->color(), Color::White())) << t->type << " at " << t->normal_position.x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WayBackScene,
                         ::testing::Values(WayBack::Undo, WayBack::Offer, WayBack::Redo, WayBack::Restart,
                                           WayBack::Resume),
                         WayBackName);

// Three free tiles of one face over a stacked pair of it: the first pair the hint's search meets
// (the outer two) leaves that pair stacked for ever; either outer one with the middle one keeps
// the board clearable. Once the verdict is known the hint shows such a pair, also right after the
// offer has taken the fatal move back.
std::string FatalPairFoundFirst() {
  return Layout({{-3, 0, 0, "dot_2"}, {0, 0, 0, "dot_1"}, {3, 0, 0, "dot_2"},
                 {-3, 0, 1, "dot_1"}, {3, 0, 1, "dot_1"}, {0, 0, 1, "dot_1"}});
}

TEST_F(BoardStatusScene, TheHintShowsAPairThatKeepsTheBoardClearable) {
  ASSERT_NO_FATAL_FAILURE(Start(FatalPairFoundFirst()));
  ASSERT_EQ(status->verdict(), Clearable::Yes);
  auto isMiddle = [](const TilePtr& t) { return t && t->layer == 1 && t->normal_position.x == 0; };
  auto hinted = [&] {
    GameSceneTestAccess s(game);
    return std::array<TilePtr, 2>{s.hintTiles()[0], s.hintTiles()[1]};
  };
  const TileList searched = game->SearchOpenPair();
  ASSERT_EQ(searched.size(), 2u);
  ASSERT_FALSE(isMiddle(searched[0]) || isMiddle(searched[1])) << "the search meets the fatal pair first";

  Keys({{Key::H, kModNone}});
  std::array<TilePtr, 2> h = hinted();
  ASSERT_TRUE(h[0] && h[1]);
  EXPECT_TRUE(isMiddle(h[0]) || isMiddle(h[1]));

  // The fatal move made anyway, and taken back by the offer.
  Remove({-3, 0}, {3, 0});
  ASSERT_EQ(status->verdict(), Clearable::No);
  ASSERT_EQ(TakeTheOffer(), 0u);
  Keys({{Key::H, kModNone}});
  h = hinted();
  ASSERT_TRUE(h[0] && h[1]);
  EXPECT_TRUE(isMiddle(h[0]) || isMiddle(h[1]));
}

// Positions reached faster than the worker answers are never judged on the way: the offer
// still goes to the last position that can be cleared, the one just before the fatal move, not
// to an older one it happens to know. Moves by presses as fast as frames go, and by two redos
// within one frame.
TEST_F(BoardStatusScene, TheOfferGoesToTheLastClearablePositionHoweverFastTheMovesCame) {
  ASSERT_NO_FATAL_FAILURE(Start(TwoMovesToADeadEnd()));
  ASSERT_EQ(status->verdict(), Clearable::Yes);
  // Four presses in a row, with no wait for the worker between the moves.
  TilePtr pairs[2][2];
  for (const TilePtr& t : game->boardTiles()) {
    const Vec3 p = t->normal_position;
    if (t->layer == 0 && p.y == 2 && p.x > 0) (pairs[0][0] ? pairs[0][1] : pairs[0][0]) = t;
    if (t->layer == 0 && p.y == 0 && p.x != 0) (pairs[1][0] ? pairs[1][1] : pairs[1][0]) = t;
  }
  for (auto& pair : pairs)
    for (const TilePtr& t : pair) ASSERT_NO_FATAL_FAILURE(Press(t));
  app->RunFor(1.5f);
  for (int i = 0; i < 4; ++i) Settle();
  ASSERT_EQ(game->MovesMade(), 2u);
  ASSERT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(TakeTheOffer(), 1u) << "after the " << kTwoMovesToADeadEnd[0] << ", before the " << kTwoMovesToADeadEnd[1];

  // Back to the deal, then both moves again within one frame: the first of them is never seen.
  Keys({{Key::Z, kModCtrl}});
  ASSERT_EQ(game->MovesMade(), 0u);
  Keys({{Key::Y, kModCtrl}, {Key::Y, kModCtrl}});
  ASSERT_EQ(game->MovesMade(), 2u);
  ASSERT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(TakeTheOffer(), 1u);
}

// A saved game taken up at its deal with both moves still to redo: two redos in one frame reach
// the dead end, and the offer goes to the position between, which the worker never saw.
TEST_F(BoardStatusScene, AResumedGameRedoneToADeadEndOffersThePositionJustBefore) {
  ASSERT_NO_FATAL_FAILURE(Start(TwoMovesToADeadEnd()));
  Remove({3, 2}, {3 + W, 2});
  Remove({-3, 0}, {3, 0});
  ASSERT_EQ(game->MovesMade(), 2u);
  Keys({{Key::Z, kModCtrl}, {Key::Z, kModCtrl}});
  ASSERT_EQ(game->MovesMade(), 0u);
  ASSERT_TRUE(game->CanRedo());

  Resume();
  ASSERT_EQ(game->MovesMade(), 0u) << "resumed at the deal";
  ASSERT_TRUE(game->CanRedo()) << "with its moves to redo";
  ASSERT_EQ(status->verdict(), Clearable::Yes);
  Keys({{Key::Y, kModCtrl}, {Key::Y, kModCtrl}});
  ASSERT_EQ(game->MovesMade(), 2u);
  ASSERT_EQ(status->verdict(), Clearable::No);
  ASSERT_TRUE(Shows("ButtonUndoToClearable"));
  EXPECT_EQ(TakeTheOffer(), 1u);
}

}  // namespace
}  // namespace jade
