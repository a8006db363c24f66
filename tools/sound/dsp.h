#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

namespace jade::sound {

using Buffer = std::vector<double>;

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Fixed-seed generator so every build writes the same bytes.
class XorShift {
 public:
  explicit XorShift(uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  double Bipolar() { return 2.0 * Unit() - 1.0; }

 private:
  uint64_t state_;
};

// Fixed-frequency sine by the two-term recurrence: one multiply per sample instead of a sin() call,
// which keeps the minute of music well under a second to render.
class SineOsc {
 public:
  SineOsc(double freqHz, double sampleRate, double phase) {
    double w = kTwoPi * freqHz / sampleRate;
    k_ = 2.0 * std::cos(w);
    s1_ = std::sin(phase - w);
    s2_ = std::sin(phase - 2.0 * w);
  }
  double Next() {
    double s0 = k_ * s1_ - s2_;
    s2_ = s1_;
    s1_ = s0;
    return s0;
  }

 private:
  double k_ = 0.0, s1_ = 0.0, s2_ = 0.0;
};

// Topology-preserving state variable filter: stays stable while its cutoff is swept at audio rate.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  Out Process(double in, double cutoffHz, double q, double sampleRate) {
    double g = std::tan(std::numbers::pi * std::min(cutoffHz, 0.45 * sampleRate) / sampleRate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = in - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, in - k * v1 - v2};
  }

 private:
  double ic1_ = 0.0, ic2_ = 0.0;
};

inline double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// 0 -> 0, 1 -> 1 with zero slope at both ends: attacks and releases without corners.
inline double SmoothStep(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Raised-cosine fades so a clip starts and ends on silence.
void FadeEdges(Buffer& samples, double sampleRate, double fadeInSec, double fadeOutSec);

// Scales the buffer so its largest magnitude is `peak` (of full scale).
void Normalise(Buffer& samples, double peak);

// Adds a short mono room: four damped combs and two allpasses. The buffer is treated as a loop
// (the filters run over it twice and the second pass is kept), so the tail wraps into the start.
void LoopReverb(Buffer& samples, double sampleRate, double wet);

// PCM 16-bit mono RIFF/WAVE. Values are clamped to [-1, 1] before conversion.
bool WriteWav(const std::filesystem::path& path, const Buffer& samples, int sampleRate);

}  // namespace jade::sound
