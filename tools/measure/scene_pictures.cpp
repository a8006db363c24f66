// Pictures of fixed scenes, drawn by the real SDL backend with the software renderer on the dummy
// video driver, one PNG each: the check that a change of the code changes nothing on screen.
// Everything a picture depends on is fixed: the deals' seeds (the relabelling of faces draws from
// the same), English texts, a clock that advances 1/60 s a frame, a fresh data folder for every
// picture, no sound device and no adverts. Each scene is drawn twice, each time in a new window
// and engine; the run fails when the two pictures differ.
//
//   jade_scene_pictures --size WxH --out DIR [--assets DIR]
#include <SDL.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/layout_solver.h"
#include "board/free_rule.h"
#include "game/board_status.h"
#include "board/board_verdict.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "game/play_stats.h"
#include "game/tile.h"
#include "services/ads_sdk.h"
#include "engine/engine.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_image_decoder.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "scenes/sound_manager_builder.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace jade;

constexpr float kFrame = 1.0f / 60;
constexpr uint32_t kSeed = 7;

// The engine of one picture, and the steps a scene takes on it.
class Stage {
 public:
  explicit Stage(Engine& engine) : engine_(engine) {}

  // Frames of the hand-driven clock. The verdict of the board is worked out on a thread; each
  // frame waits for it first, so the frame that shows the answer is always the same one.
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      if (BoardStatus* s = status()) s->WaitForWorker();
      engine_.Frame(kFrame);
    }
  }
  GameScene* game() const {
    Node* n = engine_.Find("GameScene");
    return n ? n->GetComponent<GameScene>() : nullptr;
  }
  BoardStatus* status() const {
    Node* n = engine_.Find("HUD");
    return n ? n->GetComponent<BoardStatus>() : nullptr;
  }
  // A player's press on a tile of the board; false when no point of it can be pressed.
  bool Press(const TilePtr& tile) {
    GameScene* g = game();
    std::optional<Vec3> at = DemoDriver::PressPoint(*tile, g->boardTiles());
    if (!at) return false;
    g->OnTouch(*at);
    Run(kFrame);
    return true;
  }
  // A frame after each press, as a quick player's; the pair's flight goes on under the next ones.
  bool TakePair(const TilePtr& a, const TilePtr& b) { return Press(a) && Press(b); }

 private:
  Engine& engine_;
};

// The pairs that clear the board as it stands, in order (the tiles themselves, which stay valid
// while the list they came from changes).
std::vector<std::pair<TilePtr, TilePtr>> ClearingPairs(const GameScene& game) {
  const TileList board = game.boardTiles();
  SolveResult solved = SolveBoard(ByMatchFaces(game.BoardValue()));
  std::vector<std::pair<TilePtr, TilePtr>> pairs;
  if (!solved.cleared) return pairs;
  for (auto [i, j] : solved.order)
    pairs.emplace_back(board[static_cast<size_t>(i)], board[static_cast<size_t>(j)]);
  return pairs;
}

bool PlayToTheEnd(Stage& stage) {
  for (auto& [a, b] : ClearingPairs(*stage.game()))
    if (!stage.TakePair(a, b)) return false;
  stage.Run(1.0f);  // the last pair's flight, then the game ends
  return stage.game()->finish;
}

// Follows a clearing order until some free pair would leave a board that can no longer be
// cleared, and takes that pair.
bool PlayIntoADeadEnd(Stage& stage) {
  GameScene& game = *stage.game();
  for (auto& next : ClearingPairs(game)) {
    const TileList& board = game.boardTiles();
    const BoardState& value = game.BoardValue();
    for (size_t i = 0; i < board.size(); ++i) {
      if (!game.IsOpen(*board[i])) continue;
      for (size_t j = i + 1; j < board.size(); ++j) {
        if (!game.IsOpen(*board[j]) || !FacesMatch(value.FaceAt(i), value.FaceAt(j))) continue;
        BoardState rest = value;
        rest.RemoveAt(i, j);
        if (JudgeClearable(rest, BoardStatus::kVerdictStates) == Clearable::No) {
          const TilePtr a = board[i], b = board[j];
          return stage.TakePair(a, b);
        }
      }
    }
    if (!stage.TakePair(next.first, next.second)) return false;
  }
  return false;
}

struct Scene {
  const char* name;  // of the picture, without .png
  const char* first;  // the scene the app starts on
  int layout = 0, tiles = 0, theme = 0;
  // What the player does once the scene is up; false when it could not be done.
  std::function<bool(Stage&)> act = [](Stage&) { return true; };
  float settle = 2.0f;  // seconds before the picture: every flight and fade has ended
  // Stored results the scene starts with.
  std::function<void()> prepare = [] {};
};

// A player's results on a few layouts, for the statistics screen.
void SomeResults() {
  const DailyDate days[] = {{2027, 1, 1}, {2027, 1, 2}, {2027, 1, 2}, {2027, 1, 3}, {2027, 1, 3}, {2027, 1, 3}};
  const float times[] = {431.5f, 388.2f, 512, 297.9f, 1204, 356};
  for (size_t i = 0; i < std::size(times); ++i) {
    PlayStats::Cleared("Shape0", times[i], days[i]);
    Preferences::SetInt(PrefKeys::PlayedKey("Shape0"), static_cast<int>(i) + 1);
  }
  Preferences::SetFloat(PrefKeys::BestTimeKey("Shape0"), 297.9f);
  PlayStats::GivenUp("Shape0");
  PlayStats::Cleared("Shape1", 618, {2027, 1, 3});
  Preferences::SetInt(PrefKeys::PlayedKey("Shape1"), 1);
  Preferences::SetFloat(PrefKeys::BestTimeKey("Shape1"), 618);
  // A best time kept before days were.
  Preferences::SetInt(PrefKeys::PlayedKey("Shape2"), 4);
  Preferences::SetFloat(PrefKeys::BestTimeKey("Shape2"), 745);
  PlayStats::GivenUp("Shape3");
}

