#include <benchmark/benchmark.h>

#include "board/free_rules.h"
#include "board_bench_fixture.h"

using namespace jade;

namespace {

// The drawing step of a shuffle on a board where no draw can pass: every face is its own, so all
// 200 draws fail. The argument is the tile count.
void BM_ShuffleDrawsAllFail(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(0)));
  if (static_cast<int64_t>(b.tiles.size()) != state.range(0)) {
    state.SkipWithError("the shipped layout is not in the asset folder");
    return;
  }
  for (size_t i = 0; i < b.tiles.size(); ++i) {
    b.tiles[i]->type = "face_" + std::to_string(i);
    b.tiles[i]->group = b.tiles[i]->type;
  }
  for (auto _ : state) {
    auto freePlaces = rules::FreeIndices(b.tiles, b.tileSize);
    benchmark::DoNotOptimize(rules::DrawShuffle(b.tiles, freePlaces, 200));
  }
}
BENCHMARK(BM_ShuffleDrawsAllFail)
    ->Arg(72)->Arg(144)->Arg(288)->Arg(576)->ArgName("tiles")->Unit(benchmark::kMillisecond);

}  // namespace
