// The play scene as its builder makes it, on the headless engine with the real assets: every
// field of the controller wired and reachable through real presses, the HUD clear of the board in
// portrait and landscape windows, the draw order of the overlays, the box, and the attract mode
// playing a whole game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ads/ads_manager.h"
#include "board/free_rule.h"
#include "board/layout_file.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "game/play_layout.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "scenes/app_options.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "support/fake_ads_sdk.h"
#include "text/strings.h"

namespace fs = std::filesystem;

namespace jade {
namespace {

const char* const kHudButtons[] = {"ButtonMain",   "ButtonPause",  "ButtonSound",   "ButtonFog",  "ButtonHint",
                                   "ButtonShuffle", "ButtonZoomIn", "ButtonZoomOut", "ButtonUndo", "ButtonRedo",
                                   "ButtonHelp"};
// The counters, and the notice that the board can no longer be cleared with its button: they keep
// their room while hidden, so they are checked whether they show or not.
const char* const kStatusItems[] = {"TilesLeft", "MovesLeft", "BoardNotice", "ButtonUndoToClearable"};

struct Window {
  int width, height;
};
constexpr Window kPhone{480, 800}, kTallPhone{1080, 1920}, kDesktop{1280, 800}, kLargeDesktop{2560, 1440};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Describe(const Rect& r) {
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
  return s.str();
}

int TileCount(const fs::path& layout) {
  std::ifstream in(layout);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (size_t at = text.find("<tile"); at != std::string::npos; at = text.find("<tile", at + 1)) ++n;
  return n;
}

// A strip four rows high and sixteen tiles long: in a landscape window the side columns would
// leave it little width, so the HUD takes rows.
std::string WideStrip() {
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  int s = 0;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 16; ++col) {
      const int pair = (row * 16 + col) / 2;
      xml += "<tile x=\"" + std::to_string((col - 7.5f) * 0.82f) + "\" y=\"" + std::to_string(1.5f - row) +
             "\" s=\"" + std::to_string(s++) + "\" type=\"" + std::string(kFaceNames[pair % 42]) + "\"/>";
    }
  return xml + "</layer></set>";
}

// The built assets, with the shipped layouts and a few of the test's own in a Shapes folder of
// its own; preferences in a fresh file.
class SceneContent : public ::testing::Test {
 protected:
  fs::path dir;
  std::unique_ptr<HeadlessApp> app;
  GameScene* game = nullptr;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("jade-scene-content-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "assets/Shapes");
    const fs::path built = JADE_TEST_ASSETS;
    for (const fs::directory_entry& e : fs::directory_iterator(built)) {
      const std::string name = e.path().filename().string();
      if (name == "Shapes") {
        for (const fs::directory_entry& s : fs::directory_iterator(e.path()))
          if (s.path().extension() == ".xml") {
            fs::copy_file(s.path(), dir / "assets/Shapes" / s.path().filename());
            shipped.push_back(s.path().stem().string());
          }
      } else {
        fs::create_directory_symlink(e.path(), dir / "assets" / name);
      }
    }
    std::sort(shipped.begin(), shipped.end());
    std::ofstream(dir / "assets/Shapes/WideStrip.xml") << WideStrip();
    Resources::SetRoot(dir / "assets");
    Resources::ClearCache();
    Strings::Reset();
    Preferences::Open(dir / "preferences.txt");
    Preferences::SetInt("Rate", -1);  // no prompt unless a test asks for one
    Os::ResetQuit();
    AppOptions::demo = false;
  }
  void TearDown() override {
    app.reset();
    ads::AdsSdk::Install(nullptr);
    AppOptions::demo = false;
    Os::ResetQuit();
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The shipped layout with the fewest tiles.
  std::string Smallest() const {
    std::string best;
    int fewest = 1 << 30;
    for (const std::string& name : shipped)
      if (int n = TileCount(dir / "assets/Shapes" / (name + ".xml")); n < fewest) fewest = n, best = name;
    return best;
  }

  // Builds the scene as the app does and runs until the board has been dealt and has settled.
  void Start(Window w, const std::string& layout) {
    game = nullptr;
    app.reset();
    app = std::make_unique<HeadlessApp>(w.width, w.height);
    RegisterScenes(app->engine());
    if (adsSdk) {
      ads::AdsSdk::Install(adsSdk);
      CreateSurvivingServices(app->engine());
    }
    Preferences::SetString("shape", layout);
    app->engine().LoadSceneNow("GameScene");
    auto* holder = app->engine().Find("GameScene");
    ASSERT_NE(holder, nullptr);
    game = holder->GetComponent<GameScene>();
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 400 && !(Dealt() && Settled()); ++i) app->Step();
    ASSERT_TRUE(Dealt()) << layout << " did not load";
    ASSERT_TRUE(Settled()) << layout << " did not settle";
  }
  bool Dealt() const { return !game->boardTiles().empty(); }
  bool Settled() const {
    for (const TilePtr& t : game->boardTiles())
      if (!Vec3::Near(t->node->position(), t->normal_position)) return false;
    return true;
  }

