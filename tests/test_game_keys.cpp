// The play screen's keys, wheel and drag on the headless engine: each key reaches the handler its
// button calls and so meets the same guards; the help card holds the game like a pause; the wheel
// zooms about the pointer; a drag pans a zoomed-in board within bounds while a still press stays
// a press on a tile.
#include <gtest/gtest.h>

#include <functional>

#include "game/play_fit.h"
#include "support/game_fixture.h"
#include "engine/input.h"
#include "engine/time.h"

namespace jade::testing {
namespace {

constexpr float W = 0.82f;

class GameKeysTest : public GameFixture {
 protected:
  ~GameKeysTest() override { Time::SetTimeScale(1); }

  // Two free pairs at the ends of a row, and a closed middle (greyed by the fog).
  // A fresh game each time: a layout of its own, since a layout with a game in progress resumes it.
  void StartRow() {
    const std::string name = "Row" + std::to_string(rows++);
    WriteTiles(name, {{-2.5f * W, 0, 0, "dot_1"}, {-1.5f * W, 0, 0, "bamboo_2"}, {-0.5f * W, 0, 0, "wind_1"},
                       {0.5f * W, 0, 0, "wind_1"}, {1.5f * W, 0, 0, "bamboo_2"}, {2.5f * W, 0, 0, "dot_1"}});
    Preferences::SetInt("Rate", -1);
    StartGame(name);
  }
  int rows = 0;
  // A single layer twelve tiles wide and four high: wider than the view once zoomed in.
  void StartWideBoard() {
    std::string xml = "<set layers=\"1\"><layer id=\"0\">";
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 12; ++col) {
        const int k = row * 12 + col;
        xml += "<tile x=\"" + std::to_string((col - 5.5f) * W) + "\" y=\"" + std::to_string(1.5f - row) + "\" s=\"" +
               std::to_string(k) + "\" type=\"" + std::string(kFaceNames[(k / 2) % 42]) + "\"/>";
      }
    WriteLayout("Wide", xml + "</layer></set>");
    Preferences::SetInt("Rate", -1);
    StartGame("Wide");
  }
  void PressKey(Key k, unsigned mods = kModNone) {
    app.PressKey(k, mods);
    app.Step();
  }
  void TypeText(const char* text) {
    app.Type(text);
    app.Step();
  }
  bool HintShown() { return state().hintTiles()[0] != nullptr; }
  TilePtr Middle() {
    for (const TilePtr& t : state().tiles())
      if (!game->IsOpen(*t)) return t;
    return nullptr;
  }
  TilePtr TileAt(float x, float y) {
    for (const TilePtr& t : state().tiles())
      if (std::fabs(t->normal_position.x - x) < 0.01f && std::fabs(t->normal_position.y - y) < 0.01f) return t;
    return nullptr;
  }
  // The world point the board shows at a screen point.
  Vec3 WorldAt(Vec2 screen) { return camera()->ScreenToWorldPoint(screen); }
  Bounds BoardExtent() {
    Bounds b = TileFootprint(state().tiles().front()->normal_position);
    for (const TilePtr& t : state().tiles()) {
      Bounds f = TileFootprint(t->normal_position);
      b.min = {std::min(b.min.x, f.min.x), std::min(b.min.y, f.min.y), 0};
      b.max = {std::max(b.max.x, f.max.x), std::max(b.max.y, f.max.y), 0};
    }
    return b;
  }
  void Drag(Vec2 from, Vec2 to, int steps = 8) {
    app.PointerDown(from);
    app.Step();
    for (int i = 1; i <= steps; ++i) {
      Input::PointerMove(from + (to - from) * (static_cast<float>(i) / steps));
      app.Step();
    }
    app.PointerUp(to);
    app.Step();
  }
};

// One key at a time on a fresh game, each with what its button would have done.
TEST_F(GameKeysTest, EachKeyDoesWhatItsButtonDoes) {
  struct Case {
    const char* name;
    std::function<void()> press;
    std::function<bool(float sizeBefore)> happened;
  };
  auto key = [this](Key k, unsigned mods = kModNone) { return [=, this] { PressKey(k, mods); }; };
  auto text = [this](const char* s) { return [=, this] { TypeText(s); }; };
  auto hinted = [this](float) { return HintShown(); };
  auto paused = [this](float) { return state().pause(); };
  auto shuffled = [this](float) { return state().shuffling(); };
  auto fogOff = [this](float) { return !state().fogging() && Middle()->renderer->color == Color::White(); };
  auto smaller = [this](float before) {
    app.RunFor(0.3f);
    return camera()->orthographicSize < before - 0.1f;
  };
  auto larger = [this](float before) {
    app.RunFor(0.3f);
    return camera()->orthographicSize > before + 0.1f;
  };
  auto help = [this](float) { return game->helpShown() && game->helpOverlay->activeSelf(); };
  const Case cases[] = {
      {"H", key(Key::H), hinted},
      {"Shift+H", key(Key::H, kModShift), hinted},
      {"S", key(Key::S), shuffled},
      {"P", key(Key::P), paused},
      {"Space", key(Key::Space), paused},
      {"F", key(Key::F), fogOff},
      {"+", text("+"), smaller},
      {"=", text("="), smaller},
      {"-", text("-"), larger},
      {"F1", key(Key::F1), help},
      {"?", text("?"), help},
  };
  for (const Case& c : cases) {
    StartRow();
    ASSERT_FALSE(HintShown());
    ASSERT_TRUE(state().fogging());
    ASSERT_NE(Middle(), nullptr);
    ASSERT_NE(Middle()->renderer->color, Color::White()) << "the closed middle is greyed";
    camera()->orthographicSize = 5;  // inside the zoom range, whatever the fit of this small board
    const float size = camera()->orthographicSize;
    c.press();
    EXPECT_TRUE(c.happened(size)) << c.name;
  }
}

// Letters with Ctrl, Alt or the system key belong to others; keys the screen has no use for do
// nothing at all.
TEST_F(GameKeysTest, LettersWithOtherModifiersAndUnknownKeysDoNothing) {
  StartRow();
  const float size = camera()->orthographicSize;
  for (auto [k, mods] : {std::pair{Key::H, unsigned{kModCtrl}}, {Key::S, kModAlt}, {Key::P, kModGui}, {Key::F, kModCtrl},
                         {Key::Space, kModShift}, {Key::F1, kModCtrl}, {Key::Q, kModNone}, {Key::Other, kModNone}})
    PressKey(k, mods);
  TypeText("x");
  app.RunFor(0.3f);
  EXPECT_FALSE(HintShown());
  EXPECT_FALSE(state().pause());
  EXPECT_FALSE(state().shuffling());
  EXPECT_TRUE(state().fogging());
  EXPECT_FALSE(game->helpShown());
  EXPECT_EQ(camera()->orthographicSize, size);
}

// The guards of the buttons hold for their keys: with the time scale at 0, while paused, with the
// sound panel up and while the game is over (the rate prompt sets it too) nothing but what the
// state allows happens. Escape leaves in every state, once the sound panel it finds up is closed.
TEST_F(GameKeysTest, KeysKeepTheGuardsOfTheirButtons) {
  struct State {
    const char* name;
    std::function<void()> enter;
    bool pauseKeyResumes;
  };
  const State states[] = {
      {"time scale 0", [] { Time::SetTimeScale(0); }, false},
      {"paused", [this] { game->OnPause(); }, true},
      {"sound panel", [this] { game->OnSound(); }, false},
      {"finished", [this] { game->finish = true; }, false},
  };
  for (const State& s : states) {
    StartRow();
    s.enter();
    app.RunFor(0.5f);
    const bool pausedBefore = state().pause();
    const float timer = state().timer();
    const float size = camera()->orthographicSize;
    PressKey(Key::H);
    PressKey(Key::S);
    PressKey(Key::F);
    TypeText("+");
    PressKey(Key::F1);
    app.RunFor(0.3f);
    EXPECT_FALSE(HintShown()) << s.name;
    EXPECT_FALSE(state().shuffling()) << s.name;
    EXPECT_TRUE(state().fogging()) << s.name;
    EXPECT_EQ(camera()->orthographicSize, size) << s.name;
    EXPECT_EQ(game->helpShown(), s.pauseKeyResumes) << s.name << ": help opens over a pause only";
    if (game->helpShown()) PressKey(Key::F1);
    PressKey(Key::P);
    EXPECT_EQ(state().pause(), s.pauseKeyResumes ? false : pausedBefore) << s.name;
    if (!s.pauseKeyResumes) {
      EXPECT_EQ(state().timer(), timer) << s.name;
    }
    Time::SetTimeScale(1);
    const int before = shapesLoads;
    if (state().soundPanelOpened()) PressKey(Key::Escape);  // the first one closes the panel
    PressKey(Key::Escape);
    app.RunFor(0.4f);
    EXPECT_EQ(shapesLoads, before + 1) << s.name << ": Escape leaves";
  }
}

// Escape and a phone's back key close what lies on top first, one thing a press, and only then
// leave: the help card over the sound panel, the panel over the board.
TEST_F(GameKeysTest, BackClosesWhatIsOnTopBeforeItLeaves) {
  struct Press {
    const char* name;
    std::function<void()> press;
  } presses[] = {{"Escape", [this] { PressKey(Key::Escape); }},
                 {"back key", [this] { app.PressBack(); app.Step(); }}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    StartRow();
    const int before = shapesLoads;
    game->OnSound();
    app.RunFor(0.5f);
    ASSERT_TRUE(state().soundPanelOpened());
    game->OnHelp();
    ASSERT_TRUE(game->helpShown());
    p.press();
    EXPECT_FALSE(game->helpShown());
    EXPECT_TRUE(state().soundPanelOpened()) << "one thing a press";
    p.press();
    EXPECT_FALSE(state().soundPanelOpened());
    app.RunFor(0.5f);
    EXPECT_EQ(shapesLoads, before) << "still on the play screen";
    EXPECT_FALSE(state().pause()) << "the panel's pause went with it";
    p.press();
    app.RunFor(0.5f);
    EXPECT_EQ(shapesLoads, before + 1) << "nothing on top: back to the layouts";
  }
}


// The help card stops the timer and the board like a pause; a press, any key or Escape closes it
// without acting otherwise (Escape does not leave); over a pause the dimming stays after it.
TEST_F(GameKeysTest, HelpCardHoldsTheGameUntilAnyKeyOrPress) {
  StartRow();
  const TilePtr end = state().tiles().front();
  struct Closer {
    const char* name;
    std::function<void()> close;
  };
  const Closer closers[] = {
      {"press on a free tile", [&, this] { PressTile(end); }},
      {"H", [this] { PressKey(Key::H); }},
      {"Escape", [this] { PressKey(Key::Escape); }},
      {"F1 again", [this] { PressKey(Key::F1); }},
  };
  for (const Closer& c : closers) {
    PressKey(Key::F1);
    ASSERT_TRUE(game->helpShown());
    EXPECT_EQ(Strings::Get("help_title"), app.engine().Find("HelpTitle")->GetComponent<TextLabel>()->text);
    app.RunFor(0.3f);
    EXPECT_NEAR(game->fade->color.a, 0.65f, 1e-4) << "the board is dimmed";
    EXPECT_TRUE(game->fade->raycastTarget) << "the buttons behind cannot be pressed";
    const float timer = state().timer();
    app.RunFor(1);
    EXPECT_EQ(state().timer(), timer) << "the timer stands while the card is up";
    c.close();
    EXPECT_FALSE(game->helpShown()) << c.name;
    EXPECT_FALSE(game->helpOverlay->activeSelf()) << c.name;
    EXPECT_EQ(state().first(), nullptr) << c.name << ": the closing press selects nothing";
    EXPECT_FALSE(HintShown()) << c.name << ": the closing key does nothing else";
    app.RunFor(0.5f);
    EXPECT_EQ(shapesLoads, 0) << c.name;
    EXPECT_EQ(game->fade->color.a, 0) << c.name;
    EXPECT_GT(state().timer(), timer) << c.name;
  }

  // Opened over a pause, the card goes and the pause stays, dimmed.
  PressKey(Key::P);
  PressKey(Key::F1);
  ASSERT_TRUE(game->helpShown());
  PressKey(Key::Space);
  EXPECT_FALSE(game->helpShown());
  EXPECT_TRUE(state().pause()) << "the key that closed the card did not also resume";
  app.RunFor(0.5f);
  EXPECT_NEAR(game->fade->color.a, 0.65f, 1e-4);
  EXPECT_TRUE(game->pauseLabel->activeSelf());
}

// The first frame after H already draws the hint.
TEST_F(GameKeysTest, HintKeyChangesTheVeryNextFrame) {
  StartRow();
  app.RunFor(1);
  const DrawList before = app.drawList();
  app.Step();
  ASSERT_TRUE(app.drawList() == before) << "a settled board draws the same frame";
  PressKey(Key::H);
  EXPECT_FALSE(app.drawList() == before);
}

TEST_F(GameKeysTest, WheelZoomsAboutThePointer) {
  StartWideBoard();
  Camera* cam = camera();
  const float fitted = cam->orthographicSize;
  const Vec3 home = cam->node().position();
  // Right of the centre, over the board, where the bounds leave the point alone: the board is
  // wider than the zoomed view but not taller, so the view may move sideways only.
  const Vec2 pointer = camera()->WorldToScreenPoint({2.0f * W, home.y, 0});
  const Vec3 under = WorldAt(pointer);
  app.Wheel(pointer, 2);
  app.Step();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(WorldAt(pointer).x, under.x, 1e-3) << "during the zoom, frame " << i;
    EXPECT_NEAR(WorldAt(pointer).y, under.y, 1e-3);
    app.Step();
  }
  app.RunFor(0.3f);
  EXPECT_NEAR(cam->orthographicSize, std::max(3.0f, fitted - 0.4f), 1e-4);
  EXPECT_NEAR(WorldAt(pointer).x, under.x, 1e-3);
  EXPECT_NEAR(WorldAt(pointer).y, under.y, 1e-3);
  EXPECT_NE(cam->node().position(), home);

