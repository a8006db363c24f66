#include "support/fresh_dir.h"
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/game_fixture.h"
#include "support/http_test_server.h"
#include "ads/ads_sdk_house.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "scenes/services.h"
#include "support/fake_ads_sdk.h"
#include "text/settings.h"

namespace jade::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kUnit = Settings::ADS_ANDROID_INTERSTITIAL_ID;

fs::path TempDir(const char* what) {
  return jade::testing::FreshTempDir(std::string("jade-") + what);
}

// The manager on the headless engine with the fake SDK; no promotion feed.
class AdsManagerTest : public ::testing::Test {
 protected:
  AdsManagerTest() {
    env.Set("JADE_PROMO_FEED", std::nullopt);
    Preferences::Open(dir / "prefs.txt");
    ads::AdsSdk::Install(sdk);
    CreateSurvivingServices(app.engine());
    // The manager starts up in this frame and calls Initialize; the tests rely on that being the
    // one call recorded when they begin.
    app.Step();
  }
  ~AdsManagerTest() override {
    ads::AdsSdk::Install(nullptr);
    Preferences::Close();
    // With an error code remove_all reports a failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  ADSManager* manager() { return ADSManager::GetInstance(); }
  // Initialisation done and the first interstitial loaded.
  void Ready() {
    // The manager's callback runs inside this call and creates and loads the first interstitial,
    // so Last is null before it and set after it.
    ASSERT_TRUE(sdk->CompleteInitialization());
    ASSERT_NE(sdk->Last(), nullptr);
    sdk->Last()->Loaded();
  }
  // Reads the counter after closing and opening the preferences again, so that the value comes
  // from the file and not from memory. A file without the entry gives 0.
  int StoredCounter() {
    Preferences::Close();
    Preferences::Open(dir / "prefs.txt");
    return Preferences::GetInt("AdsCounter", 0);
  }

  // Members are destroyed in reverse order, so app goes first. Adverts that its manager still
  // holds keep a plain pointer to sdk, which therefore has to outlive app.
  CapturingLogSink log;
  ScopedEnv env;
  fs::path dir = TempDir("ads");
  std::shared_ptr<ads::FakeAdsSdk> sdk = std::make_shared<ads::FakeAdsSdk>();
  HeadlessApp app;
};

TEST_F(AdsManagerTest, TheCounterDecidesBetweenNothingAnInterstitialAndThePanel) {
  Ready();
  struct Case {
    int counter;
    bool interstitial;
    bool panel;
  };
  // In this table 9, 18 and 27 bring the panel, but 63 and 126, multiples of seven as well as
  // nine, bring an interstitial. The last row is the largest int, reached by adding one to
  // 2147483646 without overflow.
  const Case cases[] = {{1, false, false}, {2, true, false},  {8, true, false},   {9, false, true},
                        {10, true, false}, {18, false, true}, {63, true, false},  {126, true, false},
                        {14, true, false}, {27, false, true}, {2147483647, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    // For the row with counter 9 this stores 8, and Show counts it up to 9.
    Preferences::SetInt("AdsCounter", c.counter - 1);
    log.Clear();
    // The call log grows over the whole loop, so a row is judged by the difference. No row closes
    // the advert, so the one loaded in Ready serves them all.
    const int showsBefore = sdk->Count("Show");
    // Starting from the opposite of the expected value shows that Show writes the flag both ways;
    // a flag left over from the row before could pass by chance.
    ADSManager::advertisementTime = !c.interstitial;  // Show sets it afresh
    manager()->Show();
    EXPECT_EQ(ADSManager::advertisementTime, c.interstitial);
    EXPECT_EQ(sdk->Count("Show") - showsBefore, c.interstitial ? 1 : 0);
    EXPECT_EQ(log.Contains("[i] Show Cross promo"), c.panel);
    EXPECT_EQ(log.Contains("[ADS Manager] Time"), c.interstitial);
    EXPECT_TRUE(log.Contains("[ADS Manager] Init(), Counter: " + std::to_string(c.counter) + ", freq: 1"));
    EXPECT_EQ(StoredCounter(), c.counter) << "saved at once, also when nothing shows";
    app.RunFrames(3);  // a panel without a feed removes itself
    EXPECT_EQ(app.engine().Find("CrossPromo"), nullptr);
  }
}

// The folder is new, so the counter starts at 0: the first Show makes it 1 and shows nothing, the
// second makes it 2 and presents the interstitial.
TEST_F(AdsManagerTest, AFreshInstallShowsNothingFirstAndAnInterstitialNext) {
  Ready();
  manager()->Show();
  EXPECT_FALSE(ADSManager::advertisementTime);
  EXPECT_EQ(sdk->Count("Show"), 0);
  EXPECT_EQ(StoredCounter(), 1);
  manager()->Show();
  EXPECT_TRUE(ADSManager::advertisementTime);
  EXPECT_EQ(sdk->Last()->presented(), 1);
}

TEST_F(AdsManagerTest, OneManagerSurvivesEveryScene) {
  // Loading this scene creates the services again, so a second manager would turn up if the first
  // did not prevail.
  app.engine().RegisterScene("WithManager", [](Engine& e) { CreateSurvivingServices(e); });
  app.engine().RegisterScene("Empty", [](Engine&) {});
  ADSManager* first = manager();
  ASSERT_NE(first, nullptr);
  Ready();
  auto ad = sdk->Last();
  // The sequence covers a scene with services of its own, one without, and the same scene loaded
  // twice in a row.
  for (const char* scene : {"WithManager", "Empty", "WithManager", "WithManager"}) {
    app.engine().LoadSceneNow(scene);
    app.RunFrames(2);
    EXPECT_EQ(manager(), first) << scene;
    int managers = 0;
    for (const NodePtr& r : app.engine().roots())
      if (r->GetComponent<ADSManager>()) ++managers;
    EXPECT_EQ(managers, 1) << scene;
  }
  // One start, one initialisation and one interstitial over four scene loads show that the manager
  // was kept, not replaced by an equal one.
  EXPECT_EQ(log.Count("[ADS Manager] Start()"), 1);
  EXPECT_EQ(sdk->Count("Initialize"), 1);
  EXPECT_EQ(sdk->InterstitialCount(), 1u);
  EXPECT_EQ(manager()->currentInterstitial(), ad);
  EXPECT_GT(sdk->polls(), 0) << "the manager pumps the SDK every frame";
}

TEST_F(AdsManagerTest, TheInterstitialIsPreparedAfterStartUpAndAfterEachShowing) {
  // No interstitial is created before initialisation completes; the manager does that in the
  // callback.
  EXPECT_EQ(sdk->Calls(), (std::vector<std::string>{"Initialize"}));
  EXPECT_TRUE(log.Contains("[ADS Manager] Start()"));
  sdk->CompleteInitialization();
  EXPECT_EQ(sdk->Calls(), (std::vector<std::string>{"Initialize", "Create " + kUnit + " #0", "Load #0"}));

  auto ad = sdk->Last();
  struct Event {
    std::function<void()> raise;
    std::string line;
  };
  const Event events[] = {
      {[&] { ad->FailToLoad("no fill"); }, "HandleFailedToReceiveAd event received with message: no fill"},
      {[&] { ad->Loaded(); }, "HandleAdLoaded event received"},
      {[&] { ad->Open(); }, "HandleAdOpened event received"},
      {[&] { ad->LeaveApplication(); }, "HandleAdLeavingApplication event received"},
  };
  for (const Event& e : events) {
    // With the log cleared, the comparison below asks for exactly one line per event, so an
    // additional reaction of the manager would fail too.
    log.Clear();
    e.raise();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{e.line});
  }
  EXPECT_EQ(sdk->InterstitialCount(), 1u) << "only closing prepares another";

  // Closed: a new one at once, even when the SDK says so from a thread of its own.
  std::thread([&] { ad->Close(); }).join();
  // No frame has run since the event, so the new interstitial was created inside the closed
  // handler, on the SDK's thread.
  EXPECT_TRUE(log.Contains("HandleAdClosed event received"));
  EXPECT_TRUE(ad->destroyed());
  ASSERT_EQ(sdk->InterstitialCount(), 2u);
  EXPECT_EQ(manager()->currentInterstitial(), sdk->Last());
  EXPECT_EQ(sdk->Last()->loads(), 1);

  // The old one is gone for good: a late event of it reaches nobody.
  log.Clear();
  // The manager destroyed this advert while handling its first close, which dropped the handlers.
  // The fake still changes its flags here, but there is no log line and no third interstitial.
  ad->Close();
  ad->Loaded();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(sdk->InterstitialCount(), 2u);
}

TEST_F(AdsManagerTest, CleanDestroysAndPreparesAgainSoEveryDueGameShowsOne) {
  manager()->Clean();  // before the SDK is ready: nothing to destroy
  EXPECT_TRUE(log.Contains("[ADS Manager] Clean()"));
  EXPECT_EQ(sdk->InterstitialCount(), 0u);
  Ready();

  int due = 0;
  // The counter starts at 0 and goes up once per game, so the game number is also the count that
  // Show decides on.
  for (int game = 1; game <= 12; ++game) {
    SCOPED_TRACE(game);
    // This reference keeps the advert alive after the manager has let go of it, so its state can
    // still be read below.
    auto ad = sdk->Last();
    manager()->Show();
    if (ADSManager::advertisementTime) {
      ++due;
      EXPECT_EQ(ad->presented(), 1) << "the start found a loaded interstitial";
      ad->Open();
      // Closing already prepares a replacement, and Clean then destroys that one and prepares
      // another. A due game thus uses up two adverts, and a game without one uses up one.
      ad->Close();
    }
    manager()->Clean();  // the play screen is left
    // Either Close or Clean has destroyed the advert the game began with, whichever came first.
    EXPECT_TRUE(sdk->Interstitial(static_cast<size_t>(ad->index))->destroyed());
    ASSERT_NE(sdk->Last(), ad) << "a new one is on its way";
    // The fake doesn't finish a load by itself; without this the next due game would find an
    // advert that is not loaded.
    sdk->Last()->Loaded();
  }
  EXPECT_EQ(due, 10) << "games 2 to 12 but the panel's 9th";
}

TEST_F(AdsManagerTest, TheMasterSwitchKeepsAdvertsAwayButStillSkipsThePrompt) {
  // Switched off before initialisation completes, because that is when the first interstitial
  // would be created.
  ADSManager::ads_enabled = false;
  sdk->CompleteInitialization();
  EXPECT_EQ(sdk->InterstitialCount(), 0u);
  // The next count is 2, which is due for an interstitial. The flag is therefore still set, though
  // the SDK gets no Show call.
  Preferences::SetInt("AdsCounter", 1);
  manager()->Show();
  EXPECT_TRUE(ADSManager::advertisementTime);
  EXPECT_EQ(sdk->Count("Show"), 0);
  // The switch is static and outlives the fixture, so it is put back for the tests that follow.
  ADSManager::ads_enabled = true;
}

TEST_F(AdsManagerTest, ADueStartWithoutALoadedAdvertAsksAndIsToldNothingShows) {
  // This creates the advert and asks for its load, but Loaded is not raised, so the load stays
  // unfinished.
  sdk->CompleteInitialization();
  Preferences::SetInt("AdsCounter", 4);
  manager()->Show();
  EXPECT_TRUE(ADSManager::advertisementTime);
  // The manager passes Show on without a loaded advert, and the SDK turns it down: one call
  // recorded, none presented.
  EXPECT_EQ(sdk->Count("Show #0"), 1);
  EXPECT_EQ(sdk->Last()->presented(), 0);
  EXPECT_TRUE(log.Contains("[Ads] fake: Show() before the interstitial has loaded: nothing shown"));
}

// The play screen with a manager in front of it.
class AdsOnThePlayScreenTest : public GameFixture {
 protected:
  AdsOnThePlayScreenTest() {
    env.Set("JADE_PROMO_FEED", std::nullopt);
    ads::AdsSdk::Install(sdk);
    CreateSurvivingServices(app.engine());
    app.Step();
    sdk->CompleteInitialization();
    sdk->Last()->Loaded();
    // Four tiles in one row, 0.82 apart, with the matching dot_1 tiles at the ends and the
    // bamboo_2 pair between them.
    WriteTiles("Row", {{-1.23f, 0, 0, "dot_1"}, {-0.41f, 0, 0, "bamboo_2"}, {0.41f, 0, 0, "bamboo_2"},
                       {1.23f, 0, 0, "dot_1"}});
  }
  ~AdsOnThePlayScreenTest() override { ads::AdsSdk::Install(nullptr); }

