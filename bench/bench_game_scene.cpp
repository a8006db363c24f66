#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/game_scene.h"
#include "engine/draw_list.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "scenes/scenes.h"
#include "support/fresh_dir.h"

using namespace jade;

namespace {

// The play screen on the largest shipped layout (144 tiles), built by the app's own builders
// from the generated assets. Texture upload is the backend's and is not part of these figures.
struct PlayScreen {
  HeadlessApp app{1280, 800};
  // A folder of its own: the saved game lands beside the preferences, and one left in a shared
  // folder would make the next run resume it instead of dealing.
  std::filesystem::path folder = jade::testing::FreshTempDir("jade-bench");
  std::filesystem::path prefs = folder / "preferences.txt";
  DiscardLogSink sink;

  PlayScreen() {
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(prefs);
    Preferences::SetString("shape", "Shape0");
    Preferences::SetInt("Rate", -1);
    RegisterScenes(app.engine());
  }
  ~PlayScreen() {
    Preferences::Close();
    std::filesystem::remove_all(folder);
  }
  GameScene* Game() { return app.engine().Find("GameScene")->GetComponent<GameScene>(); }
};

// Building the scene and the first frame, at whose end the layout is read, the faces relabelled,
// the 144 tile nodes made, sorted and the camera fitted.
void BM_LoadPlayScreen(benchmark::State& state) {
  PlayScreen p;
  size_t tiles = 0;
  for (auto _ : state) {
    p.app.engine().LoadSceneNow("GameScene");
    p.app.Step();
    tiles = p.Game()->boardTiles().size();
  }
  if (tiles != 144) state.SkipWithError("the board did not load");
}
BENCHMARK(BM_LoadPlayScreen)->Unit(benchmark::kMillisecond);

// One whole frame while every tile flies in: the clock creeps so the flight never ends.
void BM_FrameDuringDealIn(benchmark::State& state) {
  PlayScreen p;
  p.app.engine().LoadSceneNow("GameScene");
  p.app.Step();
  p.app.RunFor(0.5f);  // the flight starts after half a second
  p.app.Step(1e-6f);
  for (auto _ : state) p.app.Step(1e-6f);
  const TilePtr& t = p.Game()->boardTiles().front();
  if (t->node->position() == t->normal_position) state.SkipWithError("the tiles were not flying");
}
BENCHMARK(BM_FrameDuringDealIn)->Unit(benchmark::kMicrosecond);

// The draw phase's walk of the settled play screen into a draw list: 144 tiles, the background
// tiles, the HUD's buttons and timer, the box. What a backend then does with it is not counted.
void BM_BuildDrawList(benchmark::State& state) {
  PlayScreen p;
  p.app.engine().LoadSceneNow("GameScene");
  p.app.RunFor(4);
  DrawList list;
  for (auto _ : state) {
    BuildDrawList(p.app.engine(), list);
    benchmark::DoNotOptimize(list.items().data());
  }
  state.counters["items"] = static_cast<double>(list.items().size());
  if (p.Game()->boardTiles().size() != 144) state.SkipWithError("the board did not load");
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// A whole frame of the settled play screen at rest, as the clock's tick runs it once a second:
// the interface pass, the components' steps, the draw walk and the quiet time asked after it.
void BM_StillPlayScreenFrame(benchmark::State& state) {
  PlayScreen p;
  p.app.engine().LoadSceneNow("GameScene");
  p.app.RunFor(4);
  for (auto _ : state) p.app.Step(1.0f);
  if (p.Game()->boardTiles().size() != 144) state.SkipWithError("the board did not load");
}
BENCHMARK(BM_StillPlayScreenFrame)->Unit(benchmark::kMicrosecond);

// The unchanged-frame test of a still play screen: two equal lists compared item by item.
void BM_CompareEqualDrawLists(benchmark::State& state) {
  PlayScreen p;
  p.app.engine().LoadSceneNow("GameScene");
  p.app.RunFor(4);
  DrawList a, b;
  BuildDrawList(p.app.engine(), a);
  BuildDrawList(p.app.engine(), b);
  bool same = false;
  for (auto _ : state) benchmark::DoNotOptimize(same = a == b);
  if (!same) state.SkipWithError("a still screen gave two different lists");
}
BENCHMARK(BM_CompareEqualDrawLists)->Unit(benchmark::kMicrosecond);

}  // namespace
