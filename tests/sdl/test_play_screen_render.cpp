// The real play screen drawn by the SDL backend (dummy driver, software renderer): the tiles are
// where the camera says they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "scenes/scenes.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

TEST(PlayScreenRender, TilesAreDrawnWhereTheCameraSays) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  const fs::path prefs = fs::temp_directory_path() / ("jade_render_prefs_" + std::to_string(getpid()));
  Resources::SetRoot(JADE_TEST_ASSETS);
  Preferences::Open(prefs / "preferences.txt");
  Preferences::SetString("shape", "Shape0");
  Preferences::SetInt("Rate", -1);

  SdlOptions options;
  options.width = 1280;
  options.height = 800;
  options.frameCap = 0;
  options.audio = false;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.ok()) << backend.error();
  {
    Engine engine(&backend);
    RegisterScenes(engine);
    engine.LoadSceneNow("GameScene");
    for (int i = 0; i < 180; ++i) engine.Frame(1.0f / 60);  // dealt and settled
    backend.CaptureNextFrame();
    engine.Frame(1.0f / 60);
    fs::create_directories(JADE_TEST_OUTPUT);
    EXPECT_TRUE(backend.SaveScreenshot(std::string(JADE_TEST_OUTPUT) + "/play_screen.png"));

    auto* game = engine.Find("GameScene")->GetComponent<GameScene>();
    const TileList& tiles = game->boardTiles();
    ASSERT_EQ(tiles.size(), 144u);
    Camera* cam = engine.mainCamera();
    ASSERT_NE(cam, nullptr);
    // A tile face is ivory (greyed when closed); the felt behind it is green.
    auto isFace = [](SdlBackend::Pixel p) { return p.r > 120 && p.b > 80; };
    auto at = [&](Vec3 world) {
      Vec2 s = cam->WorldToScreenPoint(world);
      return backend.CapturedPixel(static_cast<int>(s.x), 800 - 1 - static_cast<int>(s.y));
    };
    const int top = tiles.front()->layer;
    int checked = 0;
    for (const TilePtr& t : tiles) {
      if (t->layer != top) continue;
      // No single point of a face is free of ink in every face of every set, but over a grid on
      // the face at least a third of the points show the face itself; the felt shows none.
      int face = 0;
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
          face += isFace(at(t->normal_position + Vec3(-0.3f + 0.15f * static_cast<float>(i),
                                                      -0.4f + 0.2f * static_cast<float>(j), 0)));
      EXPECT_GE(face, 7) << "tile at " << t->normal_position.x << "," << t->normal_position.y;
      ++checked;
    }
    EXPECT_GT(checked, 0);
    // Well outside the board: no tile there.
    Bounds view = game->CameraBounds();
    float minX = 1e9f, maxX = -1e9f;
    for (const TilePtr& t : tiles) {
      minX = std::min(minX, t->normal_position.x);
      maxX = std::max(maxX, t->normal_position.x);
    }
    EXPECT_FALSE(isFace(at({(minX + view.min.x) * 0.5f - 0.5f, 0, 0})));
    EXPECT_FALSE(isFace(at({(maxX + view.max.x) * 0.5f + 0.5f, 0, 0})));
  }
  Preferences::Close();
  fs::remove_all(prefs);
}

}  // namespace
}  // namespace jade
