#pragma once
// A 144-tile five-layer board of real tile nodes on the headless engine (10x7, 8x5, 6x3, 4x3,
// 2x2), stacked with the usual up-left offset.
#include <string>

#include "board/tile.h"
#include "platform/headless/headless_app.h"
#include "scenes/tile_template.h"

namespace jade::bench {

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

}  // namespace jade::bench