  // Back out to the fitted size (and past it): the camera is where the scene put it again.
  app.Wheel(pointer, -10);
  app.RunFor(0.4f);
  EXPECT_GE(cam->orthographicSize, fitted);
  EXPECT_EQ(cam->node().position(), home);

  // With the time scale at 0 the wheel does nothing, as the zoom buttons.
  Time::SetTimeScale(0);
  const float size = cam->orthographicSize;
  app.Wheel(pointer, 3);
  app.RunFrames(20);
  EXPECT_EQ(cam->orthographicSize, size);
}

TEST_F(GameKeysTest, DragPansAZoomedBoardAndAStillPressTakesATile) {
  StartWideBoard();
  Camera* cam = camera();
  const Vec3 home = cam->node().position();
  // At the fitted size a drag is no pan: the press on a free tile selects it when it goes down.
  const TilePtr left = TileAt(-5.5f * W, 1.5f);
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(game->IsOpen(*left));
  const Vec2 leftOnScreen = ScreenOf(left);
  Drag(leftOnScreen, leftOnScreen + Vec2{200, 0});
  EXPECT_EQ(cam->node().position(), home);
  EXPECT_EQ(state().first(), left);
  PressTile(left);
  ASSERT_EQ(state().first(), nullptr);

  for (int i = 0; i < 8; ++i) game->OnZoomIn();
  app.RunFor(0.5f);
  ASSERT_LT(cam->orthographicSize, 3.5f);
  const float upp = cam->UnitsPerPixel();

  // A drag moves the board with the pointer and selects nothing.
  const Vec2 from{640, 400};
  Drag(from, from + Vec2{-120, 0});
  EXPECT_NEAR(cam->node().position().x, home.x + 120 * upp, 1e-3);
  EXPECT_EQ(state().first(), nullptr);
  // A press that moves less than the threshold is still a press, on the tile where it went down.
  const TilePtr right = TileAt(5.5f * W, 1.5f);
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(game->IsOpen(*right));
  const Vec2 rightOnScreen = ScreenOf(right);
  ASSERT_GT(rightOnScreen.x, 0);
  ASSERT_LT(rightOnScreen.x, 1280);
  Drag(rightOnScreen, rightOnScreen + Vec2{4, 3}, 3);
  EXPECT_EQ(state().first(), right);

  // However far the drag, the view's centre stays over the board, in both directions.
  const Bounds board = BoardExtent();
  for (Vec2 far : {Vec2{-5000, -5000}, Vec2{5000, 5000}}) {
    Drag(from, from + far);
    const Vec3 c = cam->node().position();
    EXPECT_GE(c.x, board.min.x);
    EXPECT_LE(c.x, board.max.x);
    EXPECT_GE(c.y, board.min.y);
    EXPECT_LE(c.y, board.max.y);
    EXPECT_GT(std::fabs(c.x - home.x), 0.5f) << "it did pan";
  }

  // A change of the window refits and forgets the pan.
  app.Resize(1200, 800);
  app.Step();
  EXPECT_EQ(cam->node().position(), home);
}

