#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "board/game_record.h"
#include "board/layout_file.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "services/atomic_file.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "scenes/scenes.h"

using namespace jade;

namespace {

// The play screen on the 144-tile layout, in a data folder of its own. Each game is played by
// presses of the board until `moves` steps are made, a shuffle every fifth.
struct HistoryScreen {
  HeadlessApp app{1280, 800};
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("jade-bench-history-" + std::to_string(::getpid()));
  DiscardLogSink sink;

  explicit HistoryScreen(bool saving) {
    std::filesystem::create_directories(dir);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(dir / "prefs.txt");
    Preferences::SetString("shape", "Shape0");
    Preferences::SetInt("Rate", -1);
    if (!saving) Preferences::Close();  // no file beside which to save
    RegisterScenes(app.engine());
    app.engine().RegisterScene("Empty", [](Engine&) {});
  }
  ~HistoryScreen() {
    app.engine().LoadSceneNow("Empty");
    Preferences::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  GameScene* Game() { return app.engine().Find("GameScene")->GetComponent<GameScene>(); }

  bool Play(size_t moves) {
    app.engine().LoadSceneNow("GameScene");
    app.RunFor(2.0f);
    GameScene* g = Game();
    while (g->MovesMade() < moves) {
      if (g->MovesMade() % 5 == 4) {
        g->OnShuffle();
      } else {
        TileList pair = g->SearchOpenPair();
        if (pair.size() != 2) return false;
        for (const TilePtr& t : pair) {
          auto at = DemoDriver::PressPoint(*t, g->boardTiles());
          if (!at) return false;
          g->OnTouch(*at);
        }
      }
      app.RunFor(1.2f);
    }
    return true;
  }
};

// One undo and one redo of a pair on the 144-tile board 30 steps into the game, without the
// save: the history's replay, the board brought to the position and the flights started.
void BM_UndoRedoOfAPair(benchmark::State& state) {
  HistoryScreen s(false);
  if (!s.Play(31)) return state.SkipWithError("the game did not get to 31 moves");
  GameScene* g = s.Game();
  g->OnUndo();  // the 31st step is a pair
  s.app.RunFor(1);
  for (auto _ : state) {
    g->OnRedo();
    g->OnUndo();
  }
  if (g->MovesMade() != 30) state.SkipWithError("undo did not stay in step");
}
BENCHMARK(BM_UndoRedoOfAPair)->Unit(benchmark::kMicrosecond);

// A record as a game of the 144-tile board leaves it 30 steps in, with shuffles.
GameRecord RecordOf30Steps() {
  HistoryScreen s(true);
  if (!s.Play(30)) return {};
  s.app.engine().LoadSceneNow("Empty");  // saves and waits for the write
  std::string text;
  for (const auto& e : std::filesystem::directory_iterator(s.dir))
    if (e.path().filename().string().rfind("game-", 0) == 0) text = atomic_file::Read(e.path(), kMaxSavedGameBytes).text;
  std::string error;
  return ParseRecord(text, error).value_or(GameRecord{});
}

// What a move costs the frame thread to save: the record written as text and handed to the
// writer (the writer's previous write is over, as it is long before the next move).
void BM_SaveAfterAMove(benchmark::State& state) {
  const GameRecord record = RecordOf30Steps();
  if (record.steps.size() != 30) return state.SkipWithError("no record");
  const auto dir = std::filesystem::temp_directory_path() / ("jade-bench-save-" + std::to_string(::getpid()));
  atomic_file::BackgroundWriter writer("bench");
  for (auto _ : state) {
    writer.Write(dir / "game-Shape0.txt", SerializeRecord(record));
    state.PauseTiming();
    writer.Flush();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(SerializeRecord(record).size());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAfterAMove)->Unit(benchmark::kMicrosecond);

// The same at the file's limit, the worst a player can bring about: a history of shuffles of a
// 576-tile board as long as the file may hold, where each new shuffle drops the oldest step
// (the trim, the record written as text, the hand-over).
void BM_SaveAfterAShuffleAtTheFileLimit(benchmark::State& state) {
  LayoutData layout;
  layout.layers = 1;
  layout.layerElements.push_back({"0", 0, {}});
  for (int i = 0; i < kMaxLayoutTiles; ++i)
    layout.layerElements[0].tiles.push_back({static_cast<float>(i % 24), static_cast<float>(i / 24), i,
                                             std::string(kFaceNames[static_cast<size_t>(i / 2) % 34])});
  const LayoutPlaces places = PlacesOf(layout);
  GameRecord record;
  record.layout = "Shape0";
  record.fingerprint = places.fingerprint;
  for (size_t k = 0; k < 42; ++k) record.relabel[k] = static_cast<std::uint8_t>(k);
  for (int i = 0; i < kMaxLayoutTiles; ++i) record.first.push_back(static_cast<std::uint16_t>(i));
  const std::vector<std::string> shown = ShownFaces(record, places);
  std::mt19937 rng(3);
  GameStep shuffle;
  shuffle.kind = GameStep::Kind::Shuffle;
  shuffle.order = record.first;
  auto make = [&] {
    std::shuffle(shuffle.order.begin(), shuffle.order.end(), rng);
    record.steps.push_back(shuffle);
    record.done = record.steps.size();
  };
  while (!record.start) {
    make();
    TrimHistory(record, shown);
  }
  const auto dir = std::filesystem::temp_directory_path() / ("jade-bench-save-" + std::to_string(::getpid()));
  atomic_file::BackgroundWriter writer("bench");
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    make();
    state.ResumeTiming();
    TrimHistory(record, shown);
    std::string text = SerializeRecord(record);
    bytes = text.size();
    writer.Write(dir / "game-Shape0.txt", std::move(text));
    state.PauseTiming();
    writer.Flush();
    state.ResumeTiming();
  }
  if (bytes > kMaxSavedGameBytes) state.SkipWithError("over the limit");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["steps"] = static_cast<double>(record.steps.size());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAfterAShuffleAtTheFileLimit)->Unit(benchmark::kMicrosecond);

// The writer's own time for the same save: temp file, flush to disk, rename, flush of the folder.
void BM_SaveDurableWriteOnTheWorker(benchmark::State& state) {
  const GameRecord record = RecordOf30Steps();
  if (record.steps.size() != 30) return state.SkipWithError("no record");
  const auto dir = std::filesystem::temp_directory_path() / ("jade-bench-save-" + std::to_string(::getpid()));
  const std::string text = SerializeRecord(record);
  for (auto _ : state)
    if (atomic_file::Write(dir / "game-Shape0.txt", text)) state.SkipWithError("write failed");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveDurableWriteOnTheWorker)->Unit(benchmark::kMillisecond);

// Opening the layout with that game in progress, to the end of the first frame, where the board
// is built: reading and checking the saved game, replaying it, and the tiles made and placed.
// Compare with BM_LoadPlayScreen, a new game.
void BM_ResumePlayScreen(benchmark::State& state) {
  HistoryScreen s(true);
  if (!s.Play(30)) return state.SkipWithError("the game did not get to 30 moves");
  size_t tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.app.engine().LoadSceneNow("Empty");  // the last game's save is over
    state.ResumeTiming();
    s.app.engine().LoadSceneNow("GameScene");
    s.app.Step();
    tiles = s.Game()->boardTiles().size();
  }
  if (tiles != 144 - 2 * 24 || s.Game()->MovesMade() != 30) state.SkipWithError("the game did not resume");
}
BENCHMARK(BM_ResumePlayScreen)->Unit(benchmark::kMillisecond);

}  // namespace
