// From an effect's play to the end of the first audio buffer that carries it, on SDL's dummy audio
// driver with the music playing (the main menu's case): the wait for the next buffer, which the
// buffer's size sets. A sound card adds its own buffer on top (about one more of ours).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "backends/headless/headless_app.h"
#include "backends/sdl/sdl_audio.h"
#include "engine/audio.h"
#include "engine/resources.h"

namespace jade {
namespace {

void BM_EffectStart(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Resources::SetRoot(JADE_TEST_ASSETS);
  HeadlessApp app;
  {
    SdlAudio audio;
    if (!audio.available()) {
      state.SkipWithError(audio.error().c_str());
      return;
    }
    AudioSource* music = app.engine().CreateNode("music")->AddComponent<AudioSource>();
    music->clip = AudioClip::Load("Sounds/music");
    music->loop = true;
    music->Play();
    AudioSource* effects = app.engine().CreateNode("effects")->AddComponent<AudioSource>();
    AudioClipPtr touch = AudioClip::Load("Sounds/touch");
    double worst = 0;
    int n = 0;
    for (auto _ : state) {
      // A press at no particular moment of the buffer.
      std::this_thread::sleep_for(std::chrono::microseconds(3700 * (n++ % 13)));
      const long mixed = audio.buffersMixed();
      const auto pressed = std::chrono::steady_clock::now();
      effects->PlayOneShot(touch);
      while (audio.buffersMixed() == mixed) std::this_thread::sleep_for(std::chrono::microseconds(200));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
      worst = std::max(worst, ms);
      state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["buffer_ms"] = 1000.0 * SdlAudio::kBufferFrames / 44100;
    music->node().Destroy();
    effects->node().Destroy();
    app.Step();
  }
  Resources::ClearCache();
}
BENCHMARK(BM_EffectStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(26);

}  // namespace
}  // namespace jade
