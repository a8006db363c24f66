// The free test on board values against the free test on tile nodes (their colliders at rest),
// on every shipped layout over seeded random plays: both must give every verdict, and its log
// line, alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "board/board_state.h"
#include "board/free_rule.h"
#include "board/free_rules.h"
#include "board/layout_file.h"
#include "game/board_tiles.h"
#include "platform/headless/headless_app.h"
#include "platform/log.h"
#include "scenes/tile_template.h"

using namespace jade;

namespace {

template <class F>
std::vector<std::string> Logged(F f) {
  CapturingLogSink log;
  f();
  return log.Lines();
}

TEST(FreeRuleTransition, BoardValuesJudgeAsTileNodesOnEveryLayoutOverRandomPlays) {
  HeadlessApp app;
  RegisterTileTemplate(app.engine());
  const Vec2 tileSize{0.82f, 1.0f};
  std::mt19937 rng(19);
  for (int k = 0; k < 36; ++k) {
    const std::string name = "Shape" + std::to_string(k);
    SCOPED_TRACE(name);
    LayoutReadResult read = ReadLayoutFile(std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes" / (name + ".xml"));
    ASSERT_TRUE(read) << read.error;
    for (int game = 0; game < 2; ++game) {
      BoardTiles made = BuildBoardTiles(app.engine(), *read.layout);
      ASSERT_TRUE(made) << made.problem;
      TileList tiles = made.tiles;
      SortBoardOrder(tiles);
      BoardState state = DealOf(*read.layout);
      ASSERT_EQ(state.size(), tiles.size());
      for (size_t i = 0; i < tiles.size(); ++i) {
        ASSERT_EQ(state.RestAt(i), tiles[i]->normal_position);
        ASSERT_EQ(state.LayerAt(i), tiles[i]->layer);
      }
      for (int move = 0; !tiles.empty(); ++move) {
        const rules::BoardIndex index(state);
        std::vector<size_t> free;
        for (size_t i = 0; i < tiles.size(); ++i) {
          bool old = false, plain = false, indexed = false;
          const auto oldLog = Logged([&] { old = rules::IsOpen(*tiles[i], tiles, tileSize); });
          const auto plainLog = Logged([&] { plain = rules::IsOpen(state, i); });
          const auto indexLog = Logged([&] { indexed = index.IsOpen(i); });
          ASSERT_EQ(plain, old) << "move " << move << " tile " << i;
          ASSERT_EQ(indexed, old) << "move " << move << " tile " << i;
          ASSERT_EQ(plainLog, oldLog);
          ASSERT_EQ(indexLog, oldLog);
          ASSERT_EQ(rules::IsOpenAbove(state, i), rules::IsOpenAbove(*tiles[i], tiles));
          if (old) free.push_back(i);
        }
        // A random pair of free tiles (faces do not matter to the free test), now and then a
        // re-deal of the places instead, as the shuffle makes.
        if (free.size() < 2) break;
        if (rng() % 6 == 0) {
          std::vector<size_t> order(tiles.size());
          for (size_t i = 0; i < order.size(); ++i) order[i] = i;
          std::shuffle(order.begin(), order.end(), rng);
          std::vector<std::pair<int, Vec3>> places;
          for (const TilePtr& t : tiles) places.emplace_back(t->layer, t->normal_position);
          TileList dealt;
          BoardState next = state;
          for (size_t i = 0; i < order.size(); ++i) {
            dealt.push_back(tiles[order[i]]);
            dealt.back()->layer = places[i].first;
            dealt.back()->normal_position = places[i].second;
            next.board[i].tile = state.board[order[i]].tile;
          }
          tiles = std::move(dealt);
          state = std::move(next);
          continue;
        }
        std::shuffle(free.begin(), free.end(), rng);
        const size_t a = std::max(free[0], free[1]), b = std::min(free[0], free[1]);
        tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(a));
        tiles.erase(tiles.begin() + static_cast<std::ptrdiff_t>(b));
        state.RemoveAt(a, b);
      }
      for (const TilePtr& t : made.tiles) t->node->Destroy();
      app.Step();
    }
  }
}

}  // namespace
