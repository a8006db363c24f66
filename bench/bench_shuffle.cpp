#include <benchmark/benchmark.h>

#include "board/free_rules.h"
#include "board_bench_fixture.h"

using namespace jade;

namespace {

// The drawing step of a shuffle on a 144-tile board where no draw can pass: every face is its
// own, so all 200 draws fail.
void BM_ShuffleDrawsAllFail(benchmark::State& state) {
  bench::Board144 b;
  for (size_t i = 0; i < b.tiles.size(); ++i) {
    b.tiles[i]->type = "face_" + std::to_string(i);
    b.tiles[i]->group = b.tiles[i]->type;
  }
  for (auto _ : state) {
    auto freePlaces = rules::FreeIndices(b.tiles, b.tileSize);
    benchmark::DoNotOptimize(rules::DrawShuffle(b.tiles, freePlaces, 200));
  }
}
BENCHMARK(BM_ShuffleDrawsAllFail)->Unit(benchmark::kMillisecond);

}  // namespace