  Node* Find(std::string_view name) const { return app->engine().Find(name); }
  Camera* camera() const { return app->engine().mainCamera(); }
  Rect ScreenRect(std::string_view name) const {
    Node* n = Find(name);
    return n ? n->GetComponent<RectTransform>()->WorldRect() : Rect{};
  }
  Vec2 Centre(std::string_view name) const {
    Rect r = ScreenRect(name);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Click(std::string_view name) { app->Click(Centre(name)); }

  // The picture of a world sprite on screen.
  Rect ScreenRect(const SpriteRenderer& r, Vec3 at) const {
    const float upp = camera()->UnitsPerPixel();
    const Vec3 scale = r.node().lossyScale();
    const float w = r.sprite->width / r.sprite->pixelsPerUnit * std::fabs(scale.x) / upp;
    const float h = r.sprite->height / r.sprite->pixelsPerUnit * std::fabs(scale.y) / upp;
    const Vec2 c = camera()->WorldToScreenPoint(at);
    return {c.x - w / 2, c.y - h / 2, w, h};
  }

  // The shipped layouts that ask most of the fit: the widest, the tallest, and the one widest for
  // its height.
  std::vector<std::string> ExtremeLayouts() const {
    std::string widest, tallest, squat;
    float maxW = 0, maxH = 0, maxAspect = 0;
    for (const std::string& name : shipped) {
      LayoutReadResult r = ReadLayoutFile(dir / "assets/Shapes" / (name + ".xml"));
      if (!r) continue;
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (const LayoutLayerRecord& l : r.layout->layerElements)
        for (const LayoutTileRecord& t : l.tiles)
          x0 = std::min(x0, t.x), x1 = std::max(x1, t.x), y0 = std::min(y0, t.y), y1 = std::max(y1, t.y);
      const float w = x1 - x0, h = y1 - y0;
      if (w > maxW) maxW = w, widest = name;
      if (h > maxH) maxH = h, tallest = name;
      if (w / h > maxAspect) maxAspect = w / h, squat = name;
    }
    return {widest, tallest, squat};
  }

  // The HUD items in window pixels: the buttons, the timer, the box's slot, the counters, the notice
  // and its button, and the box itself.
  std::vector<std::pair<std::string, Rect>> HudRects() const {
    std::vector<std::pair<std::string, Rect>> hud;
    for (const char* name : kHudButtons) hud.emplace_back(name, ScreenRect(name));
    hud.emplace_back("Timer", ScreenRect("Timer"));
    hud.emplace_back("BoxSlot", ScreenRect("BoxSlot"));
    for (const char* name : kStatusItems) hud.emplace_back(name, ScreenRect(name));
    auto* boxImage = game->box->FindChild("boxImage")->GetComponent<SpriteRenderer>();
    hud.emplace_back("box", ScreenRect(*boxImage, boxImage->node().position()));
    return hud;
  }

  // What a tile at rest shows, in window pixels when the world is drawn `ppu` pixels a unit about
  // the window's centre: its face and the slab drawn right of and below it. The transparent
  // margins of the tile picture and its soft shadow are not the tile.
  Rect TileRect(Vec3 at, float ppu) const {
    const Engine& e = app->engine();
    const Vec3 c = camera()->node().position();
    const float x = 0.5f * static_cast<float>(e.screenWidth()) + (at.x - c.x) * ppu;
    const float y = 0.5f * static_cast<float>(e.screenHeight()) + (at.y - c.y) * ppu;
    return {x - 0.41f * ppu, y - 0.56f * ppu, 0.88f * ppu, 1.06f * ppu};
  }

  // What is wrong with the board drawn `ppu` pixels a unit: a tile that leaves the window or lies
  // under a HUD item; empty when nothing is.
  std::string BoardFault(const std::vector<std::pair<std::string, Rect>>& hud, float ppu) const {
    const Engine& e = app->engine();
    const float width = static_cast<float>(e.screenWidth()), height = static_cast<float>(e.screenHeight());
    for (const TilePtr& t : game->boardTiles()) {
      const Rect tile = TileRect(t->normal_position, ppu);
      if (tile.x < 0 || tile.y < 0 || tile.x + tile.width > width || tile.y + tile.height > height)
        return "the tile at " + Describe(tile) + " leaves the window";
      for (const auto& [name, r] : hud)
        if (Overlap(tile, r)) return name + " " + Describe(r) + " lies over the tile at " + Describe(tile);
    }
    return {};
  }
  std::string BoardFault() const {
    return BoardFault(HudRects(), static_cast<float>(app->engine().screenHeight()) / (2 * camera()->orthographicSize));
  }

  // The play screen as it stands: every tile wholly inside the window, no HUD item over a tile,
  // no HUD button under the touch minimum, the HUD items inside the window and apart, and the
  // board not needlessly small: scaled up about the window's centre it would soon meet the window's
  // edge or a HUD item.
  void CheckPlayScreen() const {
    const Engine& e = app->engine();
    const float width = static_cast<float>(e.screenWidth()), height = static_cast<float>(e.screenHeight());
    const std::vector<std::pair<std::string, Rect>> hud = HudRects();
    for (size_t i = 0; i < hud.size(); ++i) {
      const auto& [name, r] = hud[i];
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= width + 0.5f && r.y + r.height <= height + 0.5f)
          << name << " " << Describe(r) << " leaves the window";
      for (size_t j = i + 1; j < hud.size(); ++j) {
        if (name == "BoxSlot" && hud[j].first == "box") continue;  // the box fills its slot
        // The notice's button, and in rows the notice too, cover the box (and in rows the small
        // help button) while they show.
        auto notice = [](const std::string& n) { return n == "BoardNotice" || n == "ButtonUndoToClearable"; };
        auto box = [](const std::string& n) { return n == "BoxSlot" || n == "box" || n == "ButtonHelp"; };
        if ((notice(name) && box(hud[j].first)) || (box(name) && notice(hud[j].first))) continue;
        EXPECT_FALSE(Overlap(r, hud[j].second)) << name << " overlaps " << hud[j].first;
      }
    }
    std::vector<std::string> buttons(std::begin(kHudButtons), std::end(kHudButtons));
    buttons.push_back("ButtonUndoToClearable");
    for (const std::string& name : buttons) {
      const Rect r = ScreenRect(name);
      EXPECT_GE(std::min(r.width, r.height), MinTouchTarget() - 0.01f) << name << " " << Describe(r);
    }

    const float ppu = height / (2 * camera()->orthographicSize);
    auto fault = [&](float p) { return BoardFault(hud, p); };
    const std::string now = fault(ppu);
    EXPECT_EQ(now, "") << "tiles " << ppu << " px high";
    if (!now.empty()) return;
    // The scale at which the board, growing, first meets something. Stepped, not halved: a board
    // grown further may pass an item and find clear room in a gap between two others.
    float lo = ppu;
    while (lo < 4 * ppu && fault(lo * 1.005f).empty()) lo *= 1.005f;
    EXPECT_GE(ppu, 0.92f * lo) << "tiles " << ppu << " px high where " << lo << " px would fit";
  }

