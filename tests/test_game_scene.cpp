#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio/event_manager.h"
#include "board/play_fit.h"
#include "game_fixture.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"

namespace jade::testing {
namespace {

constexpr float W = 0.82f;

// Collects the sound names raised on the hub.
struct SoundLog {
  std::vector<std::string> names;
  SoundLog() { EventManager::OnSoundEvent.Subscribe(handler); }
  ~SoundLog() { EventManager::OnSoundEvent.Unsubscribe(handler); }
  int Count(const std::string& n) const { return static_cast<int>(std::count(names.begin(), names.end(), n)); }
  void On(const std::string& n) { names.push_back(n); }
  EventManager::SoundEvent handler = EventManager::SoundEvent::Bind<&SoundLog::On>(this);
};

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
  PlayToTheEnd();
  EXPECT_TRUE(game->finish);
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

TEST_F(GameSceneTest, TwoStackedTilesLeftEndTheGame) {
  WriteTiles("Dead", {{0, 0, 0, "dot_1"}, {-0.06f, 0.06f, 1, "dot_2"}, {3, 0, 0, "bamboo_1"}, {3 + 2 * W, 0, 0, "bamboo_1"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Dead");
  TileList pair = game->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  app.RunFor(1.5f);
  EXPECT_TRUE(game->finish);
  EXPECT_EQ(state().tiles().size(), 2u) << "the two stay in the list";
  app.RunFor(1.5f);
  Bounds view = game->CameraBounds();
  for (auto& t : state().tiles()) EXPECT_TRUE(t->node->position().y > view.max.y || t->node->position().y < view.min.y);
  EXPECT_EQ(Preferences::GetInt("DeadPLD", 0), 1);
}

TEST_F(GameSceneTest, PressesSelectShakeAndMatch) {
  WriteTiles("Sel", {{0, 0, 0, "flower_1"}, {W, 0, 0, "dot_3"}, {2 * W, 0, 0, "flower_2"}, {5, 0, 0, "dot_3"},
                     {W, 0, 1, "dot_9"}, {8, 0, 0, "dot_9"}});
  Preferences::SetInt("Rate", -1);
  SoundLog sounds;
  StartGame("Sel");
  auto find = [&](float x, int layer) {
    for (auto& t : state().tiles())
      if (std::abs(t->normal_position.x - x) < 1e-3f && t->layer == layer) return t;
    return TilePtr();
  };
  TilePtr left = find(0, 0), middle = find(W, 0), right = find(2 * W, 0), top = find(W, 1);
  // The upper tile is taken where two layers overlap.
  PressTile(top);
  EXPECT_EQ(state().first(), top);
  PressTile(top);
  EXPECT_EQ(state().first(), nullptr) << "pressing the selected tile again clears it";
  EXPECT_EQ(top->color(), Color::White());
  // A closed tile shakes and the selection stays.
  PressTile(left);
  app.Step();
  EXPECT_EQ(state().first(), left);
  // Empty space does nothing.
  app.PointerDown({5, 5});
  app.Step();
  EXPECT_EQ(state().first(), left);
  // Two different flowers are a pair (their faces may have been relabelled, but the pair of
  // layout faces flower_1/flower_2 only matches when both land in one family: check the rule).
  bool match = TilesMatch(*left, *right);
  PressTile(right);
  if (match) {
    EXPECT_EQ(state().tiles().size(), 4u);
    EXPECT_EQ(sounds.Count("shuh"), 1);
  } else {
    EXPECT_EQ(state().tiles().size(), 6u);
    EXPECT_EQ(state().first(), nullptr) << "a free tile that does not match clears the selection";
    EXPECT_EQ(sounds.Count("shuh"), 0);
  }
  (void)middle;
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
  // Two quick presses add up from wherever the first had got to.
  cam->orthographicSize = 5.5f;
  game->OnZoomIn();
  app.RunFrames(4);
  float mid = cam->orthographicSize;
  game->OnZoomIn();
  app.RunFor(0.3f);
  EXPECT_NEAR(cam->orthographicSize, mid - 0.2f, 1e-5);
}

// The camera takes the play screen's fit after loading and again on the frame after any change of
// the window, its height alone too; zooms and removals in between leave it alone.
TEST_F(GameSceneTest, CameraRefitsWhenTheWindowChanges) {
  WriteTiles("Wide", {{-4.1f, -3, 0, "dot_1"}, {4.1f, 3, 0, "dot_1"}, {0, 0, 0, "dot_2"}, {0.82f, 0, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  auto fitted = [&] {
    const Engine& e = app.engine();
    return FitPlayScreen(e.screenWidth(), e.screenHeight(), TileFootprints(state().tiles(), {0, 0})).cameraSize;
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

TEST_F(GameSceneTest, BadLayoutsLeaveAnEmptyBoardAndAWorkingScreen) {
  struct Case {
    const char* name;
    const char* xml;  // null: no file at all
  } cases[] = {
      {"Missing", nullptr},
      {"NotXml", "<set layers=\"1\"><layer id=\"0\">"},
      {"BadNumber", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1,5\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>"},
      {"UnknownFace", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1\" y=\"0\" s=\"1\" type=\"dot_10\"/></layer></set>"},
      {"LayerOutOfRange", "<set layers=\"1\"><layer id=\"1\"><tile x=\"1\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>"},
      {"MissingAttribute", "<set layers=\"1\"><layer id=\"0\"><tile x=\"1\" s=\"1\" type=\"dot_1\"/></layer></set>"},
  };
  Preferences::SetInt("Rate", -1);
  for (auto& c : cases) {
    if (c.xml) WriteLayout(c.name, c.xml);
    CapturingLogSink log;
    StartGame(c.name);
    EXPECT_TRUE(log.Contains("XML document error")) << c.name;
    EXPECT_TRUE(log.Contains(std::string("Shapes/") + c.name)) << c.name;
    EXPECT_TRUE(state().tiles().empty()) << c.name;
    EXPECT_EQ(app.engine().Find("Mahjong"), nullptr) << c.name;
    game->OnPause();
    EXPECT_TRUE(state().pause()) << c.name;
  }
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
