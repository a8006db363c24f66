#include <benchmark/benchmark.h>

#include <utility>

#include "game/game_scene.h"
#include "engine/engine.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_scaled_pictures.h"
#include "scenes/scenes.h"
#include "sdl_bench_setup.h"

using namespace jade;

namespace {

// The play screen on the 144-tile layout drawn by the real SDL backend: the software renderer
// into a 1280x800 window of SDL's offscreen driver (no display needed), no frame cap, so each
// iteration is one whole frame: the engine's step, the draw list, the renderer's blits, present.
// "copies" 0 draws every picture scaled anew, as before the scaled copies; 1 is the default.
struct SdlPlayScreen {
  SdlBenchSetup setup{"jade-bench-sdl-prefs", "Shape0"};
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Engine> engine;

  SdlPlayScreen() {
    backend = std::make_unique<SdlBackend>(SdlBenchSetup::Options());
    if (!backend->ok()) return;
    engine = std::make_unique<Engine>(backend.get());
    RegisterScenes(*engine);
  }
  ~SdlPlayScreen() {
    engine.reset();
    backend.reset();
  }
  GameScene* Game() { return engine->Find("GameScene")->GetComponent<GameScene>(); }
  // A new game up to the moment its tiles start to fly.
  void Deal() {
    engine->LoadSceneNow("GameScene");
    for (int i = 0; i < 32; ++i) engine->Frame(1.0f / 64);  // the flight starts after half a second
  }
  bool Flying() {
    for (const TilePtr& t : Game()->boardTiles())
      if (t->node->position() != t->normal_position) return true;
    return false;
  }
};

// The play screen dealt, with or without scaled copies as the benchmark's argument says; false,
// the benchmark skipped, when the window could not be made.
bool Ready(SdlPlayScreen& p, benchmark::State& state) {
  if (!p.engine) {
    state.SkipWithError(p.backend->error().c_str());
    return false;
  }
  p.backend->SetScaledPictureBudget(state.range(0) ? ScaledPictures::kDefaultBudget : 0);
  p.Deal();
  return true;
}

// Times frame after frame while tiles fly; once every tile has landed, `next` starts the next
// flight outside the timing. Returns the frames timed and how many of them were drawn.
template <class Next>
std::pair<long, long> TimeFlights(benchmark::State& state, SdlPlayScreen& p, Next next) {
  long frames = 0, drawn = 0;
  for (auto _ : state) {
    const long before = p.backend->presentedFrames();
    p.engine->Frame(1.0f / 64);
    drawn += p.backend->presentedFrames() - before;
    ++frames;
    if (!p.Flying()) {
      state.PauseTiming();
      next();
      state.ResumeTiming();
    }
  }
  return {frames, drawn};
}

// Frames of the deal-in as the player sees them, at 64 frames a second: every tile flies in
// (0.3 to 1 s each) and settles. When all have landed the next deal starts, outside the timing.
void BM_SdlFrameDealIn(benchmark::State& state) {
  SdlPlayScreen p;
  if (!Ready(p, state)) return;
  const auto [frames, drawn] = TimeFlights(state, p, [&p] { p.Deal(); });
  if (p.Game()->boardTiles().size() != 144) state.SkipWithError("the board did not load");
  state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(std::max(1L, frames));
}
BENCHMARK(BM_SdlFrameDealIn)->ArgName("copies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Frames of a shuffle: all 144 tiles fly to their new places on screen at once, the fog of
// the board before still on them. The next shuffle starts outside the timing once the fog of
// the last one is laid.
void BM_SdlFrameShuffle(benchmark::State& state) {
  SdlPlayScreen p;
  if (!Ready(p, state)) return;
  for (int i = 0; i < 200; ++i) p.engine->Frame(1.0f / 64);
  long shuffles = 0;
  auto shuffle = [&p, &shuffles] {
    for (int i = 0; i < 16; ++i) p.engine->Frame(1.0f / 64);  // the fog after the flight
    p.Game()->Shuffle();
    ++shuffles;
    for (int i = 0; i < 600 && !p.Flying(); ++i) p.engine->Frame(1.0f / 64);  // the flight's first frame
  };
  shuffle();
  const long frames = TimeFlights(state, p, shuffle).first;
  if (p.Game()->boardTiles().size() != 144) state.SkipWithError("the board did not load");
  state.counters["frames_per_flight"] = static_cast<double>(frames) / static_cast<double>(shuffles);
}
BENCHMARK(BM_SdlFrameShuffle)->ArgName("copies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The settled board drawn again and again, each frame in full although nothing moved.
void BM_SdlFrameSettled(benchmark::State& state) {
  SdlPlayScreen p;
  if (!Ready(p, state)) return;
  for (int i = 0; i < 200; ++i) p.engine->Frame(1.0f / 64);
  if (p.Flying()) state.SkipWithError("the tiles did not settle");
  const long presentedBefore = p.backend->presentedFrames();
  long frames = 0;
  for (auto _ : state) {
    p.backend->ForceRedraw();
    p.engine->Frame(1.0f / 64);
    ++frames;
  }
  state.counters["drawn"] = static_cast<double>(p.backend->presentedFrames() - presentedBefore) /
                            static_cast<double>(std::max(1L, frames));
  state.counters["copies_KiB"] = static_cast<double>(p.backend->scaledPictureBytes()) / 1024.0;
}
BENCHMARK(BM_SdlFrameSettled)->ArgName("copies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PushKey(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

// The frame that answers a key on the settled play screen of a fresh window (no text of the help
// card made yet, as at a player's first press): F1 opens the help card, Escape closes it, H (the
// yardstick) shows a hint, and 3 is F1 again once the card has been up and closed. Each iteration sets up a window of its own outside the timing.
void BM_SdlFrameAfterKey(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      SdlPlayScreen p;
      if (!p.engine) {
        state.SkipWithError(p.backend->error().c_str());
        break;
      }
      p.Deal();
      for (int i = 0; i < 200; ++i) p.engine->Frame(1.0f / 64);
      if (which == 1 || which == 3) {
        PushKey(SDLK_F1);
        for (int i = 0; i < 20; ++i) p.engine->Frame(1.0f / 64);
      }
      if (which == 3) {
        PushKey(SDLK_ESCAPE);
        for (int i = 0; i < 20; ++i) p.engine->Frame(1.0f / 64);
      }
      PushKey(which == 0 || which == 3 ? SDLK_F1 : which == 1 ? SDLK_ESCAPE : SDLK_h);
      state.ResumeTiming();
      p.engine->Frame(1.0f / 64);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SdlFrameAfterKey)->ArgName("key")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
