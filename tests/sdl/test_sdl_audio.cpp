// The audio device on SDL's dummy audio driver, which plays in real time without a card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/audio.h"
#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_backend.h"
#include "support/proc_io.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

// 16-bit stereo PCM at 44.1 kHz: a tone of the given length (quiet unless told).
std::int16_t Tone(std::uint32_t i, int amplitude) { return static_cast<std::int16_t>(amplitude * std::sin(0.5 + i * 0.06)); }
void WriteWav(const fs::path& file, double seconds, int amplitude = 2000) {
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * 44100);
  const std::uint32_t bytes = frames * 4;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const std::int16_t s = Tone(i, amplitude);
    u16(static_cast<std::uint16_t>(s));
    u16(static_cast<std::uint16_t>(s));
  }
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir_ = fs::temp_directory_path() / ("jade_sdl_audio_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "Sounds");
    WriteWav(dir_ / "Sounds" / "blip.wav", 0.05);
    WriteWav(dir_ / "Sounds" / "loop.wav", 0.3);
    std::ofstream(dir_ / "Sounds" / "broken.wav") << "not a wave";
    Resources::SetRoot(dir_);
    audio_ = std::make_unique<SdlAudio>();
    ASSERT_TRUE(audio_->available()) << audio_->error();
    source_ = app_.engine().CreateNode("sound")->AddComponent<AudioSource>();
  }
  void TearDown() override {
    app_.engine().roots().front()->Destroy();
    app_.Step();
    audio_.reset();
    Resources::ClearCache();
    fs::remove_all(dir_);
  }
  // The volume of the one channel sounding, or -1.
  int SoundingVolume() const { return audio_->soundingVolume(); }

  fs::path dir_;
  HeadlessApp app_;
  std::unique_ptr<SdlAudio> audio_;
  // Belongs to its node in app_'s engine, so it dangles once that node is destroyed.
  AudioSource* source_ = nullptr;
};

TEST_F(SdlAudioTest, TheSourcesClipLoopsFollowsVolumeAndMuteAndStops) {
  EXPECT_EQ(&AudioDevice::Current(), audio_.get());
  source_->clip = AudioClip::Load("Sounds/loop");
  source_->loop = true;
  source_->SetVolume(0.5f);
  source_->Play();
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_EQ(SoundingVolume(), 64);
  source_->SetMute(true);
  EXPECT_TRUE(source_->isPlaying()) << "muting does not stop";
  EXPECT_EQ(SoundingVolume(), 0);
  source_->SetVolume(1);
  EXPECT_EQ(SoundingVolume(), 0);
  source_->SetMute(false);
  EXPECT_EQ(SoundingVolume(), SdlAudio::kMaxVolume);
  SDL_Delay(500);  // longer than the clip: still going round
  EXPECT_TRUE(source_->isPlaying());
  source_->Stop();
  EXPECT_FALSE(source_->isPlaying());
  EXPECT_EQ(audio_->channelsPlaying(), 0);
}

TEST_F(SdlAudioTest, OneShotsOverlapEndByThemselvesAndEndWithTheirSource) {
  AudioClipPtr blip = AudioClip::Load("Sounds/blip");
  source_->PlayOneShot(blip, 0.5f);
  EXPECT_EQ(SoundingVolume(), 64);
  source_->PlayOneShot(blip);
  source_->PlayOneShot(blip);
  EXPECT_EQ(audio_->channelsPlaying(), 3);
  EXPECT_FALSE(source_->isPlaying()) << "one-shots are not the source's own clip";
  // Five times the length of the 0.05 s clip, so all three have run out without a Stop.
  SDL_Delay(250);
  EXPECT_EQ(audio_->channelsPlaying(), 0);

  // The clip is dropped at once, its sound plays on.
  source_->PlayOneShot(AudioClip::Load("Sounds/loop"));
  EXPECT_EQ(audio_->channelsPlaying(), 1);
  source_->node().Destroy();
  app_.Step();
  EXPECT_EQ(audio_->channelsPlaying(), 0);
  // TearDown destroys the first root node, so there has to be one again.
  source_ = app_.engine().CreateNode("sound")->AddComponent<AudioSource>();
}

TEST_F(SdlAudioTest, AnUnreadableClipIsLoggedAndSilent) {
  CapturingLogSink log;
  AudioClipPtr broken = AudioClip::Load("Sounds/broken");
  // Loading succeeds even though the file is no wave; the failure shows only when the clip is
  // played.
  ASSERT_TRUE(broken);
  source_->PlayOneShot(broken);
  source_->PlayOneShot(broken);
  EXPECT_EQ(audio_->channelsPlaying(), 0);
  EXPECT_EQ(log.Lines().size(), 1u) << "logged once";
  EXPECT_TRUE(log.ContainsSubstring("Sound unavailable: "));
}