  CapturingLogSink log;
  ScopedEnv env;
  std::shared_ptr<ads::FakeAdsSdk> sdk = std::make_shared<ads::FakeAdsSdk>();
};

TEST_F(AdsOnThePlayScreenTest, AStartWithAnInterstitialSkipsTheRatePrompt) {
  Preferences::SetInt("Rate", 0);
  StartGame("Row");  // counter 1: nothing
  EXPECT_FALSE(ADSManager::advertisementTime);
  EXPECT_EQ(Preferences::GetInt("Rate", 0), 1) << "the prompt task counted this start";
  EXPECT_EQ(sdk->Count("Show"), 0);

  // Leaving the play screen destroys the interstitial and prepares the next.
  app.engine().LoadSceneNow("ShapesScene");
  EXPECT_EQ(log.Count("[ADS Manager] Clean()"), 1);
  EXPECT_TRUE(sdk->Interstitial(0)->destroyed());
  ASSERT_EQ(sdk->InterstitialCount(), 2u);
  // The replacement must be loaded before the next start, or that start would have nothing to
  // present.
  sdk->Last()->Loaded();

  StartGame("Row");  // counter 2: an interstitial
  EXPECT_TRUE(ADSManager::advertisementTime);
  EXPECT_EQ(Preferences::GetInt("Rate", 0), 1) << "not counted";
  EXPECT_EQ(sdk->Interstitial(1)->presented(), 1);
  EXPECT_FALSE(app.engine().Find("RateDialog")->activeSelf());

  app.engine().LoadSceneNow("ShapesScene");
  EXPECT_EQ(log.Count("[ADS Manager] Clean()"), 2);
  EXPECT_TRUE(sdk->Interstitial(1)->destroyed());
  // The second advert was left without being closed, so Clean alone prepared this third one, and
  // it was asked to load exactly once.
  EXPECT_EQ(sdk->Interstitial(2)->loads(), 1);
  EXPECT_EQ(Preferences::GetInt("AdsCounter", 0), 2);
}

// As a phone pauses the app behind an interstitial, the game clock and the board wait for it.
TEST_F(AdsOnThePlayScreenTest, TheClockAndTheBoardStandStillWhileAnInterstitialIsUp) {
  Preferences::SetInt("Rate", -1);
  Preferences::SetInt("AdsCounter", 1);  // this start is the second: an interstitial
  StartGame("Row");
  auto ad = sdk->Last();
  ASSERT_TRUE(ADSManager::advertisementTime);
  ASSERT_EQ(ad->presented(), 1);
  ad->Open();
  // Eighteen seconds of frames pass while the advert is up, and none of them may reach the game
  // timer.
  app.RunFor(18);
  EXPECT_EQ(state().timer(), 0);
  TileList pair = game->SearchOpenPair();
  ASSERT_EQ(pair.size(), 2u);
  // The same tile is pressed again after the close and is then accepted, so it is the advert, not
  // the tile, that blocks this press.
  PressTile(pair[0]);
  EXPECT_EQ(state().first(), nullptr) << "the board takes no press behind the advert";

  std::thread([&] { ad->Close(); }).join();  // the SDK reports it from a thread of its own
  app.RunFor(2);
  // The timer shows the two seconds since the close, not 20: the time behind the advert is not
  // made up later.
  EXPECT_FLOAT_EQ(state().timer(), 2);
  EXPECT_EQ(game->timerLabel->text, "0:02");
  PressTile(pair[0]);
  EXPECT_EQ(state().first(), pair[0]);
}

// The desktop SDK: house adverts from a folder, events from its worker thread.
class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() {
    env.Set("JADE_PROMO_FEED", std::nullopt);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(dir / "prefs.txt");
    // The test's own copy of the folder holds exactly ad0 and ad1, so the order in which the
    // pictures appear can be checked.
    fs::create_directories(dir / "ads");
    for (const char* name : {"ad0.png", "ad1.png"})
      fs::copy_file(fs::path(JADE_TEST_ASSETS) / "UI/HouseAds" / name, dir / "ads" / name);
  }
  ~HouseAdsTest() override {
    ads::AdsSdk::Install(nullptr);
    // Resetting the SDK joins its worker thread, so this comes before the folder with the adverts
    // is removed.
    sdk.reset();
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::shared_ptr<ads::HouseAdsSdk> MakeSdk(const fs::path& content) {
    ads::HouseAdsSdk::Options o;
    o.contentDir = content;
    // The delays are short to keep the tests quick, but not zero, so initialising and loading
    // still finish later than the calls that start them.
    o.initDelay = std::chrono::milliseconds(5);
    o.loadDelay = std::chrono::milliseconds(20);
    return std::make_shared<ads::HouseAdsSdk>(o);
  }
  // Runs frames in real time until the condition holds or the time is up. The frames let the
  // manager poll the SDK, and the sleep leaves time to the worker thread. The condition is asked
  // once more at the end, so one that came true during the last step still counts.
  bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
    const auto start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::duration<double>(seconds)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  Node* Overlay() { return app.engine().Find(ads::HouseAdsSdk::kOverlayName); }
  // Call this while the overlay is up, because the close control is looked up by name and used at
  // once. The click goes to its middle: x 100 and width 40 give 120.
  void ClickClose() {
    Rect r = app.engine().Find(ads::HouseAdsSdk::kCloseName)->GetComponent<RectTransform>()->WorldRect();
    app.Click({r.x + r.width / 2, r.y + r.height / 2});
  }

  CapturingLogSink log;
  ScopedEnv env;
  fs::path dir = TempDir("house");
  std::shared_ptr<ads::HouseAdsSdk> sdk;
  HeadlessApp app;
};

TEST_F(HouseAdsTest, AnAdvertLoadsShowsOverTheSceneAndIsReplacedWhenClosed) {
  sdk = MakeSdk(dir / "ads");
  ads::AdsSdk::Install(sdk);
  app.engine().RegisterScene("Empty", [](Engine&) {});
  CreateSurvivingServices(app.engine());
  ASSERT_TRUE(RunUntil([&] { return log.Contains("HandleAdLoaded event received"); }));

  // Show counts this up to 2, which is due for an interstitial.
  Preferences::SetInt("AdsCounter", 1);
  ADSManager::GetInstance()->Show();
  EXPECT_TRUE(ADSManager::advertisementTime);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("HandleAdOpened event received"); }));
  Node* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetComponent<Canvas>()->sortOrder, ads::HouseAdsSdk::kOverlaySortOrder);
  SpritePtr picture = app.engine().Find("HouseAdPicture")->GetComponent<Image>()->sprite;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->name, "ad0");
  EXPECT_EQ(picture->width, 1600);
  // A point near the window's corner, away from the close control, must hit the backdrop, so that
  // presses there don't reach the scene below.
  EXPECT_EQ(UiRaycast(app.engine(), {10, 10}), app.engine().Find("HouseAdBackdrop")) << "covers the window";

  ClickClose();
  app.Step();
  EXPECT_EQ(Overlay(), nullptr);
  // The second loaded event belongs to the replacement that the manager prepared on closing. The
  // Show after it counts to 3, which is due again.
  ASSERT_TRUE(RunUntil([&] { return log.Count("HandleAdLoaded event received") == 2; }));
  EXPECT_TRUE(log.Contains("HandleAdClosed event received"));

  // The next advert is the next picture; a scene change under it counts as closing it.
  ADSManager::GetInstance()->Show();
  ASSERT_TRUE(RunUntil([&] { return Overlay() != nullptr; }));
  // The picture is decoded when shown and follows the overlay a few frames later.
  auto* image = app.engine().Find("HouseAdPicture")->GetComponent<Image>();
  ASSERT_TRUE(RunUntil([&] { return image->sprite != nullptr; }));
  EXPECT_EQ(image->sprite->name, "ad1");
  app.engine().LoadSceneNow("Empty");
  EXPECT_EQ(Overlay(), nullptr);
  // The scene change closed the second advert, so a third is loaded; two closed events stand
  // against three loaded ones.
  ASSERT_TRUE(RunUntil([&] { return log.Count("HandleAdLoaded event received") == 3; }));
  EXPECT_EQ(log.Count("HandleAdClosed event received"), 2);
}