  std::vector<std::string> shipped;
  // When set, an ads manager on this SDK stands in front of the play screen, as in the app.
  std::shared_ptr<ads::FakeAdsSdk> adsSdk;
};

TEST_F(SceneContent, EveryFieldIsWiredAndTheNamedNodesExist) {
  ASSERT_FALSE(shipped.empty()) << "no layouts in " << JADE_TEST_ASSETS << "/Shapes";
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, Smallest()));
  for (Node* n : {game->soundPanel, game->background, game->rateDialog, game->finishDialog, game->pauseLabel,
                  game->confirmDialog, game->box, game->boxPoint1, game->boxPoint2, game->starsParticles,
                  game->finishDialogRibbon})
    EXPECT_NE(n, nullptr);
  EXPECT_NE(game->fade, nullptr);
  EXPECT_NE(game->timerLabel, nullptr);
  EXPECT_NE(game->boxParticles, nullptr);
  for (TextLabel* l : game->finishDialogLabels) EXPECT_NE(l, nullptr);
  if (::testing::Test::HasFailure()) return;

  for (const char* name : {"SoundSlider", "MusicSlider"}) {
    ASSERT_NE(Find(name), nullptr) << name;
    EXPECT_NE(Find(name)->GetComponent<Slider>(), nullptr) << name;
  }
  for (const char* name : {"SoundLabel", "MusicLabel", "ButtonContinueLabel", "ButtonReplayLabel", "ButtonRateYesLabel",
                           "ButtonRateNoLabel", "RateMessageLabel"}) {
    ASSERT_NE(Find(name), nullptr) << name;
    EXPECT_NE(Find(name)->GetComponent<TextLabel>(), nullptr) << name;
  }
  EXPECT_EQ(Find("SoundLabel")->GetComponent<TextLabel>()->text, Strings::Get("sound_volume"));

  // What the controller relies on: the camera, the theme picture, the panel's image rectangle,
  // the particle systems, and the art found on disk.
  ASSERT_NE(camera(), nullptr);
  EXPECT_EQ(camera()->node().tag, "MainCamera");
  EXPECT_EQ(camera()->node().position(), Vec3(0, 0, -10));
  auto* bg = game->background->GetComponent<Image>();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->type, Image::Type::Tiled);
  ASSERT_NE(bg->sprite, nullptr) << "the start-up sets the theme picture";
  auto* bgCanvas = game->background->parent()->GetComponent<Canvas>();
  ASSERT_NE(bgCanvas, nullptr);
  EXPECT_TRUE(bgCanvas->behindWorld);
  EXPECT_EQ(game->background->GetComponent<RectTransform>()->WorldRect().width, 1280);
  EXPECT_NE(game->soundPanel->GetComponent<RectTransform>(), nullptr);
  EXPECT_NE(game->soundPanel->GetComponent<Image>(), nullptr);
  EXPECT_NE(game->starsParticles->GetComponent<ParticleSystem>(), nullptr);
  EXPECT_FALSE(game->boxParticles->loop);
  EXPECT_TRUE(game->starsParticles->GetComponent<ParticleSystem>()->loop);
  EXPECT_FALSE(game->fade->raycastTarget);
  for (const char* name : kHudButtons) {
    auto* img = Find(name)->GetComponent<Image>();
    ASSERT_NE(img->sprite, nullptr) << name;
    EXPECT_GT(img->sprite->width, 0) << name << ": " << img->sprite->file;
  }
}

