// No text on any screen is drawn smaller than MinTextPixels(), and none runs out of its box or
// the window for it: every label of the real scenes (the menu and the pickers; the play screen,
// paused, with the sound panel, the help card, the dead-board notice, the finish dialog and the
// rate prompt; the notice of a failed save) on the headless backend, in every language, at a
// phone-sized window and at the smallest windows the game supports, measured with the fonts and
// the wrapping the SDL backend draws with.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "backends/headless/headless_app.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "game/board_status.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "scenes/app_options.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "services/os.h"
#include "services/preferences.h"
#include "text/strings.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace jade {
namespace {

constexpr float W = 0.82f;

// A phone-sized window, the smallest the play screen is laid out for either way up, the shortest
// window the help card is laid out for, and a narrow phone whose bottom row is full.
const std::pair<int, int> kWindows[] = {{480, 640}, {640, 480}, {480, 320}, {480, 800}};

using L = Os::SystemLanguage;
const std::pair<L, const char*> kLanguages[] = {
    {L::English, "EN"}, {L::Russian, "RU"}, {L::Spanish, "SP"}, {L::French, "FR"}, {L::Italian, "IT"}};

std::string FontFile(bool bold) {
  const char* dir = std::getenv("JADE_FONT_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/fonts/truetype/dejavu") +
         (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
}

class TextSize : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  fs::path dir;
  std::unique_ptr<HeadlessApp> app;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  std::string language;

  TTF_Font* Font(int pixels, bool bold) {
    TTF_Font*& f = fonts[{pixels, bold}];
    if (!f) f = TTF_OpenFont(FontFile(bold).c_str(), pixels);
    return f;
  }

  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    dir = fs::temp_directory_path() / ("jade-text-size-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets/Shapes");
    for (const fs::directory_entry& e : fs::directory_iterator(JADE_TEST_ASSETS))
      if (e.path().filename() != "Shapes") fs::create_directory_symlink(e.path(), dir / "assets" / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(JADE_TEST_ASSETS) / "Shapes"))
      fs::create_symlink(e.path(), dir / "assets/Shapes" / e.path().filename());
    // A pair lying on its twin: the board can no longer be cleared from the first frame.
    std::ofstream(dir / "assets/Shapes/Dead.xml")
        << "<set layers=\"2\"><layer id=\"0\">"
           "<tile x=\"0\" y=\"0\" s=\"0\" type=\"dot_1\"/><tile x=\"-2.46\" y=\"0\" s=\"1\" type=\"dot_2\"/>"
           "<tile x=\"2.46\" y=\"0\" s=\"2\" type=\"dot_2\"/></layer><layer id=\"1\">"
           "<tile x=\"0\" y=\"0\" s=\"100\" type=\"dot_1\"/></layer></set>";
    std::ofstream(dir / "assets/Shapes/Pair.xml")
        << "<set layers=\"1\"><layer id=\"0\"><tile x=\"" << -W << "\" y=\"0\" s=\"0\" type=\"dot_1\"/>"
        << "<tile x=\"" << W << "\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>";
    Resources::SetRoot(dir / "assets");
    Resources::ClearCache();
    Strings::Reset();
    Preferences::Open(dir / "preferences.txt");
    Preferences::SetInt("Rate", -1);
    ADSManager::advertisementTime = false;
    AppOptions::demo = false;
  }
  // A fresh window in a language.
  void Launch(L lang, const char* code) {
    language = code;
    Os::SetSystemLanguageOverride(lang);
    Strings::Reset();
    app.reset();
    app = std::make_unique<HeadlessApp>(GetParam().first, GetParam().second);
    RegisterScenes(app->engine());
  }
  void TearDown() override {
    app.reset();
    for (auto& [key, font] : fonts) TTF_CloseFont(font);
    TTF_Quit();
    Os::SetSystemLanguageOverride(std::nullopt);
    Strings::Reset();
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Open(const char* scene, float settle) {
    app->engine().LoadSceneNow(scene);
    app->Step();
    app->RunFor(settle);
  }
  GameScene* Game() { return app->engine().Find("GameScene")->GetComponent<GameScene>(); }

  // Every label that shows text, found by walking the scene, against the run the frame drew for it.
  void ExpectReadable(const std::string& what) {
    SCOPED_TRACE(language + " " + what + " in " + std::to_string(GetParam().first) + "x" +
                 std::to_string(GetParam().second));
    const int minimum = static_cast<int>(MinTextPixels());
    int seen = 0;
    std::vector<Node*> stack;
    for (const NodePtr& r : app->engine().roots()) stack.push_back(r.get());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (!n->activeSelf()) continue;
      for (const NodePtr& c : n->children()) stack.push_back(c.get());
      const auto* label = n->GetComponent<TextLabel>();
      if (!label || !label->enabled() || label->text.empty() || label->color.a <= 0) continue;
      for (const DrawItem& item : app->drawList().items())
        if (const auto* run = std::get_if<TextRun>(&item.what); run && item.source == n) {
          // A panel waiting off screen (the closed sound panel) shows nothing.
          const float w = static_cast<float>(GetParam().first), h = static_cast<float>(GetParam().second);
          if (run->centreX + run->boxWidth / 2 <= 0 || run->centreX - run->boxWidth / 2 >= w ||
              run->centreY + run->boxHeight / 2 <= 0 || run->centreY - run->boxHeight / 2 >= h)
            continue;
          ++seen;
          EXPECT_GE(run->pixelSize, minimum) << n->name << " \"" << label->text << "\"";
          TTF_Font* font = Font(run->pixelSize, run->bold);
          ASSERT_NE(font, nullptr) << TTF_GetError();
          SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, run->text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(run->wrapWidth));
          ASSERT_NE(s, nullptr) << TTF_GetError();
          EXPECT_LE(s->w, run->boxWidth + 1)
              << n->name << " \"" << run->text << "\" is " << s->w << " px wide in a box of " << run->boxWidth;
          EXPECT_TRUE(run->centreX - run->boxWidth / 2 >= -0.5f && run->centreX + run->boxWidth / 2 <= w + 0.5f &&
                      run->centreY - run->boxHeight / 2 >= -0.5f && run->centreY + run->boxHeight / 2 <= h + 0.5f)
              << n->name << " \"" << run->text << "\" leaves the window: " << run->centreX << "," << run->centreY << " "
              << run->boxWidth << "x" << run->boxHeight;
          EXPECT_LE(s->h, run->boxHeight + 1)
              << n->name << " \"" << run->text << "\" is " << s->h << " px high in a box of " << run->boxHeight;
          SDL_FreeSurface(s);
        }
    }
    EXPECT_GT(seen, 0);
  }
};

