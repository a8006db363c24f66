#include <benchmark/benchmark.h>

#include <memory>

#include "anim/ui_helpers.h"
#include "board/free_rule.h"
#include "board_bench_fixture.h"
#include "engine/log.h"

using namespace jade;

namespace {

// Arguments: whether the debug log has a sink (one that discards) and the board's tile count.
std::unique_ptr<DiscardLogSink> MaybeSink(const benchmark::State& state) {
  // The caller must hold the result for the whole loop, since the sink lives only as long as this
  // pointer.
  return state.range(0) ? std::make_unique<DiscardLogSink>() : nullptr;
}

void Sizes(benchmark::internal::Benchmark* b) {
  // The product gives eight runs; range(0) is the log switch and range(1) the tile count, the
  // order Ready and MaybeSink rely on.
  b->ArgsProduct({{1, 0}, {72, 144, 288, 576}})->ArgNames({"log", "tiles"});
}

bool Ready(benchmark::State& state, const bench::TiledBoard& b) {
  if (static_cast<int64_t>(b.board.size()) == state.range(1)) return true;
  state.SkipWithError("the shipped layout is not in the asset folder");
  return false;
}

// Free tiles get faces of their own and each closed tile shares its face with one free tile, so
// every free tile's matches are closed and the search examines every tile.
void WithoutFreePair(bench::TiledBoard& b) {
  BoardState& s = b.board;
  std::vector<bool> open;
  {
    const Log::Quiet quiet;
    for (size_t k = 0; k < s.size(); ++k) open.push_back(rules::IsOpen(s, k));
  }
  std::vector<Face> freeFaces;
  for (size_t i = 0; i < s.size(); ++i)
    if (open[i]) freeFaces.push_back(static_cast<Face>(kFaceNames.size() + i));
  size_t f = 0, c = 0;
  for (size_t i = 0; i < s.size(); ++i) s.faces[s.board[i].tile] = open[i] ? freeFaces[f++] : freeFaces[c++ % freeFaces.size()];
}

void BM_IsOpen(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  auto sink = MaybeSink(state);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rules::IsOpen(b.board, i++ % b.board.size()));
}
BENCHMARK(BM_IsOpen)->Apply(Sizes);

void BM_SearchOpenPairNoPair(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  WithoutFreePair(b);
  if (rules::SearchOpenPair(b.board)) state.SkipWithError("board has a free pair");
  auto sink = MaybeSink(state);
  for (auto _ : state) benchmark::DoNotOptimize(rules::SearchOpenPair(b.board));
}
BENCHMARK(BM_SearchOpenPairNoPair)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The fog marking paints the caller's tints; here a plain array of them by tile number.
void Fog(const rules::BoardIndex& index, std::vector<Color>& colours) {
  const Color tint{0.7f, 0.85f, 0.7f, 1};
  index.Fog(
      true, tint, tint, [&](size_t e) { return colours[index.TileOf(e)]; },
      [&](size_t e, Color c) { colours[index.TileOf(e)] = c; });
}

void BM_FogPass(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  auto sink = MaybeSink(state);
  std::vector<Color> colours(b.board.faces.size(), Color::White());
  for (auto _ : state) Fog(rules::BoardIndex(b.board), colours);
}
BENCHMARK(BM_FogPass)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The same questions asked of a board index kept by the board's owner, as the play screen does:
// built once, not per question.
void BM_IsOpenIndexed(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  const rules::BoardIndex index(b.board);
  auto sink = MaybeSink(state);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.IsOpen(i++ % b.board.size()));
}
BENCHMARK(BM_IsOpenIndexed)->Apply(Sizes);

void BM_SearchOpenPairNoPairIndexed(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  WithoutFreePair(b);
  const rules::BoardIndex index(b.board);
  if (index.SearchOpenPair()) state.SkipWithError("board has a free pair");
  auto sink = MaybeSink(state);
  for (auto _ : state) benchmark::DoNotOptimize(index.SearchOpenPair());
}
BENCHMARK(BM_SearchOpenPairNoPairIndexed)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_FogPassIndexed(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(1)));
  if (!Ready(state, b)) return;
  const rules::BoardIndex index(b.board);
  auto sink = MaybeSink(state);
  std::vector<Color> colours(b.board.faces.size(), Color::White());
  for (auto _ : state) Fog(index, colours);
}
BENCHMARK(BM_FogPassIndexed)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// What keeping the index costs: a rebuild after a re-deal, and a pair leaving the board.
void BM_IndexRebuild(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(0)));
  if (static_cast<int64_t>(b.board.size()) != state.range(0)) return state.SkipWithError("no layout");
  rules::BoardIndex index;
  for (auto _ : state) index.Rebuild(b.board);
}
BENCHMARK(BM_IndexRebuild)->Arg(72)->Arg(144)->Arg(288)->Arg(576)->ArgName("tiles")->Unit(benchmark::kMicrosecond);

void BM_IndexRemovePair(benchmark::State& state) {
  bench::TiledBoard b(static_cast<int>(state.range(0)));
  if (static_cast<int64_t>(b.board.size()) != state.range(0)) return state.SkipWithError("no layout");
  rules::BoardIndex index(b.board);
  size_t i = 0;
  for (auto _ : state) {
    const std::uint16_t a = b.board.board[i++ % b.board.size()].tile;
    const std::uint16_t c = b.board.board[i++ % b.board.size()].tile;
    index.Remove(a);
    index.Remove(c);
    index.Restore(a);
    index.Restore(c);
  }
}
BENCHMARK(BM_IndexRemovePair)->Arg(72)->Arg(144)->Arg(288)->Arg(576)->ArgName("tiles");

struct Host : Component {};

void BM_FrameWith144Moves(benchmark::State& state) {
  bench::Board144 b;
  auto sink = MaybeSink(state);
  NodePtr hostNode = b.app.engine().CreateNode("host");
  Host* host = hostNode->AddComponent<Host>();
  // The huge duration keeps the moves in progress while frames are timed; finished ones would drop
  // out of the work measured.
  for (auto& t : b.tiles)
    host->StartTask(UIHelpers::MoveTo(t->node.get(), t->normal_position + Vec3(0, 1000, 0), 1e6f));
  for (auto _ : state) b.app.Step();
}
BENCHMARK(BM_FrameWith144Moves)->Arg(1)->Arg(0)->ArgName("log")->Unit(benchmark::kMicrosecond);

}  // namespace