// A change of the window while zoomed in and panned: the refit measures the board from where the
// scene put the camera and puts the camera back there; the zoom and the pan bounds then work from
// the new window's fit: a drag at that size is no pan, a drag zoomed in again stops where the
// new window's view allows, and a zoom back out to the new fitted size is at home again.
TEST_F(GameKeysTest, AResizeRefitsAZoomedInPannedBoardFromTheScenesPlace) {
  StartWideBoard();
  Camera* cam = camera();
  const Vec3 home = cam->node().position();
  const Bounds board = BoardExtent();
  auto zoomInAndPan = [&](Vec2 drag) {
    app.Wheel({static_cast<float>(app.engine().screenWidth()) / 2, static_cast<float>(app.engine().screenHeight()) / 2}, 20);
    app.RunFor(0.4f);
    const Vec2 from{100, 100};
    Drag(from, from + drag);
  };
  struct Window {
    int width, height;
  } windows[] = {{1000, 800}, {1280, 900}, {1280, 1000}};  // the width, both, the height
  for (const Window w : windows) {
    SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
    zoomInAndPan({-3000, -3000});
    ASSERT_GT(std::fabs(cam->node().position().x - home.x), 0.5f) << "it did pan";
    app.Resize(w.width, w.height);
    app.Step();
    EXPECT_EQ(cam->node().position(), home);
    const float fitted = FitPlayScreen(w.width, w.height, TileFootprints(RestsOf(state().tiles()), {home.x, home.y})).cameraSize;
    EXPECT_FLOAT_EQ(cam->orthographicSize, fitted) << "measured from the scene's place, not the pan";
    ASSERT_LE(fitted, 7.5f) << "the zoom can come back out to it";

    Drag({300, 300}, {700, 500});
    EXPECT_EQ(cam->node().position(), home) << "at the fitted size a drag is no pan";

    // Dragged far to the right, the board's left edge comes a quarter of half the view inside.
    zoomInAndPan({5000, 0});
    const float halfW = cam->orthographicSize * static_cast<float>(w.width) / static_cast<float>(w.height);
    ASSERT_GT(board.max.x - board.min.x, 2 * halfW) << "the board is wider than the zoomed view";
    const Vec3 c = cam->node().position();
    EXPECT_NEAR(board.min.x, c.x - 0.75f * halfW, 1e-3f);
    EXPECT_GE(c.y, board.min.y);
    EXPECT_LE(c.y, board.max.y);

    app.Wheel({100, 100}, -30);
    app.RunFor(0.4f);
    EXPECT_EQ(cam->node().position(), home) << "zoomed back out to the fitted size";
  }
}

