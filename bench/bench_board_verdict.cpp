// Whether the board can still be cleared, on positions reached by random play from deals of every
// shipped layout, each deal relabelled as the game relabels it: the worker's time per verdict
// (median, 99th percentile, longest) and the verdicts left unknown by the state budget, per layout
// and over all of them; and what the frame thread does after a move (the counts, the detached
// copies and handing them to the worker). Targets: median < 5 ms, p99 < 50 ms on every layout,
// at most 1 unknown in 10 000 positions, frame thread < 1 ms.
//
//   build/bench/jade_bench --benchmark_filter=Verdict
//   JADE_BENCH_GAMES=30 build/bench/jade_bench --benchmark_filter=Verdict   (about 48 500 positions)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/board_verdict.h"
#include "board/free_rule.h"
#include "board/layout_file.h"
#include "game/board_status.h"
#include "engine/log.h"
#include "support/random_play.h"

namespace {

using namespace jade;
constexpr int kLayouts = 36;

// Random games per layout: 8, about 12 900 positions over the 36 layouts, unless
// JADE_BENCH_GAMES says otherwise.
int GamesPerLayout() {
  const char* games = std::getenv("JADE_BENCH_GAMES");
  const int n = games ? std::atoi(games) : 0;
  return n > 0 ? n : 8;
}

std::optional<LayoutData> ReadShipped(int k) {
  LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape" + std::to_string(k) + ".xml");
  if (!read) return std::nullopt;
  return std::move(*read.layout);
}

struct Judged {
  std::vector<double> ms;
  int unknown = 0, dead = 0;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Every position of a layout's games, judged once per run of the program: the per-layout
// benchmarks and the total share the work.
const Judged* JudgeLayout(int k) {
  static std::array<std::optional<Judged>, kLayouts> done;
  if (done[k]) return &*done[k];
  const std::optional<LayoutData> layout = ReadShipped(k);
  if (!layout) return nullptr;
  std::mt19937 rng(1000 + k);
  const std::vector<BoardState> positions = testing::PlayedPositions(*layout, GamesPerLayout(), rng);
  const Log::Quiet quiet;  // as on the worker
  Judged j;
  for (const BoardState& board : positions) {
    const auto start = std::chrono::steady_clock::now();
    const Clearable c = JudgeClearable(board, BoardStatus::kVerdictStates);
    j.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    j.unknown += c == Clearable::Unknown;
    j.dead += c == Clearable::No;
  }
  done[k] = std::move(j);
  return &*done[k];
}

void Report(benchmark::State& state, const Judged& j) {
  state.counters["positions"] = static_cast<double>(j.ms.size());
  state.counters["median_ms"] = Percentile(j.ms, 0.5);
  state.counters["p99_ms"] = Percentile(j.ms, 0.99);
  state.counters["max_ms"] = Percentile(j.ms, 1.0);
  state.counters["unknown"] = j.unknown;
  state.counters["dead"] = j.dead;
}

// The positions of one layout (the argument: Shape0 to Shape35).
void BM_VerdictOnPlayedPositions(benchmark::State& state) {
  const Judged* j = nullptr;
  for (auto _ : state) j = JudgeLayout(static_cast<int>(state.range(0)));
  if (!j) {
    state.SkipWithError("the layout is not in the asset folder");
    return;
  }
  Report(state, *j);
}
BENCHMARK(BM_VerdictOnPlayedPositions)->DenseRange(0, kLayouts - 1)->ArgName("shape")->Unit(benchmark::kMillisecond)->Iterations(1);

// All layouts together; the worst layout's 99th percentile beside the percentile of them all.
void BM_VerdictOnPlayedPositionsAllLayouts(benchmark::State& state) {
  Judged all;
  double worstP99 = 0;
  bool missing = false;
  for (auto _ : state)
    for (int k = 0; k < kLayouts; ++k) {
      const Judged* j = JudgeLayout(k);
      if (!j) {
        missing = true;
        continue;
      }
      all.ms.insert(all.ms.end(), j->ms.begin(), j->ms.end());
      all.unknown += j->unknown;
      all.dead += j->dead;
      worstP99 = std::max(worstP99, Percentile(j->ms, 0.99));
    }
  if (missing) {
    state.SkipWithError("a layout is not in the asset folder");
    return;
  }
  Report(state, all);
  state.counters["worst_layout_p99_ms"] = worstP99;
}
BENCHMARK(BM_VerdictOnPlayedPositionsAllLayouts)->Unit(benchmark::kMillisecond)->Iterations(1);

// The frame thread's part after a move on the 144-tile deal: recount and hand a copy to the worker.
void BM_FrameThreadAfterAMove(benchmark::State& state) {
  const std::optional<LayoutData> layout = ReadShipped(0);
  if (!layout) {
    state.SkipWithError("Shape0 missing");
    return;
  }
  const BoardState board = DealOf(*layout);
  VerdictWorker worker;
  uint64_t version = 0;
  const Log::Quiet quiet;
  for (auto _ : state) {
    const int pairs = FreePairs(board, [&](size_t k) { return rules::IsOpen(board, k); });
    benchmark::DoNotOptimize(pairs);
    worker.Submit({++version, 0, board, BoardStatus::kVerdictStates});
  }
  worker.Wait();
}
BENCHMARK(BM_FrameThreadAfterAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
