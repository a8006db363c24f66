#pragma once
// What the benchmarks of the real SDL backend share: the software renderer into a window of
// SDL's offscreen driver (no display, no sound), the test assets, preferences in a file of their
// own with no rate prompt, and a debug log that discards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"

namespace jade {

struct SdlBenchSetup {
  std::filesystem::path prefs;
  DiscardLogSink sink;

  // `shape`: the layout the play screen opens on; empty leaves the default.
  SdlBenchSetup(const std::string& name, const std::string& shape)
      : prefs(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".txt")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(prefs);
    if (!shape.empty()) Preferences::SetString("shape", shape);
    Preferences::SetInt("Rate", -1);
  }
  ~SdlBenchSetup() {
    Preferences::Close();
    std::filesystem::remove(prefs);
  }
  SdlBenchSetup(const SdlBenchSetup&) = delete;
  SdlBenchSetup& operator=(const SdlBenchSetup&) = delete;

  // A window (1280x800 by default) drawn as fast as asked, with no sound.
  static SdlOptions Options() {
    SdlOptions options;
    options.frameCap = 0;
    options.vsync = false;
    options.audio = false;
    return options;
  }
};

}  // namespace jade
