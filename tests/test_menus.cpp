// The main menu and the three pickers, run with the play screen on the headless engine: the real
// scene builders, the generated art and sounds, small layouts written by the tests, a temporary
// preferences file, the recording audio device and the recording analytics service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/fresh_dir.h"
#include "ads/ads_manager.h"
#include "audio/event_manager.h"
#include "audio/sound_manager.h"
#include "board/fresh_deal.h"
#include "board/layout_file.h"
#include "board/saved_game.h"
#include "game/game_scene.h"
#include "menus/main_scene.h"
#include "menus/shapes_scene.h"
#include "menus/themes_scene.h"
#include "menus/tiles_scene.h"
#include "services/ads_sdk.h"
#include "services/analytics.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"
#include "scenes/scenes.h"
#include "support/fake_analytics.h"
#include "support/fake_audio_device.h"
#include "text/strings.h"
#include "support/scoped_env.h"
#include "game/daily_play.h"
#include "game/daily_post.h"
#include "menus/name_entry.h"
#include "services/player_identity.h"
#include "game/play_stats.h"
#include "menus/stats_scene.h"
#include "board/saved_game.h"

using namespace jade;

namespace {

namespace fs = std::filesystem;
// Tolerance for positions, scales and scroll fractions. Values that must land exactly, such as a
// finished fade's alpha of 0, are compared without it.
constexpr float kEps = 1e-3f;
// Distance between the centres of neighbouring tiles in the rows that RowLayout writes, in layout
// units and not in pixels.
constexpr float kTileW = 0.82f;

// Returns a value only so that it can initialise the fixture's first member. That makes it run
// before the later members are built, above all before HubLog subscribes to the hub that is reset
// here.
bool ResetGlobals() {
  EventManager::Reset();
  SoundManager::soundEnabled = true;
  Strings::Reset();
  Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
  Os::ResetQuit();
  return true;
}

// What the screens raise on the hub, in order: sound names, and volumes as "sound 1", "music 0.7".
struct HubLog {
  std::vector<std::string> events;
  // The three delegates below have initialisers, so they are already bound when this body runs.
  // The destructor hands the same three back to the hub, so that it keeps no delegate to a dead
  // log.
  HubLog() {
    EventManager::OnSoundEvent.Subscribe(sound);
    EventManager::OnSoundVolumeEvent.Subscribe(soundVolume);
    EventManager::OnMusicVolumeEvent.Subscribe(musicVolume);
  }
  ~HubLog() {
    EventManager::OnSoundEvent.Unsubscribe(sound);
    EventManager::OnSoundVolumeEvent.Unsubscribe(soundVolume);
    EventManager::OnMusicVolumeEvent.Unsubscribe(musicVolume);
  }
  void OnSound(const std::string& n) { events.push_back(n); }
  void OnSoundVolume(float v) { events.push_back("sound " + Short(v)); }
  void OnMusicVolume(float v) { events.push_back("music " + Short(v)); }
  // std::to_string writes six decimals, so 0.7 arrives as "0.700000" and is cut to "0.7", while 1
  // goes from "1.000000" through "1." to "1". The decimal point stops the loop, so zeros before it
  // survive: 10 stays "10" and 0 stays "0".
  static std::string Short(float v) {
    std::string s = std::to_string(v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  // Bound to this very object by address, so a HubLog must not be copied or moved: the copy's
  // delegates would still write into the original.
  EventManager::SoundEvent sound = EventManager::SoundEvent::Bind<&HubLog::OnSound>(this);
  EventManager::SoundVolumeEvent soundVolume = EventManager::SoundVolumeEvent::Bind<&HubLog::OnSoundVolume>(this);
  EventManager::MusicVolumeEvent musicVolume = EventManager::MusicVolumeEvent::Bind<&HubLog::OnMusicVolume>(this);
};

void WriteTinyPng(const fs::path& file) {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
      0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0x3F,
      0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
      0x44, 0xAE, 0x42, 0x60, 0x82};
  // Makes the thumbnail folder on the first call and does nothing when it already exists, so the
  // caller needs no set-up. The stream on the next line is a temporary, closed at the end of its
  // statement, so the file is complete on return.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
}

// One row of tiles on one layer: only its two ends are free, so it is cleared from the outside in.
std::string RowLayout(const std::vector<const char*>& faces) {
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  // Centres the row on x = 0. Four tiles start at -0.5 * 0.82 * 3 = -1.23 and go on at -0.41, 0.41
  // and 1.23; six start at -2.05.
  const float first = -0.5f * kTileW * static_cast<float>(faces.size() - 1);
  for (size_t i = 0; i < faces.size(); ++i)
    xml += "<tile x=\"" + std::to_string(first + kTileW * static_cast<float>(i)) + "\" y=\"0\" s=\"" +
           std::to_string(i) + "\" type=\"" + faces[i] + "\"/>";
  return xml + "</layer></set>";
}

// The fixture gives each test its own preferences, assets and recorders around one headless app.
// Member order matters: the globals are reset first, and the app is built last and destroyed
// first, so the audio, analytics and hub recorders outlive the scenes that report to them.
class MenuTest : public ::testing::Test {
 protected:
  bool globalsReset = ResetGlobals();
  fs::path dir = jade::testing::FreshTempDir("jade-menus");
  FakeAudioDevice audio;
  FakeAnalytics analytics;
  HubLog hub;
  HeadlessApp app{1280, 800};

