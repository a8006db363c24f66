#pragma once
// Music from a 16-bit PCM WAV file for the mixer's music hook: read from the file a large piece
// at a time and brought to the device's 16-bit stereo at its rate by the cheapest exact means
// (copied, or doubled in rate by a 4-tap half-band filter), so a buffer costs a few microseconds
// and no read of the file. Any other file is not taken (Open gives null): it is decoded whole.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace jade {

class PcmMusic {
 public:
  // A file of 1 or 2 channels at `deviceRate` or half of it; null for any other.
  static std::unique_ptr<PcmMusic> Open(const std::filesystem::path& file, int deviceRate, bool loop);
  ~PcmMusic();
  PcmMusic(const PcmMusic&) = delete;
  PcmMusic& operator=(const PcmMusic&) = delete;

  // Adds `frames` stereo frames to `out` at `volume` of 128, saturating; after the end of a
  // file that does not loop, adds nothing.
  void MixInto(std::int16_t* out, int frames, int volume);
  // Read from any thread while another mixes.
  bool ended() const { return ended_.load(std::memory_order_relaxed); }

  // Frames read from the file at a time: 1.5 s of 22.05 kHz music.
  static constexpr int kReadFrames = 32768;

 private:
  PcmMusic() = default;
  // The next source frame into `s` (both channels; a mono file's twice).
  void Next(std::int16_t s[2]);
  bool Refill();

  std::FILE* file_ = nullptr;
  long dataStart_ = 0;
  std::uint32_t dataFrames_ = 0, readFrames_ = 0;  // of the file's data: all, read so far
  int channels_ = 1;
  bool twice_ = false;  // the file is at half the device's rate
  bool loop_ = false;
  std::atomic<bool> ended_{false};
  bool drained_ = false;  // the file's data is all read (and it does not loop)
  int pastEnd_ = 0;       // frames of silence taken after it
  std::vector<std::int16_t> buffer_;
  size_t at_ = 0, have_ = 0;  // frames of buffer_ used, held
  // Four source frames about the output: [0] before, [1] now, [2] and [3] after.
  std::int16_t window_[4][2] = {};
  bool half_ = false;  // the next output frame lies between window_[1] and window_[2]
};

}  // namespace jade