// N with pairs off asks in the player's language, over the dimmed board; its buttons answer.
TEST_F(SceneContent, TheQuestionBeforeNOrRIsShownAndItsButtonsAnswer) {
  Os::SetSystemLanguageOverride(Os::SystemLanguage::French);
  Strings::Reset();
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, Smallest()));
  const size_t dealt = game->boardTiles().size();
  const TileList pair = game->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  for (const TilePtr& t : pair) app->Click(camera()->WorldToScreenPoint(*DemoDriver::PressPoint(*t, game->boardTiles())));
  app->RunFor(1.5f);
  ASSERT_EQ(game->boardTiles().size(), dealt - 2);

  app->PressKey(Key::N);
  app->RunFor(0.5f);
  ASSERT_TRUE(game->confirmShown());
  EXPECT_TRUE(Find("confirmDialog")->activeInHierarchy());
  EXPECT_TRUE(ScreenRect("confirmDialog").Contains(Centre("ButtonConfirmYes")));
  EXPECT_EQ(Find("ConfirmMessageLabel")->GetComponent<TextLabel>()->text, "Commencer une nouvelle partie\u00a0?");
  EXPECT_EQ(Find("ButtonConfirmNoLabel")->GetComponent<TextLabel>()->text, "Annuler");
  EXPECT_GT(game->fade->color.a, 0.5f) << "the board is dimmed";
  Click("ButtonConfirmNo");
  app->RunFor(0.5f);
  EXPECT_FALSE(game->confirmShown());
  EXPECT_FALSE(Find("confirmDialog")->activeInHierarchy());
  EXPECT_LT(game->fade->color.a, 0.01f);
  EXPECT_TRUE(game->CanUndo()) << "cancelled: the game goes on";

  app->PressKey(Key::R);
  app->RunFor(0.5f);
  EXPECT_EQ(Find("ConfirmMessageLabel")->GetComponent<TextLabel>()->text, Strings::Get("confirm_restart"));
  Click("ButtonConfirmYes");
  app->RunFor(0.5f);
  EXPECT_FALSE(game->confirmShown());
  EXPECT_EQ(game->boardTiles().size(), dealt) << "restarted";
  Os::SetSystemLanguageOverride(std::nullopt);
  Strings::Reset();
}

// Each button and slider reaches its handler: pressed where it is drawn, it does what its handler
// does.
TEST_F(SceneContent, ButtonsAndSlidersReachTheirHandlers) {
  ASSERT_FALSE(shipped.empty());
  ::setenv("JADE_URL_OPENER", "true", 1);
  CapturingLogSink log;
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, Smallest()));
  Engine& e = app->engine();

  const float size = camera()->orthographicSize;
  Click("ButtonZoomIn");
  app->RunFor(0.3f);
  EXPECT_NEAR(camera()->orthographicSize, std::clamp(size - 0.2f, 3.0f, 7.5f), 1e-4f);
  Click("ButtonZoomOut");
  app->RunFor(0.3f);
  EXPECT_NEAR(camera()->orthographicSize, std::clamp(std::clamp(size - 0.2f, 3.0f, 7.5f) + 0.2f, 3.0f, 7.5f), 1e-4f);

  auto greyTiles = [&] {
    return std::count_if(game->boardTiles().begin(), game->boardTiles().end(),
                         [](const TilePtr& t) { return t->color() != Color::White(); });
  };
  ASSERT_GT(greyTiles(), 0) << "the fog marks the closed tiles";
  Click("ButtonFog");
  EXPECT_EQ(greyTiles(), 0);
  Click("ButtonFog");

  log.Clear();
  Click("ButtonHint");
  EXPECT_TRUE(log.ContainsSubstring("[1] type: ")) << "the hint names the pair it shows";
  app->RunFor(0.7f);

  std::vector<std::pair<TilePtr, Vec3>> before;
  for (const TilePtr& t : game->boardTiles()) before.emplace_back(t, t->normal_position);
  Click("ButtonShuffle");
  size_t moved = 0;
  for (const auto& [t, place] : before) moved += t->normal_position != place;
  EXPECT_GT(moved, 0u) << "the shuffle deals the tiles to new places";
  app->RunFor(1.0f);

  // Undo and redo as Ctrl+Z and Ctrl+Y do, each dimmed while it has nothing to do.
  auto alpha = [&](const char* button) { return Find(button)->GetComponent<Image>()->color.a; };
  app->Step();
  EXPECT_EQ(alpha("ButtonUndo"), 1) << "the shuffle can be undone";
  EXPECT_LT(alpha("ButtonRedo"), 1) << "nothing to redo";
  const size_t movesMade = game->MovesMade();
  Click("ButtonUndo");
  EXPECT_EQ(game->MovesMade(), movesMade - 1);
  app->Step();
  EXPECT_EQ(alpha("ButtonRedo"), 1);
  Click("ButtonRedo");
  EXPECT_EQ(game->MovesMade(), movesMade);
  app->Step();
  EXPECT_LT(alpha("ButtonRedo"), 1);
  Click("ButtonRedo");
  EXPECT_EQ(game->MovesMade(), movesMade) << "with nothing to redo the button does nothing";
  app->RunFor(1.0f);

  // The help button opens the card as F1 does; a press closes it.
  Click("ButtonHelp");
  EXPECT_TRUE(game->helpShown());
  app->RunFor(0.3f);
  app->Click(Centre("ButtonHelp"));
  EXPECT_FALSE(game->helpShown());
  app->RunFor(0.3f);

  Click("ButtonPause");
  EXPECT_TRUE(game->pauseLabel->activeSelf());
  app->Click(Centre("ButtonPause"));  // under the fade now: any press resumes
  EXPECT_FALSE(game->pauseLabel->activeSelf());
  app->RunFor(0.3f);

  // The sound panel slides up; its sliders store the volumes.
  Click("ButtonSound");
  app->RunFor(0.5f);
  EXPECT_NEAR(game->soundPanel->GetComponent<RectTransform>()->anchoredPosition().y, 0, 0.5f);
  for (auto [slider, key] : {std::pair{"SoundSlider", "SoundVolume"}, std::pair{"MusicSlider", "MusicVolume"}}) {
    const Rect r = ScreenRect(slider);
    app->Click({r.x + 0.9f * r.width, r.y + r.height / 2});
    EXPECT_NEAR(Preferences::GetFloat(key, -1), 0.9f, 0.01f) << slider;
  }
  Click("ButtonSound");
  app->RunFor(0.5f);

  // The dialogs' buttons, with each dialog brought on screen the way the controller shows it.
  auto show = [&](Node* dialog) {
    dialog->SetActive(true);
    dialog->SetLocalScale({1, 1, 1});
    dialog->SetPosition({static_cast<float>(e.screenWidth() / 2), static_cast<float>(e.screenHeight() / 2 + 50), 0});
  };
  game->finish = true;
  show(game->rateDialog);
  Click("ButtonRateNo");
  EXPECT_FALSE(game->rateDialog->activeSelf());
  EXPECT_FALSE(game->finish);
  game->finish = true;
  show(game->rateDialog);
  Click("ButtonRateYes");
  EXPECT_FALSE(game->rateDialog->activeSelf());
  EXPECT_EQ(Preferences::GetInt("Rate", 0), -1);

  show(game->finishDialog);
  log.Clear();
  Click("ButtonContinue");
  EXPECT_FALSE(game->finishDialog->activeSelf());
  app->RunFor(0.4f);
  EXPECT_EQ(e.activeScene(), "ShapesScene");

  // Replay builds the play screen again.
  e.LoadSceneNow("GameScene");
  app->RunFor(0.5f);
  game = Find("GameScene")->GetComponent<GameScene>();
  game->finish = true;
  show(game->finishDialog);
  const int loads = e.sceneLoads();
  Click("ButtonReplay");
  app->RunFor(0.4f);
  EXPECT_EQ(e.sceneLoads(), loads + 1);

  game = Find("GameScene")->GetComponent<GameScene>();
  app->RunFor(0.5f);
  log.Clear();
  Click("ButtonMain");
  app->RunFor(0.4f);
  EXPECT_EQ(e.activeScene(), "MainScene");
  ::unsetenv("JADE_URL_OPENER");
}

