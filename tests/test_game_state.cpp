#include <gtest/gtest.h>

#include "board/free_rule.h"
#include "game/game_scene.h"
#include "backends/headless/headless_app.h"
#include "scenes/tile_template.h"

namespace jade {

// Reads the play screen's private state.
class GameSceneTestAccess {
 public:
  explicit GameSceneTestAccess(GameScene& g) : g(g) {}
  GameScene& g;
  void SetTiles(TileList list) { g.AdoptTiles(std::move(list)); }
  bool& fogging() { return g.fogging; }
  void CheckInitialState(int screenWidth) {
    EXPECT_EQ(g.first, nullptr);
    EXPECT_TRUE(g.tiles.empty());
    EXPECT_TRUE(g.sprites.empty());
    EXPECT_EQ(g.tileSize, Vec2(0.82f, 1.0f));
    EXPECT_TRUE(g.collected_tiles.empty());
    EXPECT_EQ(g.selectedColor, Color(0.7f, 0.85f, 0.7f, 1));
    EXPECT_EQ(g.hintColor, g.selectedColor);
    EXPECT_TRUE(g.fogging);
    EXPECT_FALSE(g.shuffling);
    EXPECT_EQ(g.hintTiles[0], nullptr);
    EXPECT_EQ(g.hintTiles[1], nullptr);
    EXPECT_EQ(g.timer, 0);
    EXPECT_FALSE(g.pause);
    EXPECT_FALSE(g.finish);
    EXPECT_FALSE(g.soundPanelOpened);
    EXPECT_EQ(g.screenWidth, static_cast<float>(screenWidth));
    EXPECT_FALSE(g.zoomCorotine);
    EXPECT_EQ(g.finishDialogLabels.size(), 4u);
    EXPECT_EQ(g.ChangeTypes().size(), 42u);
  }
};

namespace {

TEST(GameState, InitialValues) {
  HeadlessApp app;
  app.Resize(1081, 700);
  NodePtr n = app.engine().CreateNode("GameScene");
  auto* g = n->AddComponent<GameScene>();
  GameSceneTestAccess(*g).CheckInitialState(1081);
}

TEST(GameState, FoggingDoesItsWorkInsideTheStartCall) {
  HeadlessApp app;
  RegisterTileTemplate(app.engine());
  NodePtr n = app.engine().CreateNode("GameScene");
  auto* g = n->AddComponent<GameScene>();
  GameSceneTestAccess access(*g);
  TileList tiles;
  for (int layer : {1, 0}) {
    tiles.push_back(std::make_shared<Tile>("dot_1", layer, app.engine().Instantiate("Templates/Tile", {0, 0, 0})));
    tiles.back()->group = "dot";
  }
  access.SetTiles(tiles);
  TaskHandle h = g->StartTask(g->Fogging());
  EXPECT_TRUE(h.Done());
  EXPECT_EQ(tiles[1]->color(), rules::kFogColor);
  EXPECT_TRUE(g->IsOpen(*tiles[0]));
  EXPECT_FALSE(g->IsOpen(*tiles[1]));
  access.fogging() = false;
  g->StartTask(g->Fogging());
  EXPECT_EQ(tiles[1]->color(), Color::White());
}

}  // namespace
}  // namespace jade
