#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "audio/event_manager.h"
#include "board/board_verdict.h"
#include "board/layout_solver.h"
#include "game/play_fit.h"
#include "support/game_fixture.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/time.h"
#include "support/scoped_env.h"

namespace jade::testing {
namespace {

constexpr float W = 0.82f;

class GameSceneTest : public GameFixture {
 protected:
  void WriteRow() {
    // Only the ends are free: the outer pair first, then the inner one.
    WriteTiles("Row", {{-1.5f * W, 0, 0, "dot_1"}, {-0.5f * W, 0, 0, "bamboo_2"}, {0.5f * W, 0, 0, "bamboo_2"},
                       {1.5f * W, 0, 0, "dot_1"}});
  }
};

TEST_F(GameSceneTest, AWholeGamePlayedByPressesStoresItsResults) {
  WriteRow();
  Preferences::SetInt("Rate", -1);  // no prompt in the way
  StartGame("Row");
  ASSERT_EQ(state().tiles().size(), 4u);
  const TileList dealt = state().tiles();
  PlayToTheEnd();
  EXPECT_TRUE(game->finish);
  // The box keeps the last pair, the inner one; the outer pair's nodes are gone.
  ASSERT_EQ(state().collected().size(), 2u);
  for (const TilePtr& t : dealt) {
    const bool inner = std::abs(t->normal_position.x) < W;
    EXPECT_EQ(std::count(state().collected().begin(), state().collected().end(), t), inner ? 1 : 0);
    EXPECT_EQ(t->node->destroyed(), !inner);
  }
  EXPECT_TRUE(game->finishDialog->activeSelf());
  const float best = Preferences::GetFloat("RowBST", 0);
  EXPECT_GT(best, 0);
  EXPECT_EQ(Preferences::GetInt("RowPLD", 0), 1);
  EXPECT_TRUE(game->finishDialogRibbon->activeSelf()) << "the first finished game is a best time";
  EXPECT_TRUE(game->starsParticles->activeSelf());
  EXPECT_EQ(game->finishDialogLabels[3]->text, Strings::Get("games_played") + " 1");
  EXPECT_EQ(game->finishDialogLabels[1]->text.substr(Strings::Get("your_time").size()),
            " " + GameScene::TimeText(best));

  // The replay button loads a new game on the same layout; a slower game keeps the best time.
  game->OnReplay();
  app.RunFor(0.5f);
  StartGame("Row", 4.0f);
  PlayToTheEnd(1.0f);
  EXPECT_TRUE(game->finish);
  EXPECT_EQ(Preferences::GetFloat("RowBST", 0), best);
  EXPECT_EQ(Preferences::GetInt("RowPLD", 0), 2);
  EXPECT_FALSE(game->finishDialogRibbon->activeSelf());
  EXPECT_FALSE(game->starsParticles->activeSelf());

  // And the results were saved, not only kept in memory.
  Preferences::Close();
  Preferences::Open(dir / "prefs.txt");
  EXPECT_EQ(Preferences::GetInt("RowPLD", 0), 2);
}

TEST_F(GameSceneTest, TwoStackedTilesLeftEndTheGameWhateverLayerTheLastPairCameFrom) {
  // Two tiles left over and a pair to remove; the pair lies on `pairLayer`.
  struct Case {
    int pairLayer;
    bool stacked;  // the two left over lie one on the other
  } cases[] = {{0, true}, {1, true}, {2, true}, {0, false}, {1, false}};
  Preferences::SetInt("Rate", -1);
  for (const Case& c : cases) {
    const std::string name = "layer " + std::to_string(c.pairLayer) + (c.stacked ? " stacked" : " apart");
    const float upperX = c.stacked ? -0.06f : -5;
    WriteTiles("Dead", {{0, 0, 0, "dot_1"}, {upperX, 0.06f, 1, "dot_2"}, {3, 0, c.pairLayer, "bamboo_1"},
                        {3 + 2 * W, 0, c.pairLayer, "bamboo_1"}});
    const int played = Preferences::GetInt("DeadPLD", 0);
    StartGame("Dead");
    TileList pair;
    for (auto& t : state().tiles())
      if (t->normal_position.x >= 3) pair.push_back(t);
    ASSERT_EQ(pair.size(), 2u);
    PressTile(pair[0]);
    PressTile(pair[1]);
    app.RunFor(1.5f);
    EXPECT_EQ(game->finish, c.stacked) << name;
    EXPECT_EQ(state().tiles().size(), 2u) << name << ": the two stay in the list";
    app.RunFor(1.5f);
    Bounds view = game->CameraBounds();
    for (auto& t : state().tiles()) {
      const float y = t->node->position().y;
      EXPECT_EQ(y > view.max.y || y < view.min.y, c.stacked) << name << ": the stack slides off the screen";
    }
    EXPECT_EQ(Preferences::GetInt("DeadPLD", 0), played + (c.stacked ? 1 : 0)) << name;
  }
}

TEST_F(GameSceneTest, PressesSelectShakeAndMatch) {
  WriteTiles("Sel", {{0, 0, 0, "flower_1"}, {W, 0, 0, "dot_3"}, {2 * W, 0, 0, "flower_2"}, {5, 0, 0, "dot_3"},
                     {W, 0, 1, "dot_9"}, {8, 0, 0, "dot_9"}, {5 - W, 0, 0, "wind_1"}, {5 + W, 0, 0, "wind_1"}});
  Preferences::SetInt("Rate", -1);
  SoundLog sounds;
  StartGame("Sel");
  auto find = [&](float x, int layer) {
    for (auto& t : state().tiles())
      if (std::abs(t->normal_position.x - x) < 1e-3f && t->layer == layer) return t;
    return TilePtr();
  };
  TilePtr left = find(0, 0), right = find(2 * W, 0), top = find(W, 1), closed = find(5, 0);
  // The upper tile is taken where two layers overlap.
  PressTile(top);
  EXPECT_EQ(state().first(), top);
  PressTile(top);
  EXPECT_EQ(state().first(), nullptr) << "pressing the selected tile again clears it";
  EXPECT_EQ(top->color(), Color::White());
  // With a tile selected, a closed tile shakes and the selection stays.
  PressTile(left);
  ASSERT_EQ(state().first(), left);
  ASSERT_FALSE(game->IsOpen(*closed));
  PressTile(closed);
  EXPECT_NE(closed->node->rotation(), 0) << "the closed tile shakes";
  EXPECT_EQ(state().first(), left);
  EXPECT_EQ(closed->color(), rules::kFogColor) << "and is not selected";
  app.RunFor(0.5f);
  EXPECT_EQ(closed->node->rotation(), 0);
  // Empty space does nothing.
  app.PointerDown({5, 5});
  app.Step();
  EXPECT_EQ(state().first(), left);
  // Two different flowers are a pair (their faces may have been relabelled, but the pair of
  // layout faces flower_1/flower_2 only matches when both land in one family: check the rule).
  bool match = TilesMatch(*left, *right);
  PressTile(right);
  if (match) {
    EXPECT_EQ(state().tiles().size(), 6u);
    EXPECT_EQ(sounds.Count("shuh"), 1);
  } else {
    EXPECT_EQ(state().tiles().size(), 8u);
    EXPECT_EQ(state().first(), nullptr) << "a free tile that does not match clears the selection";
    EXPECT_EQ(sounds.Count("shuh"), 0);
  }
}

TEST_F(GameSceneTest, ClosedTileShakesThroughMinusTenPlusTenAndBack) {
  WriteTiles("Shake", {{0, 0, 0, "dot_1"}, {-W, 0, 0, "dot_2"}, {W, 0, 0, "dot_2"}, {6, 0, 0, "dot_1"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Shake");
  TilePtr middle;
  for (auto& t : state().tiles())
    if (std::abs(t->normal_position.x) < 1e-3f) middle = t;
  ASSERT_FALSE(game->IsOpen(*middle));
  game->StartTask(game->ShakeEffect(middle));
  float lo = 0, hi = 0;
  int frames = 0;
  for (; frames < 60; ++frames) {
    app.Step();
    lo = std::min(lo, middle->node->rotation());
    hi = std::max(hi, middle->node->rotation());
    if (frames > 5 && middle->node->rotation() == 0) break;
  }
  EXPECT_FLOAT_EQ(lo, -10);
  EXPECT_FLOAT_EQ(hi, 10);
  EXPECT_NEAR(frames * HeadlessApp::kFrame, 0.36f, 0.06f);
}

TEST_F(GameSceneTest, PauseSoundPanelAndRatePromptStopTheTimerAndTheBoard) {
  WriteRow();
  Preferences::SetInt("Rate", 6);  // this start makes it 7: the prompt shows
  StartGame("Row", 0.25f);
  EXPECT_FALSE(game->finish);
  app.RunFor(0.5f);
  EXPECT_TRUE(game->finish) << "the prompt sets finish";
  EXPECT_TRUE(game->rateDialog->activeSelf());
  EXPECT_EQ(Preferences::GetInt("Rate", 0), 7);
  EXPECT_EQ(app.engine().Find("RateMessageLabel")->GetComponent<TextLabel>()->text,
            Strings::Get("rate_messge") + "Google Play");
  float t = state().timer();
  app.RunFor(1);
  EXPECT_EQ(state().timer(), t);
  game->OnRateNo();
  EXPECT_FALSE(game->finish);
  EXPECT_EQ(Preferences::GetInt("Rate", 0), 7);
  app.RunFor(1.5f);
  EXPECT_GT(state().timer(), t);

  // Pause: the timer stands; the press that ends the pause also reaches the board.
  SoundLog sounds;
  game->OnPause();
  EXPECT_TRUE(state().pause());
  EXPECT_TRUE(game->pauseLabel->activeSelf());
  t = state().timer();
  app.RunFor(1);
  EXPECT_EQ(state().timer(), t);
  TileList pair = game->SearchOpenPair();
  PressTile(pair[0]);
  EXPECT_FALSE(state().pause());
  EXPECT_EQ(state().first(), pair[0]);
  EXPECT_EQ(sounds.Count("enable"), 2);

  // Sound panel: a press high above it closes it and is a board press too; lower presses not.
  game->OnSound();
  EXPECT_TRUE(state().soundPanelOpened());
  EXPECT_TRUE(state().pause());
  app.RunFor(0.5f);
  t = state().timer();
  app.Click({640, 10});
  EXPECT_TRUE(state().soundPanelOpened());
  EXPECT_EQ(state().timer(), t);
  app.Click({640, 700});
  EXPECT_FALSE(state().soundPanelOpened());
  app.RunFor(0.2f);
  EXPECT_GT(state().timer(), t);

  // The slider stores and saves at once.
  auto* slider = app.engine().Find("SoundSlider")->GetComponent<Slider>();
  slider->SetValueWithoutNotify(0.25f);
  game->OnSoundSlider();
  Preferences::Close();
  Preferences::Open(dir / "prefs.txt");
  EXPECT_FLOAT_EQ(Preferences::GetFloat("SoundVolume", 0), 0.25f);
}

TEST_F(GameSceneTest, ResumeDropsTheOverlayToNearlyClearAtOnceThenFadesIt) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  StartGame("Row");
  game->OnPause();
  app.RunFor(0.3f);
  EXPECT_FLOAT_EQ(game->fade->color.a, 0.65f);
  EXPECT_TRUE(game->fade->raycastTarget);
  game->OnPause();
  EXPECT_FLOAT_EQ(game->fade->color.a, 0.06f);
  EXPECT_FALSE(game->fade->raycastTarget);
  EXPECT_FALSE(game->pauseLabel->activeSelf());
  app.RunFor(0.2f);
  EXPECT_EQ(game->fade->color.a, 0);
}

// The panel closes on a press higher than one and a half times its height on screen, whatever the
// canvas scale: a press inside it or just above it leaves it open and does not reach the board.
TEST_F(GameSceneTest, SoundPanelClosesOnlyAboveOneAndAHalfTimesItsHeightOnScreen) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  StartGame("Row");
  auto* canvas = app.engine().Find("Canvas")->GetComponent<Canvas>();
  struct Case {
    float scale;
    float y;  // screen pixels; the panel is 200 canvas units high
    bool closes;
  } cases[] = {{1, 299, false}, {1, 301, true},  {2, 350, false}, {2, 599, false},
               {2, 601, true},  {0.5f, 149, false}, {0.5f, 151, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", y " << c.y);
    canvas->scaleFactor = c.scale;
    game->OnSound();
    app.RunFor(0.5f);
    ASSERT_TRUE(state().soundPanelOpened());
    ASSERT_FLOAT_EQ(game->soundPanel->GetComponent<RectTransform>()->WorldRect().height, 200 * c.scale);
    const float t = state().timer();
    app.Click({100, c.y});
    EXPECT_EQ(state().soundPanelOpened(), !c.closes);
    EXPECT_EQ(state().pause(), !c.closes);
    if (state().soundPanelOpened()) {
      EXPECT_EQ(state().timer(), t) << "the press did not reach the game";
      game->OnSound();
    }
    app.RunFor(0.5f);
  }
}

// A pause (or the sound panel) that was on before the rate prompt came is still on, dimmed and
// catching presses, after the prompt is answered; the next press ends it as usual.
TEST_F(GameSceneTest, AnsweringTheRatePromptKeepsAnEarlierPause) {
  WriteRow();
  ScopedEnv env;
  env.Set("JADE_URL_OPENER", "/bin/true");
  struct Case {
    bool soundPanel;
    bool rate;
  } cases[] = {{false, false}, {false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.soundPanel ? "sound panel" : "pause") << (c.rate ? ", rate" : ", not now"));
    Preferences::SetInt("Rate", 6);  // this start makes it 7: the prompt shows after 0.5 s
    StartGame("Row", 0.25f);
    c.soundPanel ? game->OnSound() : game->OnPause();
    app.RunFor(0.5f);
    ASSERT_TRUE(game->rateDialog->activeSelf());
    c.rate ? game->OnRateYes() : game->OnRateNo();
    app.RunFor(0.5f);
    EXPECT_FALSE(game->finish);
    EXPECT_FALSE(game->rateDialog->activeSelf());
    EXPECT_TRUE(state().pause());
    EXPECT_FLOAT_EQ(game->fade->color.a, 0.65f) << "still dimmed";
    EXPECT_TRUE(game->fade->raycastTarget);
    EXPECT_EQ(game->pauseLabel->activeSelf(), !c.soundPanel);
    const float t = state().timer();
    app.RunFor(0.5f);
    EXPECT_EQ(state().timer(), t);

    app.Click({100, 700});
    EXPECT_FALSE(state().pause());
    EXPECT_FALSE(state().soundPanelOpened());
    app.RunFor(0.5f);
    EXPECT_EQ(game->fade->color.a, 0);
    EXPECT_FALSE(game->fade->raycastTarget);
    EXPECT_GT(state().timer(), t);
  }
}

TEST_F(GameSceneTest, BestTimeIsReplacedOnlyByAFasterGame) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  struct Case {
    float stored;  // 0: none yet
    float kept;
    bool ribbon, stars;
  } cases[] = {{0, 42.5f, true, true}, {50, 42.5f, true, true}, {42.5f, 42.5f, false, true}, {30, 30, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StartGame("Row");
    Preferences::SetFloat("RowBST", c.stored);
    Preferences::SetInt("RowPLD", 3);
    state().timer() = 42.5f;
    game->finish = true;
    game->StartTask(game->FinishCorotine());
    app.RunFor(1.5f);
    EXPECT_EQ(Preferences::GetFloat("RowBST", -1), c.kept);
    EXPECT_EQ(Preferences::GetInt("RowPLD", 0), 4);
    EXPECT_EQ(game->finishDialogRibbon->activeSelf(), c.ribbon);
    EXPECT_EQ(game->starsParticles->activeSelf(), c.stars);
    EXPECT_EQ(game->finishDialogLabels[2]->text, Strings::Get("best_time") + " " + GameScene::TimeText(c.kept));
  }
}

TEST_F(GameSceneTest, ProvisionalCameraSizeFollowsTheOrientation) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  StartGame("Row");
  struct Case {
    int w, h;
    float size;
  } cases[] = {{1280, 800, 3.5f}, {800, 1280, 5.5f}, {900, 900, 5.5f}};
  for (const Case& c : cases) {
    app.Resize(c.w, c.h);
    game->UpdateCameraSize();
    EXPECT_EQ(camera()->orthographicSize, c.size) << c.w << "x" << c.h;
  }
}

TEST_F(GameSceneTest, RateCounterRunsOnAndAnswersStick) {
  WriteRow();
  Preferences::SetInt("Rate", 0);
  for (int i = 1; i <= 6; ++i) {
    StartGame("Row", 1);
    EXPECT_FALSE(game->rateDialog->activeSelf());
    EXPECT_EQ(Preferences::GetInt("Rate", 0), i);
  }
  StartGame("Row", 1);
  EXPECT_TRUE(game->rateDialog->activeSelf());
  ::setenv("JADE_URL_OPENER", "/bin/true", 1);
  game->OnRateYes();
  EXPECT_EQ(Preferences::GetInt("Rate", 0), -1);
  StartGame("Row", 1);
  EXPECT_EQ(Preferences::GetInt("Rate", 0), -1);
  EXPECT_FALSE(game->rateDialog->activeSelf());
}

TEST_F(GameSceneTest, HintShowsTheFirstPairAndSwaysTowardsFreeSides) {
  // A (free, neighbour on its left) and B (free, nothing on its right).
  WriteTiles("Hint", {{-W, 0, 0, "wind_1"}, {0, 0, 0, "dot_5"}, {4, 0, 0, "dot_5"}, {-6, 0, 0, "wind_2"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Hint");
  CapturingLogSink log;
  SoundLog sounds;
  game->OnHint();
  auto& slots = state().hintTiles();
  ASSERT_TRUE(slots[0] && slots[1]);
  TileList pair = game->SearchOpenPair();
  EXPECT_EQ(slots[0], pair[0]);
  EXPECT_EQ(slots[1], pair[1]);
  EXPECT_EQ(sounds.Count("hint"), 1);
  auto lines = log.Lines();
  std::vector<std::string> hintLines;
  for (auto& l : lines)
    if (l.rfind("[", 0) == 0) hintLines.push_back(l.substr(0, l.find(':') + 1));
  EXPECT_EQ(hintLines, (std::vector<std::string>{"[1] type:", "[1] group:", "[2] type:", "[2] group:"}));
  EXPECT_EQ(slots[0]->color(), state().hintColor());
  TilePtr a = slots[0], b = slots[1];
  const Tile* leftOfA = GameScene::GetTileAtPosition(a->normal_position - Vec3(W, 0, 0), *a, state().tiles());
  const Tile* rightOfB = GameScene::GetTileAtPosition(b->normal_position + Vec3(W, 0, 0), *b, state().tiles());
  app.RunFor(0.25f);
  EXPECT_EQ(a->node->position().x > a->normal_position.x, leftOfA != nullptr);
  EXPECT_EQ(b->node->position().x < b->normal_position.x, rightOfB != nullptr);
  EXPECT_LE(std::abs(a->node->position().x - a->normal_position.x), 0.07f + 1e-5f);

  // A second hint shows the same pair and restarts from rest.
  game->OnHint();
  EXPECT_EQ(state().hintTiles()[0], a);
  EXPECT_EQ(a->node->position(), a->normal_position);

  // Removing the pair clears both slots and puts the tiles back.
  PressTile(a);
  PressTile(b);
  EXPECT_EQ(state().hintTiles()[0], nullptr);
  EXPECT_EQ(state().hintTiles()[1], nullptr);
  EXPECT_FALSE(a->corotine);

  // Time scale 0: no sound, no hint.
  Time::SetTimeScale(0);
  sounds.names.clear();
  game->OnHint();
  EXPECT_EQ(sounds.Count("hint"), 0);
  EXPECT_EQ(state().hintTiles()[0], nullptr);
  Time::SetTimeScale(1);
}

// A tile left tinted by a hint that is over reads as selected: a hint losing one tile to a pair,
// and a hint followed by another, leave no tinted or swaying tile behind.
TEST_F(GameSceneTest, AHintThatIsOverLeavesNoTileTinted) {
  WriteTiles("Hint2", {{0, 0, 0, "dot_5"}, {2 * W, 0, 0, "dot_5"}, {4 * W, 0, 0, "dot_5"}, {6 * W, 0, 0, "dot_5"},
                       {8 * W, 0, 0, "wind_1"}, {10 * W, 0, 0, "wind_1"}});
  Preferences::SetInt("Rate", -1);
  auto over = [&](const TilePtr& t) {
    EXPECT_EQ(t->color(), Color::White());
    EXPECT_FALSE(t->corotine);
    EXPECT_EQ(t->node->position(), t->normal_position);
  };
  {
    StartGame("Hint2");
    game->OnHint();
    const TilePtr a = state().hintTiles()[0], b = state().hintTiles()[1];
    ASSERT_TRUE(a && b);
    app.RunFor(0.25f);
    // a taken with a third tile of its face, not with b.
    TilePtr third;
    for (const TilePtr& t : state().tiles())
      if (t != a && t != b && t->type == a->type) third = t;
    ASSERT_TRUE(third);
    PressTile(a);
    PressTile(third);
    EXPECT_EQ(state().hintTiles()[0], nullptr);
    EXPECT_EQ(state().hintTiles()[1], nullptr);
    over(b);
  }
  {
    StartGame("Hint2");
    game->OnHint();
    const TilePtr a = state().hintTiles()[0], b = state().hintTiles()[1];
    ASSERT_TRUE(a && b);
    app.RunFor(0.25f);
    // Another pair known to keep the board clearable: the next hint shows it instead.
    std::vector<size_t> others;  // the deal renames the faces: the pair of the other face
    for (size_t k = 0; k < state().tiles().size(); ++k)
      if (state().tiles()[k]->type != a->type) others.push_back(k);
    ASSERT_EQ(others.size(), 2u);
    game->KnowKeepingPair(game->boardVersion(), {others[0], others[1]});
    game->OnHint();
    EXPECT_EQ(state().hintTiles()[0], state().tiles()[others[0]]);
    over(a);
    over(b);
  }
}

TEST_F(GameSceneTest, ShuffleKeepsThePlacesAndFindsAPair) {
  // Eight tiles in two rows: the middle ones closed; faces in pairs.
  WriteTiles("Mix", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_3"}, {3 * W, 0, 0, "dot_4"},
                     {0, 1, 0, "dot_4"}, {W, 1, 0, "dot_3"}, {2 * W, 1, 0, "dot_2"}, {3 * W, 1, 0, "dot_1"},
                     {1.5f * W, 0.5f, 1, "wind_1"}, {1.5f * W - 0.06f, 0.56f, 2, "wind_1"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Mix");
  auto placeSet = [&] {
    std::multiset<std::tuple<int, float, float, int>> s;
    for (auto& t : state().tiles()) s.insert({t->layer, t->normal_position.x, t->normal_position.y, t->renderer->sortingOrder});
    return s;
  };
  auto faces = [&] {
    std::multiset<std::string> s;
    for (auto& t : state().tiles()) s.insert(t->type);
    return s;
  };
  auto before = placeSet();
  auto facesBefore = faces();
  game->OnHint();
  TilePtr selected = state().tiles()[0];
  SoundLog sounds;
  game->OnShuffle();
  EXPECT_TRUE(state().shuffling());
  EXPECT_EQ(state().hintTiles()[0], nullptr) << "a shuffle clears the hint";
  game->OnShuffle();  // ignored while one runs
  EXPECT_EQ(sounds.Count("touch"), 2);
  app.RunFor(1);
  EXPECT_FALSE(state().shuffling());
  EXPECT_EQ(placeSet(), before);
  EXPECT_EQ(faces(), facesBefore);
  for (auto& t : state().tiles()) EXPECT_EQ(t->node->position(), t->normal_position);
  EXPECT_FALSE(game->SearchOpenPair().empty());
  (void)selected;
}

TEST_F(GameSceneTest, ShuffleOfABoardWhereEveryDrawFailsEndsAndKeepsTheLastDraw) {
  // A tower of ten: only its top is free, so no draw can put a pair on two free places.
  const char* faces[] = {"dot_1", "dot_1", "dot_2", "dot_2", "dot_3", "dot_3", "dot_4", "dot_4", "dot_5", "dot_5"};
  std::string xml = "<set layers=\"10\">";
  for (int l = 0; l < 10; ++l)
    xml += "<layer id=\"" + std::to_string(l) + "\"><tile x=\"0\" y=\"0\" s=\"" + std::to_string(l) +
           "\" type=\"" + faces[l] + "\"/></layer>";
  WriteLayout("Tower", xml + "</set>");
  Preferences::SetInt("Rate", -1);
  StartGame("Tower");
  const TileList before = state().tiles();
  game->OnShuffle();
  app.RunFor(1.5f);
  EXPECT_FALSE(state().shuffling());
  EXPECT_NE(state().tiles(), before) << "the last of the failed draws stands";
  for (size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(state().tiles()[k]->layer, static_cast<int>(9 - k)) << "every index keeps its layer";
    EXPECT_EQ(state().tiles()[k]->node->position(), state().tiles()[k]->normal_position);
  }
  EXPECT_TRUE(game->SearchOpenPair().empty());
}

// A shuffle of a fresh deal on the shipped layouts, counted over seeds: most of the draws that
// pass leave a board that can no longer be cleared (five of these thirty when the first that
// passes stands), so the shuffle takes one the solver finds can be, when its budget finds one.
TEST_F(GameSceneTest, ShufflesOfFreshDealsPreferABoardThatCanBeCleared) {
  Preferences::SetInt("Rate", -1);
  const int layouts[] = {0, 4, 9, 13, 20, 28};
  int shuffles = 0, clearable = 0;
  for (int k : layouts) {
    std::ifstream in(std::filesystem::path(JADE_TEST_ASSETS) / "Shapes" / ("Shape" + std::to_string(k) + ".xml"));
    const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (int seed = 0; seed < 5; ++seed) {
      const std::string name = "Shape" + std::to_string(k) + "_" + std::to_string(seed);  // a fresh deal each
      WriteLayout(name, xml);
      FixShuffleSeeds(static_cast<uint32_t>(1000 * k + 17 * seed));
      StartGame(name);
      ASSERT_FALSE(state().tiles().empty()) << name;
      game->OnShuffle();
      app.RunFor(1.0f);
      ASSERT_FALSE(state().shuffling());
      ASSERT_FALSE(game->SearchOpenPair().empty()) << "a pair on free places, as before";
      const Log::Quiet quiet;
      clearable += JudgeClearable(StateOfTiles(state().tiles()), 1'000'000) == Clearable::Yes;
      ++shuffles;
    }
  }
  FixShuffleSeeds(std::nullopt);
  RecordProperty("clearable", clearable);
  EXPECT_GE(clearable * 3, shuffles) << clearable << " of " << shuffles << " shuffles left a board that can be cleared";
}

// A board that no draw leaves clearable: a stack of three beside a tile on its own, two faces.
// The only draws that pass put the same face on the top and beside, leaving the other two
// stacked. The shuffle then keeps the first draw that passed, as it always did.
TEST_F(GameSceneTest, ShuffleOfABoardNoDrawLeavesClearableKeepsTheFirstDrawThatPasses) {
  WriteTiles("Stack", {{0, 0, 0, "dot_1"}, {-0.06f, 0.06f, 1, "dot_1"}, {-0.12f, 0.12f, 2, "dot_2"}, {4, 0, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  FixShuffleSeeds(5);
  StartGame("Stack");
  // The draw the plain rule keeps, from the same seeds on a copy of the board.
  const TileList before = state().tiles();
  BoardState expected = StateOfTiles(before);
  std::vector<std::tuple<int, float, float>> places;
  for (const TilePtr& t : before) places.emplace_back(t->layer, t->normal_position.x, t->normal_position.y);
  const std::vector<size_t> freePlaces = rules::FreeIndices(expected);
  FixShuffleSeeds(99);
  rules::DrawShuffle(expected, freePlaces, 200);
  FixShuffleSeeds(99);
  game->OnShuffle();
  app.RunFor(1.5f);
  FixShuffleSeeds(std::nullopt);
  ASSERT_FALSE(state().shuffling());
  ASSERT_EQ(state().tiles().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(state().tiles()[k]->type, before[expected.board[k].tile]->type) << k;
    EXPECT_EQ(state().tiles()[k]->layer, std::get<0>(places[k])) << "every index keeps its place";
  }
  EXPECT_FALSE(game->SearchOpenPair().empty());
  const Log::Quiet quiet;
  EXPECT_EQ(JudgeClearable(StateOfTiles(state().tiles()), 1'000'000), Clearable::No);
}

TEST_F(GameSceneTest, ZoomStepsAndBounds) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  StartGame("Row");
  Camera* cam = camera();
  struct Case {
    float from;
    bool in;
    float to;
  } cases[] = {{3.1f, true, 3.0f}, {3.0f, true, 3.0f}, {7.4f, false, 7.5f}, {9.0f, true, 7.5f}, {5.0f, false, 5.2f}};
  for (auto& c : cases) {
    cam->orthographicSize = c.from;
    c.in ? game->OnZoomIn() : game->OnZooOut();
    app.RunFor(0.2f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, c.to) << c.from;
  }
  // Two quick presses are two steps: the second heads on from where the first was heading.
  cam->orthographicSize = 5.5f;
  game->OnZoomIn();
  app.RunFrames(4);
  ASSERT_GT(cam->orthographicSize, 5.3f) << "still on the way";
  game->OnZoomIn();
  app.RunFor(0.3f);
  EXPECT_NEAR(cam->orthographicSize, 5.1f, 1e-5);
}

// A tall window fits a wide board at a size beyond the zoom range: zooming back out must still
// reach that fit, with the whole board in view again.
TEST_F(GameSceneTest, ZoomOutReachesTheFitOfATallWindow) {
  WriteTiles("Wide", {{-4.5f, -3, 0, "dot_1"}, {4.5f, 3, 0, "dot_1"}, {-4.5f, 3, 0, "dot_2"}, {4.5f, -3, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  app.Resize(1170, 2532);
  StartGame("Wide");
  Camera* cam = camera();
  const float fitted = cam->orthographicSize;
  ASSERT_GT(fitted, 7.5f) << "the case needs a fit beyond the fixed range";
  game->OnZoomIn();
  app.RunFor(0.3f);
  ASSERT_LT(cam->orthographicSize, fitted);
  for (int i = 0; i < 40 && cam->orthographicSize < fitted; ++i) {
    game->OnZooOut();
    app.RunFor(0.3f);
  }
  EXPECT_FLOAT_EQ(cam->orthographicSize, fitted);
  const Bounds view = game->CameraBounds();
  for (const TilePtr& t : state().tiles()) {
    const Bounds b = TileFootprint(t->normal_position);
    EXPECT_GE(b.min.x, view.min.x);
    EXPECT_LE(b.max.x, view.max.x);
  }
  // Further presses stay at the fit.
  game->OnZooOut();
  app.RunFor(0.3f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, fitted);
}

// On a touch screen a tap presses a tile when the finger lifts, so that a press can still become
// a pinch: two fingers zoom about their midpoint, keeping the board point under them, and press
// nothing.
TEST_F(GameSceneTest, FingersTapOnReleaseAndPinchToZoom) {
  WriteTiles("Corners", {{-4.5f, -3, 0, "dot_1"}, {4.5f, 3, 0, "dot_1"}, {-4.5f, 3, 0, "dot_2"}, {4.5f, -3, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Corners");
  Camera* cam = camera();
  const float fitted = cam->orthographicSize;
  const TilePtr end = state().tiles().front();
  const Vec2 at = ScreenOf(end);

  Input::SetPointerIsTouch(true);
  app.PointerDown(at);
  app.Step();
  EXPECT_EQ(state().first(), nullptr) << "not yet: the finger is still down";
  app.PointerUp(at);
  app.Step();
  EXPECT_EQ(state().first(), end);
  PressTile(end);  // and off again
  ASSERT_EQ(state().first(), nullptr);

  // A pinch that starts on a tile, its fingers about a point off the window's centre.
  const Vec2 mid{0.5f * static_cast<float>(app.engine().screenWidth()) + 120,
                 0.5f * static_cast<float>(app.engine().screenHeight()) - 80};
  const Vec3 under = cam->ScreenToWorldPoint(mid);
  app.PointerDown(at);
  Input::PinchStart(mid);
  app.Step();
  Input::PinchMove(1.5f, mid);
  app.Step();
  EXPECT_NEAR(cam->orthographicSize, std::max(3.0f, fitted / 1.5f), 1e-4f);
  const Vec3 still = cam->ScreenToWorldPoint(mid);
  EXPECT_NEAR(still.x, under.x, 1e-3f);
  EXPECT_NEAR(still.y, under.y, 1e-3f);
  Input::PinchEnd();
  app.PointerUp(at);
  app.Step();
  EXPECT_EQ(state().first(), nullptr) << "a pinch presses no tile";

  // Fingers together zoom out, never beyond the fitted view.
  app.PointerDown(at);
  Input::PinchStart(mid);
  app.Step();
  Input::PinchMove(0.1f, mid);
  app.Step();
  Input::PinchEnd();
  app.PointerUp(at);
  app.Step();
  EXPECT_FLOAT_EQ(cam->orthographicSize, std::max(7.5f, fitted));
  EXPECT_EQ(state().first(), nullptr);
  Input::SetPointerIsTouch(false);
}

// The camera takes the play screen's fit after loading and again on the frame after any change of
// the window, its height alone too; zooms and removals in between leave it alone.
TEST_F(GameSceneTest, CameraRefitsWhenTheWindowChanges) {
  WriteTiles("Wide", {{-4.1f, -3, 0, "dot_1"}, {4.1f, 3, 0, "dot_1"}, {0, 0, 0, "dot_2"}, {0.82f, 0, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  auto fitted = [&] {
    const Engine& e = app.engine();
    return FitPlayScreen(e.screenWidth(), e.screenHeight(), TileFootprints(RestsOf(state().tiles()), {0, 0})).cameraSize;
  };
  app.Resize(1920, 1080);
  StartGame("Wide");
  ASSERT_EQ(state().tiles().size(), 4u);
  const float landscape = camera()->orthographicSize;
  EXPECT_FLOAT_EQ(landscape, fitted());

  struct Step {
    int width, height;
  } steps[] = {{1080, 1920}, {1080, 1500}, {700, 1500}, {700, 1900}};  // turned, height, width, height
  float last = landscape;
  for (const Step& s : steps) {
    app.Resize(s.width, s.height);
    app.Step();
    EXPECT_FLOAT_EQ(camera()->orthographicSize, fitted()) << s.width << "x" << s.height;
    EXPECT_NE(camera()->orthographicSize, last) << s.width << "x" << s.height;
    last = camera()->orthographicSize;
  }

  // A removal and a zoom leave the size as they made it; the next change of the window refits
  // the tiles that are left.
  TileList middle;
  for (const TilePtr& t : state().tiles())
    if (t->normal_position.y == 0) middle.push_back(t);
  ASSERT_EQ(middle.size(), 2u);
  PressTile(middle[0]);
  PressTile(middle[1]);
  ASSERT_EQ(state().tiles().size(), 2u);
  app.RunFor(0.5f);
  EXPECT_FLOAT_EQ(camera()->orthographicSize, last);
  game->OnZoomIn();
  app.RunFor(0.3f);
  EXPECT_NEAR(camera()->orthographicSize, std::clamp(last - 0.2f, 3.0f, 7.5f), 1e-5);
  app.Resize(700, 1600);
  app.Step();
  EXPECT_FLOAT_EQ(camera()->orthographicSize, fitted());

  // With the board cleared there is nothing to fit: the size stays.
  PressTile(state().tiles()[0]);
  PressTile(state().tiles()[1]);
  ASSERT_TRUE(state().tiles().empty());
  const float cleared = camera()->orthographicSize;
  app.Resize(1280, 800);
  app.Step();
  EXPECT_FLOAT_EQ(camera()->orthographicSize, cleared);
}

TEST_F(GameSceneTest, DealInFliesEveryTileInEvenInATallWindow) {
  WriteTiles("Tall", {{0, 6, 0, "dot_1"}, {0, -6, 0, "dot_1"}});
  Preferences::SetInt("Rate", -1);
  app.Resize(480, 1600);
  StartGame("Tall", 0);
  app.Step();  // the board is built at the end of the first frame
  ASSERT_EQ(state().tiles().size(), 2u);
  Bounds view = game->CameraBounds();
  for (auto& t : state().tiles()) {
    float y = t->node->position().y;
    EXPECT_TRUE(y > view.max.y || y < view.min.y) << "tiles wait outside the view";
    EXPECT_EQ(t->node->position().x, t->normal_position.x);
  }
  app.RunFor(0.6f);
  int between = 0;
  for (auto& t : state().tiles())
    if (t->node->position() != t->normal_position) ++between;
  EXPECT_EQ(between, 2) << "still flying: no flight is instant";
  app.RunFor(1);
  for (auto& t : state().tiles()) EXPECT_EQ(t->node->position(), t->normal_position);
}

TEST_F(GameSceneTest, DealInTakesLessTimeTheFartherATileFlies) {
  // One tile from above and two from below, from different distances.
  WriteTiles("Heights", {{-2, 0, 0, "dot_1"}, {2, 2, 0, "dot_1"}, {0, -1, 0, "dot_2"}, {3, -3, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Heights", 0);
  app.Step();
  ASSERT_EQ(state().tiles().size(), 4u);
  struct Flight {
    Vec3 start;
    double left = -1, arrived = -1;
  };
  std::map<Tile*, Flight> flights;
  for (auto& t : state().tiles()) flights[t.get()].start = t->node->position();
  for (int i = 0; i < 200; ++i) {
    app.Step();
    for (auto& t : state().tiles()) {
      Flight& f = flights[t.get()];
      // The first step of a move applies its start value; the tile is first seen elsewhere one
      // frame after the flight began.
      if (f.left < 0 && t->node->position() != f.start) f.left = Time::timeExact() - HeadlessApp::kFrame;
      if (f.arrived < 0 && t->node->position() == t->normal_position) f.arrived = Time::timeExact();
    }
  }
  for (auto& t : state().tiles()) {
    const Flight& f = flights[t.get()];
    const float d = Vec3::Distance(f.start, t->normal_position);
    ASSERT_GT(d, 2);
    ASSERT_LT(d, 8.4f) << "no flight is long enough to need the shortest duration";
    EXPECT_NEAR(f.arrived - f.left, 1 - d / 12, 1.5 * HeadlessApp::kFrame) << "distance " << d;
  }
}

TEST_F(GameSceneTest, BadLayoutsLeaveAnEmptyBoardAndAWorkingScreen) {
  auto row = [](int count, const char* x) {
    std::string xml = "<set layers=\"1\"><layer id=\"0\">";
    for (int i = 0; i < count; ++i)
      xml += "<tile x=\"" + (i ? std::to_string(i % 100) : std::string(x)) + "\" y=\"" + std::to_string(i / 100) +
             "\" s=\"" + std::to_string(i) + "\" type=\"dot_1\"/>";
    return xml + "</layer></set>";
  };
  const std::filesystem::path shapes = dir / "assets/Shapes";
  auto nested = [](int depth) {
    std::string xml = "<set layers=\"1\">";
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml + "</set>";
  };
  struct Case {
    const char* name;
    std::string xml;  // empty: no file at all, or the one `make` puts there
    const char* reason;
    std::function<void(const std::filesystem::path&)> make = nullptr;
  } cases[] = {
      {"Missing", "", "not found"},
      {"NotXml", "<set layers=\"1\"><layer id=\"0\">", "not well-formed"},
      {"BadNumber", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1,5\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>", "1,5"},
      {"UnknownFace", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1\" y=\"0\" s=\"1\" type=\"dot_10\"/></layer></set>", "dot_10"},
      {"LayerOutOfRange", "<set layers=\"1\"><layer id=\"1\"><tile x=\"1\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>", "id 1"},
      {"MissingAttribute", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1\" s=\"1\" type=\"dot_1\"/></layer></set>", "no y"},
      {"OddCount", row(3, "0"), "odd tile count 3"},
      {"FarAway", row(2, "1e30"), "outside"},
      {"TooManyTiles", row(1000, "0"), "more than"},
      {"NoTiles", "<set layers=\"5\" tiles=\"144\"/>", "no tiles"},
      {"NestedUnknownElements", nested(100000), "no tiles"},
      // Refused from what the file is, before a byte of it is read.
      {"Oversized", "", "too large (1073741824 bytes",
       [](const std::filesystem::path& f) {
         std::ofstream(f) << "<set layers=\"1\"></set>";
         std::filesystem::resize_file(f, std::uintmax_t{1} << 30);
       }},
      {"Fifo", "", "a FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"Folder", "", "a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
      {"LinkToDevice", "", "a character device",
       [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); }},
  };
  // A layout read that blocks ends the test program rather than hanging it.
  ::alarm(60);
  Preferences::SetInt("Rate", -1);
  for (auto& c : cases) {
    if (!c.xml.empty()) WriteLayout(c.name, c.xml);
    if (c.make) c.make(shapes / (std::string(c.name) + ".xml"));
    CapturingLogSink log;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    StartGame(c.name);
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << c.name << ": read into memory";
    EXPECT_TRUE(log.Contains("XML document error")) << c.name;
    EXPECT_TRUE(log.Contains(std::string("Shapes/") + c.name)) << c.name;
    EXPECT_TRUE(log.ContainsSubstring(c.reason)) << c.name << ": the log names the reason";
    EXPECT_TRUE(state().tiles().empty()) << c.name;
    EXPECT_EQ(app.engine().Find("Mahjong"), nullptr) << c.name;
    game->OnPause();
    EXPECT_TRUE(state().pause()) << c.name;
  }
  ::alarm(0);
  // A face with no sprite in the tile set is refused the same way. Every face is on the board,
  // so whatever the relabelling, one tile needs the missing sprite.
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  float x = 0;
  for (auto face : kFaceNames)
    xml += "<tile x=\"" + std::to_string(x += 2) + "\" y=\"0\" s=\"1\" type=\"" + std::string(face) + "\"/>";
  WriteLayout("NoSprite", xml + "</layer></set>");
  std::filesystem::remove(dir / "assets/Sprites/Tileset0/wind_4.png");
  Resources::ClearCache();
  CapturingLogSink log;
  StartGame("NoSprite");
  EXPECT_TRUE(log.Contains("XML document error"));
  EXPECT_TRUE(state().tiles().empty());
}

// How many nodes of these trees carry the name.
int CountNamed(const std::vector<NodePtr>& nodes, const std::string& name) {
  int count = 0;
  for (const NodePtr& n : nodes) count += (n->name == name) + CountNamed(n->children(), name);
  return count;
}

TEST_F(GameSceneTest, ATileTemplateThatFailsPartWayLeavesNoBoardBehind) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  struct Case {
    const char* name;
    int goodInstances;  // tiles made before the template fails
    bool dropCollider;  // fails by giving a tile without its box
  } cases[] = {{"gone from the start", 0, false}, {"gone after two tiles", 2, false}, {"a tile without a box", 3, true}};
  for (const Case& c : cases) {
    int made = 0;
    app.engine().RegisterTemplate("Templates/Tile", [&made, c](Engine& e) -> NodePtr {
      if (made++ < c.goodInstances || c.dropCollider) {
        NodePtr n = e.CreateNode("Tile");
        n->AddComponent<SpriteRenderer>();
        if (made <= c.goodInstances) n->AddComponent<BoxCollider2D>()->size = kTileBox;
        return n;
      }
      return nullptr;
    });
    CapturingLogSink log;
    StartGame("Row");
    EXPECT_TRUE(log.Contains("XML document error")) << c.name;
    EXPECT_TRUE(log.ContainsSubstring("tile template")) << c.name << ": the log names the reason";
    EXPECT_TRUE(state().tiles().empty()) << c.name;
    EXPECT_EQ(app.engine().Find("Mahjong"), nullptr) << c.name;
    EXPECT_EQ(CountNamed(app.engine().roots(), "Tile"), 0) << c.name << ": the tiles made are gone too";
    game->OnPause();
    EXPECT_TRUE(state().pause()) << c.name << ": the screen keeps working";
  }
  RegisterTileTemplate(app.engine());
  StartGame("Row");
  EXPECT_EQ(state().tiles().size(), 4u);
}

TEST_F(GameSceneTest, BackKeyLeavesForTheLayoutPickerInEveryState) {
  WriteRow();
  Preferences::SetInt("Rate", -1);
  StartGame("Row");
  game->OnPause();
  app.PressBack();
  app.RunFor(0.5f);
  EXPECT_EQ(shapesLoads, 1);
  StartGame("Row");
  PlayToTheEnd();
  ASSERT_TRUE(game->finish);
  app.PressBack();
  app.RunFor(0.5f);
  EXPECT_EQ(shapesLoads, 2);
  StartGame("Row");
  Time::SetTimeScale(0);
  game->OnMain();
  Time::SetTimeScale(1);
  app.RunFor(0.5f);
  EXPECT_EQ(mainLoads, 0) << "the main-menu button does nothing at time scale 0";
  game->OnMain();
  app.RunFor(0.5f);
  EXPECT_EQ(mainLoads, 1);
}

TEST(GameSceneText, TimeText) {
  struct Case {
    float t;
    const char* text;
  } cases[] = {{0, "0:00"}, {5.9f, "0:05"}, {59.99f, "0:59"}, {60, "1:00"}, {754, "12:34"}, {6000, "100:00"}};
  for (auto& c : cases) EXPECT_EQ(GameScene::TimeText(c.t), c.text) << c.t;
}

}  // namespace
}  // namespace jade::testing
