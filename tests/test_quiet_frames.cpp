// When no frame can change anything before a known time, the frame loop may sleep until then:
// the engine's answer, and the real play screen at rest run with such sleeps against the same
// screen run frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "game/board_status.h"
#include "game/game_scene.h"
#include "game/tile.h"
#include "services/ads_sdk.h"
#include "engine/engine.h"
#include "engine/frame_task.h"
#include "backends/headless/headless_app.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "ui/ui.h"
#include "scenes/scenes.h"
#include "text/strings.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

// Checks that sleeping through frames the engine calls quiet loses nothing. Small components with
// fixed answers test how the engine combines the deadlines of components and of running tasks. The
// fixture then deals the real play screen twice from one seed, stepping one run through 320 single
// frames and stretching each step of the other towards the time QuietUntil gives. Both runs sample
// the clock text at every 64th frame and keep the last picture; these must match.
struct Still : Component {
  double QuietUntil() const override { return kNever; }
};
struct EveryFrame : Component {};
// Calls itself quiet for good, so a deadline the engine reports must come from its task. Set both
// fields before the step that runs Start, since Run reads them.
struct Waiter : Component {
  float seconds = 0;
  bool nextFrame = false;
  void Start() override { StartTask(Run()); }
  FrameTask Run() {
    if (nextFrame)
      for (;;) co_await NextFrame();  // a sway: something changes every frame
    co_await WaitSeconds(seconds);
  }
  double QuietUntil() const override { return kNever; }
};

TEST(QuietFrames, EngineWaitsForTheEarliestOfComponentsAndTasks) {
  HeadlessApp app;
  Engine& e = app.engine();
  e.CreateNode("still")->AddComponent<Still>();
  app.Step();
  EXPECT_EQ(e.QuietUntil(), Component::kNever);

  auto* waiter = e.CreateNode("waiter")->AddComponent<Waiter>();
  waiter->seconds = 2;
  EXPECT_LE(e.QuietUntil(), Time::timeExact()) << "a component not started yet needs a frame";
  app.Step();
  // Read after the step that started the task, so the wait counts from this time.
  const double woke = Time::timeExact() + 2;
  EXPECT_NEAR(e.QuietUntil(), woke, 1e-4);
  app.RunFor(2.1f);
  EXPECT_EQ(e.QuietUntil(), Component::kNever) << "the wait has ended";

  auto* again = e.CreateNode("again")->AddComponent<Waiter>();
  again->seconds = 5;
  again->nextFrame = true;
  app.Step();
  EXPECT_LE(e.QuietUntil(), Time::timeExact()) << "a task waiting for the next frame";

  e.CreateNode("busy")->AddComponent<EveryFrame>();
  app.RunFor(0.1f);
  EXPECT_LE(e.QuietUntil(), Time::timeExact()) << "a component stepping every frame";
}

// Two deals differ in their faces and in the count of free pairs only: everything else.
std::vector<std::variant<Quad, TextRun, Clip>> Picture(const DrawList& list, const Node* pairsCount) {
  std::vector<std::variant<Quad, TextRun, Clip>> out;
  for (const DrawItem& item : list.items()) {
    // The null test matters when no label was found: without it, every item lacking a source would
    // match the null pairsCount and drop out.
    if (item.source && item.source == pairsCount) continue;
    out.push_back(item.what);
    // Clears the sprite in the copy only, so tile faces are ignored while the rest of the quad is
    // still compared.
    if (Quad* q = std::get_if<Quad>(&out.back())) q->sprite = nullptr;
  }
  return out;
}