TEST_F(HouseAdsTest, ShowingAnUnloadedOrDestroyedAdvertShowsNothing) {
  sdk = MakeSdk(dir / "ads");
  // Atomic because the event comes from the SDK's worker. No manager exists in this test, so the
  // SDK is polled by hand where an overlay could appear or go.
  std::atomic<int> loaded{0};
  ads::InterstitialPtr ad = sdk->CreateInterstitial("unit");
  ad->OnAdLoaded([&](ads::InterstitialAd&, const ads::AdEventArgs&) { ++loaded; });
  ad->Show();
  EXPECT_TRUE(log.Contains("[Ads] house ads: Show() before the interstitial has loaded: nothing shown"));
  ad->LoadAd({});
  ASSERT_TRUE(RunUntil([&] { return loaded == 1; }));
  EXPECT_TRUE(ad->IsLoaded());
  ad->Destroy();
  // A second Destroy has to be harmless, and the Show and LoadAd after it have to be refused with
  // a log line.
  ad->Destroy();
  ad->Show();
  ad->LoadAd({});
  // The poll and the frames give a wrongly accepted Show the chance to put its overlay up before
  // its absence is checked.
  sdk->Poll();
  app.RunFrames(3);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_TRUE(log.Contains("[Ads] house ads: Show() on a destroyed interstitial: nothing shown"));
  EXPECT_TRUE(log.Contains("[Ads] house ads: LoadAd() on a destroyed interstitial ignored"));

  // Destroyed while on screen: the overlay goes, and no "closed" is reported for it.
  std::atomic<int> closed{0};
  ads::InterstitialPtr second = sdk->CreateInterstitial("unit");
  second->OnAdLoaded([&](ads::InterstitialAd&, const ads::AdEventArgs&) { ++loaded; });
  second->OnAdClosed([&](ads::InterstitialAd&, const ads::AdEventArgs&) { ++closed; });
  second->LoadAd({});
  ASSERT_TRUE(RunUntil([&] { return loaded == 2; }));
  second->Show();
  sdk->Poll();
  ASSERT_NE(Overlay(), nullptr);
  second->Destroy();
  sdk->Poll();
  app.RunFrames(2);
  EXPECT_EQ(Overlay(), nullptr);
  // A closed event could arrive late from the worker, so the test waits a little before it takes
  // the count of zero as final.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(closed, 0);
}

