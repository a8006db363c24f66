// Checks the generated sound folder: every clip the game plays is a PCM WAV the mixer can load,
// long enough, neither clipped nor silent, and free of clicks at its edges (and at the music's
// loop point).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wav {
  int format = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  std::vector<int16_t> samples;
  double Seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Walks the RIFF chunks; returns an error text, empty on success.
std::string ReadWav(const std::filesystem::path& path, Wav& wav) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot open";
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return "not a RIFF/WAVE file";
  if (U32(bytes.data() + 4) != bytes.size() - 8) return "RIFF size does not match the file";
  bool haveFormat = false, haveData = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    uint32_t size = U32(chunk + 4);
    if (pos + 8 + size > bytes.size()) return "chunk runs past the end";
    const unsigned char* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return "short fmt chunk";
      wav.format = U16(body);
      wav.channels = U16(body + 2);
      wav.sampleRate = int(U32(body + 4));
      wav.bitsPerSample = U16(body + 14);
      if (U32(body + 8) != uint32_t(wav.sampleRate * wav.channels * wav.bitsPerSample / 8))
        return "byte rate inconsistent";
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return "data before fmt";
      if (size % 2 != 0) return "odd data size";
      wav.samples.resize(size / 2);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(U16(body + 2 * i));
      haveData = true;
    }
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) return "missing fmt or data chunk";
  return {};
}

std::filesystem::path SoundDir() { return std::filesystem::path(JADE_TEST_ASSETS) / "Sounds"; }

struct ClipCase {
  const char* name;
  int sampleRate;
  double minSec, maxSec;
};

constexpr ClipCase kClips[] = {
    {"touch.wav", 44100, 0.03, 0.12},  {"shuh.wav", 44100, 0.2, 0.45},
    {"box.wav", 44100, 0.08, 0.25},    {"move.wav", 44100, 0.04, 0.2},
    {"select.wav", 44100, 0.04, 0.2},  {"hint.wav", 44100, 0.3, 0.6},
    {"music.wav", 22050, 60.0, 180.0},
};

int Peak(const std::vector<int16_t>& s) {
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

TEST(Sounds, EveryClipIsMonoPcmOfTheRightLengthAndLevel) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    Wav wav;
    ASSERT_EQ(ReadWav(SoundDir() / c.name, wav), "");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.sampleRate, c.sampleRate);
    EXPECT_GE(wav.Seconds(), c.minSec);
    EXPECT_LE(wav.Seconds(), c.maxSec);
    int peak = Peak(wav.samples);
    // Normalised to about -1 dBFS: well above silence, never at full scale.
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 32767 / 4);
  }
}

TEST(Sounds, EffectsStartAndEndOnSilence) {
  for (const ClipCase& c : kClips) {
    if (std::string(c.name) == "music.wav") continue;
    SCOPED_TRACE(c.name);
    Wav wav;
    ASSERT_EQ(ReadWav(SoundDir() / c.name, wav), "");
    ASSERT_GT(wav.samples.size(), 2u);
    // 1% of full scale: an unfaded edge would be a step of a large fraction of the peak.
    EXPECT_LE(std::abs(int(wav.samples.front())), 328);
    EXPECT_LE(std::abs(int(wav.samples.back())), 328);
  }
}

TEST(Sounds, MusicLoopJoinsWithoutAClick) {
  Wav wav;
  ASSERT_EQ(ReadWav(SoundDir() / "music.wav", wav), "");
  const std::vector<int16_t>& s = wav.samples;
  ASSERT_GT(s.size(), 4000u);
  // The step from the last sample back to the first must look like any other step near the
  // seam, not like a cut.
  auto step = [&](size_t i) { return std::abs(int(s[(i + 1) % s.size()]) - int(s[i])); };
  long sum = 0;
  int count = 0;
  for (size_t i = s.size() - 1000; i < s.size() - 1; ++i, ++count) sum += step(i);
  for (size_t i = 0; i < 1000; ++i, ++count) sum += step(i);
  const double meanStep = double(sum) / count;
  EXPECT_LE(step(s.size() - 1), std::max(64.0, 4.0 * meanStep));
  // The first play starts from silence too, so the start itself must be quiet.
  EXPECT_LE(std::abs(int(s.front())), 328);
}

}  // namespace