class QuietPlayScreen : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("jade-quiet-" + std::to_string(::getpid()));

  QuietPlayScreen() {
    Strings::Reset();
    Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
    Resources::SetRoot(JADE_TEST_ASSETS);
    fs::create_directories(dir);
    Preferences::Open(dir / "preferences.txt");
    Preferences::SetInt("Rate", -1);
    ads::AdsSdk::Install(std::make_shared<ads::NoAdsSdk>());
  }
  ~QuietPlayScreen() override {
    FixShuffleSeeds(std::nullopt);
    ads::AdsSdk::Install(nullptr);
    Preferences::Close();
    Os::SetSystemLanguageOverride(std::nullopt);
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The play screen dealt and settled, its board judged.
  static GameScene* Settle(HeadlessApp& app) {
    FixShuffleSeeds(7);  // the same deal for both runs
    RegisterScenes(app.engine());
    app.engine().LoadSceneNow("GameScene");
    app.RunFor(3.0f);
    auto* game = app.engine().Find("GameScene")->GetComponent<GameScene>();
    // The worker does not run on game time, so stepping frames cannot ensure it is done; the
    // frames after this wait let its result reach the screen.
    if (Node* hud = app.engine().Find("HUD"))
      if (auto* status = hud->GetComponent<BoardStatus>()) status->WaitForWorker();
    app.RunFor(0.25f);
    return game;
  }
  static const Node* PairsCount(HeadlessApp& app) {
    Node* hud = app.engine().Find("HUD");
    auto* status = hud ? hud->GetComponent<BoardStatus>() : nullptr;
    return status && status->movesCount ? &status->movesCount->node() : nullptr;
  }
  // Gives an empty string if a part is missing, which the test rules out first so that two empty
  // clocks cannot pass as equal.
  static std::string Clock(HeadlessApp& app) {
    Node* n = app.engine().Find("GameScene");
    auto* game = n ? n->GetComponent<GameScene>() : nullptr;
    return game && game->timerLabel ? game->timerLabel->text : "";
  }
};

TEST_F(QuietPlayScreen, AtRestOnlyTheClockWakesItAndSleepingChangesNothing) {
  std::string clocks, restedClocks;
  std::vector<std::variant<Quad, TextRun, Clip>> framed, rested;
  long restedFrames = 0;
  {
    HeadlessApp app;
    GameScene* game = Settle(app);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(Clock(app).empty());
    for (int i = 0; i < 64 * 5; ++i) {
      app.Step();
      // Samples after frames 64, 128 and so on to 320, the same points the resting run stops at.
      if (i % 64 == 63) clocks += Clock(app) + " ";
    }
    framed = Picture(app.drawList(), PairsCount(app));
  }
  {
    HeadlessApp app;
    GameScene* game = Settle(app);
    const double start = Time::timeExact();
    double next = start + HeadlessApp::kFrame;
    // Frames only when the engine says one can change something, in steps of whole frames so
    // the clock reads the same sums of game time as above.
    for (int i = 0; i < 64 * 5;) {
      const double until = app.engine().QuietUntil();
      ASSERT_LE(until, Time::timeExact() + 1.0 + 1e-6) << "the clock's next second at the latest";
      // At least one frame is taken even if the deadline has passed, so the loop always advances.
      int skip = 1;
      // Grows the step until it reaches the deadline, the end of the run or a sampling point. From
      // frame 10 with a deadline 30 frames off, skip ends at 30 and i at 40; with a far deadline
      // the next step is cut to 24, to stop at 64.
      while (Time::timeExact() + skip * HeadlessApp::kFrame < until - 1e-9 && i + skip < 64 * 5 &&
             (i + skip) % 64 != 0)
        ++skip;
      app.Step(skip * HeadlessApp::kFrame);
      ++restedFrames;
      i += skip;
      next += skip * HeadlessApp::kFrame;
      if (i % 64 == 0) restedClocks += Clock(app) + " ";
    }
    EXPECT_NEAR(Time::timeExact(), next - HeadlessApp::kFrame, 1e-6);
    ASSERT_NE(game, nullptr);
    rested = Picture(app.drawList(), PairsCount(app));
  }
  EXPECT_EQ(restedClocks, clocks);
  EXPECT_TRUE(rested == framed) << "the same picture after the same game time";
  // Allows two stops in each 64 frames, one for the clock's change and one for the sample, plus
  // one spare.
  EXPECT_LE(restedFrames, 5 * 2 + 1) << "about one frame per second of the clock";
}

}  // namespace
}  // namespace jade