// Window sizes from the smallest phone to a large desktop, either way up, with the in-between
// shapes where the two HUD arrangements meet and a few odd ones.
constexpr Window kWindowTable[] = {
    {480, 640},  {640, 480},   {560, 800},  {640, 780},   {720, 800},  {800, 800},  {800, 600},
    {1024, 768}, {1280, 800},  {1920, 1080}, {2560, 1440}, {1080, 1920}, {1440, 2560}, {480, 800},
    {517, 933},  {1366, 768},  {900, 700},  {2560, 1080}, {777, 1201}, {1000, 999},  {640, 1400}};

// The layouts that ask most of the fit, and a strip too wide for the side columns, in every window
// of the table; every shipped layout at the ends of the range.
TEST_F(SceneContent, EveryWindowSizeShowsTheWholeBoardClearOfTheHud) {
  ASSERT_FALSE(shipped.empty());
  std::vector<std::string> layouts = ExtremeLayouts();
  layouts.push_back("WideStrip");
  for (const Window w : kWindowTable)
    for (const std::string& layout : layouts) {
      SCOPED_TRACE(layout + " in " + std::to_string(w.width) + "x" + std::to_string(w.height));
      ASSERT_NO_FATAL_FAILURE(Start(w, layout));
      CheckPlayScreen();
    }
  for (const Window w : {Window{480, 640}, Window{640, 480}, Window{2560, 1440}, Window{1440, 2560}})
    for (const std::string& layout : shipped) {
      SCOPED_TRACE(layout + " in " + std::to_string(w.width) + "x" + std::to_string(w.height));
      ASSERT_NO_FATAL_FAILURE(Start(w, layout));
      CheckPlayScreen();
    }
}

// A window resized by hand: the width alone, the height alone, both, and over the square where
// the orientation turns. Each change is measured on the frame after it.
TEST_F(SceneContent, EveryResizeRefitsTheBoard) {
  ASSERT_FALSE(shipped.empty());
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, ExtremeLayouts().front()));
  const Window steps[] = {{1100, 800}, {900, 800},  {800, 800},   {720, 800},  {560, 800},  // width only
                          {560, 1000}, {560, 700},  {560, 1400},                             // height only
                          {1280, 800}, {1280, 1100}, {1280, 700}, {1280, 640},               // height only
                          {1920, 1080}, {1080, 1920}, {480, 640}};
  for (const Window w : steps) {
    SCOPED_TRACE("resized to " + std::to_string(w.width) + "x" + std::to_string(w.height));
    app->Resize(w.width, w.height);
    app->Step();
    CheckPlayScreen();
  }
}

TEST_F(SceneContent, TheLayoutFollowsTheWindowAndTheBoard) {
  ASSERT_FALSE(shipped.empty());
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, Smallest()));
  auto* layout = Find("HUD")->GetComponent<HudLayout>();
  EXPECT_EQ(layout->arrangement(), HudLayout::Arrangement::Columns);
  EXPECT_EQ(layout->itemScale(), 1.0f);

  // Turned to portrait: the buttons move to rows on the next frame, clear of the refitted board.
  app->Resize(480, 800);
  app->Step();
  EXPECT_EQ(layout->arrangement(), HudLayout::Arrangement::Rows);
  const Rect hint = ScreenRect("ButtonHint"), main = ScreenRect("ButtonMain");
  EXPECT_LT(hint.y + hint.height, 200) << "the hint button sits in the bottom row";
  EXPECT_GT(main.y, 600) << "the main-menu button sits in the top row";
  for (const TilePtr& t : game->boardTiles())
    for (const char* name : kHudButtons)
      EXPECT_FALSE(Overlap(ScreenRect(*t->renderer, t->normal_position), ScreenRect(name))) << name;

  // A board too wide for the side columns gets rows in a landscape window too.
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, "WideStrip"));
  layout = Find("HUD")->GetComponent<HudLayout>();
  EXPECT_EQ(layout->arrangement(), HudLayout::Arrangement::Rows);
}

