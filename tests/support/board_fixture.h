#pragma once
// A tiny board for rule tests: real tile nodes made from the real tile template, on the
// headless engine.
#include <initializer_list>
#include <string>

#include "board/tile.h"
#include "backends/headless/headless_app.h"
#include "scenes/tile_template.h"

namespace jade::testing {

struct TileSpec {
  float x, y;
  int layer;
  std::string type = "dot_1";
};

class BoardFixture {
 public:
  BoardFixture() { RegisterTileTemplate(app.engine()); }

  TilePtr Add(const TileSpec& s) {
    NodePtr n = app.engine().Instantiate("Templates/Tile", {s.x, s.y, 0});
    auto t = std::make_shared<Tile>(s.type, s.layer, n);
    t->normal_position = {s.x, s.y, 0};
    t->group = GroupOf(s.type);
    tiles.push_back(t);
    return t;
  }
  void AddAll(std::initializer_list<TileSpec> specs) {
    for (auto& s : specs) Add(s);
    SortBoardOrder(tiles);
  }

  HeadlessApp app;
  TileList tiles;
  Vec2 tileSize{0.82f, 1.0f};
};

}  // namespace jade::testing
