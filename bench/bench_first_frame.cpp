#include <benchmark/benchmark.h>


#include <memory>
#include <string>

#include "engine/engine.h"
#include "backends/sdl/sdl_backend.h"
#include "scenes/scenes.h"
#include "sdl_bench_setup.h"

using namespace jade;

namespace {

// The in-process part of the start-up to the first frame, through the real SDL backend: the
// software renderer into a 1280x800 window of SDL's offscreen driver (no display, no sound).
// "backend" is SDL's video start, the window and the renderer; "first frame" is the first
// scene built by the app's own builders and its first frame, in which every picture and text
// it shows is loaded, made a texture and drawn. Each iteration starts from a fresh backend, so
// no texture is left from the one before; the process's own loading (libraries) is not counted.
struct FreshStart : SdlBenchSetup {
  explicit FreshStart(bool playScreen) : SdlBenchSetup("jade-bench-start-prefs", playScreen ? "Shape0" : "") {}
};

void BM_StartBackend(benchmark::State& state) {
  FreshStart start(false);
  for (auto _ : state) {
    SdlBackend backend(FreshStart::Options());
    if (!backend.ok()) state.SkipWithError("no SDL window");
  }
}
BENCHMARK(BM_StartBackend)->Unit(benchmark::kMillisecond);

// Argument 0: the main menu; 1: the play screen on the 144-tile layout.
void BM_FirstFrame(benchmark::State& state) {
  const bool play = state.range(0) == 1;
  FreshStart start(play);
  const std::string scene = play ? "GameScene" : "MainScene";
  for (auto _ : state) {
    state.PauseTiming();
    auto backend = std::make_unique<SdlBackend>(FreshStart::Options());
    auto engine = std::make_unique<Engine>(backend.get());
    RegisterScenes(*engine);
    state.ResumeTiming();
    engine->LoadSceneNow(scene);
    engine->Frame(1.0f / 60);
    state.PauseTiming();
    if (backend->presentedFrames() != 1) state.SkipWithError("no frame presented");
    engine.reset();
    backend.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