// Zoom keys: every press during the animation counts, and a step across the fitted size stops
// on it, so the whole board always comes back by keys. A column of four tiles fits at a size just
// under the top of the zoom range, where a step out is cut short by the range.
TEST_F(GameKeysTest, ZoomKeysCountEveryPressAndStopOnTheFit) {
  WriteTiles("Column", {{0, -6.45f, 0, "dot_1"}, {0, -5.45f, 0, "dot_1"}, {0, 5.45f, 0, "dot_2"}, {0, 6.45f, 0, "dot_2"}});
  Preferences::SetInt("Rate", -1);
  StartGame("Column");
  Camera* cam = camera();
  const float fitted = cam->orthographicSize;
  ASSERT_GT(fitted, 7.3f) << "a step out from the fit must meet the range's end";
  ASSERT_LT(fitted, 7.5f);
  const Vec2 centre{640, 400};
  auto settle = [&] { app.RunFor(0.4f); };

  // Three presses within one animation: three steps in.
  for (int i = 0; i < 3; ++i) TypeText("+");
  settle();
  EXPECT_NEAR(cam->orthographicSize, fitted - 0.6f, 1e-4);
  for (int i = 0; i < 3; ++i) TypeText("-");
  settle();
  EXPECT_EQ(cam->orthographicSize, fitted) << "three steps out stop on the fit";

  // Out, then in: back on the fit exactly.
  TypeText("-");
  settle();
  EXPECT_EQ(cam->orthographicSize, 7.5f);
  TypeText("+");
  settle();
  EXPECT_EQ(cam->orthographicSize, fitted);

  // From off the steps' grid (half a wheel notch), either way: the first step stops on the fit,
  // the next one goes on past it.
  struct Case {
    float notches;
    const char* key;
  } cases[] = {{-0.5f, "+"}, {0.5f, "-"}};
  for (const Case& c : cases) {
    app.Wheel(centre, c.notches);
    settle();
    ASSERT_NE(cam->orthographicSize, fitted) << c.key;
    TypeText(c.key);
    settle();
    EXPECT_EQ(cam->orthographicSize, fitted) << c.key;
    TypeText(c.key);
    settle();
    EXPECT_NE(cam->orthographicSize, fitted) << c.key << ": only once";
    TypeText(c.key[0] == '+' ? "-" : "+");
    settle();
    EXPECT_EQ(cam->orthographicSize, fitted) << c.key;
  }
}

