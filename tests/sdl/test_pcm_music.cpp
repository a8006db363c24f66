// Music from a PCM WAV file, as the mixer's music hook plays it: the samples reach the device's
// 16-bit stereo exactly (copied, or at twice the rate through the half-band filter), a loop goes
// on without a seam, a clip that does not loop ends, and the file is read a large piece at a time
// rather than on every buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "backends/sdl/pcm_music.h"
#include "support/proc_io.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

void WriteWav(const fs::path& file, int rate, int channels, const std::vector<std::int16_t>& samples) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + 12 + bytes);
  out.write("WAVE", 4);
  out.write("LIST", 4);  // a chunk before the format, as editors write them
  u32(4);
  out.write("INFO", 4);
  out.write("fmt ", 4);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

using testing::ReadCalls;

class PcmMusicTest : public ::testing::Test {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("jade_pcm_music_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir_); }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::int16_t> Mix(PcmMusic& m, int frames, int volume = 128) {
    std::vector<std::int16_t> out(static_cast<size_t>(frames) * 2, 0);
    m.MixInto(out.data(), frames, volume);
    return out;
  }
};

TEST_F(PcmMusicTest, SamplesReachTheDeviceExactly) {
  const fs::path mono = dir_ / "mono.wav", stereo = dir_ / "stereo.wav";
  WriteWav(mono, 22050, 1, {1000, 2000, 3000, 4000});
  WriteWav(stereo, 44100, 2, {100, -100, 200, -200});
  // Half the rate: every source sample, and between two the filter's (-a + 9b + 9c - d) / 16
  // (silence before the first and after the last).
  auto m = PcmMusic::Open(mono, 44100, false);
  ASSERT_TRUE(m);
  const std::vector<std::int16_t> twice = Mix(*m, 10);
  const std::vector<int> left = {1000, 1500, 2000, 2500, 3000, 3813, 4000, 2063, 0, 0};
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(twice[2 * i], left[i]) << "frame " << i;
    EXPECT_EQ(twice[2 * i + 1], left[i]) << "a mono file sounds in both channels, frame " << i;
  }
  EXPECT_TRUE(m->ended());

  // The device's own rate: copied, and added to what is in the buffer, at the volume.
  auto s = PcmMusic::Open(stereo, 44100, false);
  ASSERT_TRUE(s);
  std::vector<std::int16_t> out = {10, 10, 32000, -32000, 7, 7};
  s->MixInto(out.data(), 3, 64);
  EXPECT_EQ(out, (std::vector<std::int16_t>{60, -40, 32100, -32100, 7, 7}));
  EXPECT_TRUE(s->ended());

  // Files it leaves to the mixer.
  WriteWav(dir_ / "odd.wav", 32000, 1, {1, 2});
  EXPECT_FALSE(PcmMusic::Open(dir_ / "odd.wav", 44100, true)) << "a rate it cannot double or copy";
  std::ofstream(dir_ / "not.wav") << "OggS and not a wave";
  EXPECT_FALSE(PcmMusic::Open(dir_ / "not.wav", 44100, true));
  EXPECT_FALSE(PcmMusic::Open(dir_ / "missing.wav", 44100, true));
}

// The shipped music's shape (mono at half the rate), long enough to be read in several pieces
// and looped, mixed in buffers of an odd size at a volume: every frame as the filter gives it from
// the file's samples, across the pieces' and the buffers' edges and the loop's seam.
TEST_F(PcmMusicTest, HalfRateMonoMatchesTheFilterAcrossPiecesBuffersAndTheLoop) {
  std::vector<std::int16_t> wave(2 * PcmMusic::kReadFrames + 1237);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = static_cast<std::int16_t>(((i * 7919) % 65536) - 32768);  // loud: the sums saturate
  WriteWav(dir_ / "wave.wav", 22050, 1, wave);
  auto m = PcmMusic::Open(dir_ / "wave.wav", 44100, true);
  ASSERT_TRUE(m);
  const long n = static_cast<long>(wave.size());
  // The source frame k of the endless loop; silence before the first play's start.
  auto at = [&](long k) { return k < 0 ? 0 : static_cast<int>(wave[static_cast<size_t>(k % n)]); };
  auto clamp = [](int v) { return std::clamp(v, -32768, 32767); };
  const int volume = 77, buffer = 1001;
  const long total = 2 * (2 * n + 500);  // past the seam twice
  long frame = 0, wrong = 0;
  while (frame < total) {
    std::vector<std::int16_t> out(2 * buffer);
    for (int i = 0; i < buffer; ++i) out[2 * i] = out[2 * i + 1] = static_cast<std::int16_t>(i * 13 - 6000);
    m->MixInto(out.data(), buffer, volume);
    for (int i = 0; i < buffer; ++i, ++frame) {
      const long k = frame / 2;
      const int v = frame % 2 == 0 ? at(k) : (9 * (at(k) + at(k + 1)) - at(k - 1) - at(k + 2) + 8) >> 4;
      const int want = clamp(i * 13 - 6000 + ((v * volume) >> 7));
      wrong += out[2 * i] != want || out[2 * i + 1] != want;
    }
  }
  EXPECT_EQ(wrong, 0) << "frames off, of " << total;
}

TEST_F(PcmMusicTest, ALoopGoesOnWithoutASeamAndReadsTheFileInLargePieces) {
  // Five seconds of a ramp at 44.1 kHz, looped for ten: every frame the next one of the file.
  std::vector<std::int16_t> ramp(5 * 44100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i % 30011);
  WriteWav(dir_ / "ramp.wav", 44100, 1, ramp);
  auto m = PcmMusic::Open(dir_ / "ramp.wav", 44100, true);
  ASSERT_TRUE(m);
  const long before = ReadCalls();
  size_t next = 0;
  int wrong = 0;
  for (int buffer = 0; buffer < 10 * 44100 / 2048; ++buffer) {
    const std::vector<std::int16_t> out = Mix(*m, 2048);
    for (size_t i = 0; i < 2048; ++i, next = (next + 1) % ramp.size())
      if (out[2 * i] != ramp[next]) ++wrong;
  }
  const long reads = ReadCalls() - before;
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(m->ended());
  ASSERT_GE(before, 0) << "no /proc/self/io";
  // 441 000 frames in pieces of kReadFrames, and the count's own reads.
  EXPECT_LE(reads, 441000 / PcmMusic::kReadFrames + 4) << "read calls for ten seconds of music";
}

}  // namespace
}  // namespace jade