TEST_F(HouseAdsTest, WithoutContentOrWithAdvertsOffEveryLoadFails) {
  struct Case {
    std::function<std::shared_ptr<ads::AdsSdk>()> make;
    std::string messagePart;
  };
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "broken");
  // The file has the name of an advert picture but holds plain text, so it is found in the folder
  // and fails when it is read.
  std::ofstream(dir / "broken" / "ad0.png") << "not a picture";
  const Case cases[] = {
      {[&] { return MakeSdk(dir / "empty"); }, "no house advert in"},
      {[&] { return MakeSdk(dir / "broken"); }, "unreadable house advert"},
      {[&] {
         // The variable is needed just while FromEnvironment picks the SDK, so it is set inside
         // this function and not for the other cases.
         ScopedEnv e;
         e.Set("JADE_ADS", "none");
         return ads::AdsSdk::FromEnvironment();
       },
       "adverts are switched off"},
  };
  for (const Case& c : cases) {
    // These three are declared before the SDK and the advert and so outlive them both; the handler
    // holds references to them.
    std::atomic<bool> done{false};
    std::string message;
    std::mutex m;
    auto s = c.make();
    auto ad = s->CreateInterstitial("unit");
    ad->OnAdFailedToLoad([&](ads::InterstitialAd&, const ads::AdFailedToLoadEventArgs& a) {
      std::lock_guard lock(m);
      message = a.message;
      // Set last, so that once the waiting loop sees it the message is complete.
      done = true;
    });
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return done.load(); })) << c.messagePart;
    // The handler writes the message on another thread, so reading it takes the same lock.
    std::lock_guard lock(m);
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_FALSE(ad->IsLoaded());
  }
}