// A game taken up again is fitted as a new deal of its layout is, to the whole layout: the tiles
// an undo brings back lie in the window and clear of the HUD, however few were left at the save.
TEST_F(SceneContent, AResumedGameIsFittedToItsWholeLayoutSoUndoneTilesStayInView) {
  // A row of sixteen across a block two tiles wide and five high. Each row tile matches its
  // mirror image, so the row can be taken off from both ends, leaving the block: tall where the
  // whole board is wide, so the two are best shown with different HUD arrangements.
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  int s = 0;
  auto tile = [&](float x, float y, int face) {
    xml += "<tile x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" s=\"" + std::to_string(s++) +
           "\" type=\"" + std::string(kFaceNames[face]) + "\"/>";
  };
  for (int col = 0; col < 16; ++col) tile((col - 7.5f) * 0.82f, 0, std::min(col, 15 - col));
  for (int row : {-2, -1, 1, 2})
    for (float x : {-0.41f, 0.41f}) tile(x, static_cast<float>(row), 10 + row);
  std::ofstream(dir / "assets/Shapes/Cross.xml") << xml + "</layer></set>";
  constexpr int kTaken = 7;

  for (const Window w : {kDesktop, kPhone}) {
    SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
    ASSERT_NO_FATAL_FAILURE(Start(w, "Cross"));
    const float dealt = camera()->orthographicSize;
    const HudLayout::Arrangement arrangement = Find("HUD")->GetComponent<HudLayout>()->arrangement();
    for (int pair = 0; pair < kTaken; ++pair) {
      const TileList& board = game->boardTiles();
      const auto [left, right] = std::minmax_element(board.begin(), board.end(), [](const TilePtr& a, const TilePtr& b) {
        return a->normal_position.x < b->normal_position.x;
      });
      const TilePtr a = *left, b = *right;
      game->OnTouch(a->normal_position);
      game->OnTouch(b->normal_position);
      app->RunFor(0.8f);
    }
    ASSERT_EQ(game->boardTiles().size(), 10u);
    game->FlushSaves();
    app->engine().LoadSceneNow("MainScene");

    ASSERT_NO_FATAL_FAILURE(Start(w, "Cross"));
    ASSERT_EQ(game->MovesMade(), static_cast<size_t>(kTaken)) << "the game resumed";
    EXPECT_FLOAT_EQ(camera()->orthographicSize, dealt) << "fitted as the deal was";
    EXPECT_EQ(Find("HUD")->GetComponent<HudLayout>()->arrangement(), arrangement);
    EXPECT_EQ(BoardFault(), "") << "resumed";
    for (int undo = 1; undo <= kTaken; ++undo) {
      game->OnUndo();
      app->RunFor(0.6f);
      EXPECT_EQ(BoardFault(), "") << undo << " undone";
    }
    ASSERT_EQ(game->boardTiles().size(), 24u);
    CheckPlayScreen();
    // Nothing is left to resume on the next start.
    game->OnNewDeal();
    app->RunFor(1.0f);
  }
}