// The music streams rather than being decoded whole at its first play (a tenth of a second and
// megabytes); a short effect is decoded whole. The desktop has no Ogg decoder (its music is a
// WAV; the page's is Ogg): such a clip is logged once and silent, as any file it cannot read.
TEST_F(SdlAudioTest, LongClipsStreamShortOnesDecodeWholeOggIsSilent) {
  WriteWav(dir_ / "Sounds" / "long.wav", 6.5);
  ASSERT_GE(fs::file_size(dir_ / "Sounds" / "long.wav"), SdlAudio::kStreamBytes);
  // vorbis-tools (scripts/packages.txt) encodes it, as the web build encodes its music.
  const std::string encode = "oggenc -Q -q 2 -o '" + (dir_ / "Sounds" / "tune.ogg").string() + "' '" +
                             (dir_ / "Sounds" / "loop.wav").string() + "'";
  ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  struct Case {
    const char* clip;
    bool plays;
    bool streams;
  };
  CapturingLogSink log;
  for (const Case& c : {Case{"Sounds/long", true, true}, Case{"Sounds/loop", true, false},
                        Case{"Sounds/tune", false, false}}) {
    source_->clip = AudioClip::Load(c.clip);
    ASSERT_TRUE(source_->clip) << c.clip;
    source_->loop = true;
    source_->Play();
    EXPECT_EQ(source_->isPlaying(), c.plays) << c.clip;
    EXPECT_EQ(audio_->streamingSource() == source_, c.streams) << c.clip;
    EXPECT_EQ(audio_->channelsPlaying(), c.plays && !c.streams ? 1 : 0) << c.clip;
    source_->Stop();
  }
  EXPECT_TRUE(log.ContainsSubstring("Sound unavailable: ")) << "the Ogg clip";
}

// The music as it ships (22.05 kHz mono PCM): the audio thread reads its file a large piece at a
// time, not on every buffer.
TEST_F(SdlAudioTest, StreamedMusicReadsItsFileInLargePieces) {
  const fs::path file = dir_ / "Sounds" / "music.wav";
  {
    const std::uint32_t frames = 25 * 22050, bytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(1500 * std::sin(i * 0.05))));
  }
  ASSERT_GE(fs::file_size(file), SdlAudio::kStreamBytes);
  source_->clip = AudioClip::Load("Sounds/music");
  ASSERT_TRUE(source_->clip);
  source_->loop = true;
  source_->Play();
  ASSERT_EQ(audio_->streamingSource(), source_);
  usleep(200 * 1000);  // the first buffers
  const long before = testing::ReadCalls();
  usleep(1500 * 1000);  // 32 buffers of 2048 frames
  const long reads = testing::ReadCalls() - before;
  EXPECT_TRUE(source_->isPlaying());
  ASSERT_GE(before, 0) << "no /proc/self/io";
  EXPECT_LE(reads, 3) << "read calls in 1.5 s of music";
  source_->Stop();
  EXPECT_FALSE(source_->isPlaying());
}

// What the device sends, through SDL's disk driver (the buffers written to a file): an effect at
// half volume is its samples halved, two loud ones at once saturate rather than wrap, and after
// them comes silence.
TEST_F(SdlAudioTest, EffectsAreMixedAtTheirVolumeAndSaturate) {
  audio_.reset();
  const fs::path raw = dir_ / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  audio_ = std::make_unique<SdlAudio>();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(audio_->available()) << audio_->error();
  WriteWav(dir_ / "Sounds" / "loud.wav", 0.05, 30000);
  const std::uint32_t frames = static_cast<std::uint32_t>(0.05 * 44100);
  AudioClipPtr quiet = AudioClip::Load("Sounds/blip"), loud = AudioClip::Load("Sounds/loud");
  struct Case {
    const char* what;
    int times;
    AudioClipPtr clip;
    float volume;
    int amplitude;
  };
  for (const Case& c : {Case{"half volume", 1, quiet, 0.5f, 2000}, Case{"two loud at once", 2, loud, 1.0f, 30000}}) {
    SDL_Delay(120);  // a silent buffer or more first
    const auto start = fs::exists(raw) ? fs::file_size(raw) : 0;
    SDL_LockAudioDevice(audio_->device());  // both plays start in the same buffer
    for (int k = 0; k < c.times; ++k) source_->PlayOneShot(c.clip, c.volume);
    SDL_UnlockAudioDevice(audio_->device());
    SDL_Delay(250);
    std::ifstream in(raw, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start));
    std::vector<std::int16_t> out((fs::file_size(raw) - start) / 2);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    ASSERT_LT(first + 2 * frames, out.size()) << c.what;
    long wrong = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
      const int one = (Tone(i, c.amplitude) * static_cast<int>(c.volume * 128)) >> 7;
      const int want = std::clamp(c.times * one, -32768, 32767);
      wrong += out[first + 2 * i] != want || out[first + 2 * i + 1] != want;
    }
    EXPECT_EQ(wrong, 0) << c.what;
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(first + 2 * frames), out.end(), [](std::int16_t v) { return v == 0; }))
        << c.what << ": silence after";
  }
}

TEST(SdlAudioDevice, NoDeviceMeansSilenceNotFailure) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  CapturingLogSink log;
  // The setenv above makes sure the variable exists, so getenv cannot return null here. The value
  // is copied before it is overwritten and put back at the end for later tests.
  std::string before = std::getenv("SDL_AUDIODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlOptions options;
    options.frameCap = 0;
    SdlBackend silent(options);
    EXPECT_TRUE(silent.ok());
    EXPECT_FALSE(silent.audioAvailable());
    EXPECT_FALSE(AudioDevice::Current().available());
    // rfind from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(AudioDevice::Current().status().rfind("Audio unavailable: ", 0), 0u) << AudioDevice::Current().status();
  }
  EXPECT_TRUE(log.ContainsSubstring("Audio unavailable: "));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    // The first backend is gone by now, so this one shows that a failed start does not keep a
    // later one in the same process from getting sound.
    SdlOptions options;
    options.frameCap = 0;
    SdlBackend backend(options);
    EXPECT_TRUE(backend.audioAvailable());
    EXPECT_TRUE(AudioDevice::Current().available());
  }
  EXPECT_FALSE(AudioDevice::Current().available()) << "the device leaves with its backend";
  setenv("SDL_AUDIODRIVER", before.c_str(), 1);
}

}  // namespace
}  // namespace jade
