/*
 * Shapes buffers of samples and writes them as 16-bit mono WAV files. FadeEdges, Normalise and
 * LoopReverb work in place and keep the length, while WriteWav only reads. Full scale is 1.0, but
 * values may exceed it until WriteWav clamps them, so a peak set by Normalise holds only if no
 * later step raises the level.
 */
#include "dsp.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace jade::sound {

void FadeEdges(Buffer& samples, double sampleRate, double fadeInSec, double fadeOutSec) {
  const size_t n = samples.size();
  // Fades are cut to the buffer's length; in a short clip they overlap and multiply. A zero length
  // skips its loop, so nothing is divided by zero.
  const size_t in = std::min(n, static_cast<size_t>(fadeInSec * sampleRate));
  const size_t out = std::min(n, static_cast<size_t>(fadeOutSec * sampleRate));
  for (size_t i = 0; i < in; ++i) samples[i] *= SmoothStep(static_cast<double>(i) / in);
  // The last sample lands exactly on zero.
  for (size_t i = 0; i < out; ++i) samples[n - 1 - i] *= SmoothStep(static_cast<double>(i) / out);
}

void Normalise(Buffer& samples, double peak) {
  double maxAbs = 0.0;
  for (double s : samples) maxAbs = std::max(maxAbs, std::abs(s));
  // Silence is left alone, as the gain would divide by zero.
  if (maxAbs <= 0.0) return;
  const double gain = peak / maxAbs;
  for (double& s : samples) s *= gain;
}

namespace {

// A feedback echo. The delay must be at least 1, because the position wraps modulo the line's
// size.
class Comb {
 public:
  Comb(size_t delay, double feedback, double damp)
      : line_(delay, 0.0), feedback_(feedback), damp_(damp) {}
  double Process(double in) {
    double out = line_[pos_];
    // A low-pass in the feedback path: at damp 0.35 it takes 65% new and 35% old, so high tones
    // fade sooner.
    store_ = out * (1.0 - damp_) + store_ * damp_;
    line_[pos_] = in + store_ * feedback_;
    pos_ = (pos_ + 1) % line_.size();
    return out;
  }

 private:
  std::vector<double> line_;
  size_t pos_ = 0;
  double store_ = 0.0;
  double feedback_, damp_;
};

class Allpass {
 public:
  Allpass(size_t delay, double gain) : line_(delay, 0.0), gain_(gain) {}
  double Process(double in) {
    double delayed = line_[pos_];
    double out = delayed - gain_ * in;
    // Uses the same gain as the line above with the opposite sign; only then do all frequencies
    // pass equally loud.
    line_[pos_] = in + gain_ * out;
    pos_ = (pos_ + 1) % line_.size();
    return out;
  }

 private:
  std::vector<double> line_;
  size_t pos_ = 0;
  double gain_;
};

}  // namespace

void LoopReverb(Buffer& samples, double sampleRate, double wet) {
  const size_t n = samples.size();
  if (n == 0) return;
  // Delays chosen mutually prime-ish around 25..31 ms so the echoes do not ring at one pitch.
  const double scale = sampleRate / 44100.0;
  // Scaling keeps the delay times: at 22050 Hz 1116 becomes 558 samples, still about 25 ms.
  std::array<Comb, 4> combs{Comb(static_cast<size_t>(1116 * scale), 0.83, 0.35),
                            Comb(static_cast<size_t>(1188 * scale), 0.83, 0.35),
                            Comb(static_cast<size_t>(1277 * scale), 0.83, 0.35),
                            Comb(static_cast<size_t>(1356 * scale), 0.83, 0.35)};
  std::array<Allpass, 2> allpasses{Allpass(static_cast<size_t>(556 * scale), 0.5),
                                   Allpass(static_cast<size_t>(441 * scale), 0.5)};
  Buffer out(n, 0.0);
  // Plays the input twice and keeps the second pass, when the lines already hold the end of the
  // first. The tail thus runs into the start and the loop closes.
  for (size_t i = 0; i < 2 * n; ++i) {
    double in = samples[i % n];
    double sum = 0.0;
    for (Comb& c : combs) sum += c.Process(in);
    for (Allpass& a : allpasses) sum = a.Process(sum);
    if (i >= n) out[i - n] = sum * 0.25;
  }
  for (size_t i = 0; i < n; ++i) samples[i] = samples[i] * (1.0 - 0.5 * wet) + out[i] * wet;
}

namespace {

void PutU32(std::vector<unsigned char>& bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutU16(std::vector<unsigned char>& bytes, uint16_t v) {
  bytes.push_back(static_cast<unsigned char>(v));
  bytes.push_back(static_cast<unsigned char>(v >> 8));
}
// The array size accepts only four-letter literals; their final zero is not written.
void PutTag(std::vector<unsigned char>& bytes, const char (&tag)[5]) {
  bytes.insert(bytes.end(), tag, tag + 4);
}

}  // namespace

bool WriteWav(const std::filesystem::path& path, const Buffer& samples, int sampleRate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<unsigned char> bytes;
  bytes.reserve(44 + dataBytes);
  PutTag(bytes, "RIFF");
  // The size leaves out the first 8 of the 44 header bytes: 1000 samples give 2000 data bytes and
  // 2036 here.
  PutU32(bytes, 36 + dataBytes);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  PutU32(bytes, 16);
  PutU16(bytes, 1);  // PCM
  PutU16(bytes, 1);  // mono
  PutU32(bytes, static_cast<uint32_t>(sampleRate));
  PutU32(bytes, static_cast<uint32_t>(sampleRate) * 2);
  PutU16(bytes, 2);
  PutU16(bytes, 16);
  PutTag(bytes, "data");
  PutU32(bytes, dataBytes);
  for (double s : samples) {
    double clamped = std::clamp(s, -1.0, 1.0);
    // Without the clamp, louder samples would not fit in 16 bits. Both ends scale by 32767, so
    // -1.0 becomes -32767.
    auto v = static_cast<int16_t>(std::lround(clamped * 32767.0));
    PutU16(bytes, static_cast<uint16_t>(v));
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace jade::sound