bool OnGame(Stage& s, void (GameScene::*handler)()) {
  GameScene* g = s.game();
  if (!g) return false;
  (g->*handler)();
  return true;
}

std::vector<Scene> Scenes() {
  return {
      {"01_main_menu", "MainScene"},
      {"02_layout_picker", "ShapesScene"},
      {"03_tileset_picker", "TilesScene"},
      {"04_theme_picker", "ThemesScene"},
      {"05_play_layout0", "GameScene", 0, 0, 0},
      {"06_play_layout12", "GameScene", 12, 1, 2},
      {"07_play_layout25", "GameScene", 25, 2, 4},
      {"08_play_hint", "GameScene", 0, 0, 1, [](Stage& s) { return OnGame(s, &GameScene::OnHint); }, 0.5f},
      {"09_paused", "GameScene", 3, 1, 3, [](Stage& s) { return OnGame(s, &GameScene::OnPause); }, 1.0f},
      {"10_finish_dialog", "GameScene", 25, 0, 0, PlayToTheEnd, 1.5f},
      {"11_help_card", "GameScene", 0, 2, 0, [](Stage& s) { return OnGame(s, &GameScene::OnHelp); }, 1.0f},
      {"12_dead_board", "GameScene", 0, 0, 0, PlayIntoADeadEnd, 2.0f},
      {"13_statistics", "StatsScene", 0, 0, 0, [](Stage&) { return true; }, 2.0f, SomeResults},
  };
}

// One picture of a scene, its pixels (ARGB rows top-down), also written as PNG when `png` is
// given; empty (and a message) when it could not be made.
std::vector<std::uint32_t> Render(const Scene& scene, int width, int height, const fs::path& png) {
  std::string pattern = (fs::temp_directory_path() / "jade-scene-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "scene_pictures: no temporary folder\n");
    return {};
  }
  const fs::path data = pattern;
  Preferences::Open(data / "preferences.txt");
  Preferences::SetString(PrefKeys::SHAPE, PrefKeys::LayoutName(scene.layout));
  Preferences::SetInt(PrefKeys::TILES, scene.tiles);
  Preferences::SetInt(PrefKeys::BACKGROUND, scene.theme);
  scene.prepare();
  Strings::Reset();
  FixShuffleSeeds(kSeed);

  std::vector<std::uint32_t> pixels;
  {
    SdlOptions options;
    options.width = width;
    options.height = height;
    options.frameCap = 0;
    options.vsync = false;
    options.audio = false;
    options.rest = false;
    SdlBackend backend(options);
    if (!backend.ok()) {
      std::fprintf(stderr, "scene_pictures: %s\n", backend.error().c_str());
    } else {
      Engine engine(&backend);
      RegisterScenes(engine);
      // As the app starts: the services first, then the first scene.
      CreateSoundManager(engine);
      CreateSurvivingServices(engine);
      engine.LoadSceneNow(scene.first);
      Stage stage(engine);
      // The play screen's deal-in lasts 1.5 s.
      stage.Run(scene.first == std::string_view("GameScene") ? 2.0f : 0.0f);
      if (!scene.act(stage)) {
        std::fprintf(stderr, "scene_pictures: %s: the scene could not be set up\n", scene.name);
      } else {
        stage.Run(scene.settle);
        // Drawn whole, so the picture does not depend on which frames came before.
        backend.ForceRedraw();
        backend.CaptureNextFrame();
        engine.Frame(kFrame);
        if (backend.capturedPixels().empty() || (!png.empty() && !backend.SaveScreenshot(png.string())))
          std::fprintf(stderr, "scene_pictures: %s: no picture\n", scene.name);
        else
          pixels = backend.capturedPixels();
      }
    }
  }
  FixShuffleSeeds(std::nullopt);
  Preferences::Close();
  std::error_code ec;
  fs::remove_all(data, ec);
  return pixels;
}

bool ParseSize(std::string_view text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out > 0 && out <= 16384;
  };
  return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

int Usage() {
  std::fputs("Usage: jade_scene_pictures --size WxH --out DIR [--assets DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  fs::path out;
  fs::path assets = JADE_DEFAULT_ASSETS;
  if (const char* env = std::getenv("JADE_ASSETS"); env && *env) assets = env;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view value = argv[++i];
    if (arg == "--size") {
      if (!ParseSize(value, width, height)) return Usage();
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--assets") {
      assets = value;
    } else {
      return Usage();
    }
  }
  if (width == 0 || out.empty()) return Usage();

  // Pictures only: no window on the desktop, no sound, the renderer that draws the same pixels
  // everywhere.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("JADE_TODAY", "2027-01-03", 1);  // the main menu's daily entry shows the date
  Resources::SetRoot(assets);
  Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
  ads::AdsSdk::Install(std::make_shared<ads::NoAdsSdk>());
  InstallSdlImageDecoder();

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "scene_pictures: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  int failed = 0;
  for (const Scene& scene : Scenes()) {
    const auto first = Render(scene, width, height, out / (std::string(scene.name) + ".png"));
    const auto second = Render(scene, width, height, {});
    if (first.empty() || second.empty()) {
      ++failed;
    } else if (first != second) {
      std::fprintf(stderr, "scene_pictures: %s differs between two renders\n", scene.name);
      ++failed;
    } else {
      std::printf("%s.png\n", scene.name);
    }
  }
  ads::AdsSdk::Install(nullptr);
  if (failed) std::fprintf(stderr, "scene_pictures: %d of %zu scenes failed\n", failed, Scenes().size());
  return failed ? 1 : 0;
}
