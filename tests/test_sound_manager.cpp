// The sound manager as the app builds it (real clips from the generated assets), heard through the
// recording audio device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/event_manager.h"
#include "audio/sound_manager.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "scenes/sound_manager_builder.h"
#include "support/fake_audio_device.h"

using namespace jade;

namespace {

// Drives the sound manager through the static EventManager calls and reads the result from a fake
// device that records plays and the state of each source. The fixture loads a scene that builds
// the manager, and a second scene brings a copy to show which one stays. The last two tests do
// without the fixture, to run with no device or with no clips. Listeners, the soundEnabled flag
// and the resource root are shared by the whole process, so the fixture sets them before the
// manager is built.
class SoundManagerTest : public ::testing::Test {
 protected:
  // Declared before app, so it exists before the engine does and is destroyed after it.
  FakeAudioDevice device;
  HeadlessApp app;
  SoundManager* manager = nullptr;

  SoundManagerTest() {
    EventManager::Reset();
    SoundManager::soundEnabled = true;
    Resources::SetRoot(JADE_TEST_ASSETS);
    app.engine().RegisterScene("First", [](Engine& e) { CreateSoundManager(e); });
    // A later scene that brings its own copy, as every scene may.
    app.engine().RegisterScene("Second", [](Engine& e) {
      CreateSoundManager(e);
      e.CreateNode("SecondContent");
    });
    app.engine().LoadSceneNow("First");
    manager = SoundManager::GetInstance();
    // The music start that the tests count needs this frame, in which the new components start.
    app.Step();
  }
  // The flag is static and outlives the manager; a test that ends muted would otherwise silence
  // the next one.
  ~SoundManagerTest() override { SoundManager::soundEnabled = true; }

