// Proving the shipped layouts: read, deal the board value, run every check and find a clearing
// order with the game's free rule. Target: all 36 well under 2 s on one core. And the solver on
// winnable deals of other faces, which the checker must not refuse.
//
//   build/bench/jade_bench --benchmark_filter='CheckAll|Winnable|SolveShape0'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "layouts/layout_check.h"
#include "support/random_play.h"

namespace {

std::vector<std::string> ShippedLayouts() {
  std::vector<std::string> texts;
  const std::filesystem::path dir = std::filesystem::path(JADE_TEST_ASSETS) / "Shapes";
  for (int k = 0; k < 36; ++k) {
    std::ifstream in(dir / ("Shape" + std::to_string(k) + ".xml"), std::ios::binary);
    if (in) texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

void BM_CheckAllShippedLayouts(benchmark::State& state) {
  const std::vector<std::string> texts = ShippedLayouts();
  if (texts.size() != 36) {
    state.SkipWithError("the 36 layouts are not in the asset folder");
    return;
  }
  long positions = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      jade::LayoutCheckReport r = jade::CheckLayout("layout", text);
      if (!r.ok()) {
        state.SkipWithError(("a shipped layout fails: " + r.failures.front()).c_str());
        return;
      }
      positions += r.solve.states;
    }
  }
  state.counters["positions/run"] = benchmark::Counter(static_cast<double>(positions) / state.iterations());
}
BENCHMARK(BM_CheckAllShippedLayouts)->Unit(benchmark::kMillisecond);

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The checker's solver, with the checker's budget, on deals that can be won and that nobody here
// dealt: the places of every shipped layout dealt anew by taking the board apart at random, with
// all 42 faces (argument 42, as the generator deals) or with only 20 of them, so that a face comes
// six or eight times (argument 20). Counters: the deals, those not proven (the checker would
// refuse them), the time of the slowest and the 99th percentile.
void BM_SolveOtherWinnableDeals(benchmark::State& state) {
  const std::vector<std::string> texts = ShippedLayouts();
  if (texts.size() != 36) {
    state.SkipWithError("the 36 layouts are not in the asset folder");
    return;
  }
  const long budget = jade::LayoutCheckSettings{}.maxSolverStates;
  std::vector<double> ms;
  int deals = 0, unproven = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < texts.size(); ++k) {
      const jade::LayoutReadResult read = jade::ParseLayout(texts[k]);
      // In document order, as the checker hands it to the solver.
      jade::BoardState board = jade::DealOf(*read.layout);
      jade::SortFileOrder(board);
      std::mt19937 rng(static_cast<uint32_t>(555 + k));
      for (int deal = 0; deal < 4; ++deal) {
        if (!jade::testing::DealWinnable(board, rng, static_cast<size_t>(state.range(0)))) continue;
        const auto start = std::chrono::steady_clock::now();
        const jade::SolveResult r = jade::SolveBoard(board, budget);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++deals;
        unproven += !r.cleared;
      }
    }
  }
  state.counters["deals"] = deals;
  state.counters["not_proven"] = unproven;
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["max_ms"] = Percentile(ms, 1.0);
}
BENCHMARK(BM_SolveOtherWinnableDeals)->Arg(42)->Arg(20)->ArgName("faces")->Unit(benchmark::kMillisecond)->Iterations(1);

// The solver alone on the largest layout, the classic 144-tile arrangement.
void BM_SolveShape0(benchmark::State& state) {
  const std::vector<std::string> texts = ShippedLayouts();
  jade::LayoutReadResult read = jade::ParseLayout(texts.empty() ? std::string() : texts[0]);
  if (!read) {
    state.SkipWithError("Shape0 missing");
    return;
  }
  jade::BoardState board = jade::DealOf(*read.layout);
  jade::SortFileOrder(board);
  for (auto _ : state) benchmark::DoNotOptimize(jade::SolveBoard(board).cleared);
}
BENCHMARK(BM_SolveShape0)->Unit(benchmark::kMillisecond);

}  // namespace
