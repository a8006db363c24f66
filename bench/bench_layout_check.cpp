// Proving the shipped layouts: read, build real tile nodes, run every check and find a clearing
// order with the game's free test. Target: all 36 well under 2 s on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/board_tiles.h"
#include "layouts/layout_check.h"
#include "scenes/tile_template.h"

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
  jade::HeadlessApp app;
  jade::RegisterTileTemplate(app.engine());
  long positions = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      jade::LayoutCheckReport r = jade::CheckLayout(app, "layout", text);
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

// The solver alone on the largest layout, the classic 144-tile arrangement.
void BM_SolveShape0(benchmark::State& state) {
  const std::vector<std::string> texts = ShippedLayouts();
  jade::LayoutReadResult read = jade::ParseLayout(texts.empty() ? std::string() : texts[0]);
  if (!read) {
    state.SkipWithError("Shape0 missing");
    return;
  }
  jade::HeadlessApp app;
  jade::RegisterTileTemplate(app.engine());
  const jade::BoardTiles board = jade::BuildBoardTiles(app.engine(), *read.layout);
  for (auto _ : state) benchmark::DoNotOptimize(jade::SolveBoard(board.tiles, {0.82f, 1.0f}).cleared);
}
BENCHMARK(BM_SolveShape0)->Unit(benchmark::kMillisecond);

}  // namespace