// Undo, redo, restart and a new deal from the keyboard: the history's handlers, with their effect
// on the board list in the frame of the key.
TEST_F(GameKeysTest, HistoryKeysGoThroughTheHistory) {
  StartRow();
  TileList pair = game->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  app.RunFor(1.5f);
  ASSERT_EQ(game->boardTiles().size(), 4u);
  ASSERT_EQ(game->MovesMade(), 1u);

  PressKey(Key::Z, kModCtrl);
  EXPECT_EQ(game->boardTiles().size(), 6u) << "Ctrl+Z";
  app.RunFor(1.0f);
  PressKey(Key::Y, kModCtrl);
  EXPECT_EQ(game->boardTiles().size(), 4u) << "Ctrl+Y";
  app.RunFor(1.5f);
  PressKey(Key::Z, kModCtrl);
  app.RunFor(1.0f);
  PressKey(Key::Z, kModCtrl | kModShift);
  EXPECT_EQ(game->boardTiles().size(), 4u) << "Ctrl+Shift+Z";
  app.RunFor(1.5f);
  PressKey(Key::Z);
  EXPECT_EQ(game->boardTiles().size(), 4u) << "Z alone is no undo";

  // With a pair off, R and N ask: the answer in the key's frame.
  app.PressKey(Key::R);
  PressKey(Key::Y);
  EXPECT_EQ(game->boardTiles().size(), 6u) << "R: the deal from its first position";
  EXPECT_EQ(game->MovesMade(), 2u) << "a restart is one step";
  app.RunFor(1.5f);
  PressKey(Key::Z, kModCtrl);
  EXPECT_EQ(game->boardTiles().size(), 4u) << "one undo takes the restart back";
  app.RunFor(1.5f);

  app.PressKey(Key::N);
  PressKey(Key::Y);
  ASSERT_NE(game->fade, nullptr);
  EXPECT_GE(game->fade->color.a, GameScene::kNewDealFadeFrom) << "N shows in the frame after the key";
  app.RunFor(2.5f);
  EXPECT_EQ(game->boardTiles().size(), 6u) << "N: a new deal";
  EXPECT_EQ(game->MovesMade(), 0u);
  EXPECT_FALSE(game->CanUndo()) << "no undo across a new deal";
}