// Zoomed in and panned, a tile may lie under a HUD button: a press on the button is the button's
// alone, and the tile under it is not taken. Elsewhere on that tile a press takes it.
TEST_F(SceneContent, APressOnAButtonOverAZoomedInTileIsTheButtonsAlone) {
  // Ten across and eight high, each tile of a row matching its mirror image: in a landscape window
  // the HUD takes the sides, and the view has room to pan both ways once zoomed in.
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 10; ++col)
      xml += "<tile x=\"" + std::to_string((col - 4.5f) * 0.82f) + "\" y=\"" + std::to_string(3.5f - row) + "\" s=\"" +
             std::to_string(row * 10 + col) + "\" type=\"" +
             std::string(kFaceNames[(row * 5 + std::min(col, 9 - col)) % 42]) + "\"/>";
  std::ofstream(dir / "assets/Shapes/Block.xml") << xml + "</layer></set>";
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, "Block"));
  const Vec2 middle{640, 400};
  app->Wheel(middle, 20);
  app->RunFor(0.5f);
  ASSERT_LT(camera()->orthographicSize, 3.01f);

  const Vec2 button = Centre("ButtonFog");
  Node* fogButton = Find("ButtonFog");
  auto tileAt = [&](Vec2 screen) -> TilePtr {
    const Vec3 w = camera()->ScreenToWorldPoint(screen);
    for (const TilePtr& t : game->boardTiles())  // the topmost first
      if (t->box().Contains({w.x, w.y, t->node->position().z})) return t;
    return nullptr;
  };
  TilePtr under;
  for (const TilePtr& t : game->boardTiles()) {
    if (!game->IsOpen(*t)) continue;
    game->PanBy(button - camera()->WorldToScreenPoint(t->normal_position));
    if (tileAt(button) == t) {
      under = t;
      break;
    }
  }
  ASSERT_NE(under, nullptr) << "no free tile can be brought under the button";
  app->Step();  // the pan holds within its bounds
  ASSERT_EQ(tileAt(button), under);
  Node* hit = UiRaycast(app->engine(), button);
  ASSERT_TRUE(hit == fogButton || (hit && hit->parent() == fogButton));

  const Color selected{0.7f, 0.85f, 0.7f, 1};
  auto countTiles = [&](auto&& which) {
    return std::count_if(game->boardTiles().begin(), game->boardTiles().end(), which);
  };
  auto grey = [](const TilePtr& t) { return Color::Near(t->color(), rules::kFogColor); };
  auto taken = [&](const TilePtr& t) { return Color::Near(t->color(), selected); };
  ASSERT_GT(countTiles(grey), 0) << "the fog marks the closed tiles";
  app->Click(button);
  EXPECT_EQ(countTiles(grey), 0) << "the button acted: the fog is off";
  EXPECT_EQ(countTiles(taken), 0) << "the tile under the button was taken too";
  EXPECT_EQ(tileAt(button), under);

  // A part of the same tile that no widget covers: a press there takes the tile.
  std::optional<Vec2> bare;
  const Vec2 c = camera()->WorldToScreenPoint(under->normal_position);
  const float upp = camera()->UnitsPerPixel();
  for (float dx = -0.4f; dx <= 0.4f && !bare; dx += 0.05f)
    for (float dy = -0.45f; dy <= 0.45f && !bare; dy += 0.05f) {
      const Vec2 p{c.x + dx / upp, c.y + dy / upp};
      if (tileAt(p) == under && !UiRaycast(app->engine(), p)) bare = p;
    }
  ASSERT_TRUE(bare.has_value());
  app->Click(*bare);
  EXPECT_TRUE(taken(under));
  EXPECT_EQ(countTiles(taken), 1);
}

// A layout the loader refuses: in a phone window the player reads why the board is empty, and the
// rest of the screen keeps working. A good layout shows no such message.
TEST_F(SceneContent, ARefusedLayoutSaysSoOverTheEmptyBoard) {
  ASSERT_FALSE(shipped.empty());
  std::ofstream(dir / "assets/Shapes/Odd.xml")
      << "<set layers=\"1\"><layer id=\"0\"><tile x=\"0\" y=\"0\" s=\"0\" type=\"dot_1\"/></layer></set>";
  app = std::make_unique<HeadlessApp>(kPhone.width, kPhone.height);
  RegisterScenes(app->engine());
  Preferences::SetString("shape", "Odd");
  CapturingLogSink log;
  app->engine().LoadSceneNow("GameScene");
  ASSERT_NE(Find("GameScene"), nullptr);
  game = Find("GameScene")->GetComponent<GameScene>();
  app->RunFor(0.5f);
  EXPECT_TRUE(log.Contains("XML document error"));
  EXPECT_TRUE(game->boardTiles().empty());
  EXPECT_EQ(Find("Mahjong"), nullptr);

  Node* message = Find("LayoutError");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->activeInHierarchy());
  ASSERT_NE(Find("LayoutErrorLabel"), nullptr);
  const std::string text = Find("LayoutErrorLabel")->GetComponent<TextLabel>()->text;
  EXPECT_EQ(text, Strings::Get("layout_error"));
  EXPECT_EQ(text.find("Missing string"), std::string::npos) << text;
  const Rect r = ScreenRect("LayoutError");
  EXPECT_TRUE(r.x >= 0 && r.x + r.width <= kPhone.width && r.y >= 0 && r.y + r.height <= kPhone.height)
      << Describe(r);
  for (const char* name : kHudButtons) EXPECT_FALSE(Overlap(r, ScreenRect(name))) << name;

  Click("ButtonPause");
  EXPECT_TRUE(game->pauseLabel->activeSelf());
  app->Click(Centre("LayoutError"));  // the message catches no press: this one ends the pause
  EXPECT_FALSE(game->pauseLabel->activeSelf());
  app->PressBack();
  app->RunFor(0.5f);
  EXPECT_EQ(app->engine().activeScene(), "ShapesScene");

  // So is a layout with nothing to play, and a layout that is no file.
  std::ofstream(dir / "assets/Shapes/NoTiles.xml") << "<set layers=\"2\"><layer id=\"0\"/></set>";
  ASSERT_EQ(::mkfifo((dir / "assets/Shapes/Fifo.xml").c_str(), 0600), 0);
  for (const char* name : {"NoTiles", "Fifo"}) {
    SCOPED_TRACE(name);
    app = std::make_unique<HeadlessApp>(kPhone.width, kPhone.height);
    RegisterScenes(app->engine());
    Preferences::SetString("shape", name);
    CapturingLogSink otherLog;
    app->engine().LoadSceneNow("GameScene");
    app->RunFor(0.5f);
    EXPECT_TRUE(otherLog.Contains("XML document error"));
    ASSERT_NE(Find("LayoutError"), nullptr);
    EXPECT_TRUE(Find("LayoutError")->activeInHierarchy());
    EXPECT_EQ(Find("Mahjong"), nullptr);
  }

  ASSERT_NO_FATAL_FAILURE(Start(kPhone, Smallest()));
  ASSERT_NE(Find("LayoutError"), nullptr);
  EXPECT_FALSE(Find("LayoutError")->activeInHierarchy());
}

