// Whether the board can still be cleared, on positions of the 144-tile layout reached by random
// play from its deal: the worker's time per verdict (median and 99th percentile over the
// positions), and what the frame thread does after a move (the counts, the detached copies and
// handing them to the worker). Targets: median < 5 ms, p99 < 50 ms, frame thread < 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "board/free_rules.h"
#include "board/layout_file.h"
#include "game/board_status.h"
#include "game/board_tiles.h"
#include "support/random_play.h"
#include "game/board_verdict.h"
#include "platform/headless/headless_app.h"
#include "platform/log.h"
#include "scenes/tile_template.h"

namespace {

using namespace jade;
constexpr Vec2 kTileSize{0.82f, 1.0f};

struct Positions {
  HeadlessApp app;
  std::vector<TileList> boards;  // every position of every game, the deal included
};

// Random games on Shape0: each move a random free matching pair, until none is left.
void Play(Positions& out) {
  RegisterTileTemplate(out.app.engine());
  LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape0.xml");
  if (!read) return;
  std::mt19937 rng(7);
  for (int game = 0; game < 12; ++game) {
    BoardTiles made = BuildBoardTiles(out.app.engine(), *read.layout);
    TileList board = made.tiles;
    SortBoardOrder(board);
    do out.boards.push_back(board);
    while (testing::TakeRandomFreePair(board, kTileSize, rng));
  }
}

Positions& Played() {
  static Positions p;
  static const bool played = (Play(p), true);
  (void)played;
  return p;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// One pass over all positions per iteration; the counters give the spread of one verdict.
void BM_VerdictOnPlayedPositions(benchmark::State& state) {
  Positions& p = Played();
  if (p.boards.empty()) {
    state.SkipWithError("Shape0 missing");
    return;
  }
  const Log::Quiet quiet;  // as on the worker
  std::vector<TileList> copies;
  for (const TileList& b : p.boards) copies.push_back(VerdictBoard(b));
  std::vector<double> ms;
  int unknown = 0, dead = 0;
  for (auto _ : state) {
    ms.clear();
    unknown = dead = 0;
    for (const TileList& board : copies) {
      const auto start = std::chrono::steady_clock::now();
      const Clearable c = JudgeClearable(board, kTileSize, BoardStatus::kVerdictStates);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      unknown += c == Clearable::Unknown;
      dead += c == Clearable::No;
    }
  }
  state.counters["positions"] = static_cast<double>(copies.size());
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["max_ms"] = Percentile(ms, 1.0);
  state.counters["unknown"] = unknown;
  state.counters["dead"] = dead;
}
BENCHMARK(BM_VerdictOnPlayedPositions)->Unit(benchmark::kMillisecond)->Iterations(1);

// The frame thread's part after a move on the full board: recount and hand a copy to the worker.
void BM_FrameThreadAfterAMove(benchmark::State& state) {
  Positions& p = Played();
  if (p.boards.empty()) {
    state.SkipWithError("Shape0 missing");
    return;
  }
  const TileList& board = p.boards.front();
  VerdictWorker worker;
  uint64_t version = 0;
  const Log::Quiet quiet;
  for (auto _ : state) {
    const int pairs = FreePairs(board, [&](const Tile& t) { return rules::IsOpen(t, board, kTileSize); });
    benchmark::DoNotOptimize(pairs);
    worker.Submit({++version, 0, VerdictBoard(board), kTileSize, BoardStatus::kVerdictStates});
  }
  worker.Wait();
}
BENCHMARK(BM_FrameThreadAfterAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