TEST_F(HouseAdsTest, TheManagerCanGoWhileTheSdkThreadIsBusy) {
  sdk = MakeSdk(dir / "ads");
  ads::AdsSdk::Install(sdk);
  CreateSurvivingServices(app.engine());
  app.Step();
  // The manager holds an interstitial as soon as initialisation is done, while its load still has
  // the 20 ms delay to run. That is the moment at which the manager is removed.
  ASSERT_TRUE(RunUntil([&] { return ADSManager::GetInstance()->currentInterstitial() != nullptr; }));
  // The load finishes on the worker after the manager is gone; its event must reach nobody.
  ADSManager::GetInstance()->node().Destroy();
  app.Step();
  EXPECT_EQ(ADSManager::GetInstance(), nullptr);
  // Three times the load delay, so the load has had time to end and report before the log is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(log.Contains("HandleAdLoaded event received"));
  // The installed SDK and the fixture's pointer are two references to the same object, and both
  // are dropped here.
  ads::AdsSdk::Install(nullptr);
  sdk.reset();  // joins the worker
}

// The house advert over the play screen: the clock waits from the start that shows it until its
// close control is pressed.
class HouseAdsOnThePlayScreenTest : public GameFixture {
 protected:
  HouseAdsOnThePlayScreenTest() {
    env.Set("JADE_PROMO_FEED", std::nullopt);
    fs::create_directories(dir / "ads");
    fs::copy_file(fs::path(JADE_TEST_ASSETS) / "UI/HouseAds/ad0.png", dir / "ads/ad0.png");
    ads::HouseAdsSdk::Options o;
    o.contentDir = dir / "ads";
    // Loading takes real time, so the test has to wait for the loaded event before it starts the
    // game, or the start would find nothing to show.
    o.initDelay = std::chrono::milliseconds(5);
    o.loadDelay = std::chrono::milliseconds(20);
    sdk = std::make_shared<ads::HouseAdsSdk>(o);
    ads::AdsSdk::Install(sdk);
    CreateSurvivingServices(app.engine());
    WriteTiles("Row", {{-1.23f, 0, 0, "dot_1"}, {-0.41f, 0, 0, "bamboo_2"}, {0.41f, 0, 0, "bamboo_2"},
                       {1.23f, 0, 0, "dot_1"}});
  }
  ~HouseAdsOnThePlayScreenTest() override {
    ads::AdsSdk::Install(nullptr);
    // The worker is joined here, before the members and then the GameFixture base are torn down.
    sdk.reset();
  }

