// Writes the game's sound effects and music loop as WAV files into the folder given on the
// command line.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "clips.h"

namespace {

// Ties an output file name to the function that renders it. `sampleRate` goes to WriteWav as
// given, so it has to be the rate the function renders at, or the clip plays at the wrong pitch.
struct Clip {
  const char* name;
  jade::sound::Buffer (*make)();
  int sampleRate;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace jade::sound;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", outDir.c_str(), error.message().c_str());
    return 1;
  }
  const Clip clips[] = {
      {"touch.wav", MakeTouch, kEffectRate},   {"shuh.wav", MakeShuh, kEffectRate},
      {"box.wav", MakeBox, kEffectRate},       {"move.wav", MakeMove, kEffectRate},
      {"select.wav", MakeSelect, kEffectRate}, {"hint.wav", MakeHint, kEffectRate},
      {"music.wav", MakeMusic, kMusicRate},
  };
  // Clips are rendered and written one at a time, and the first failed write ends the run; files
  // written before it stay in the folder.
  for (const Clip& clip : clips) {
    if (!WriteWav(outDir / clip.name, clip.make(), clip.sampleRate)) {
      std::fprintf(stderr, "cannot write %s\n", (outDir / clip.name).c_str());
      return 1;
    }
  }
  return 0;
}
