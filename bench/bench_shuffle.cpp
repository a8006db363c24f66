// The drawing step of a shuffle: on a board where no draw can pass (the plain 200 draws), and on
// fresh deals of every shipped layout, where of the draws that pass one the solver finds can still
// be cleared is preferred, within the shuffle's solver budget.
//
//   build/bench/jade_bench --benchmark_filter=Shuffle
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "board/board_verdict.h"
#include "board/free_rule.h"
#include "board/layout_file.h"
#include "board/layout_solver.h"
#include "board_bench_fixture.h"
#include "engine/log.h"
#include "support/random_play.h"

using namespace jade;

namespace {

// The drawing step of a shuffle on a board where no draw can pass: every face is its own, so all
// 200 draws fail. The argument is the tile count.
void BM_ShuffleDrawsAllFail(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(0)));
  if (static_cast<int64_t>(b.board.size()) != state.range(0)) {
    state.SkipWithError("the shipped layout is not in the asset folder");
    return;
  }
  for (size_t t = 0; t < b.board.faces.size(); ++t) b.board.faces[t] = static_cast<Face>(kFaceNames.size() + t);
  for (auto _ : state) {
    auto freePlaces = rules::FreeIndices(b.board);
    benchmark::DoNotOptimize(rules::DrawShuffle(b.board, freePlaces, 200));
  }
}
BENCHMARK(BM_ShuffleDrawsAllFail)
    ->Arg(72)->Arg(144)->Arg(288)->Arg(576)->ArgName("tiles")->Unit(benchmark::kMillisecond);

// As the play screen shuffles (its draws and its solver budget).
constexpr int kDraws = 200;
constexpr long kShuffleSolverStates = 40;

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// One shuffle of each of 8 fresh deals (relabelled as the game deals) of every shipped layout, the
// drawing step timed; whether the board can be cleared after it is judged outside the timing.
// The argument 0 draws as the plain rule does (the first draw that passes stands), 1 as the game.
void BM_ShuffleFreshDeals(benchmark::State& state) {
  const bool prefer = state.range(0) != 0;
  std::vector<double> ms;
  int shuffles = 0, clearable = 0;
  for (auto _ : state) {
    for (int k = 0; k < 36; ++k) {
      LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape" + std::to_string(k) + ".xml");
      if (!read) {
        state.SkipWithError("a layout is not in the asset folder");
        return;
      }
      std::mt19937 rng(31 + k);
      for (int deal = 0; deal < 8; ++deal) {
        const auto relabel = testing::RandomRelabel(rng);
        BoardState board = DealOf(*read.layout, &relabel);
        const Log::Quiet quiet;
        FixShuffleSeeds(static_cast<uint32_t>(rng()));
        const auto start = std::chrono::steady_clock::now();
        const std::vector<size_t> freePlaces = rules::FreeIndices(board);
        if (prefer)
          DrawClearableShuffle(board, freePlaces, kDraws, kShuffleSolverStates);
        else
          rules::DrawShuffle(board, freePlaces, kDraws);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        clearable += JudgeClearable(board, 1'000'000) == Clearable::Yes;
        ++shuffles;
      }
    }
  }
  FixShuffleSeeds(std::nullopt);
  state.counters["shuffles"] = shuffles;
  state.counters["clearable"] = clearable;
  state.counters["mean_ms"] = ms.empty() ? 0 : [&] {
    double sum = 0;
    for (double v : ms) sum += v;
    return sum / static_cast<double>(ms.size());
  }();
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["max_ms"] = Percentile(ms, 1.0);
}
BENCHMARK(BM_ShuffleFreshDeals)->Arg(0)->Arg(1)->ArgName("prefer_clearable")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
