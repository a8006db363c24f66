// The music loop: a pentatonic melody on a plucked, slightly detuned bell voice over soft pad
// chords and a quiet bass, 20 bars at 75 beats per minute (64 s), with a small room.
//
// Everything is rendered into a buffer that is treated as a circle: a note that rings past the
// end is added to the start, and the room runs over the loop twice, so the last sample leads into
// the first exactly as any two neighbours do. The last bar is also a breath (the chord fades and
// the melody rests) so that the very first play starts near silence.
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "clips.h"

namespace jade::sound {

namespace {

constexpr double kRate = kMusicRate;
constexpr double kBeatSec = 60.0 / 75.0;
constexpr int kBeatsPerBar = 4;
constexpr double kBarSec = kBeatSec * kBeatsPerBar;
constexpr int kBars = 20;
constexpr double kLoopSec = kBarSec * kBars;

class Loop {
 public:
  Loop() : samples_(static_cast<size_t>(kLoopSec * kRate), 0.0) {}
  // Mixes `part` in from `startSec` on, wrapping past the end back to the start.
  void Mix(double startSec, const Buffer& part) {
    const size_t n = samples_.size();
    size_t pos = static_cast<size_t>(std::llround(startSec * kRate)) % n;
    for (double v : part) {
      samples_[pos] += v;
      if (++pos == n) pos = 0;
    }
  }
  Buffer& Samples() { return samples_; }

 private:
  Buffer samples_;
};

// exp(-t / tauSec) advanced one sample at a time by a constant factor.
class Decay {
 public:
  explicit Decay(double tauSec) : factor_(std::exp(-1.0 / (tauSec * kRate))) {}
  double Next() {
    double v = value_;
    value_ *= factor_;
    return v;
  }

