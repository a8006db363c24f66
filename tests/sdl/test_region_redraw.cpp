// The software renderer redraws only the part of the window that changed: frames of the real play
// screen (the clock ticking, a pair taken, a hint swaying) drawn that way are the same pixels as the
// same frames drawn whole, and a window that lost its picture is drawn whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "scenes/scenes.h"
#include "software_play_screen.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

class RegionRedraw : public testing::SoftwarePlayScreenTest {
 protected:
  // One frame drawn as the backend chooses, then the same list drawn whole: the pixels that
  // differ. `region` says whether the first was drawn by region.
  long Frame(SdlBackend& backend, Engine& engine, float dt, bool& region) {
    const long before = backend.regionFrames();
    backend.CaptureNextFrame();
    engine.Frame(dt);
    region = backend.regionFrames() > before;
    const std::vector<std::uint32_t> drawn = backend.capturedPixels();
    backend.ForceRedraw();
    backend.CaptureNextFrame();
    backend.Draw(engine.drawList(), {engine.activeScene(), engine.sceneLoads(), {}});
    EXPECT_EQ(backend.regionFrames(), before + (region ? 1 : 0)) << "a forced redraw is drawn whole";
    const std::vector<std::uint32_t>& whole = backend.capturedPixels();
    if (drawn.size() != whole.size()) return -1;
    long differ = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differ += drawn[i] != whole[i];
    return differ;
  }

};

TEST_F(RegionRedraw, ChangedPartsDrawnAloneMatchTheWholeFrame) {
  SdlBackend backend(WindowOptions());
  ASSERT_TRUE(backend.ok()) << backend.error();
  ASSERT_EQ(backend.rendererName(), "software");
  {
    Engine engine(&backend);
    RegisterScenes(engine);
    engine.LoadSceneNow("GameScene");
    for (int i = 0; i < 180; ++i) engine.Frame(1.0f / 60);  // dealt and settled
    auto* game = engine.Find("GameScene")->GetComponent<GameScene>();
    ASSERT_NE(game, nullptr);
    bool region = false;

    // The clock: a second later only its label is drawn again.
    int ticks = 0;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Frame(backend, engine, 0.25f, region), 0) << "clock frame " << i;
      ticks += region;
    }
    EXPECT_GE(ticks, 1) << "the clock's change is drawn by region";

    // A pair taken: the tiles fly off, the counts change.
    const TileList pair = game->SearchOpenPair();
    ASSERT_EQ(pair.size(), 2u);
    int regions = 0;
    for (const TilePtr& t : pair) {
      const Vec2 p = engine.mainCamera()->WorldToScreenPoint(t->node->position());
      Input::InjectPointerDown(p);
      Input::InjectPointerUp(p);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(backend, engine, 1.0f / 60, region), 0) << "press frame " << i;
        regions += region;
      }
    }
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(Frame(backend, engine, 1.0f / 30, region), 0) << "flight frame " << i;
      regions += region;
    }
    EXPECT_EQ(game->boardTiles().size(), 142u);

    // A hint: the two tiles sway.
    game->OnHint();
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(Frame(backend, engine, 1.0f / 30, region), 0) << "hint frame " << i;
      regions += region;
    }
    EXPECT_GE(regions, 10) << "moves and sways are drawn by region";

    // A window that lost its picture, or changed size, is drawn whole.
    for (Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN}) {
      EXPECT_EQ(Frame(backend, engine, 1.0f / 30, region), 0);
      EXPECT_TRUE(region) << "without the event the frame is drawn by region";
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = event;
      e.window.windowID = SDL_GetWindowID(backend.window());
      SDL_PushEvent(&e);
      EXPECT_EQ(Frame(backend, engine, 1.0f / 30, region), 0);
      EXPECT_FALSE(region) << "window event " << int{event};
    }
    SDL_SetWindowSize(backend.window(), 1000, 700);
    const long presented = backend.presentedFrames();
    EXPECT_EQ(Frame(backend, engine, 1.0f / 30, region), 0);
    EXPECT_FALSE(region) << "a new size is drawn whole";
    EXPECT_GT(backend.presentedFrames(), presented);
    EXPECT_EQ(backend.drawableWidth(), 1000);
  }
}

}  // namespace
}  // namespace jade