  CapturingLogSink log;
  ScopedEnv env;
  std::shared_ptr<ads::HouseAdsSdk> sdk;
};

TEST_F(HouseAdsOnThePlayScreenTest, TheClockWaitsUntilTheAdvertIsClosed) {
  // The load finishes on the SDK's worker thread; the game starts once it has.
  const auto start = Clock::now();
  // Waits at most five seconds of real time, and the ASSERT after the loop tells a finished load
  // from a timeout.
  while (!log.Contains("HandleAdLoaded event received") && Clock::now() - start < std::chrono::seconds(5)) {
    app.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(log.Contains("HandleAdLoaded event received"));
  Preferences::SetInt("Rate", -1);
  // The start counts this up to 2, so it is due for an interstitial.
  Preferences::SetInt("AdsCounter", 1);
  StartGame("Row");
  Node* overlay = app.engine().Find(ads::HouseAdsSdk::kOverlayName);
  ASSERT_NE(overlay, nullptr);
  app.RunFor(18);
  EXPECT_EQ(state().timer(), 0);

  Rect r = app.engine().Find(ads::HouseAdsSdk::kCloseName)->GetComponent<RectTransform>()->WorldRect();
  app.Click({r.x + r.width / 2, r.y + r.height / 2});
  // The click alone takes the overlay down, with no further frames run by the test, and the timer
  // is still at 0 at that point.
  EXPECT_EQ(app.engine().Find(ads::HouseAdsSdk::kOverlayName), nullptr);
  EXPECT_EQ(state().timer(), 0);
  app.RunFor(2);
  // Counting begins at the close: 2 seconds, not the 20 that have passed since the start.
  EXPECT_FLOAT_EQ(state().timer(), 2);
}

// Escape, and a phone's back key alone, dismiss the advert as its close control does; the play
// screen under it stays, and only the next press goes back.
TEST_F(HouseAdsOnThePlayScreenTest, TheBackKeyClosesTheAdvertBeforeItLeaves) {
  struct Case {
    const char* name;
    std::function<void()> press;
  } cases[] = {{"Escape", [this] { app.PressKey(Key::Escape); }}, {"back key", [this] { app.PressBack(); }}};
  int loads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++loads;
    const auto start = Clock::now();
    while (log.Count("HandleAdLoaded event received") < loads && Clock::now() - start < std::chrono::seconds(5)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(log.Count("HandleAdLoaded event received"), loads);
    Preferences::SetInt("Rate", -1);
    Preferences::SetInt("AdsCounter", 1);
    StartGame("Row");
    ASSERT_NE(app.engine().Find(ads::HouseAdsSdk::kOverlayName), nullptr);
    const int before = shapesLoads;
    c.press();
    app.Step();
    EXPECT_EQ(app.engine().Find(ads::HouseAdsSdk::kOverlayName), nullptr);
    app.RunFor(0.5f);
    EXPECT_EQ(shapesLoads, before) << "the play screen stays";
    EXPECT_GT(state().timer(), 0) << "and its clock runs";
    c.press();
    app.RunFor(0.5f);
    EXPECT_EQ(shapesLoads, before + 1) << "the next press goes back";
  }
}

}  // namespace
}  // namespace jade::testing