// With a pair off the board, N and R ask first; Enter or Y confirms, Escape or a press beside the
// dialog cancels, and a second N or R is no answer. With none off they act at once.
class ConfirmKeysTest : public GameKeysTest {
 protected:
  void RemoveAPair() {
    TileList pair = game->SearchOpenPair();
    ASSERT_EQ(pair.size(), 2u);
    PressTile(pair[0]);
    PressTile(pair[1]);
    ASSERT_EQ(game->boardTiles().size(), 4u);
  }
};

TEST_F(ConfirmKeysTest, NewDealAndRestartAskOnceAPairIsOff) {
  StartRow();
  ASSERT_NO_FATAL_FAILURE(RemoveAPair());
  app.RunFor(1.5f);

  struct Case {
    Key opener, answer;
    bool confirms;
  };
  const Case cases[] = {{Key::R, Key::Escape, false}, {Key::R, Key::R, false}, {Key::N, Key::N, false},
                        {Key::N, Key::Escape, false}, {Key::R, Key::Y, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "opened by " << static_cast<int>(c.opener) << ", answered "
                                    << static_cast<int>(c.answer));
    PressKey(c.opener);
    EXPECT_TRUE(game->confirmShown());
    EXPECT_EQ(game->boardTiles().size(), 4u) << "nothing happens before the answer";
    EXPECT_TRUE(game->CanUndo()) << "the game is still there";
    PressKey(c.answer);
    app.RunFor(0.5f);
    EXPECT_EQ(game->confirmShown(), !c.confirms && (c.answer == Key::R || c.answer == Key::N));
    if (game->confirmShown()) PressKey(Key::Escape);
    EXPECT_FALSE(game->confirmShown());
    EXPECT_EQ(game->boardTiles().size(), c.confirms ? 6u : 4u);
  }
  EXPECT_EQ(game->MovesMade(), 2u) << "the confirmed restart is one step";

  // Back to the pair off, and Enter confirms too.
  PressKey(Key::Z, kModCtrl);
  app.RunFor(1.5f);
  ASSERT_EQ(game->boardTiles().size(), 4u);
  PressKey(Key::R);
  PressKey(Key::Enter);
  EXPECT_FALSE(game->confirmShown());
  EXPECT_EQ(game->boardTiles().size(), 6u);

  // The board full again: N acts at once.
  PressKey(Key::N);
  EXPECT_FALSE(game->confirmShown());
  EXPECT_FALSE(game->CanUndo()) << "N: a new deal";
}