  // Runs once the members exist but before a scene is loaded. The asset root, the preferences and
  // the advert service must be in place by then, because a screen reads them as it starts.
  MenuTest() {
    // The generated art and sounds, with layouts and layout thumbnails of the tests' own.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "Shapes");
    for (const fs::directory_entry& e : fs::directory_iterator(JADE_TEST_ASSETS)) {
      std::string name = e.path().filename().string();
      // The shared asset folders are linked rather than copied. The two folders the tests fill are
      // left out of the links and made as real directories, so that writing layouts and thumbnails
      // cannot reach the shared assets.
      if (name != "Shapes" && name != "ShapesThumbs") fs::create_directory_symlink(e.path(), assets / name);
    }
    // Layout 7 gets six tiles and the others four, so the tile count on the board tells whether
    // the picked layout was loaded. The face lists read the same from both ends: taking the two
    // outer tiles leaves a matching pair at the new ends, down to the last.
    for (int k = 0; k < 36; ++k) {
      std::ofstream(assets / "Shapes" / ("Shape" + std::to_string(k) + ".xml"))
          << (k == 7 ? RowLayout({"dot_1", "bamboo_2", "wind_1", "wind_1", "bamboo_2", "dot_1"})
                     : RowLayout({"dot_1", "bamboo_2", "bamboo_2", "dot_1"}));
      // Layout 5 is left without a picture on purpose: LayoutPickerFirstOpen checks what its
      // thumbnail shows instead.
      if (k != 5) WriteTinyPng(assets / "ShapesThumbs" / ("ShapeThumb" + std::to_string(k) + ".png"));
    }
    Resources::SetRoot(assets);
    // The file lies in the test's own directory, so a choice stored by one test does not reach the
    // next, and the tests of a first run find no keys but "Rate".
    Preferences::Open(dir / "prefs.txt");
    Preferences::SetInt("Rate", -1);  // no rate prompt over the finish dialog
    ads::AdsSdk::Install(std::make_shared<ads::NoAdsSdk>());  // no advert over the play screen
    RegisterScenes(app.engine());
  }
  // This body runs before the members are destroyed, so the app still exists while the global
  // services are put back. Preferences are closed before their directory is deleted.
  ~MenuTest() override {
    ads::AdsSdk::Install(nullptr);
    Preferences::Close();
    Os::SetSystemLanguageOverride(std::nullopt);
    Os::ResetQuit();
    SoundManager::soundEnabled = true;
    // The overload with an error code reports a failed deletion instead of throwing, which would
    // end the program from inside a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  Engine& engine() { return app.engine(); }
  const std::string& scene() { return engine().activeScene(); }

  // Finds a screen's controller by node name in the scene loaded now, and gives null if the node
  // or the component is missing. Pointers got this way belong to that scene, so the tests ask
  // again after a load.
  template <class T>
  T* Controller(const char* node) {
    Node* n = engine().Find(node);
    return n ? n->GetComponent<T>() : nullptr;
  }
  MainScene* Main() { return Controller<MainScene>("MainScene"); }
  ShapesScene* Shapes() { return Controller<ShapesScene>("ShapesScene"); }
  TilesScene* Tiles() { return Controller<TilesScene>("TilesScene"); }
  ThemesScene* Themes() { return Controller<ThemesScene>("ThemesScene"); }
  GameScene* Game() { return Controller<GameScene>("GameScene"); }
  RowPicker* Picker(const std::string& name) {
    // The casts bring the two controller types to their common base, which the conditional
    // operator needs. Names other than "TilesScene" give the theme picker.
    return name == "TilesScene" ? static_cast<RowPicker*>(Tiles()) : static_cast<RowPicker*>(Themes());
  }

  // Loads a screen and runs its first frame (its start-up).
  void Open(const char* name) {
    engine().LoadSceneNow(name);
    app.Step();
  }
  // Runs frames until `name` is the active scene, and its first frame (its start-up); the time
  // until the load.
  float RunUntilScene(const std::string& name, float limit = 3.0f) {
    // Counts simulated frame time, not wall-clock time, so the limits the tests put on it do not
    // depend on the machine's speed. The last step, which starts the new screen, is not counted.
    // If the scene is already active, the result is 0.
    float t = 0;
    while (scene() != name && t < limit) {
      app.Step();
      t += HeadlessApp::kFrame;
    }
    // A non-fatal check, since the fatal kind cannot be used in a function that returns a value. A
    // timeout is recorded and the test goes on.
    EXPECT_EQ(scene(), name);
    app.Step();
    return t;
  }
  static Vec2 Centre(const Node* n) {
    Rect r = n->GetComponent<RectTransform>()->WorldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // A null node fails here, but the fatal assertion leaves only this helper: the calling test
  // continues with its next line.
  void ClickNode(const Node* n) {
    ASSERT_NE(n, nullptr);
    app.Click(Centre(n));
  }
  // A missing node, image or sprite gives an empty name, so a comparison fails with a readable
  // message instead of a crash.
  std::string SpriteName(const Node* n) {
    auto* img = n ? n->GetComponent<Image>() : nullptr;
    return img && img->activeSprite() ? img->activeSprite()->name : "";
  }
  // The row rule: centred on the integer half of the width, a thumbnail width and 40 units apart.
  float RowX(const std::vector<Node*>& thumbs, size_t i) {
    // Sizes are in canvas units and positions in pixels, so the step is multiplied by the canvas
    // scale. With three thumbnails in a 1280 wide window the centres are 640 - step, 640 and 640 +
    // step. The width of the first thumbnail stands for them all, so the list must not be empty.
    float s = engine().Find("Canvas")->GetComponent<Canvas>()->scaleFactor;
    float step = s * (thumbs[0]->GetComponent<RectTransform>()->size().x + 40);
    return static_cast<float>(engine().screenWidth() / 2) - step * static_cast<float>(thumbs.size() - 1) * 0.5f +
           step * static_cast<float>(i);
  }
  // Copies the main menu's thumbnails into a vector, the form RowX takes, so one rule serves both
  // this menu and the row pickers.
  static std::vector<Node*> Row(const MainScene* m) { return {m->thumbs.begin(), m->thumbs.end()}; }

  Node* ShapeThumb(int k) {
    // Thumbnails are named by their layout number. Away from the layout picker, or with no such
    // child, the result is null and a failure is recorded; callers that use the node directly rely
    // on it being there.
    Node* t = Shapes() ? Shapes()->content->FindChild(std::to_string(k)) : nullptr;
    EXPECT_NE(t, nullptr) << "thumbnail " << k;
    return t;
  }

  void PressTile(const TilePtr& t) {
    // Tiles stand in the world and not on the canvas, so the camera turns their position into the
    // pixel to click. The tile is thus chosen by real input, hit test included.
    Vec2 p = engine().mainCamera()->WorldToScreenPoint(t->node->position());
    app.Click(p);
  }
  void PlayToTheEnd() {
    GameScene* g = Game();
    ASSERT_NE(g, nullptr);
    // Takes one open pair after another by clicking both tiles. The bound of 40 keeps a pair that
    // refuses to go from looping for good, and an empty search ends the loop early; neither counts
    // as success by itself.
    for (int moves = 0; moves < 40 && !g->finish; ++moves) {
      TileList pair = g->SearchOpenPair();
      if (pair.empty()) break;
      PressTile(pair[0]);
      PressTile(pair[1]);
      app.RunFor(0.1f);
    }
    // Leaves time for the end of the game to play out before the flag is checked. This final check
    // tells a cleared board from a loop that merely gave up.
    app.RunFor(2.5f);
    ASSERT_TRUE(g->finish);
  }
  std::string SavedPreferences() const {
    // Reads the file and not the Preferences class, so a match proves that the value has reached
    // the disk and is not just held in memory.
    std::ifstream in(dir / "prefs.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
};

// ---- main menu ------------------------------------------------------------------------------

TEST_F(MenuTest, TheAppOpensOnTheMainMenu) {
  EXPECT_STREQ(FirstScene(), "MainScene");
  for (const char* s : {"MainScene", "ShapesScene", "TilesScene", "ThemesScene", "GameScene"})
    EXPECT_TRUE(engine().HasScene(s)) << s;
  Open(FirstScene());
  ASSERT_NE(Main(), nullptr);
  EXPECT_NE(SoundManager::GetInstance(), nullptr) << "the first screen makes the sound manager";
  EXPECT_NE(ADSManager::GetInstance(), nullptr) << "and the ads manager";
}

TEST_F(MenuTest, MainMenuFirstRunAndItsThumbnailsDroppingIn) {
  Open("MainScene");
  MainScene* m = Main();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->scenes, (std::array<std::string, 3>{"ShapesScene", "TilesScene", "ThemesScene"}));
  // Nothing is stored under "Background" yet, so the default theme is shown.
  EXPECT_EQ(SpriteName(m->background), "theme0");
  EXPECT_EQ(engine().Find("Title1")->GetComponent<TextLabel>()->text, "Play");
  EXPECT_EQ(engine().Find("Title2")->GetComponent<TextLabel>()->text, "Tiles");
  EXPECT_EQ(engine().Find("Title3")->GetComponent<TextLabel>()->text, "Themes");
  // "shuh" as the screen opens, then the stored volumes (first run: the defaults), in that order.
  EXPECT_EQ(hub.events, (std::vector<std::string>{"shuh", "sound 1", "music 0.7"}));
  SoundManager* sm = SoundManager::GetInstance();
  ASSERT_NE(sm, nullptr);
  ADSManager* ads = ADSManager::GetInstance();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(audio.OneShots(), std::vector<std::string>{"shuh"}) << "heard: the manager existed first";
  EXPECT_FLOAT_EQ(audio.StateOf(sm->audioSound).volume, 1.0f);
  EXPECT_FLOAT_EQ(audio.StateOf(sm->audioMusic).volume, 0.7f);
  EXPECT_FALSE(Preferences::HasKey("SoundVolume")) << "the menu reads, never writes";

  // Above the top edge at first, each at its place in the row.
  auto row = Row(m);
  for (size_t i = 0; i < 3; ++i) {
    // The window is 800 high and y grows upwards: 1600 is twice the height, well out of sight, and
    // the drops end at 400, half of it. Only y changes on the way, so x must already be right.
    EXPECT_NEAR(row[i]->position().x, RowX(row, i), kEps);
    EXPECT_NEAR(row[i]->position().y, 1600, kEps);
  }
  // Not compared with 1, because Open has already run a frame and the fade may have begun.
  EXPECT_GT(m->fade->color.a, 0.9f);
  // 0.36 s in: the first two drops are under way, the third starts at 0.5 s.
  app.RunFor(0.36f);
  EXPECT_LT(row[0]->position().y, 1600);
  EXPECT_LT(row[1]->position().y, 1600);
  EXPECT_NEAR(row[2]->position().y, 1600, kEps);
  EXPECT_EQ(m->fade->color.a, 0) << "faded in within 0.2 s";
  // Brings the time since opening to about 1.06 s, by when the third drop, begun at 0.5 s, has
  // landed too and the coroutine has ended.
  app.RunFor(0.7f);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(row[i]->position().x, RowX(row, i), kEps);
    EXPECT_NEAR(row[i]->position().y, 400, kEps);
  }
  EXPECT_TRUE(m->showCorotine.Done());
}

TEST_F(MenuTest, TheRowIsCentredOnTheIntegerHalfOfTheWidth) {
  // An odd width shows the rounding: 1081 / 2 is 540 as integers, and the tolerance is far too
  // small to let 540.5 pass.
  app.Resize(1081, 800);
  Open("MainScene");
  app.RunFor(1.2f);
  EXPECT_NEAR(Main()->thumbs[1]->position().x, 540, kEps);
  EXPECT_NEAR(Main()->thumbs[1]->position().y, 400, kEps);
}

TEST_F(MenuTest, MainMenuThumbnailsOpenThePickers) {
  const char* targets[] = {"ShapesScene", "TilesScene", "ThemesScene"};
  for (int i = 0; i < 3; ++i) {
    // The previous round left for a picker, so the main menu is opened again and its intro allowed
    // to end before the click. The log is then cleared of the sounds and volumes raised at the
    // start.
    Open("MainScene");
    app.RunFor(1.0f);
    hub.events.clear();
    ClickNode(Main()->thumbs[static_cast<size_t>(i)]);
    EXPECT_EQ(hub.events, (std::vector<std::string>{"shuh", "touch"})) << i;
    // The hop (0.18 s), then the fade (0.2 s), then the load.
    float t = RunUntilScene(targets[i]);
    // Hop and fade add up to 0.38 s. The lower bound would catch a load that skips one of them,
    // the upper one an extra delay.
    EXPECT_GT(t, 0.3f) << i;
    EXPECT_LT(t, 0.6f) << i;
  }
}

TEST_F(MenuTest, TheDailyEntryPlaysTodaysDealSaysHowItStandsAndOffersYesterdaysInProgress) {
  jade::testing::ScopedEnv env;
  env.Set("JADE_TODAY", "2027-01-03");
  auto status = [&](const char* node) { return engine().Find(node)->GetComponent<TextLabel>()->text; };
  Open("MainScene");
  app.RunFor(1.0f);
  EXPECT_EQ(status("DailyTitle"), "Daily deal");
  EXPECT_EQ(status("DailyStatus"), "2027-01-03 \u00b7 Play");
  EXPECT_FALSE(Main()->dailyYesterday->activeInHierarchy());
  // Under the row, and a finger's size at the phone's width too.
  for (Vec2 size : {Vec2{1280, 800}, Vec2{480, 800}}) {
    app.Resize(static_cast<int>(size.x), static_cast<int>(size.y));
    Open("MainScene");
    app.RunFor(1.0f);
    const Rect entry = Main()->daily->GetComponent<RectTransform>()->WorldRect();
    const Rect thumb = Main()->thumbs[0]->GetComponent<RectTransform>()->WorldRect();
    EXPECT_LT(entry.y + entry.height, thumb.y) << size.x;
    EXPECT_GE(entry.height, MinTouchTarget()) << size.x;
    EXPECT_GE(entry.x, 0) << size.x;
    EXPECT_LE(entry.x + entry.width, size.x) << size.x;
  }

  ClickNode(Main()->daily);
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  ASSERT_EQ(Game()->dailyDate(), (DailyDate{2027, 1, 3}));
  TileList pair = Game()->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  app.RunFor(0.5f);
  app.PressBack();  // a daily deal goes back to the main menu, where it came from
  RunUntilScene("MainScene");
  app.RunFor(1.0f);
  EXPECT_EQ(status("DailyStatus"), "2027-01-03 \u00b7 Continue");

  // After midnight: today's is new, yesterday's in progress is offered beside it.
  env.Set("JADE_TODAY", "2027-01-04");
  Open("MainScene");
  app.RunFor(1.0f);
  EXPECT_EQ(status("DailyStatus"), "2027-01-04 \u00b7 Play");
  ASSERT_TRUE(Main()->dailyYesterday->activeInHierarchy());
  EXPECT_EQ(status("DailyYesterdayStatus"), "2027-01-03 \u00b7 Continue");
  ClickNode(Main()->dailyYesterday);
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  EXPECT_EQ(Game()->dailyDate(), (DailyDate{2027, 1, 3}));
  EXPECT_EQ(Game()->MovesMade(), 1u) << "taken up where it was left";
  PlayToTheEnd();
  RunUntilScene("GameScene", 0.1f);
  Game()->OnContinue();
  RunUntilScene("MainScene");
  app.RunFor(1.0f);
  EXPECT_FALSE(Main()->dailyYesterday->activeInHierarchy()) << "finished: nothing to continue";

  // A layout picked from the picker is that layout's game again.
  ClickNode(Main()->thumbs[0]);
  RunUntilScene("ShapesScene");
  app.RunFor(0.5f);
  ClickNode(ShapeThumb(3));
  RunUntilScene("GameScene");
  EXPECT_FALSE(Game()->dailyDate());
}

TEST(NameEntryEdit, TypedTextIsWholeCharactersWithinTheBound) {
  const std::string cyrillic24 = [] {
    std::string s;
    for (int i = 0; i < 24; ++i) s += "\u0416";
    return s;
  }();
  struct Case {
    std::string before, typed;
    int backspaces;
    std::string after;
  } cases[] = {
      {"", "Ann", 0, "Ann"},
      {"Ann", "", 1, "An"},
      {"A", "", 3, ""},                              // more backspaces than characters
      {"Jos\u00e9", "", 1, "Jos"},                    // a two-byte character goes whole
      {"", "a\tb\nc\x7f", 0, "abc"},                  // control characters are not typed
      {cyrillic24, "x", 0, cyrillic24},               // 24 characters of two bytes: full
      {std::string(23, 'a'), "\u4e2d\u6587", 0, std::string(23, 'a') + "\u4e2d"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameEntry::Edit(c.before, c.typed, c.backspaces), c.after) << c.typed;
}

TEST_F(MenuTest, TheDailyBoardsNameIsSetOnTheMainMenuWithTheKeyboard) {
  auto label = [&](const char* node) { return engine().Find(node)->GetComponent<TextLabel>()->text; };
  Open("MainScene");
  app.RunFor(1.0f);
  EXPECT_FALSE(Main()->dailyName->activeInHierarchy()) << "no board set: no name to show";

  DailyPoster::Install(std::make_unique<DailyPoster>("http://127.0.0.1:9/", dir / "queue"));
  struct Uninstall {
    ~Uninstall() { DailyPoster::Install(nullptr); }
  } uninstall;
  for (Vec2 size : {Vec2{1280, 800}, Vec2{480, 640}}) {
    app.Resize(static_cast<int>(size.x), static_cast<int>(size.y));
    Open("MainScene");
    app.RunFor(1.0f);
    ASSERT_TRUE(Main()->dailyName->activeInHierarchy());
    EXPECT_EQ(label("DailyNameLabel"), "Name on the board: Player");
    const Rect name = Main()->dailyName->GetComponent<RectTransform>()->WorldRect();
    const Rect entry = Main()->daily->GetComponent<RectTransform>()->WorldRect();
    const Rect thumb = Main()->thumbs[0]->GetComponent<RectTransform>()->WorldRect();
    EXPECT_GE(name.y, entry.y + entry.height) << size.x;
    EXPECT_LE(name.y + name.height, thumb.y) << size.x;
    EXPECT_GE(name.height, MinTouchTarget()) << size.x;
  }

  // Typed, one character taken back, kept with Enter.
  ClickNode(Main()->dailyName);
  app.Step();
  ASSERT_TRUE(Main()->nameEntry->open());
  EXPECT_EQ(label("NameField"), "_") << "the default name is not typed onto";
  app.Type("Zo\u00e9x");
  app.Step();
  app.PressKey(Key::Backspace);
  app.Step();
  EXPECT_EQ(label("NameField"), "Zo\u00e9_");
  app.PressKey(Key::Enter);
  app.Step();
  EXPECT_FALSE(Main()->nameEntry->open());
  EXPECT_EQ(DisplayName(), "Zo\u00e9");
  EXPECT_EQ(label("DailyNameLabel"), "Name on the board: Zo\u00e9");
  EXPECT_NE(SavedPreferences().find("Zo\u00e9"), std::string::npos) << "kept in the stored preferences";

  // Cancelled by Escape and by the back key (which then does not quit); OK keeps nothing invalid.
  for (bool back : {false, true}) {
    ClickNode(Main()->dailyName);
    app.Step();
    app.Type("abc");
    app.Step();
    if (back)
      app.PressBack();
    else
      app.PressKey(Key::Escape);
    app.Step();
    EXPECT_FALSE(Main()->nameEntry->open());
    EXPECT_FALSE(Os::QuitRequested());
    EXPECT_EQ(DisplayName(), "Zo\u00e9");
  }
  ClickNode(Main()->dailyName);
  app.Step();
  EXPECT_EQ(label("NameField"), "Zo\u00e9_") << "a chosen name is there to be changed";
  for (int i = 0; i < 4; ++i) app.PressKey(Key::Backspace);
  app.Step();
  app.Type("   ");
  app.Step();
  ClickNode(engine().Find("NameOk"));
  app.Step();
  EXPECT_TRUE(Main()->nameEntry->open()) << "only spaces is no name";
  EXPECT_EQ(DisplayName(), "Zo\u00e9");
  ClickNode(engine().Find("NameCancel"));
  app.Step();
  EXPECT_FALSE(Main()->nameEntry->open());
  app.PressBack();
  app.Step();
  EXPECT_TRUE(Os::QuitRequested()) << "closed: the back key quits again";
}

TEST_F(MenuTest, TheBackKeyQuitsFromTheMainMenuAtOnce) {
  Open("MainScene");
  EXPECT_FALSE(Os::QuitRequested());
  app.PressBack();
  app.Step();
  EXPECT_TRUE(Os::QuitRequested()) << "also while the intro runs";
}

TEST_F(MenuTest, TurningTheDeviceDuringTheMainMenuIntro) {
  Open("MainScene");
  MainScene* m = Main();
  auto row = Row(m);
  app.RunFor(0.36f);
  // Noted before the turn, because a drop under way keeps the target it was given for the old
  // width. The third has not started, so it has no such target.
  const float oldX[] = {row[0]->position().x, row[1]->position().x};
  app.Resize(800, 1280);  // portrait
  app.Step();
  EXPECT_FALSE(m->showCorotine) << "the intro is stopped and forgotten";
  // The third drop had not started: it stays where the new row put it.
  EXPECT_NEAR(row[2]->position().x, RowX(row, 2), kEps);
  // Half of the new height of 1280.
  EXPECT_NEAR(row[2]->position().y, 640, kEps);
  app.RunFor(1.0f);
  EXPECT_NEAR(row[2]->position().x, RowX(row, 2), kEps);
  EXPECT_NEAR(row[2]->position().y, 640, kEps);
  // The drops under way end where they were sent before the turn.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(row[i]->position().x, oldX[i], kEps);
    EXPECT_NEAR(row[i]->position().y, 400, kEps);
  }
  // Any change of the reported orientation re-lays out the row, face up included.
  Input::SetOrientation(Orientation::FaceUp);
  app.Step();
  // The first two thumbnails stood at 400 until now. Their move to 640 shows that the whole row is
  // placed anew although the window has kept its size.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(row[i]->position().y, 640, kEps) << i;
}

// ---- pickers: shared ------------------------------------------------------------------------

TEST_F(MenuTest, EveryPickerReturnsToTheMainMenuByItsBackButtonAndByTheBackKey) {
  for (const char* picker : {"ShapesScene", "TilesScene", "ThemesScene"}) {
    // Both ways out are tried on every picker, and each is to raise one "touch" and take the same
    // time. The preferences stay open through all six passes, so the checks after the loops cover
    // every one of them.
    for (bool key : {false, true}) {
      Open(picker);
      app.RunFor(1.0f);
      Node* back = engine().Find("BackButton");
      ASSERT_NE(back, nullptr);
      EXPECT_NEAR(back->position().y, 0, kEps) << picker << ": slid up to the bottom edge";
      EXPECT_EQ(engine().Find("BackLabel")->GetComponent<TextLabel>()->text, "Back");
      hub.events.clear();
      if (key) {
        app.PressBack();
        app.Step();
      } else {
        ClickNode(back);
      }
      EXPECT_EQ(hub.events, std::vector<std::string>{"touch"}) << picker;
      float t = RunUntilScene("MainScene");
      // The limit also rules out a hop before the fade: 0.18 s and 0.2 s together would already be
      // over 0.35 s.
      EXPECT_LT(t, 0.35f) << picker << ": a 0.2 s fade, then the load";
    }
  }
  EXPECT_FALSE(Preferences::HasKey("scrollposition")) << "leaving by the back action stores nothing";
  EXPECT_FALSE(Preferences::HasKey("Tiles"));
  EXPECT_FALSE(Preferences::HasKey("Background"));
}

// A menu at rest asks for no frame: the frame loop then sleeps until input. The back key and a
// turn of the screen are events, which end the sleep; the frame after each answers them.
TEST_F(MenuTest, AMenuAtRestAsksForNoFrameAndStillAnswersTheBackKeyAndATurn) {
  for (const char* menu : {"MainScene", "ShapesScene", "TilesScene", "ThemesScene"}) {
    Open(menu);
    // Longer than the intros, which the other tests see finished after little more than a second,
    // so anything still asking for frames now would do so for good.
    app.RunFor(3.0f);
    EXPECT_EQ(engine().QuietUntil(), Component::kNever) << menu << ": nothing left to move";
    app.Resize(600, 900);
    app.Step();
    app.RunFor(3.0f);
    EXPECT_EQ(engine().QuietUntil(), Component::kNever) << menu << ": at rest again after the turn";
    // Goes back to landscape, so that the next menu opens in the same window as the first.
    app.Resize(1280, 800);
    app.RunFor(3.0f);
    if (std::string(menu) == "MainScene") continue;  // its back key quits the game
    app.PressBack();
    app.Step();
    EXPECT_LT(RunUntilScene("MainScene"), 0.35f) << menu;
  }
}

TEST_F(MenuTest, PickersStartBelowAndFadeIn) {
  for (const char* picker : {"ShapesScene", "TilesScene", "ThemesScene"}) {
    Open(picker);
    Node* back = engine().Find("BackButton");
    float s = engine().Find("Canvas")->GetComponent<Canvas>()->scaleFactor;
    float h = back->GetComponent<RectTransform>()->size().y;
    // The button starts lower by its full height in pixels, measured before its own scale of 0.8
    // is applied. That is why its top edge ends up below 0, which is checked a few lines on.
    EXPECT_NEAR(back->position().y, -s * h, kEps) << picker;
    EXPECT_NEAR(back->position().x, 640, kEps) << picker;
    EXPECT_NEAR(back->localScale().x, 0.8f, kEps) << picker << ": landscape";
    EXPECT_LT(back->GetComponent<RectTransform>()->WorldRect().y + back->GetComponent<RectTransform>()->WorldRect().height, 0)
        << picker << ": hidden below the bottom edge";
    app.RunFor(0.25f);
    EXPECT_EQ(engine().Find("Fade")->GetComponent<Image>()->color.a, 0) << picker;
  }
}

// ---- layout picker --------------------------------------------------------------------------

TEST_F(MenuTest, LayoutPickerFirstOpen) {
  Open("ShapesScene");
  ShapesScene* s = Shapes();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SHAPES_COUNT, 36);
  const auto& kids = s->content->children();
  // Fatal, because the loop below indexes the children up to 35.
  ASSERT_EQ(kids.size(), 36u);
  // The picture the thumbnail template carries, loaded here to compare with thumbnail 5, which has
  // no file of its own.
  SpritePtr templatePicture = Resources::LoadSprite("UI/Menu/play");
  for (int k = 0; k < 36; ++k) {
    Node* t = kids[static_cast<size_t>(k)].get();
    EXPECT_EQ(t->name, std::to_string(k)) << "made in order";
    EXPECT_EQ(t->tag, "Thumb");
    EXPECT_FALSE(t->FindChild("CountLabel")->activeSelf()) << k << ": nothing played yet";
    EXPECT_EQ(t->localScale(), Vec3(1, 1, 1));
    if (k == 5)
      EXPECT_EQ(t->GetComponent<Image>()->activeSprite(), templatePicture) << "a missing picture shows the template's";
    else
      EXPECT_EQ(SpriteName(t), "ShapeThumb" + std::to_string(k));
  }
  // The search by tag covers the whole scene, so it would also find a stray thumbnail outside the
  // list.
  EXPECT_EQ(engine().FindAllWithTag("Thumb").size(), 36u);
  auto* grid = s->content->GetComponent<GridLayout>();
  EXPECT_EQ(grid->cellSize, Vec2(185, 185)) << "landscape cells";
  // The list's position is set shortly after the start, so a few frames must pass before it can be
  // read.
  app.RunFor(0.05f);
  EXPECT_NEAR(s->scrollRect->verticalNormalizedPosition(), 1, kEps) << "the top of the list";
  EXPECT_GT(s->scrollRect->ScrollRange(), 0) << "36 thumbnails do not fit at once";
  // Thumbnails in reading order: 0 left of 1 on the top row.
  EXPECT_LT(Centre(ShapeThumb(0)).x, Centre(ShapeThumb(1)).x);
  EXPECT_NEAR(Centre(ShapeThumb(0)).y, Centre(ShapeThumb(1)).y, kEps);
}

TEST_F(MenuTest, CountLabelsShowTheGamesFinishedOnEachLayout) {
  Preferences::SetInt("Shape3PLD", 3);
  // A bare copy of the template supplies the normal font size and label position, so the test
  // follows a change of the template. It is destroyed before the picker is opened.
  NodePtr plain = engine().Instantiate("Templates/ShapeThumb");
  const int plainFont = plain->FindChild("CountLabel")->GetComponent<TextLabel>()->fontSize;
  const Vec2 plainAt = plain->FindChild("CountLabel")->GetComponent<RectTransform>()->anchoredPosition();
  plain->Destroy();
  // If the template already used 18, the narrow case would pass without the size ever being
  // changed.
  ASSERT_NE(plainFont, 18);
  struct Case {
    int w, h;
    int font;
    float lift;
  } cases[] = {{1280, 800, plainFont, 0}, {800, 800, plainFont, 0}, {480, 800, 18, 4}};
  // Two rules are told apart. Cells and button scale depend on width being greater than height, so
  // the square window counts as portrait: 250 cells and 0.9. The smaller font and the lift of 4
  // units come only at 480 wide; 800 x 800 keeps the template's label.
  for (const Case& c : cases) {
    app.Resize(c.w, c.h);
    Open("ShapesScene");
    Node* count = ShapeThumb(3)->FindChild("CountLabel");
    ASSERT_TRUE(count->activeSelf()) << c.w;
    auto* label = count->GetComponent<TextLabel>();
    EXPECT_EQ(label->text, "Games played: 3");
    EXPECT_EQ(label->fontSize, c.font) << c.w << "x" << c.h;
    EXPECT_NEAR(count->GetComponent<RectTransform>()->anchoredPosition().y, plainAt.y + c.lift, kEps) << c.w;
    EXPECT_FALSE(ShapeThumb(2)->FindChild("CountLabel")->activeSelf());
    EXPECT_EQ(Shapes()->content->GetComponent<GridLayout>()->cellSize, c.w > c.h ? Vec2(185, 185) : Vec2(250, 250));
    EXPECT_NEAR(engine().Find("BackButton")->localScale().x, c.w > c.h ? 0.8f : 0.9f, kEps);
  }
}

TEST_F(MenuTest, PickingALayoutPlaysItAndItsResultsAreStoredForIt) {
  Open("ShapesScene");
  app.RunFor(0.6f);
  hub.events.clear();
  ClickNode(ShapeThumb(7));
  EXPECT_EQ(hub.events, std::vector<std::string>{"touch"});
  EXPECT_EQ(Preferences::GetString("shape"), "Shape7");
  EXPECT_NE(SavedPreferences().find("Shape7"), std::string::npos) << "saved before the transition";
  // A scroll position of 1 is the top of the list, where the picker stands when nothing has been
  // scrolled.
  EXPECT_NEAR(Preferences::GetFloat("scrollposition", -1), 1, kEps);
  ASSERT_EQ(analytics.events.size(), 1u);
  EXPECT_EQ(analytics.events[0], (FakeAnalytics::Event{"SHAPE_SELECT", {{"id", "7"}}}));
  float t = RunUntilScene("GameScene");
  EXPECT_LT(t, 0.35f);

  app.RunFor(2.0f);
  ASSERT_NE(Game(), nullptr);
  EXPECT_EQ(Game()->boardTiles().size(), 6u) << "the six tiles of layout 7";
  PlayToTheEnd();
  EXPECT_EQ(Preferences::GetInt("Shape7PLD", 0), 1);
  EXPECT_GT(Preferences::GetFloat("Shape7BST", 0), 0);
  // The results are filed under the picked layout's name; layout 0, the first in the list, must
  // not receive them.
  EXPECT_FALSE(Preferences::HasKey("Shape0PLD"));

  // The finish dialog's continue goes back to the picker, which now counts the game.
  ClickNode(engine().Find("ButtonContinue"));
  RunUntilScene("ShapesScene");
  Node* count = ShapeThumb(7)->FindChild("CountLabel");
  EXPECT_TRUE(count->activeSelf());
  EXPECT_EQ(count->GetComponent<TextLabel>()->text, "Games played: 1");
}

TEST_F(MenuTest, ThePlayScreenLeadsBackToThePickerTheSameLayoutAndTheMainMenu) {
  Open("MainScene");
  SoundManager* sm = SoundManager::GetInstance();
  ASSERT_NE(sm, nullptr);
  ADSManager* ads = ADSManager::GetInstance();
  ASSERT_NE(ads, nullptr);
  // Stores the choice directly, as a pick would, so the play screen can be opened without going
  // through the picker.
  Preferences::SetString("shape", "Shape7");
  Open("GameScene");
  app.RunFor(2.0f);
  // Back key: the layout picker.
  app.PressBack();
  app.Step();
  RunUntilScene("ShapesScene");
  app.RunFor(0.6f);

  // Replay: a new game on the same layout.
  ClickNode(ShapeThumb(7));
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  PlayToTheEnd();
  // Replay loads the scene that is already active, so RunUntilScene would return at once and prove
  // nothing. The load counter shows instead that exactly one load took place.
  const int loads = engine().sceneLoads();
  ClickNode(engine().Find("ButtonReplay"));
  app.RunFor(0.5f);
  EXPECT_EQ(scene(), "GameScene");
  EXPECT_EQ(engine().sceneLoads(), loads + 1);
  app.RunFor(2.0f);
  EXPECT_EQ(Game()->boardTiles().size(), 6u);
  EXPECT_FALSE(Game()->finish);

  // The main-menu button.
  ClickNode(engine().Find("ButtonMain"));
  RunUntilScene("MainScene");
  EXPECT_EQ(SoundManager::GetInstance(), sm) << "one sound manager all along";
  EXPECT_EQ(ADSManager::GetInstance(), ads) << "and one ads manager";
  int musicStarts = 0;
  // Counts the starts of the music track and leaves out one-shot sounds. One start over all these
  // screens means that changing scenes never restarted the music.
  for (auto& p : audio.plays()) musicStarts += !p.oneShot && p.clip == "music";
  EXPECT_EQ(musicStarts, 1);
}

TEST_F(MenuTest, ThePickerMarksTheLayoutsWithAGameInProgress) {
  // Looks the thumbnail up on every call, since the picker is rebuilt each time it is opened.
  auto marked = [&](int k) { return ShapeThumb(k)->FindChild("ResumeMark")->activeSelf(); };
  Open("ShapesScene");
  app.RunFor(0.6f);
  for (int k : {0, 7, 35}) EXPECT_FALSE(marked(k)) << k;

  // One pair taken on layout 7, then back to the picker: 7 is marked, and opens where it stood.
  ClickNode(ShapeThumb(7));
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  TileList pair = Game()->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  // Lets the pair leave the board before the back key ends the visit, so the game is left with
  // four of its six tiles.
  app.RunFor(1.5f);
  app.PressBack();
  app.Step();
  RunUntilScene("ShapesScene");
  EXPECT_TRUE(marked(7));
  EXPECT_FALSE(marked(0));
  app.RunFor(0.6f);
  ClickNode(ShapeThumb(7));
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  EXPECT_EQ(Game()->boardTiles().size(), 4u) << "the game goes on";
  // The move count is carried over with the board: the one pair taken before leaving is still
  // counted.
  EXPECT_EQ(Game()->MovesMade(), 1u);

  // Finished, the game is no longer in progress.
  PlayToTheEnd();
  ClickNode(engine().Find("ButtonContinue"));
  RunUntilScene("ShapesScene");
  EXPECT_FALSE(marked(7));
}

TEST_F(MenuTest, ThePickerReopensWhereTheListStoodAtTheLastPick) {
  Open("ShapesScene");
  app.RunFor(0.6f);
  ScrollView* view = Shapes()->scrollRect;
  // The pointer is put over the list first, so that the wheel movement goes to it. A negative
  // amount moves towards the bottom, from 1 down.
  Input::PointerMove(Centre(&view->node()));
  Input::Scroll(-3);
  app.Step();
  const float stood = view->verticalNormalizedPosition();
  // The position must lie clear of both ends. Otherwise a picker that simply opened at the top or
  // bottom could pass for one that restored it.
  ASSERT_LT(stood, 0.95f);
  ASSERT_GT(stood, 0.05f);
  // Pick a thumbnail that is in sight now.
  Rect seen = view->viewRect()->WorldRect();
  Node* pick = nullptr;
  // Searches from the last thumbnail up and takes the first whose centre lies inside the visible
  // part of the list, since a click elsewhere would miss it.
  for (int k = 35; k >= 0 && !pick; --k)
    if (seen.Contains(Centre(ShapeThumb(k)))) pick = ShapeThumb(k);
  ASSERT_NE(pick, nullptr);
  // The name is copied because the node belongs to this visit of the picker, while the name is
  // needed again after two more scene loads.
  const std::string picked = pick->name;
  ClickNode(pick);
  EXPECT_NEAR(Preferences::GetFloat("scrollposition", -1), stood, kEps);
  EXPECT_EQ(Preferences::GetString("shape"), "Shape" + picked);
  RunUntilScene("GameScene");
  app.RunFor(1.0f);
  app.PressBack();
  app.Step();
  RunUntilScene("ShapesScene");
  EXPECT_NEAR(Shapes()->scrollRect->verticalNormalizedPosition(), 1, kEps) << "not yet at the start";
  app.RunFor(0.05f);  // restored 0.01 s after the start
  EXPECT_NEAR(Shapes()->scrollRect->verticalNormalizedPosition(), stood, kEps);
  EXPECT_TRUE(seen.Contains(Centre(Shapes()->content->FindChild(picked)))) << "the picked one is in sight again";

  // Scrolling and leaving by the back button changes nothing stored.
  Input::PointerMove(Centre(&Shapes()->scrollRect->node()));
  // Moves the list away from the stored position, so a save on leaving would show up as a changed
  // value.
  Input::Scroll(5);
  app.RunFor(0.6f);
  ClickNode(engine().Find("BackButton"));
  RunUntilScene("MainScene");
  EXPECT_NEAR(Preferences::GetFloat("scrollposition", -1), stood, kEps);
}

TEST_F(MenuTest, DraggingTheListScrollsItWithoutPicking) {
  Open("ShapesScene");
  app.RunFor(0.6f);
  ScrollView* view = Shapes()->scrollRect;
  // The drag begins on a thumbnail, so the list has to tell it from a tap: press and release both
  // happen, but 200 pixels apart.
  Vec2 p = Centre(ShapeThumb(6));
  app.PointerDown(p);
  app.Step();
  for (int i = 1; i <= 10; ++i) {
    Input::PointerMove({p.x, p.y + 20.0f * static_cast<float>(i)});
    app.Step();
  }
  app.PointerUp({p.x, p.y + 200});
  app.Step();
  app.RunFor(0.5f);
  EXPECT_EQ(scene(), "ShapesScene");
  EXPECT_FALSE(Preferences::HasKey("shape")) << "a drag is no pick";
  EXPECT_TRUE(analytics.events.empty());
  const float s = engine().Find("Canvas")->GetComponent<Canvas>()->scaleFactor;
  // The list follows the pointer one to one. The offset is in canvas units, so the 200 pixels are
  // divided by the canvas scale.
  EXPECT_NEAR(view->offset(), 200 / s, 0.01f);

  // The scrollbar takes the list to its bottom.
  Node* bar = engine().Find("Scrollbar");
  ASSERT_TRUE(bar->activeInHierarchy());
  Rect track = bar->GetComponent<RectTransform>()->WorldRect();
  // Two pixels above the lower end of the track, a click that asks for the very bottom, where the
  // normalized position is 0.
  app.Click({track.x + track.width / 2, track.y + 2});
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, kEps);
  EXPECT_EQ(scene(), "ShapesScene");
  // The last thumbnail is in sight and can be picked.
  ClickNode(ShapeThumb(35));
  EXPECT_EQ(Preferences::GetString("shape"), "Shape35");
  EXPECT_NEAR(Preferences::GetFloat("scrollposition", -1), 0, kEps);
}

TEST_F(MenuTest, ASecondTapDuringTheTransitionStoresItsOwnLayout) {
  Open("ShapesScene");
  app.RunFor(0.6f);
  ClickNode(ShapeThumb(1));
  // The first tap's transition is still running and does not block input, so the second is handled
  // in full: it stores its layout and sends its own analytics event.
  ClickNode(ShapeThumb(2));
  EXPECT_EQ(Preferences::GetString("shape"), "Shape2") << "the later tap's value stands";
  EXPECT_EQ(analytics.events.size(), 2u);
  RunUntilScene("GameScene");
  app.RunFor(1.0f);
  EXPECT_EQ(scene(), "GameScene") << "one load ended both transitions";
}

TEST_F(MenuTest, TurningTheDeviceAroundTheBackButtonSlide) {
  // Mid-slide: put at half the new width at once, then the slide carries it to its old target.
  Open("ShapesScene");
  app.RunFor(0.2f);
  Node* back = engine().Find("BackButton");
  // Makes sure the slide is still under way; had it finished, this would be the case tested
  // further down.
  ASSERT_LT(back->position().y, 0);
  app.Resize(800, 1280);
  app.Step();
  EXPECT_FALSE(Shapes()->showCorotine2);
  EXPECT_NEAR(back->localScale().x, 0.9f, kEps);
  EXPECT_EQ(Shapes()->content->GetComponent<GridLayout>()->cellSize, Vec2(250, 250));
  app.RunFor(1.0f);
  // 640 is the centre of the old width of 1280. Half of the new width would be 400, so this shows
  // that the running slide has won over the new placement.
  EXPECT_NEAR(back->position().x, 640, kEps);
  EXPECT_NEAR(back->position().y, 0, kEps);

  // After the slide: it moves to the new centre and stays.
  app.Resize(1280, 800);
  Open("ShapesScene");
  app.RunFor(1.0f);
  // The scene was loaded again, so the button is a new node and the earlier pointer must not be
  // used.
  back = engine().Find("BackButton");
  app.Resize(600, 900);
  app.Step();
  EXPECT_NEAR(back->position().x, 300, kEps);
  EXPECT_NEAR(back->position().y, 0, kEps);
  app.RunFor(0.5f);
  EXPECT_NEAR(back->position().x, 300, kEps);
}

// ---- fresh deals ------------------------------------------------------------------------------

// Two rows of six a little apart: four tiles free at the start, so deals can pair across rows.
std::string TwoRows() {
  const char* faces[2][6] = {{"dot_1", "dot_2", "dot_3", "dot_3", "dot_2", "dot_1"},
                             {"bamboo_1", "bamboo_2", "bamboo_3", "bamboo_3", "bamboo_2", "bamboo_1"}};
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 6; ++i)
      xml += "<tile x=\"" + std::to_string(kTileW * static_cast<float>(i - 3)) + "\" y=\"" +
             std::to_string(r == 0 ? -0.6f : 0.6f) + "\" s=\"" + std::to_string(r * 6 + i) + "\" type=\"" +
             faces[r][i] + "\"/>";
  return xml + "</layer></set>";
}

class FreshDealTest : public MenuTest {
 protected:
  FreshDealTest() {
    std::ofstream(dir / "assets/Shapes/Shape3.xml") << TwoRows();
    std::optional<LayoutData> l = ReadLayoutFile(dir / "assets/Shapes/Shape3.xml").layout;
    EXPECT_TRUE(l);
    layout = *l;
  }
  LayoutData layout;