TEST_P(TextSize, EveryMenuScreen) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    for (const char* scene : {"MainScene", "ShapesScene", "TilesScene", "ThemesScene"}) {
      Open(scene, 2.0f);
      ExpectReadable(scene);
    }
  }
}

TEST_P(TextSize, ThePlayScreenAndItsPanels) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    Preferences::SetString("shape", "Shape0");
    Open("GameScene", 2.0f);
    ExpectReadable("play screen");
    Game()->OnPause();
    app->RunFor(1.0f);
    ExpectReadable("paused");
    Game()->OnPause();
    Game()->OnSound();
    app->RunFor(1.0f);
    ExpectReadable("sound panel");
    Game()->OnSound();
    app->RunFor(1.0f);
    Game()->OnHelp();
    app->RunFor(1.0f);
    ExpectReadable("help card");
  }
}

TEST_P(TextSize, TheRatePrompt) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    Preferences::SetString("shape", "Shape0");
    Preferences::SetInt("Rate", 6);  // this start makes it 7: the prompt shows
    Open("GameScene", 2.0f);
    ASSERT_TRUE(Game()->rateDialog->activeInHierarchy());
    ExpectReadable("rate prompt");
  }
}

// The notice was drawn 8 px high in a 480x640 window.
TEST_P(TextSize, TheDeadBoardNotice) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    Preferences::SetString("shape", "Dead");
    // About one deal in thirty relabels both faces into one bonus family, whose tiles all match:
    // then the board can be cleared, and the next deal is taken.
    for (int deal = 0; deal < 20; ++deal) {
      Open("GameScene", 2.0f);
      app->engine().Find("HUD")->GetComponent<BoardStatus>()->WaitForWorker();
      app->Step();
      if (app->engine().Find("BoardNotice")->activeInHierarchy()) break;
    }
    ASSERT_TRUE(app->engine().Find("BoardNotice")->activeInHierarchy());
    ExpectReadable("dead board");
  }
}

TEST_P(TextSize, TheFinishDialog) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    Preferences::SetString("shape", "Pair");
    Open("GameScene", 2.0f);
    GameScene* game = Game();
    for (const TilePtr& t : game->SearchOpenPair()) {
      std::optional<Vec3> p = DemoDriver::PressPoint(*t, game->boardTiles());
      ASSERT_TRUE(p.has_value());
      app->Click(app->engine().mainCamera()->WorldToScreenPoint(*p));
    }
    app->RunFor(4.0f);
    ASSERT_TRUE(game->finishDialog->activeInHierarchy());
    ExpectReadable("finish dialog");
  }
}

// The notice of a failed save, over the main menu: the data folder gone under the game.
TEST_P(TextSize, TheSaveNotice) {
  for (auto [lang, code] : kLanguages) {
    Launch(lang, code);
    const fs::path data = dir / ("data-" + std::string(code));
    fs::create_directories(data);
    Preferences::Open(data / "preferences.txt");
    CreateSurvivingServices(app->engine());
    Open("MainScene", 1.0f);
    fs::remove_all(data);
    std::ofstream(data) << "no longer a folder";
    Preferences::SetInt("Rate", -1);
    Preferences::Save();
    app->RunFor(0.5f);
    ASSERT_TRUE(SaveNotice::GetInstance()->panel->activeInHierarchy());
    ExpectReadable("save notice");
    app->engine().Find("SaveNotice")->Destroy();  // a survivor: the next language's copy is new
    app->Step();
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, TextSize, ::testing::ValuesIn(kWindows), [](const auto& info) {
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
});

}  // namespace
}  // namespace jade