  FakeAudioDevice::SourceState Effects() const { return device.StateOf(manager->audioSound); }
  FakeAudioDevice::SourceState Music() const { return device.StateOf(manager->audioMusic); }
  // Counts since the last device.Clear(), so tests that check it do so before clearing.
  int MusicStarts() const {
    int n = 0;
    for (auto& p : device.plays())
      if (!p.oneShot && p.clip == "music") ++n;
    return n;
  }
};

TEST_F(SoundManagerTest, SoundNamesPlayTheirClipsExactlyAsSpelled) {
  ASSERT_NE(manager, nullptr);
  // Names must match to the letter: another case or a trailing space plays nothing. The music clip
  // exists but cannot be played as an effect.
  struct Case {
    const char* name;
    const char* clip;  // null: nothing plays
  } cases[] = {
      {"touch", "touch"}, {"shuh", "shuh"},   {"box", "box"},    {"hint", "hint"},  {"move", "move"},
      {"select", "select"}, {"Touch", nullptr}, {"BOX", nullptr}, {"touch ", nullptr}, {"", nullptr},
      {"music", nullptr}, {"shuffle", nullptr},
  };
  for (const Case& c : cases) {
    device.Clear();
    EventManager::Sound(c.name);
    std::vector<std::string> expected;
    // A null clip leaves the list empty, so the comparison then demands that no one-shot was
    // played.
    if (c.clip) expected.push_back(c.clip);
    EXPECT_EQ(device.OneShots(), expected) << '"' << c.name << '"';
    for (auto& p : device.plays()) {
      EXPECT_EQ(p.source, manager->audioSound) << "effects go to the effects source";
      EXPECT_FLOAT_EQ(p.gain, 1.0f);
    }
  }
  // Effects overlap: two boxes in quick succession are two plays, not a restart.
  device.Clear();
  EventManager::Sound("box");
  EventManager::Sound("box");
  EXPECT_EQ(device.CountOneShots("box"), 2);
  EXPECT_TRUE(SoundManager::soundEnabled) << "no name but \"enable\" mutes";
}

TEST_F(SoundManagerTest, MusicLoopsFromTheStartAndVolumesGoToTheirSources) {
  EXPECT_EQ(MusicStarts(), 1);
  EXPECT_TRUE(Music().playing);
  EXPECT_TRUE(manager->audioMusic->loop);
  // The music starts at 0.7, while the effects source starts at full volume.
  EXPECT_FLOAT_EQ(Music().volume, 0.7f);

  EventManager::SoundVolume(0.25f);
  EventManager::MusicVolume(0.5f);
  EXPECT_FLOAT_EQ(Effects().volume, 0.25f);
  EXPECT_FLOAT_EQ(Music().volume, 0.5f);
  device.Clear();
  EventManager::Sound("touch");
  ASSERT_EQ(device.plays().size(), 1u);
  EXPECT_FLOAT_EQ(device.plays()[0].gain, 0.25f) << "one-shots at the source's volume";
  // Passed on unchanged, not clamped.
  EventManager::SoundVolume(1.5f);
  EventManager::MusicVolume(-0.25f);
  EXPECT_FLOAT_EQ(Effects().volume, 1.5f);
  EXPECT_FLOAT_EQ(Music().volume, -0.25f);
}

TEST_F(SoundManagerTest, EnableTogglesTheMuteWithoutStoppingAnything) {
  EventManager::Sound("enable");
  EXPECT_FALSE(SoundManager::soundEnabled);
  EXPECT_TRUE(Effects().mute);
  EXPECT_TRUE(Music().mute);
  EXPECT_TRUE(Music().playing) << "the music runs on, silent";
  EXPECT_TRUE(device.OneShots().empty()) << "\"enable\" plays no clip";
  EventManager::Sound("touch");
  // A muted effect is still played and recorded, only with gain 0, so muting does not drop the
  // call.
  ASSERT_EQ(device.CountOneShots("touch"), 1);
  EXPECT_EQ(device.plays().back().gain, 0.0f) << "an effect played while muted is not heard";

  EventManager::Sound("enable");
  EXPECT_TRUE(SoundManager::soundEnabled);
  EXPECT_FALSE(Effects().mute);
  EXPECT_FALSE(Music().mute);
  EXPECT_EQ(MusicStarts(), 1) << "unmuting does not restart the music";

  // Without a music source the toggle still mutes the effects.
  manager->audioMusic = nullptr;
  // Called directly, with the music pointer null; Enable has to skip that source and still flip
  // the flag and the effects' mute. The second call flips both back.
  manager->Enable();
  EXPECT_FALSE(SoundManager::soundEnabled);
  EXPECT_TRUE(Effects().mute);
  manager->Enable();
  EXPECT_FALSE(Effects().mute);
  EventManager::MusicVolume(0.3f);  // nothing to set, nothing fails
}

TEST_F(SoundManagerTest, TheFirstInstanceSurvivesAndALaterCopyRemovesItself) {
  // Both values differ from the starting 1.0 and 0.7, so a later copy that reset the volumes would
  // be noticed.
  EventManager::SoundVolume(0.4f);
  EventManager::MusicVolume(0.6f);
  Node* first = &manager->node();
  EXPECT_TRUE(first->survivesLoad());

  app.engine().LoadSceneNow("Second");
  EXPECT_NE(app.engine().Find("SecondContent"), nullptr);
  // Checked at once and again after a few frames, since the copy must neither take over the
  // instance when created nor when it is removed.
  EXPECT_EQ(SoundManager::GetInstance(), manager);
  app.RunFrames(3);
  EXPECT_EQ(SoundManager::GetInstance(), manager);
  EXPECT_EQ(app.engine().Find("SoundManager"), first) << "the copy's node is gone";
  EXPECT_EQ(MusicStarts(), 1) << "the copy's music never started";
  EXPECT_TRUE(Music().playing);
  EXPECT_FLOAT_EQ(Effects().volume, 0.4f);
  EXPECT_FLOAT_EQ(Music().volume, 0.6f);
  EXPECT_EQ(EventManager::OnSoundEvent.Count(), 1u) << "only the first one listens";
  device.Clear();
  EventManager::Sound("hint");
  // A copy still listening would make this two plays.
  EXPECT_EQ(device.CountOneShots("hint"), 1);

  // Muting survives scene loads too.
  EventManager::Sound("enable");
  // Builds one more copy while muted; it must not switch the sound back on.
  app.engine().LoadSceneNow("First");
  app.RunFrames(2);
  EXPECT_FALSE(SoundManager::soundEnabled);
  EXPECT_TRUE(Effects().mute);
}

TEST_F(SoundManagerTest, ListensOnlyWhileEnabled) {
  // Disabling drops the listeners of all three events, so calls made meanwhile are lost, not
  // queued.
  manager->SetEnabled(false);
  EXPECT_EQ(EventManager::OnSoundEvent.Count(), 0u);
  EXPECT_EQ(EventManager::OnSoundVolumeEvent.Count(), 0u);
  EXPECT_EQ(EventManager::OnMusicVolumeEvent.Count(), 0u);
  device.Clear();
  EventManager::Sound("touch");
  EventManager::SoundVolume(0.1f);
  EXPECT_TRUE(device.OneShots().empty());
  // The 0.1 sent while disabled never arrived, so the volume is still the starting 1.0.
  EXPECT_FLOAT_EQ(Effects().volume, 1.0f);
  manager->SetEnabled(true);
  EventManager::Sound("touch");
  EXPECT_EQ(device.CountOneShots("touch"), 1);
  // Enabling again adds one listener, not a second beside an old one.
  EXPECT_EQ(EventManager::OnSoundEvent.Count(), 1u);
}

TEST(SoundManagerNoDevice, RunsSilentAndSaysWhy) {
  EventManager::Reset();
  Resources::SetRoot(JADE_TEST_ASSETS);
  // Created before the app and the manager so that it catches what they log while being built.
  CapturingLogSink log;
  HeadlessApp app;
  CreateSoundManager(app.engine());
  app.Step();
  EXPECT_TRUE(log.Contains("Sound: no audio device; the game runs silent"));
  EventManager::Sound("touch");
  EventManager::Sound("enable");
  // The second toggle undoes the first, which shows that the flag still works with no device
  // behind it.
  EventManager::Sound("enable");
  EventManager::MusicVolume(0.2f);
  EXPECT_TRUE(SoundManager::soundEnabled);
  EXPECT_FALSE(SoundManager::GetInstance()->audioMusic->isPlaying());
}

TEST(SoundManagerNoDevice, MissingClipsAreLoggedAndStaySilent) {
  EventManager::Reset();
  Resources::SetRoot("/nonexistent-jade-assets");
  CapturingLogSink log;
  // With a device present, the silence can only come from the missing clips.
  FakeAudioDevice device;
  HeadlessApp app;
  CreateSoundManager(app.engine());
  app.Step();
  EXPECT_TRUE(log.Contains("Audio clip not found: Sounds/touch"));
  EventManager::Sound("touch");
  EXPECT_TRUE(device.plays().empty());
  // The root is process-wide, so it is put back for tests that run later.
  Resources::SetRoot(JADE_TEST_ASSETS);
}

}  // namespace