  DailyDeal DealOf(std::uint32_t number) {
    FreshDealResult r = MakeFreshDeal(layout, number);
    EXPECT_TRUE(r) << r.error;
    return *r.deal;
  }
  // The face on each place of the board shown.
  std::vector<std::string> ShownByPlace() {
    const BoardState& b = Game()->BoardValue();
    std::vector<std::string> out(b.places.size());
    for (size_t k = 0; k < b.board.size(); ++k) out[b.board[k].place] = Game()->boardTiles()[k]->type;
    return out;
  }
  // From the picker: the number typed into the field (none: left empty), then layout 3.
  void PickShape3(const std::string& typed = "") {
    app.RunFor(0.6f);
    if (!typed.empty()) {
      ClickNode(engine().Find("DealEntry"));
      EXPECT_TRUE(Input::textInputWanted()) << "a phone's keyboard comes up";
      app.Type(typed);
      app.Step();
    }
    ClickNode(ShapeThumb(3));
    EXPECT_FALSE(Input::textInputWanted());
    RunUntilScene("GameScene");
    app.RunFor(2.0f);
    ASSERT_NE(Game(), nullptr);
  }
  Node* DealLabel() { return engine().Find("DealNumber"); }
  void TakeConstruction(const DailyDeal& deal, size_t from, size_t to) {
    GameScene* g = Game();
    for (size_t k = from; k < to; ++k) {
      TilePtr a, b;
      const BoardState& board = g->BoardValue();
      for (size_t i = 0; i < board.board.size(); ++i) {
        if (board.board[i].tile == deal.construction[k].first) a = g->boardTiles()[i];
        if (board.board[i].tile == deal.construction[k].second) b = g->boardTiles()[i];
      }
      ASSERT_TRUE(a && b) << "pair " << k;
      PressTile(a);
      PressTile(b);
      app.RunFor(0.15f);
    }
  }
};

TEST_F(FreshDealTest, TheKindIsChosenOnThePickerRememberedAndUsedByNewGames) {
  Open("ShapesScene");
  TextLabel* kind = engine().Find("DealKindLabel")->GetComponent<TextLabel>();
  EXPECT_EQ(kind->text, Strings::Get("deal_kind_layout")) << "the layout's own by default";
  PickShape3();
  EXPECT_EQ(Game()->dealNumber(), 0u);
  EXPECT_FALSE(DealLabel()->activeSelf());

  app.PressBack();
  app.Step();
  RunUntilScene("ShapesScene");
  ClickNode(engine().Find("DealKind"));
  EXPECT_EQ(engine().Find("DealKindLabel")->GetComponent<TextLabel>()->text, Strings::Get("deal_kind_fresh"));
  EXPECT_NE(SavedPreferences().find("DealKind"), std::string::npos) << "saved at once";
  Open("ShapesScene");
  EXPECT_EQ(engine().Find("DealKindLabel")->GetComponent<TextLabel>()->text, Strings::Get("deal_kind_fresh"));

  PickShape3();
  const std::uint32_t first = Game()->dealNumber();
  ASSERT_TRUE(IsDealNumber(first));
  EXPECT_TRUE(DealLabel()->activeSelf());
  EXPECT_EQ(DealLabel()->GetComponent<TextLabel>()->text, Strings::Get("deal_number") + " " + std::to_string(first));
  EXPECT_EQ(ShownByPlace(), DealOf(first).faces) << "the number's deal, its faces as dealt";

  // N deals another fresh one.
  app.PressKey(Key::N);
  app.RunFor(0.5f);
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  EXPECT_TRUE(IsDealNumber(Game()->dealNumber()));
  EXPECT_NE(Game()->dealNumber(), first);
  EXPECT_EQ(ShownByPlace(), DealOf(Game()->dealNumber()).faces);
}

TEST_F(FreshDealTest, ATypedNumberReplaysItsDealAndItsFinishCountsForTheLayout) {
  Open("ShapesScene");
  // Typing: digits only, six at most, Backspace takes one back.
  app.RunFor(0.6f);
  app.Type("4x82");
  app.Step();
  app.PressKey(Key::Backspace);
  app.Step();
  app.Type("1133");
  app.Step();
  app.Type("7");  // a seventh digit
  app.Step();
  EXPECT_EQ(Shapes()->typedDeal(), "481133");
  EXPECT_EQ(engine().Find("DealEntryLabel")->GetComponent<TextLabel>()->text, "481133");
  ClickNode(ShapeThumb(3));
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  const DailyDeal deal = DealOf(481133);
  ASSERT_EQ(Game()->dealNumber(), 481133u) << "the kind stays the layout's own; the number is played";
  EXPECT_EQ(ShownByPlace(), deal.faces);
  std::vector<std::string> written;
  for (const LayoutTileRecord& t : layout.layerElements[0].tiles) written.push_back(t.type);
  EXPECT_NE(deal.faces, written);

  // Typed in again: the same deal. A new game after it is the kind's: the layout's own.
  app.PressBack();
  app.Step();
  RunUntilScene("ShapesScene");
  PickShape3("481133");
  EXPECT_EQ(Game()->dealNumber(), 481133u);
  EXPECT_EQ(ShownByPlace(), deal.faces);
  TakeConstruction(deal, 0, deal.construction.size());
  app.RunFor(2.5f);
  ASSERT_TRUE(Game()->finish);
  Node* finishDeal = engine().Find("finishDialogDeal");
  EXPECT_TRUE(finishDeal->activeSelf());
  EXPECT_EQ(finishDeal->GetComponent<TextLabel>()->text, Strings::Get("deal_number") + " 481133");
  EXPECT_EQ(Preferences::GetInt("Shape3PLD", 0), 1);
  EXPECT_GT(Preferences::GetFloat("Shape3BST", 0), 0);
  ClickNode(engine().Find("ButtonReplay"));
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  EXPECT_EQ(Game()->dealNumber(), 0u);
  EXPECT_FALSE(engine().Find("finishDialogDeal")->activeSelf());
}

TEST_F(FreshDealTest, AFreshGameInProgressResumesAsItsDealAndAnOldSavedGameAsTheLayoutsOwn) {
  // An old saved game (version 1, no deal number) of the layout's own deal, whatever the kind.
  Preferences::SetString("shape", "Shape3");
  Open("GameScene");
  app.RunFor(2.0f);
  {
    TileList pair = Game()->SearchOpenPair();
    ASSERT_EQ(pair.size(), 2u);
    PressTile(pair[0]);
    PressTile(pair[1]);
    app.RunFor(0.3f);
  }
  const std::vector<std::string> ownLeft = ShownByPlace();
  Game()->FlushSaves();
  const std::optional<fs::path> saved = SavedGameFile(dir, "Shape3");
  ASSERT_TRUE(saved);
  std::ifstream in(*saved);
  const std::string oldText(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(oldText.substr(0, 12), "jade-game 1\n");
  Open("ShapesScene");
  ClickNode(engine().Find("DealKind"));  // fresh from now on
  PickShape3();
  EXPECT_EQ(Game()->dealNumber(), 0u) << "the game in progress goes on as it was dealt";
  EXPECT_EQ(ShownByPlace(), ownLeft);
  EXPECT_EQ(Game()->boardTiles().size(), 10u);

  // A fresh deal's game in progress, left and taken up again after the kind went back. Pairs
  // are off the board, so N asks first.
  app.PressKey(Key::N);
  app.PressKey(Key::Y);  // pairs are off the board: N asks first
  app.RunFor(0.5f);
  RunUntilScene("GameScene");
  app.RunFor(2.0f);
  const std::uint32_t number = Game()->dealNumber();
  ASSERT_NE(number, 0u);
  const DailyDeal deal = DealOf(number);
  TakeConstruction(deal, 0, 2);
  const std::vector<std::string> freshLeft = ShownByPlace();
  Open("ShapesScene");
  ClickNode(engine().Find("DealKind"));  // back to the layout's own
  PickShape3();
  EXPECT_EQ(Game()->dealNumber(), number);
  EXPECT_EQ(ShownByPlace(), freshLeft);
  EXPECT_EQ(Game()->boardTiles().size(), 8u);
  EXPECT_TRUE(DealLabel()->activeSelf());
  TakeConstruction(deal, 2, deal.construction.size());
  app.RunFor(2.5f);
  EXPECT_TRUE(Game()->finish) << "the deal's own clearing still clears it";
}

TEST_F(FreshDealTest, ATypedNumberLeavesTheGameInProgressAloneUntilItsFirstMove) {
  Preferences::SetString("shape", "Shape3");
  Open("GameScene");
  app.RunFor(2.0f);
  TileList pair = Game()->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  PressTile(pair[0]);
  PressTile(pair[1]);
  app.RunFor(0.3f);
  Game()->FlushSaves();

  Open("ShapesScene");
  PickShape3("4242");
  EXPECT_EQ(Game()->dealNumber(), 4242u);
  EXPECT_EQ(Game()->boardTiles().size(), 12u);
  Open("ShapesScene");
  PickShape3();
  EXPECT_EQ(Game()->dealNumber(), 0u) << "the game in progress, never set aside";
  EXPECT_EQ(Game()->boardTiles().size(), 10u);
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
}

// ---- tile-set and theme pickers ---------------------------------------------------------------

TEST_F(MenuTest, TileSetPickerStoresThePickAndTheNextGameUsesIt) {
  Open("TilesScene");
  TilesScene* p = Tiles();
  ASSERT_EQ(p->thumbs.size(), 3u);
  EXPECT_EQ(p->border->parent(), p->thumbs[0]) << "first run: the frame on tile set 0";
  hub.events.clear();
  app.RunFor(1.2f);
  EXPECT_NEAR(p->border->position().y, 400, kEps) << "the frame dropped in with its thumbnail";
  EXPECT_NEAR(p->border->position().x, p->thumbs[0]->position().x, kEps);
  EXPECT_EQ(SpriteName(p->thumbs[1]), "TilesThumb1");

  // The second round taps the set that is already chosen. It is treated like a fresh pick: stored,
  // reported and shown with a new fade of the frame.
  for (int round = 1; round <= 2; ++round) {
    ClickNode(p->thumbs[2]);
    EXPECT_EQ(Preferences::GetInt("Tiles", -1), 2);
    EXPECT_NE(SavedPreferences().find("Tiles"), std::string::npos) << "saved at once";
    EXPECT_EQ(p->border->parent(), p->thumbs[2]);
    EXPECT_NEAR(p->border->position().x, p->thumbs[2]->position().x, kEps);
    EXPECT_LT(p->border->GetComponent<Image>()->color.a, 0.2f) << "the frame fades in afresh";
    ASSERT_EQ(analytics.events.size(), static_cast<size_t>(round));
    EXPECT_EQ(analytics.events.back(), (FakeAnalytics::Event{"TILES_SELECT", {{"id", "2"}}}));
    app.RunFor(0.3f);
    EXPECT_EQ(p->border->GetComponent<Image>()->color.a, 1);
    EXPECT_NEAR(p->thumbs[2]->position().y, 400, kEps) << "the hop is over";
  }
  EXPECT_EQ(scene(), "TilesScene") << "the screen stays open";
  EXPECT_EQ(std::count(hub.events.begin(), hub.events.end(), "touch"), 2);

  Open("GameScene");
  app.RunFor(2.0f);
  // Keeps the loop below from passing on an empty board.
  ASSERT_FALSE(Game()->boardTiles().empty());
  for (const TilePtr& t : Game()->boardTiles()) {
    ASSERT_TRUE(t->renderer && t->renderer->sprite);
    // Tile pictures are told apart by folder, so the folder of each loaded file shows which set
    // the board uses.
    EXPECT_EQ(t->renderer->sprite->file.parent_path().filename(), "Tileset2");
  }
}

TEST_F(MenuTest, ThemePickerShowsThePickAtOnceAndEveryScreenFromItsNextStart) {
  Open("ThemesScene");
  ThemesScene* p = Themes();
  ASSERT_EQ(p->thumbs.size(), 5u);
  EXPECT_EQ(p->border->parent(), p->thumbs[0]);
  EXPECT_EQ(SpriteName(p->background), "theme0");
  app.RunFor(1.2f);
  ClickNode(p->thumbs[3]);
  EXPECT_EQ(Preferences::GetInt("Background", -1), 3);
  EXPECT_NE(SavedPreferences().find("Background"), std::string::npos);
  EXPECT_EQ(SpriteName(p->background), "theme3") << "at once";
  EXPECT_EQ(p->border->parent(), p->thumbs[3]);
  EXPECT_LT(p->border->GetComponent<Image>()->color.a, 0.2f);
  EXPECT_TRUE(analytics.events.empty()) << "no analytics for themes";
  app.RunFor(0.3f);
  EXPECT_EQ(scene(), "ThemesScene");

  // No screen is told of the pick directly; each reads the stored number as it starts, the picker
  // itself included when it is opened again.
  Open("MainScene");
  EXPECT_EQ(SpriteName(Main()->background), "theme3");
  Open("ShapesScene");
  EXPECT_EQ(SpriteName(Shapes()->background), "theme3");
  Open("TilesScene");
  EXPECT_EQ(SpriteName(Tiles()->background), "theme3");
  Open("ThemesScene");
  EXPECT_EQ(SpriteName(Themes()->background), "theme3");
  EXPECT_EQ(Themes()->border->parent(), Themes()->thumbs[3]);
  Open("GameScene");
  EXPECT_EQ(SpriteName(Game()->background), "theme3");
}

TEST_F(MenuTest, StoredNumbersWithoutAThumbnailHideTheFrameUntilAPick) {
  // There are three tile sets, numbered 0 to 2, and five themes, 0 to 4, so neither 7 nor 9 has a
  // thumbnail for the frame to sit on.
  Preferences::SetInt("Tiles", 7);
  Preferences::SetInt("Background", 9);
  Open("TilesScene");
  EXPECT_FALSE(Tiles()->border->activeSelf());
  app.RunFor(1.0f);
  ClickNode(Tiles()->thumbs[1]);
  EXPECT_TRUE(Tiles()->border->activeSelf());
  EXPECT_EQ(Tiles()->border->parent(), Tiles()->thumbs[1]);
  EXPECT_EQ(SpriteName(Tiles()->background), "theme0") << "a theme without a picture shows theme 0";
  Open("ThemesScene");
  // Picking a tile set did not touch the stored theme, still 9, so the frame stays hidden here.
  EXPECT_FALSE(Themes()->border->activeSelf());
}

TEST_F(MenuTest, ATapDuringTheFadeOutStillStoresItsChoice) {
  Open("ThemesScene");
  app.RunFor(1.0f);
  ClickNode(engine().Find("BackButton"));
  // The back button's fade has begun but the scene is not yet replaced, so the thumbnails still
  // take taps.
  ClickNode(Themes()->thumbs[4]);
  EXPECT_EQ(Preferences::GetInt("Background", -1), 4) << "stored before the main menu loads";
  RunUntilScene("MainScene");
  EXPECT_EQ(SpriteName(Main()->background), "theme4");
}

TEST_F(MenuTest, TurningTheDeviceDuringTheRowPickerIntros) {
  struct Case {
    const char* scene;
    float turnAt;
    size_t started;  // drops begun by then: every 0.25 s for tile sets, 0.15 s for themes
  } cases[] = {{"TilesScene", 0.36f, 2}, {"ThemesScene", 0.36f, 3}};
  for (const Case& c : cases) {
    // The round before ended in portrait, and the intro has to begin in landscape for the turn to
    // mean anything.
    app.Resize(1280, 800);
    Open(c.scene);
    RowPicker* p = Picker(c.scene);
    app.RunFor(c.turnAt);
    std::vector<float> oldX;
    // Includes thumbnails that have not started, but only the started ones are compared with these
    // values below.
    for (Node* t : p->thumbs) oldX.push_back(t->position().x);
    app.Resize(800, 1280);
    app.Step();
    EXPECT_FALSE(p->showCorotine1) << c.scene;
    EXPECT_FALSE(p->showCorotine2) << c.scene;
    Node* back = engine().Find("BackButton");
    EXPECT_NEAR(back->position().x, 400, kEps) << c.scene;
    EXPECT_NEAR(back->position().y, 0, kEps) << c.scene;
    EXPECT_NEAR(back->localScale().x, 0.9f, kEps) << c.scene;
    app.RunFor(1.0f);
    for (size_t i = 0; i < p->thumbs.size(); ++i) {
      Vec3 at = p->thumbs[i]->position();
      // A started drop ends at half the old height, 400, and the others stand at half the new one,
      // 640. The row is therefore left uneven after such a turn.
      if (i < c.started) {
        EXPECT_NEAR(at.x, oldX[i], kEps) << c.scene << " " << i << ": the drop under way ends at its old target";
        EXPECT_NEAR(at.y, 400, kEps) << c.scene << " " << i;
      } else {
        EXPECT_NEAR(at.x, RowX(p->thumbs, i), kEps) << c.scene << " " << i << ": placed on the new row";
        EXPECT_NEAR(at.y, 640, kEps) << c.scene << " " << i;
      }
    }
    EXPECT_NEAR(back->position().y, 0, kEps) << c.scene << ": the slide never began";
    // With nothing stored, the frame is a child of the first thumbnail, so it moves with that drop
    // and needs no placing of its own.
    EXPECT_NEAR(p->border->position().x, p->thumbs[0]->position().x, kEps) << "the frame goes along";
  }
}

// ---- assets fetched when first asked for (the web build) -------------------------------------

// Resources::Fetch as the web build answers it: some paths on their way until the test says.
struct FakeFetcher {
  std::map<std::string, Resources::AssetState> states;
  std::vector<std::string> asked;
  FakeFetcher() {
    Resources::SetFetcher([this](std::string_view path) {
      asked.emplace_back(path);
      auto it = states.find(std::string(path));
      return it == states.end() ? Resources::AssetState::Ready : it->second;
    });
  }
  ~FakeFetcher() { Resources::SetFetcher(nullptr); }
  bool Asked(const std::string& path) const { return std::find(asked.begin(), asked.end(), path) != asked.end(); }
};

TEST_F(MenuTest, AScreenWaitsForTheAssetsItIsBuiltFromAndAsksForThoseItWillWantSoon) {
  FakeFetcher fetch;
  CapturingLogSink log;
  engine().LoadScene("MainScene");
  RunUntilScene("MainScene");
  EXPECT_TRUE(fetch.Asked("Sprites/Tileset0")) << "the stored tile set, in the background";
  fetch.states["Sprites/Tileset0"] = Resources::AssetState::Fetching;
  fetch.states["UI/Panels"] = Resources::AssetState::Fetching;
  engine().LoadScene("GameScene");
  app.RunFor(0.5f);
  EXPECT_EQ(scene(), "MainScene") << "the play screen waits for its tile set";
  EXPECT_EQ(log.Count("Scene GameScene waits for Sprites/Tileset0"), 1) << "told once";
  fetch.states.erase("Sprites/Tileset0");
  app.RunFor(0.2f);
  EXPECT_EQ(scene(), "MainScene") << "and for its panels";
  fetch.states["UI/Panels"] = Resources::AssetState::Failed;
  app.Step();
  EXPECT_EQ(scene(), "GameScene") << "what could not be fetched holds nothing up";

  fetch.asked.clear();
  engine().LoadScene("ShapesScene");
  app.Step();
  EXPECT_EQ(scene(), "ShapesScene");
  EXPECT_TRUE(fetch.Asked("ShapesThumbs"));
  EXPECT_TRUE(fetch.Asked("UI/Panels")) << "the play screen's panels, on the way to it";
}

TEST_F(MenuTest, APickedTileSetIsFetchedAtOnceAndAPickedThemeShowsOnceItIsIn) {
  FakeFetcher fetch;
  Open("TilesScene");
  app.RunFor(1.2f);
  ClickNode(Tiles()->thumbs[1]);
  EXPECT_TRUE(fetch.Asked("Sprites/Tileset1"));

  fetch.states["UI/Backgrounds/theme2"] = Resources::AssetState::Fetching;
  Open("ThemesScene");
  ThemesScene* p = Themes();
  app.RunFor(1.2f);
  ClickNode(p->thumbs[2]);
  EXPECT_EQ(Preferences::GetInt("Background", -1), 2) << "stored at once";
  app.RunFor(0.3f);
  EXPECT_EQ(SpriteName(p->background), "theme0") << "shown once it is in";
  fetch.states.erase("UI/Backgrounds/theme2");
  app.Step();
  EXPECT_EQ(SpriteName(p->background), "theme2");

  // A later pick wins over an earlier one still on its way.
  fetch.states["UI/Backgrounds/theme4"] = Resources::AssetState::Fetching;
  ClickNode(p->thumbs[4]);
  ClickNode(p->thumbs[1]);
  EXPECT_EQ(SpriteName(p->background), "theme1");
  fetch.states.erase("UI/Backgrounds/theme4");
  app.RunFor(0.2f);
  EXPECT_EQ(SpriteName(p->background), "theme1");
}

TEST_F(MenuTest, ATileSetThatIsNotThereIsPlayedWithOneThatIs) {
  // The assets without tile set 1, as the web build has them offline before it was ever fetched.
  const fs::path assets = dir / "assets";
  fs::remove(assets / "Sprites");
  fs::create_directories(assets / "Sprites");
  for (const char* set : {"Tileset0", "Tileset2"})
    fs::create_directory_symlink(fs::path(JADE_TEST_ASSETS) / "Sprites" / set, assets / "Sprites" / set);
  Resources::ClearCache();
  CapturingLogSink log;
  Preferences::SetInt("Tiles", 1);
  Open("GameScene");
  app.RunFor(2.0f);
  ASSERT_FALSE(Game()->boardTiles().empty());
  for (const TilePtr& t : Game()->boardTiles()) {
    ASSERT_TRUE(t->renderer && t->renderer->sprite);
    EXPECT_EQ(t->renderer->sprite->file.parent_path().filename(), "Tileset0");
  }
  EXPECT_TRUE(log.Contains("Tile set 1 is not at hand; playing with tile set 0"));
  EXPECT_EQ(Preferences::GetInt("Tiles", -1), 1) << "the pick stays for when it is there";
}

// ---- statistics -----------------------------------------------------------------------------

TEST_F(MenuTest, TheStatisticsOpenFromTheMainMenuAndShowEveryLayoutsFigures) {
  jade::testing::ScopedEnv env;
  env.Set("JADE_TODAY", "2027-01-03");
  PlayStats::Cleared("Shape7", 75.5f, {2027, 1, 2});
  PlayStats::Cleared("Shape7", 130, {2027, 1, 3});
  Preferences::SetInt("Shape7PLD", 2);
  Preferences::SetFloat("Shape7BST", 75.5f);
  PlayStats::GivenUp("Shape7");
  auto text = [&](Node* in, const char* name) {
    Node* n = in ? in->FindChild(name) : engine().Find(name);
    return n ? n->GetComponent<TextLabel>()->text : "(no " + std::string(name) + ")";
  };
  auto rect = [](const Node* n) { return n->GetComponent<RectTransform>()->WorldRect(); };

  for (Vec2 size : {Vec2{1280, 800}, Vec2{480, 640}}) {
    const std::string where = std::to_string(static_cast<int>(size.x));
    app.Resize(static_cast<int>(size.x), static_cast<int>(size.y));
    Open("MainScene");
    app.RunFor(1.0f);
    EXPECT_EQ(text(nullptr, "StatsTitle"), "Statistics");
    EXPECT_EQ(text(nullptr, "StatsStatus"), "Days in a row: 2") << "2 January and 3 January";
    // On the bottom line beside the daily deal's, on the screen, a finger's size.
    const Rect entry = rect(Main()->stats), daily = rect(Main()->daily), thumb = rect(Main()->thumbs[2]);
    EXPECT_NEAR(entry.y, daily.y, 0.5f) << where;
    EXPECT_GE(entry.x, daily.x + daily.width) << where;
    EXPECT_LE(entry.x + entry.width, size.x) << where;
    EXPECT_LT(entry.y + entry.height, thumb.y) << where;
    EXPECT_GE(entry.height, MinTouchTarget()) << where;

    hub.events.clear();
    ClickNode(Main()->stats);
    EXPECT_EQ(hub.events, std::vector<std::string>{"touch"}) << where;
    RunUntilScene("StatsScene");
    app.RunFor(0.6f);
    auto* stats = Controller<StatsScene>("StatsScene");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(text(nullptr, "StatsDays"), "Days in a row with a cleared game: 2");
    EXPECT_EQ(text(nullptr, "StatsDaysBest"), "Longest run: 2");
    EXPECT_EQ(text(nullptr, "StatsDaily"), "Daily deal \u00b7 Days in a row: 0") << "the daily deal's own";
    Node* row = stats->Row(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(text(row, "Title"), "Layout 8");
    EXPECT_EQ(text(row, "Played"), "Played: 3");
    EXPECT_EQ(text(row, "Cleared"), "Cleared: 2");
    EXPECT_EQ(text(row, "Best0"), "1.  1:15   2027-01-02");
    EXPECT_EQ(text(row, "Best1"), "2.  2:10   2027-01-03");
    EXPECT_EQ(text(row, "Best2"), "");
    EXPECT_EQ(text(stats->Row(0), "Played"), "Played: 0");
    EXPECT_EQ(text(stats->Row(0), "Best0"), "None yet");
    EXPECT_EQ(SpriteName(row->FindChild("Thumb")), "ShapeThumb7");

    // Thirty-six rows do not fit: the list scrolls down to the last, whose texts stay readable.
    ASSERT_NE(stats->Row(35), nullptr) << where;
    ASSERT_GT(stats->scrollRect->ScrollRange(), 0) << where;
    const Rect view = rect(&stats->scrollRect->node());
    EXPECT_LT(rect(stats->Row(35)).y + rect(stats->Row(35)).height, view.y) << where << ": below at first";
    stats->scrollRect->SetVerticalNormalizedPosition(0);
    app.Step();
    const Rect last = rect(stats->Row(35));
    EXPECT_GE(last.y, view.y - 0.5f) << where;
    EXPECT_LE(last.y + last.height, view.y + view.height + 0.5f) << where;
    Node* line = stats->Row(35)->FindChild("Played");
    const float pixels = static_cast<float>(line->GetComponent<TextLabel>()->fontSize) * line->lossyScale().y;
    EXPECT_GE(pixels, 14) << where;

    // Back by the back key, and by the back button.
    app.PressBack();
    RunUntilScene("MainScene");
    Open("StatsScene");
    app.RunFor(0.6f);
    ClickNode(engine().Find("BackButton"));
    RunUntilScene("MainScene");
  }
}

TEST_F(MenuTest, TheStatisticsEntryMakesRoomForYesterdaysDailyDeal) {
  jade::testing::ScopedEnv env;
  env.Set("JADE_TODAY", "2027-01-03");
  const fs::path saved = *SavedGameFile(Preferences::File().parent_path(), DailyGameName({2027, 1, 2}));
  std::ofstream(saved) << "in progress";
  for (Vec2 size : {Vec2{1280, 800}, Vec2{480, 640}}) {
    const std::string where = std::to_string(static_cast<int>(size.x));
    app.Resize(static_cast<int>(size.x), static_cast<int>(size.y));
    Open("MainScene");
    app.RunFor(1.0f);
    ASSERT_TRUE(Main()->dailyYesterday->activeInHierarchy());
    std::vector<Rect> entries;
    for (Node* n : {Main()->daily, Main()->dailyYesterday, Main()->stats})
      entries.push_back(n->GetComponent<RectTransform>()->WorldRect());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_GE(entries[i].x, 0) << where << " " << i;
      EXPECT_LE(entries[i].x + entries[i].width, size.x) << where << " " << i;
      EXPECT_LT(entries[i].y + entries[i].height, Main()->thumbs[0]->GetComponent<RectTransform>()->WorldRect().y)
          << where << " " << i;
      for (size_t j = 0; j < i; ++j)
        EXPECT_TRUE(entries[i].x >= entries[j].x + entries[j].width || entries[j].x >= entries[i].x + entries[i].width ||
                    entries[i].y >= entries[j].y + entries[j].height || entries[j].y >= entries[i].y + entries[i].height)
            << where << ": entries " << i << " and " << j << " overlap";
    }
  }
}

}  // namespace
