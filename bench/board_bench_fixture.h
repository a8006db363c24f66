#pragma once
// Boards for the rule benchmarks: board values, and tile nodes on the headless engine for a frame.
#include <algorithm>
#include <filesystem>
#include <string>

#include "board/board_state.h"
#include "board/layout_file.h"
#include "game/tile.h"
#include "backends/headless/headless_app.h"
#include "scenes/tile_template.h"

namespace jade::bench {

// A 144-tile five-layer board (10x7, 8x5, 6x3, 4x3, 2x2), stacked with the usual up-left offset.
struct Board144 {
  HeadlessApp app;
  TileList tiles;
  Vec2 tileSize{0.82f, 1.0f};

  Board144() {
    RegisterTileTemplate(app.engine());
    const int cols[5] = {10, 8, 6, 4, 2}, rows[5] = {7, 5, 3, 3, 2};
    for (int layer = 0; layer < 5; ++layer)
      for (int r = 0; r < rows[layer]; ++r)
        for (int c = 0; c < cols[layer]; ++c) {
          float x = (c - (cols[layer] - 1) * 0.5f) * 0.82f - 0.06f * layer;
          float y = (r - (rows[layer] - 1) * 0.5f) * 1.0f + 0.06f * layer;
          NodePtr n = app.engine().Instantiate("Templates/Tile", {x, y, 0});
          auto t = std::make_shared<Tile>("dot_1", layer, n);
          t->normal_position = {x, y, 0};
          tiles.push_back(t);
        }
    SortBoardOrder(tiles);
  }
};

// The largest shipped layout (144 tiles, five layers, half-tile offsets) at other sizes: 72 is
// its left half, 288 two copies side by side, 576 a two by two block of copies. The board value
// the game deals from it, in board order. `board` is empty when the layout cannot be read.
struct TiledBoard {
  BoardState board;

  explicit TiledBoard(int count) {
    LayoutReadResult read = ReadLayoutFile(std::filesystem::path(JADE_TEST_ASSETS) / "Shapes" / "Shape0.xml");
    if (!read) return;
    const LayoutData& one = *read.layout;
    LayoutData tiled;
    tiled.layers = one.layers;
    const int copies = std::max(1, count / one.TileCount());
    for (int k = 0; k < copies; ++k)
      for (const LayoutLayerRecord& layer : one.layerElements) {
        LayoutLayerRecord copy = layer;
        for (LayoutTileRecord& t : copy.tiles) {
          t.x += 9.0f * static_cast<float>(k % 2);
          t.y += 11.0f * static_cast<float>(k / 2);
        }
        tiled.layerElements.push_back(std::move(copy));
      }
    if (count < one.TileCount()) {
      // Keep the `count` tiles farthest left.
      std::vector<float> xs;
      for (const LayoutLayerRecord& layer : tiled.layerElements)
        for (const LayoutTileRecord& t : layer.tiles) xs.push_back(t.x);
      std::nth_element(xs.begin(), xs.begin() + (count - 1), xs.end());
      const float cut = xs[static_cast<size_t>(count - 1)];
      int kept = 0;
      for (LayoutLayerRecord& layer : tiled.layerElements)
        std::erase_if(layer.tiles, [&](const LayoutTileRecord& t) { return t.x > cut || ++kept > count; });
    }
    board = DealOf(tiled);
  }
};

}  // namespace jade::bench