TEST_F(ConfirmKeysTest, APressBesideTheDialogCancelsAndTouchesNoTile) {
  StartRow();
  ASSERT_NO_FATAL_FAILURE(RemoveAPair());
  app.RunFor(1.5f);
  PressKey(Key::N);
  ASSERT_TRUE(game->confirmShown());
  PressTile(game->SearchOpenPair().at(0));
  EXPECT_FALSE(game->confirmShown());
  EXPECT_EQ(state().first(), nullptr) << "the press only closed the dialog";
  EXPECT_TRUE(game->CanUndo());
}

// Keys of one frame, also while the pair still flies: the answer in the same frame counts.
TEST_F(ConfirmKeysTest, AnAnswerInTheSameFrameDuringAFlightIsNotLost) {
  StartRow();
  ASSERT_NO_FATAL_FAILURE(RemoveAPair());
  app.PressKey(Key::R);
  app.PressKey(Key::Y);
  app.Step();
  EXPECT_FALSE(game->confirmShown());
  EXPECT_EQ(game->boardTiles().size(), 6u);
}

// A restart starts the clock from 0:00, as a new start does, and it counts on from there.
TEST_F(ConfirmKeysTest, RestartStartsTheClockFromZero) {
  StartRow();
  ASSERT_NO_FATAL_FAILURE(RemoveAPair());
  app.RunFor(5.0f);
  const float before = state().timer();
  ASSERT_GE(before, 5.0f);
  PressKey(Key::R);
  app.RunFor(3.0f);
  EXPECT_EQ(state().timer(), before) << "the clock stands while the dialog asks";
  PressKey(Key::Y);
  EXPECT_EQ(game->timerLabel->text, "0:00");
  app.RunFor(2.05f);
  EXPECT_EQ(game->timerLabel->text, "0:02");
}

// The attract mode plays on: its N and R never wait for an answer.
TEST_F(ConfirmKeysTest, TheAttractModeIsNeverAsked) {
  StartRow();
  game->attractMode = true;
  ASSERT_NO_FATAL_FAILURE(RemoveAPair());
  PressKey(Key::R);
  EXPECT_FALSE(game->confirmShown());
  EXPECT_EQ(game->boardTiles().size(), 6u);
}

}  // namespace
}  // namespace jade::testing