 private:
  double value_ = 1.0;
  double factor_;
};

// One melody bar: tokens "E5:1.5" (note name, octave, length in beats) or "r:1" (rest).
constexpr std::string_view kMelody[kBars] = {
    "E5:1.5 D5:0.5 C5:1 A4:1",  // Am
    "C5:1.5 D5:0.5 E5:2",       // F
    "G5:1.5 E5:0.5 D5:1 C5:1",  // C
    "D5:3 r:1",                 // G
    "E5:1.5 G5:0.5 A5:1 G5:1",  // Am
    "E5:1.5 D5:0.5 C5:2",       // F
    "D5:1 E5:1 G5:1 E5:1",      // C
    "D5:2 C5:1 D5:1",           // G
    "A5:2 G5:1 E5:1",           // F
    "D5:1.5 E5:0.5 G5:2",       // G
    "E5:1 D5:1 E5:1 G5:1",      // Em
    "A5:3 r:1",                 // Am
    "C6:1.5 A5:0.5 G5:1 A5:1",  // F
    "G5:1.5 E5:0.5 D5:2",       // G
    "E5:1 G5:1 C5:1 D5:1",      // C
    "C5:3 r:1",                 // C
    "A4:1 C5:1 E5:1 G5:1",      // Am
    "A5:2 G5:1 E5:1",           // F
    "D5:2 E5:1 D5:1",           // G
    "G4:2 r:2",                 // G, the breath before the loop starts again
};

struct Chord {
  int firstBar;
  int bars;
  int bass;  // MIDI note of the root, low octave
  int tones[4];
};

// Pad chords, voiced close around middle C so consecutive chords share tones.
constexpr Chord kChords[] = {
    {0, 1, 45, {57, 60, 64, 67}},   // Am7
    {1, 1, 41, {57, 60, 64, 65}},   // Fmaj7
    {2, 1, 48, {55, 60, 64, 67}},   // C
    {3, 1, 43, {55, 59, 62, 64}},   // G6
    {4, 1, 45, {57, 60, 64, 67}},   // Am7
    {5, 1, 41, {57, 60, 64, 65}},   // Fmaj7
    {6, 1, 48, {55, 60, 64, 67}},   // C
    {7, 1, 43, {55, 59, 62, 64}},   // G6
    {8, 1, 41, {57, 60, 64, 65}},   // Fmaj7
    {9, 1, 43, {55, 59, 62, 67}},   // G
    {10, 1, 40, {55, 59, 62, 64}},  // Em7
    {11, 1, 45, {57, 60, 64, 67}},  // Am7
    {12, 1, 41, {57, 60, 64, 65}},  // Fmaj7
    {13, 1, 43, {55, 59, 62, 67}},  // G
    {14, 2, 48, {55, 60, 64, 67}},  // C
    {16, 1, 45, {57, 60, 64, 67}},  // Am7
    {17, 1, 41, {57, 60, 64, 65}},  // Fmaj7
    {18, 2, 43, {55, 59, 62, 64}},  // G6, fading out over the last bar
};

int ParseNote(std::string_view name) {
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int semitone = kSemitone[name[0] - 'A'];
  size_t pos = 1;
  if (name[pos] == '#') {
    ++semitone;
    ++pos;
  }
  int octave = name[pos] - '0';
  return 12 * (octave + 1) + semitone;
}

// The melody voice: a few decaying partials, each doubled two cents apart.
void AddPluck(Loop& loop, double startSec, double lengthSec, int midi, double velocity) {
  struct Partial {
    double ratio, gain, decaySec;
  };
  static constexpr Partial kPartials[] = {
      {1.0, 1.0, 1.6}, {2.0, 0.32, 0.7}, {3.0, 0.10, 0.4}, {4.02, 0.04, 0.25}};
  constexpr double kDetune = 0.0012;
  constexpr double kAttack = 0.006;
  constexpr double kRelease = 0.45;
  constexpr double kTailFade = 0.1;
  const double tailSec = lengthSec + 2.2;
  const double freq = MidiToHz(midi);
  Buffer part(static_cast<size_t>(tailSec * kRate), 0.0);
  for (const Partial& p : kPartials) {
    for (double d : {kDetune, -kDetune}) {
      SineOsc osc(freq * p.ratio * (1.0 + d), kRate, 0.0);
      Decay decay(p.decaySec);
      for (size_t i = 0; i < part.size(); ++i) part[i] += 0.5 * p.gain * decay.Next() * osc.Next();
    }
  }
  // Shared shaping: soft strike, damping once the note is let go, and a fade before the cut.
  Decay release(kRelease);
  const auto releaseFrom = static_cast<size_t>(lengthSec * kRate);
  for (size_t i = 0; i < part.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = velocity;
    if (t < kAttack) env *= SmoothStep(t / kAttack);
    if (i >= releaseFrom) env *= release.Next();
    if (t > tailSec - kTailFade) env *= SmoothStep((tailSec - t) / kTailFade);
    part[i] *= env;
  }
  loop.Mix(startSec, part);
}

// Soft sustained chord tone: a fundamental with two detuned neighbours and a faint octave, slow
// swell in and out, and a gentle wobble in loudness.
void AddPadTone(Loop& loop, double startSec, double holdSec, double releaseSec, int midi,
                double gain, double wobblePhase) {
  constexpr double kAttack = 1.2;
  const double freq = MidiToHz(midi);
  Buffer part(static_cast<size_t>((holdSec + releaseSec) * kRate), 0.0);
  struct Voice {
    double ratio, gain;
  };
  static constexpr Voice kVoices[] = {{1.0, 1.0}, {1.0023, 0.5}, {0.9977, 0.5}, {2.0, 0.12}};
  for (const Voice& v : kVoices) {
    // The phase follows absolute time, so a tone held across two chords stays coherent.
    double f = freq * v.ratio;
    SineOsc osc(f, kRate, std::fmod(kTwoPi * f * startSec, kTwoPi));
    for (double& s : part) s += v.gain * osc.Next();
  }
  SineOsc wobble(0.17, kRate, wobblePhase + kTwoPi * 0.17 * startSec);
  for (size_t i = 0; i < part.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = SmoothStep(t / kAttack) * (1.0 - SmoothStep((t - holdSec) / releaseSec));
    part[i] *= gain * env * (1.0 + 0.12 * wobble.Next());
  }
  loop.Mix(startSec, part);
}

void AddBass(Loop& loop, double startSec, int midi, double velocity) {
  constexpr double kTailSec = 3.0;
  const double freq = MidiToHz(midi);
  Buffer part(static_cast<size_t>(kTailSec * kRate), 0.0);
  SineOsc fundamental(freq, kRate, 0.0);
  SineOsc second(2.0 * freq, kRate, 0.0);
  Decay body(1.1), edge(0.4);
  for (size_t i = 0; i < part.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = velocity * body.Next() * SmoothStep(t / 0.02) * SmoothStep((kTailSec - t) / 0.3);
    part[i] = env * (fundamental.Next() + 0.25 * second.Next() * edge.Next());
  }
  loop.Mix(startSec, part);
}

}  // namespace

Buffer MakeMusic() {
  Loop loop;
  XorShift rng(0x6A4DE);

  for (int bar = 0; bar < kBars; ++bar) {
    std::istringstream tokens{std::string(kMelody[bar])};
    std::string token;
    double beat = 0.0;
    while (tokens >> token) {
      size_t colon = token.find(':');
      double beats = std::strtod(token.c_str() + colon + 1, nullptr);
      std::string name = token.substr(0, colon);
      if (name != "r") {
        // A little unevenness in time and touch, the same in every build.
        double jitter = 0.012 * rng.Unit();
        double velocity = (beat == 0.0 ? 1.0 : 0.88) * (0.9 + 0.1 * rng.Unit());
        double start = bar * kBarSec + beat * kBeatSec + jitter;
        AddPluck(loop, start, beats * kBeatSec, ParseNote(name), 0.34 * velocity);
      }
      beat += beats;
    }
  }

  const size_t chordCount = std::size(kChords);
  for (size_t c = 0; c < chordCount; ++c) {
    const Chord& chord = kChords[c];
    const bool last = c + 1 == chordCount;
    double start = chord.firstBar * kBarSec;
    double hold = chord.bars * kBarSec;
    double release = 1.3;
    if (last) {
      // Fade to nothing by the loop's end instead of crossfading into the next chord.
      hold = (chord.bars - 1) * kBarSec + 0.4;
      release = kBarSec - 0.4;
    }
    for (int k = 0; k < 4; ++k)
      AddPadTone(loop, start, hold, release, chord.tones[k], 0.045, 1.7 * k + 0.3 * c);
    for (int b = 0; b < chord.bars; ++b) {
      if (last && b == chord.bars - 1) break;
      double barStart = start + b * kBarSec;
      AddBass(loop, barStart, chord.bass, 0.16);
      // From the second phrase on, the fifth on beat three keeps the bass moving.
      if (chord.firstBar + b >= 4) AddBass(loop, barStart + 2 * kBeatSec, chord.bass + 7, 0.09);
    }
  }

  Buffer& samples = loop.Samples();
  LoopReverb(samples, kRate, 0.35);
  Normalise(samples, kPeak);
  return samples;
}

}  // namespace jade::sound
