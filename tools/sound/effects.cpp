// The six short effect clips. Each is a few decaying partials or filtered noise, rendered at
// 44.1 kHz, faded at both ends and normalised.
#include <cmath>
#include <iterator>
#include <utility>

#include "clips.h"

namespace jade::sound {

namespace {

constexpr double kRate = kEffectRate;

Buffer Blank(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0); }

double Time(size_t i) { return static_cast<double>(i) / kRate; }

struct Partial {
  double ratio;
  double gain;
  double decaySec;
};

// A struck tone: partials at fixed ratios of `freq`, each decaying on its own, with a short
// attack so the strike is soft. Two copies a few cents apart give the slow shimmer of a bell.
void AddStrike(Buffer& out, double startSec, double freq, double gain, const Partial* partials,
               size_t partialCount, double attackSec, double detune) {
  const size_t start = static_cast<size_t>(startSec * kRate);
  for (size_t p = 0; p < partialCount; ++p) {
    const Partial& part = partials[p];
    for (int copy = 0; copy < (detune > 0.0 ? 2 : 1); ++copy) {
      double f = freq * part.ratio * (copy == 0 ? 1.0 + detune : 1.0 - detune);
      if (f >= 0.45 * kRate) continue;
      SineOsc osc(f, kRate, 0.0);
      double share = detune > 0.0 ? 0.5 : 1.0;
      for (size_t i = start; i < out.size(); ++i) {
        double t = Time(i - start);
        double env = SmoothStep(t / attackSec) * std::exp(-t / part.decaySec);
        out[i] += gain * share * part.gain * env * osc.Next();
      }
    }
  }
}

Buffer Finish(Buffer samples, double fadeIn, double fadeOut) {
  FadeEdges(samples, kRate, fadeIn, fadeOut);
  Normalise(samples, kPeak);
  return samples;
}

}  // namespace

Buffer MakeTouch() {
  // A soft tap: a low-mid body whose pitch drops a little on impact, and a faint breath of noise.
  Buffer out = Blank(0.06);
  double phase = 0.0;
  XorShift rng(0x70C4);
  Svf noiseFilter;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = Time(i);
    double freq = 1050.0 * (1.0 + 0.18 * std::exp(-t / 0.004));
    phase += kTwoPi * freq / kRate;
    double body = std::sin(phase) * std::exp(-t / 0.011);
    double overtone = 0.18 * std::sin(2.0 * phase) * std::exp(-t / 0.005);
    double noise = noiseFilter.Process(rng.Bipolar(), 2600.0, 0.9, kRate).band;
    out[i] = body + overtone + 0.35 * noise * std::exp(-t / 0.0025);
  }
  return Finish(std::move(out), 0.0008, 0.012);
}

Buffer MakeShuh() {
  // Noise through two band-pass stages whose centre follows the loudness, so the swoosh brightens
  // as it passes and dulls as it leaves.
  Buffer out = Blank(0.30);
  XorShift rng(0x5C0FF);
  Svf first, second;
  const double length = Time(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    double x = Time(i) / length;
    double shape = std::sin(std::numbers::pi * std::pow(x, 0.65));
    double env = shape * shape;
    double cutoff = 300.0 + 2300.0 * env;
    double a = first.Process(rng.Bipolar(), cutoff, 0.8, kRate).band;
    Svf::Out b = second.Process(a, cutoff * 1.1, 0.7, kRate);
    out[i] = env * (b.band + 0.3 * b.low);
  }
  return Finish(std::move(out), 0.01, 0.03);
}

Buffer MakeBox() {
  // A tile settling in a wooden tray: the inharmonic modes of a small wooden plate, damped fast
  // (higher modes faster), a dull thud of noise on contact and a faint second bounce.
  static constexpr Partial kWood[] = {
      {1.00, 1.00, 0.030}, {2.31, 0.55, 0.018}, {3.92, 0.30, 0.010}, {6.13, 0.15, 0.006}};
  Buffer out = Blank(0.15);
  AddStrike(out, 0.0, 290.0, 1.0, kWood, std::size(kWood), 0.0006, 0.0);
  AddStrike(out, 0.042, 305.0, 0.28, kWood, std::size(kWood), 0.0006, 0.0);
  XorShift rng(0xB0C5);
  Svf thud;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = Time(i);
    double noise = thud.Process(rng.Bipolar(), 1400.0, 0.7, kRate).low;
    out[i] += 0.9 * noise * std::exp(-t / 0.004);
  }
  return Finish(std::move(out), 0.0005, 0.02);
}

Buffer MakeMove() {
  // A round, low blip that slides down a fourth: things settling into place.
  Buffer out = Blank(0.11);
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = Time(i);
    double freq = 587.3 + (783.99 - 587.3) * std::exp(-t / 0.018);
    phase += kTwoPi * freq / kRate;
    double env = SmoothStep(t / 0.004) * std::exp(-t / 0.032);
    out[i] = env * (std::sin(phase) + 0.22 * std::sin(2.0 * phase) + 0.05 * std::sin(3.0 * phase));
  }
  return Finish(std::move(out), 0.001, 0.02);
}

Buffer MakeSelect() {
  // A bright, short pluck a step above the move blip, rising a little into its note.
  Buffer out = Blank(0.12);
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = Time(i);
    double freq = 1046.5 - 160.0 * std::exp(-t / 0.008);
    phase += kTwoPi * freq / kRate;
    double env = SmoothStep(t / 0.003) * std::exp(-t / 0.035);
    out[i] = env * (std::sin(phase) + 0.25 * std::sin(2.0 * phase) * std::exp(-t / 0.02) +
                    0.08 * std::sin(3.0 * phase) * std::exp(-t / 0.012));
  }
  return Finish(std::move(out), 0.001, 0.02);
}

Buffer MakeHint() {
  // Two bell notes a fifth apart (A5, then E6), the second a little softer.
  static constexpr Partial kBell[] = {
      {1.00, 1.00, 0.095}, {2.00, 0.30, 0.055}, {3.01, 0.12, 0.035}, {4.16, 0.06, 0.025}};
  Buffer out = Blank(0.40);
  AddStrike(out, 0.0, 880.0, 1.0, kBell, std::size(kBell), 0.003, 0.0009);
  AddStrike(out, 0.13, 1318.5, 0.8, kBell, std::size(kBell), 0.003, 0.0009);
  return Finish(std::move(out), 0.002, 0.08);
}

}  // namespace jade::sound
