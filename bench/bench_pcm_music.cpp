// One mixer buffer of the shipped music (22.05 kHz mono PCM) brought to the device's 44.1 kHz
// stereo by the music hook's player: what the audio thread spends on the music per wake.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "backends/sdl/pcm_music.h"

namespace jade {
namespace {

void BM_PcmMusicBuffer(benchmark::State& state) {
  auto music = PcmMusic::Open(JADE_TEST_ASSETS "/Sounds/music.wav", 44100, true);
  if (!music) {
    state.SkipWithError("no Sounds/music.wav in the assets");
    return;
  }
  std::vector<std::int16_t> buffer(2048 * 2);
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
    music->MixInto(buffer.data(), 2048, 96);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_PcmMusicBuffer);

}  // namespace
}  // namespace jade