TEST_F(SceneContent, OverlaysDrawAboveTheFadeAndTheButtonsBelowIt) {
  app = std::make_unique<HeadlessApp>(1280, 800);
  RegisterScenes(app->engine());
  app->engine().LoadSceneNow("GameScene");
  // Before the first frame everything is still active, so every node is in the order.
  std::vector<Node*> order = UiDrawOrder(app->engine());
  auto index = [&](std::string_view name) {
    auto it = std::find_if(order.begin(), order.end(), [&](Node* n) { return n->name == name; });
    EXPECT_NE(it, order.end()) << name;
    return it - order.begin();
  };
  const auto fade = index("fade");
  for (const char* name : {"pauseLabel", "soundPanel", "finishDialog", "rateDialog", "SoundSlider", "ButtonReplay",
                           "ButtonRateNo"})
    EXPECT_GT(index(name), fade) << name;
  for (const char* name : kHudButtons) EXPECT_LT(index(name), fade) << name;
  EXPECT_LT(index("Timer"), fade);
  EXPECT_LT(index("background"), index("Timer")) << "the background canvas comes first";
}

// The box holds a landed pair at the size the builder means: a tile at local scale 84 comes out
// at a bit over half a board tile, side by side on the two landing points.
TEST_F(SceneContent, LandedTilesSitInTheBoxAtTheirPoints) {
  ASSERT_FALSE(shipped.empty());
  for (const Window w : {kPhone, kDesktop, kLargeDesktop}) {
    SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
    ASSERT_NO_FATAL_FAILURE(Start(w, Smallest()));
    const float tileScale = 84 * game->box->lossyScale().x;
    EXPECT_GT(tileScale, 0.35f);
    EXPECT_LT(tileScale, 0.8f);

    TileList pair = game->SearchOpenPair();
    ASSERT_EQ(pair.size(), 2u);
    for (const TilePtr& t : pair) {
      std::optional<Vec3> p = DemoDriver::PressPoint(*t, game->boardTiles());
      ASSERT_TRUE(p.has_value());
      app->Click(camera()->WorldToScreenPoint(*p));
    }
    app->RunFor(1.6f);
    std::vector<Node*> landed;
    for (auto& child : game->box->children())
      if (child.get() == pair[0]->node.get() || child.get() == pair[1]->node.get()) landed.push_back(child.get());
    ASSERT_EQ(landed.size(), 2u) << "both tiles are the box's children";
    std::sort(landed.begin(), landed.end(), [](Node* a, Node* b) { return a->position().x < b->position().x; });
    for (auto [tile, point] : {std::pair{landed[0], game->boxPoint1}, std::pair{landed[1], game->boxPoint2}}) {
      EXPECT_NEAR(tile->position().x, point->position().x, 1e-4f);
      EXPECT_NEAR(tile->position().y, point->position().y, 1e-4f);
    }
    for (Node* n : landed) EXPECT_NEAR(n->lossyScale().x, tileScale, 1e-4f);
    EXPECT_NEAR(game->boxPoint2->position().x - game->boxPoint1->position().x, 0.82f * tileScale, 1e-4f)
        << "faces touching, as neighbours on the board";
  }
}

// The attract mode plays a whole game through injected presses and asks to quit once the finish
// dialog is up. It plays on the player's own data and leaves it as it found it: no result, no
// games-played count, no advert or rate-prompt counting (so no advert and no prompt either).
TEST_F(SceneContent, DemoPlaysAWholeGame) {
  ASSERT_FALSE(shipped.empty());
  const std::string layout = Smallest();
  Preferences::SetFloat(layout + "BST", 600);
  Preferences::SetInt(layout + "PLD", 3);
  // A counted start would be the first for adverts (none shown, so the rate prompt is considered)
  // and the seventh for the prompt: it would show.
  Preferences::SetInt("AdsCounter", 0);
  Preferences::SetInt("Rate", 6);
  adsSdk = std::make_shared<ads::FakeAdsSdk>();
  AppOptions::demo = true;
  CapturingLogSink log;
  ASSERT_NO_FATAL_FAILURE(Start(kDesktop, layout));
  auto* demo = Find("GameScene")->GetComponent<DemoDriver>();
  ASSERT_NE(demo, nullptr);
  const size_t tiles = game->boardTiles().size();

  constexpr float kStep = 1.0f / 32;
  float played = 0;
  while (!Os::QuitRequested() && played < 300) {
    app->Step(kStep);
    played += kStep;
  }
  EXPECT_TRUE(Os::QuitRequested());
  EXPECT_TRUE(game->finish);
  EXPECT_TRUE(game->finishDialog->activeSelf());
  EXPECT_TRUE(log.Contains("Demo: finish dialog on screen"));
  EXPECT_EQ(Preferences::GetFloat(layout + "BST", 0), 600);
  EXPECT_EQ(Preferences::GetInt(layout + "PLD", 0), 3);
  EXPECT_EQ(Preferences::GetInt("Rate", 0), 6);
  EXPECT_EQ(Preferences::GetInt("AdsCounter", -1), 0);
  EXPECT_FALSE(log.Contains("Demo: not now to the rate prompt")) << "no prompt came";
  EXPECT_GE(demo->presses(), static_cast<int>(tiles)) << "a press per tile at least";
  // A human pace: no faster than a press every half second of game time.
  EXPECT_GE(played, 0.5f * static_cast<float>(tiles - 1));
}

}  // namespace
}  // namespace jade
