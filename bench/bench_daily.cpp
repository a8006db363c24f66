// The deal of the day and the check of a posted replay, as the scores server runs them per
// request: making a date's deal, its shuffle, and checking honest and worst-case replays.
//
//   build/bench/jade_bench --benchmark_filter=Daily
#include <benchmark/benchmark.h>

#include <vector>

#include "board/daily_deal.h"
#include "board/replay_check.h"

using namespace jade;

namespace {

const std::vector<LayoutData>& Layouts() {
  static const std::vector<LayoutData> layouts = LoadDailyLayouts(JADE_TEST_ASSETS).layouts;
  return layouts;
}

// A new date each round, so the figure is the mean over many layouts.
void BM_DailyDeal(benchmark::State& state) {
  if (Layouts().empty()) {
    state.SkipWithError("the layouts are not in the asset folder");
    return;
  }
  std::int64_t day = DaysSinceEpoch({2027, 1, 1});
  for (auto _ : state) benchmark::DoNotOptimize(MakeDailyDeal(Layouts(), *DateOfDays(day++)));
}
BENCHMARK(BM_DailyDeal)->Unit(benchmark::kMicrosecond);

// What the play screen does on its first frame for a daily deal: the 36 layout files read, then
// the date's deal made.
void BM_DailyDealFromTheFiles(benchmark::State& state) {
  std::int64_t day = DaysSinceEpoch({2027, 1, 1});
  for (auto _ : state) {
    DailyLayouts layouts = LoadDailyLayouts(JADE_TEST_ASSETS);
    if (!layouts) {
      state.SkipWithError("the layouts are not in the asset folder");
      return;
    }
    benchmark::DoNotOptimize(MakeDailyDeal(layouts.layouts, *DateOfDays(day++)));
  }
}
BENCHMARK(BM_DailyDealFromTheFiles)->Unit(benchmark::kMillisecond);

// The shuffle of a full 144-tile board (the argument is the pairs taken off first).
void BM_DailyShuffle(benchmark::State& state) {
  if (Layouts().empty()) {
    state.SkipWithError("the layouts are not in the asset folder");
    return;
  }
  const DailyDeal d = *DealOfSeed(Layouts()[0], 1);
  BoardState board = d.board;
  for (int k = 0; k < state.range(0); ++k) {
    const auto [a, b] = d.construction[static_cast<size_t>(k)];
    board.RemoveAt(*board.Find(a), *board.Find(b));
  }
  for (auto _ : state) DailyShuffle(board, d.seed);  // each draw a new position
}
BENCHMARK(BM_DailyShuffle)->Arg(0)->Arg(36)->Unit(benchmark::kMicrosecond);

// The dearest shuffle: a tower of 74 tiles beside 70 loose ones. Each step takes at most the
// tower's top, so every construction runs out of loose tiles with tower tiles left, near its end;
// the shuffle makes all its tries and then its plain draws.
void BM_DailyShuffleLateDeadEnds(benchmark::State& state) {
  BoardState board;
  for (int i = 0; i < 144; ++i) {
    const bool tower = i < 74;
    board.places.push_back({tower ? i : 0, tower ? 0.0f : 3.0f * static_cast<float>(i % 10 + 1),
                            tower ? 0.0f : 3.0f * static_cast<float>(i / 10), i});
    board.faces.push_back(static_cast<Face>(i / 2 % 30));
    board.board.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i)});
  }
  for (auto _ : state) DailyShuffle(board, 7);
}
BENCHMARK(BM_DailyShuffleLateDeadEnds)->Unit(benchmark::kMicrosecond);

// The check of an honest game: the construction order of a date's deal.
void BM_DailyReplayHonest(benchmark::State& state) {
  if (Layouts().empty()) {
    state.SkipWithError("the layouts are not in the asset folder");
    return;
  }
  const DailyDeal d = *MakeDailyDeal(Layouts(), {2027, 1, 3}).deal;
  std::vector<ReplayEvent> events;
  for (const auto& [a, b] : d.construction)
    events.push_back({ReplayEvent::Kind::Pair, static_cast<std::int64_t>(events.size()) * 2000, a, b, {}});
  for (auto _ : state) benchmark::DoNotOptimize(CheckReplay(d, events));
}
BENCHMARK(BM_DailyReplayHonest)->Unit(benchmark::kMicrosecond);

// The most a replay can ask within the bounds: kMaxReplayShuffles shuffles of the full board,
// each of a new position, the rest of the events pairs taken and undone.
void BM_DailyReplayMostShuffles(benchmark::State& state) {
  if (Layouts().empty()) {
    state.SkipWithError("the layouts are not in the asset folder");
    return;
  }
  const DailyDeal d = *MakeDailyDeal(Layouts(), {2027, 1, 3}).deal;
  std::vector<ReplayEvent> events;
  BoardState board = d.board;
  for (size_t k = 0; k < kMaxReplayShuffles; ++k) {
    DailyShuffle(board, d.seed);
    events.push_back({ReplayEvent::Kind::Shuffle, 0, 0, 0, TilesByPlace(board)});
  }
  while (events.size() + 2 <= kMaxReplayEvents) {
    // A pair free and matching on the last board: the check has to judge it each time.
    events.push_back({ReplayEvent::Kind::Undo, 0, 0, 0, {}});
    events.push_back({ReplayEvent::Kind::Redo, 0, 0, 0, {}});
  }
  for (auto _ : state) {
    const ReplayVerdict v = CheckReplay(d, events);
    if (v.refusal != ReplayRefusal::NotCleared) state.SkipWithError("the replay was refused early");
  }
}
BENCHMARK(BM_DailyReplayMostShuffles)->Unit(benchmark::kMillisecond);

}  // namespace
