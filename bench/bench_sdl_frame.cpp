#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

#include "game/game_scene.h"
#include "engine/engine.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_scaled_pictures.h"
#include "scenes/scenes.h"
#include "sdl_bench_setup.h"

using namespace jade;

namespace {

namespace fs = std::filesystem;

// The largest shipped layout twice, side by side: the game's assets with a 288-tile "Shape0".
// Made once per process, in a folder of its own that links to the real assets.
const fs::path& DoubleLayoutAssets() {
  struct Folder {
    fs::path path;
    ~Folder() { fs::remove_all(path); }
  };
  static const Folder root{[] {
    const fs::path dir = jade::testing::FreshTempDir("jade-bench-288");
    for (const auto& entry : fs::directory_iterator(JADE_TEST_ASSETS))
      if (entry.path().filename() != "Shapes") fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
    fs::create_directory(dir / "Shapes");
    // Each layer's tiles again, 11 tile widths to the right, drawn after the first ones.
    std::ifstream in(fs::path(JADE_TEST_ASSETS) / "Shapes" / "Shape0.xml");
    const std::regex tile(R"re(<tile x="([-0-9.]+)"( y="[-0-9.]+" s=")([0-9]+)")re");
    std::string out, copies, line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (line.find("</layer>") != std::string::npos) {
        out += copies;
        copies.clear();
      } else if (std::regex_search(line, m, tile)) {
        copies += m.prefix().str() + "<tile x=\"" + std::to_string(std::stof(m[1]) + 11 * 0.82f) + "\"" + m[2].str() +
                  std::to_string(std::stoi(m[3]) + 1000) + "\"" + m.suffix().str() + "\n";
      }
      out += line + "\n";
    }
    std::ofstream(dir / "Shapes" / "Shape0.xml") << out;
    return dir;
  }()};
  return root.path;
}

// The play screen on the 144-tile layout (or 288 tiles, see above) drawn by the real SDL
// backend: the software renderer into a window of SDL's offscreen driver (no display needed) of
// the size asked for, no frame cap, so each iteration is one whole frame: the engine's step, the
// draw list, the renderer's blits, present. "copies" 0 draws every picture scaled anew, as
// before the scaled copies; 1 is the default, the budget the window's size gives.
struct SdlPlayScreen {
  SdlBenchSetup setup{"jade-bench-sdl-prefs", "Shape0"};
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Engine> engine;

  SdlPlayScreen(int width, int height, int tiles) {
    if (tiles == 288) Resources::SetRoot(DoubleLayoutAssets());
    SdlOptions options = SdlBenchSetup::Options();
    options.width = width;
    options.height = height;
    backend = std::make_unique<SdlBackend>(options);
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
  if (!state.range(0)) p.backend->SetScaledPictureBudget(0);
  p.Deal();
  if (p.backend->drawableWidth() != state.range(1) || p.backend->drawableHeight() != state.range(2)) {
    state.SkipWithError("the window is not of the size asked for");
    return false;
  }
  return true;
}

SdlPlayScreen Screen(const benchmark::State& state) {
  return SdlPlayScreen(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                       static_cast<int>(state.range(3)));
}

bool Loaded(SdlPlayScreen& p, const benchmark::State& state) {
  return p.Game()->boardTiles().size() == static_cast<size_t>(state.range(3));
}

// The window sizes up to 2560x1440 with the largest layout and its double; without the copies
// at the smallest and the largest.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"copies", "w", "h", "tiles"});
  for (const auto& [w, h] : {std::pair{1280, 800}, {1920, 1080}, {2560, 1440}})
    for (int tiles : {144, 288}) b->Args({1, w, h, tiles});
  b->Args({0, 1280, 800, 144});
  b->Args({0, 2560, 1440, 144});
  b->Unit(benchmark::kMillisecond);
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
  SdlPlayScreen p = Screen(state);
  if (!Ready(p, state)) return;
  const auto [frames, drawn] = TimeFlights(state, p, [&p] { p.Deal(); });
  if (!Loaded(p, state)) state.SkipWithError("the board did not load");
  state.counters["drawn"] = static_cast<double>(drawn) / static_cast<double>(std::max(1L, frames));
}
BENCHMARK(BM_SdlFrameDealIn)->Apply(Sizes);

// Frames of a shuffle: all 144 tiles fly to their new places on screen at once, the fog of
// the board before still on them. The next shuffle starts outside the timing once the fog of
// the last one is laid.
void BM_SdlFrameShuffle(benchmark::State& state) {
  SdlPlayScreen p = Screen(state);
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
  if (!Loaded(p, state)) state.SkipWithError("the board did not load");
  state.counters["frames_per_flight"] = static_cast<double>(frames) / static_cast<double>(shuffles);
}
BENCHMARK(BM_SdlFrameShuffle)->Apply(Sizes);

// The settled board drawn again and again, each frame in full although nothing moved.
void BM_SdlFrameSettled(benchmark::State& state) {
  SdlPlayScreen p = Screen(state);
  if (!Ready(p, state)) return;
  for (int i = 0; i < 200; ++i) p.engine->Frame(1.0f / 64);
  if (!Loaded(p, state)) state.SkipWithError("the board did not load");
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
BENCHMARK(BM_SdlFrameSettled)->Apply(Sizes);

// The frame of the still play screen at rest, once a second: only the clock's text changed, so
// the backend draws its rectangle alone. "cold" 1 evicts the caches before each frame, as a
// second of rest does on a busy machine.
void BM_SdlFrameClockTick(benchmark::State& state) {
  SdlPlayScreen p(1280, 800, 144);
  if (!p.engine) {
    state.SkipWithError(p.backend->error().c_str());
    return;
  }
  p.Deal();
  for (int i = 0; i < 200; ++i) p.engine->Frame(1.0f / 64);
  if (p.Flying()) state.SkipWithError("the tiles did not settle");
  std::vector<unsigned char> evict(32u << 20);
  const long presentedBefore = p.backend->presentedFrames();
  const long loadsBefore = p.backend->pictureLoads();
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      for (size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<unsigned char>(evict[i] + 1);
      benchmark::ClobberMemory();
      state.ResumeTiming();
    }
    p.engine->Frame(1.0f);
  }
  state.counters["drawn"] = static_cast<double>(p.backend->presentedFrames() - presentedBefore) /
                            static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["loads"] = static_cast<double>(p.backend->pictureLoads() - loadsBefore) /
                            static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_SdlFrameClockTick)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
      SdlPlayScreen p(1280, 800, 144);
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
