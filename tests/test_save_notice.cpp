// The notice of a failed save, on the real menus of the headless engine: the data folder goes
// away under the running game (replaced by a plain file, which stops a save also for root).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/event_manager.h"
#include "audio/sound_manager.h"
#include "menus/themes_scene.h"
#include "services/ads_sdk.h"
#include "engine/audio.h"
#include "backends/headless/headless_app.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "support/fake_audio_device.h"
#include "text/strings.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

class SaveNoticeTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("jade-notice-" + std::to_string(::getpid()));
  fs::path data = dir / "data";
  FakeAudioDevice audio;
  HeadlessApp app{1280, 800};

  SaveNoticeTest() {
    EventManager::Reset();
    SoundManager::soundEnabled = true;
    Strings::Reset();
    Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
    Resources::SetRoot(JADE_TEST_ASSETS);
    fs::create_directories(data);
    Preferences::Open(data / "preferences.txt");
    ads::AdsSdk::Install(std::make_shared<ads::NoAdsSdk>());
    RegisterScenes(app.engine());
  }
  ~SaveNoticeTest() override {
    ads::AdsSdk::Install(nullptr);
    Preferences::Close();
    Os::SetSystemLanguageOverride(std::nullopt);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  Engine& engine() { return app.engine(); }
  ThemesScene* Themes() {
    Node* n = engine().Find("ThemesScene");
    return n ? n->GetComponent<ThemesScene>() : nullptr;
  }
  void ClickNode(const Node* n) {
    Rect r = n->GetComponent<RectTransform>()->WorldRect();
    app.Click({r.x + r.width / 2, r.y + r.height / 2});
  }
  static bool Within(const Node* n, const Node* ancestor) {
    for (; n; n = n->parent())
      if (n == ancestor) return true;
    return false;
  }
};

TEST_F(SaveNoticeTest, TheFirstFailedSaveShowsANoticeOverTheScreenForAFewSeconds) {
  CreateSurvivingServices(engine());  // as the app does before its first scene
  engine().LoadSceneNow("ThemesScene");
  app.RunFor(1.2f);
  SaveNotice* notice = SaveNotice::GetInstance();
  ASSERT_NE(notice, nullptr);
  Node* panel = notice->panel;
  ClickNode(Themes()->thumbs[1]);
  app.RunFor(0.5f);
  EXPECT_FALSE(panel->activeSelf()) << "a save that works says nothing";

  fs::remove_all(data);
  std::ofstream(data) << "no longer a folder";
  ClickNode(Themes()->thumbs[2]);
  ASSERT_EQ(Preferences::FailedSaves(), 1);
  app.Step();
  ASSERT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(notice->label->text, "Your progress could not be saved");
  // Drawn over everything on screen, and a press on it reaches what lies below.
  std::vector<Node*> order = UiDrawOrder(engine());
  EXPECT_TRUE(Within(order.back(), panel));
  Rect strip = panel->GetComponent<RectTransform>()->WorldRect();
  Node* hit = UiRaycast(engine(), {strip.x + strip.width / 2, strip.y + strip.height / 2});
  EXPECT_FALSE(Within(hit, panel));
  ClickNode(Themes()->thumbs[3]);
  EXPECT_EQ(Preferences::GetInt("Background"), 3) << "the picker still takes presses";

  // It stays over the next screen, then goes by itself.
  app.PressBack();
  for (int i = 0; i < 64 && engine().activeScene() != "MainScene"; ++i) app.Step();
  ASSERT_EQ(engine().activeScene(), "MainScene");
  app.Step();
  EXPECT_EQ(SaveNotice::GetInstance(), notice) << "the main menu's copy removed itself";
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_TRUE(Within(UiDrawOrder(engine()).back(), panel));
  app.RunFor(SaveNotice::kShownSeconds);
  EXPECT_FALSE(panel->activeSelf());

  // Only the first failure is told on screen.
  engine().LoadSceneNow("ThemesScene");
  app.RunFor(1.2f);
  ClickNode(Themes()->thumbs[4]);
  EXPECT_GE(Preferences::FailedSaves(), 3);
  app.RunFor(0.5f);
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace jade
