#include <benchmark/benchmark.h>

#include <memory>

#include "anim/ui_helpers.h"
#include "board/free_rules.h"
#include "board_bench_fixture.h"
#include "platform/log.h"

using namespace jade;

namespace {

// Runs a benchmark body with the log discarded (args 1) or with no sink at all (args 0).
std::unique_ptr<DiscardLogSink> MaybeSink(const benchmark::State& state) {
  return state.range(0) ? std::make_unique<DiscardLogSink>() : nullptr;
}

void BM_IsOpen(benchmark::State& state) {
  bench::Board144 b;
  auto sink = MaybeSink(state);
  // A tile in the middle of the base: closed above, so both lists are built.
  const Tile& tile = *b.tiles.back();
  size_t i = 0;
  for (auto _ : state) {
    const Tile& t = *b.tiles[i++ % b.tiles.size()];
    benchmark::DoNotOptimize(rules::IsOpen(t, b.tiles, b.tileSize));
  }
  benchmark::DoNotOptimize(&tile);
}
BENCHMARK(BM_IsOpen)->Arg(1)->Arg(0)->ArgName("log");

void BM_SearchOpenPairNoPair(benchmark::State& state) {
  bench::Board144 b;
  // Free tiles get faces of their own; each closed tile shares its face with one free tile, so
  // every free tile's matches are closed and no free pair exists.
  std::vector<Tile*> freeTiles;
  for (auto& t : b.tiles)
    if (rules::IsOpen(*t, b.tiles, b.tileSize)) freeTiles.push_back(t.get());
  int k = 0, c = 0;
  for (auto& t : b.tiles) {
    bool open = std::find(freeTiles.begin(), freeTiles.end(), t.get()) != freeTiles.end();
    t->type = open ? "face_" + std::to_string(k++) : freeTiles[c++ % freeTiles.size()]->type;
    t->group = GroupOf(t->type);
  }
  for (auto& t : b.tiles)
    if (!rules::IsOpen(*t, b.tiles, b.tileSize)) {
      t->type = freeTiles[c++ % freeTiles.size()]->type;
      t->group = GroupOf(t->type);
    }
  if (!rules::SearchOpenPair(b.tiles, b.tileSize).empty()) state.SkipWithError("board has a free pair");
  auto sink = MaybeSink(state);
  for (auto _ : state) benchmark::DoNotOptimize(rules::SearchOpenPair(b.tiles, b.tileSize));
}
BENCHMARK(BM_SearchOpenPairNoPair)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMicrosecond);

void BM_FogPass(benchmark::State& state) {
  bench::Board144 b;
  auto sink = MaybeSink(state);
  const Color tint{0.7f, 0.85f, 0.7f, 1};
  for (auto _ : state) rules::Fog(b.tiles, true, tint, tint, b.tileSize);
}
BENCHMARK(BM_FogPass)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMicrosecond);

struct Host : Component {};

void BM_FrameWith144Moves(benchmark::State& state) {
  bench::Board144 b;
  auto sink = MaybeSink(state);
  NodePtr hostNode = b.app.engine().CreateNode("host");
  Host* host = hostNode->AddComponent<Host>();
  for (auto& t : b.tiles)
    host->StartTask(UIHelpers::MoveTo(t->node.get(), t->normal_position + Vec3(0, 1000, 0), 1e6f));
  for (auto _ : state) b.app.Step();
}
BENCHMARK(BM_FrameWith144Moves)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMicrosecond);

}  // namespace
