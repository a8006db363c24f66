#pragma once
// What the tests of the software renderer on the real play screen share: the dummy video driver
// with the software renderer, the test assets, preferences in a folder of their own on layout
// Shape0 with no rate prompt, and the same deals every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "game/game_scene.h"
#include "game/tile.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "scenes/scenes.h"
#include "support/fresh_dir.h"

namespace jade::testing {

class SoftwarePlayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(prefs_ / "preferences.txt");
    Preferences::SetString("shape", "Shape0");
    Preferences::SetInt("Rate", -1);
    FixShuffleSeeds(7);
  }
  void TearDown() override {
    engine_.reset();
    backend_.reset();
    FixShuffleSeeds(std::nullopt);
    Preferences::Close();
    std::filesystem::remove_all(prefs_);
  }
  // A 1280x800 window that draws as fast as asked, with no sound.
  static SdlOptions WindowOptions() {
    SdlOptions options;
    options.width = 1280;
    options.height = 800;
    options.frameCap = 0;
    options.vsync = false;
    options.audio = false;
    return options;
  }

  // The real backend in a window of `options` with the engine on the play screen, for the tests
  // that keep both (backend_, engine_).
  void OpenPlayScreen(const SdlOptions& options) {
    backend_ = std::make_unique<SdlBackend>(options);
    ASSERT_TRUE(backend_->ok()) << backend_->error();
    engine_ = std::make_unique<Engine>(backend_.get());
    RegisterScenes(*engine_);
    engine_->LoadSceneNow("GameScene");
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Frame(1.0f / 64);
  }
  GameScene* Game() { return engine_->Find("GameScene")->GetComponent<GameScene>(); }

  std::filesystem::path prefs_ = FreshTempDir("jade-software-play");
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace jade::testing
