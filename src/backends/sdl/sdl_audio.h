#pragma once
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace jade {

struct SdlChunk;
class PcmMusic;

// The audio device through SDL_mixer. Opening never fails the app: without a sound card (a
// server, CI) it logs why and a silent device saying so is installed instead. While open, it is
// the process's AudioDevice.
//
// A source's own clip of kStreamBytes or more, or compressed (Ogg) at any size (the music),
// streams from its file through the mixer's music channel, one at a time, instead of being
// decoded whole: a minute of music at the device's format is over 10 MB and takes a tenth of a
// second to convert.
class SdlAudio : public AudioDevice {
 public:
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool available() const override { return open_; }
  std::string status() const override { return open_ ? "ok" : error_; }
  const std::string& error() const { return error_; }

  void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) override;
  void Play(const AudioSource& source) override;
  void Stop(const AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  void SourceChanged(const AudioSource& source) override;
  void SourceGone(const AudioSource& source) override;

  // Mixer channels sounding now, for tests (the music stream is not a channel).
  int channelsPlaying() const;
  // The source whose clip streams now, if any.
  const AudioSource* streamingSource() const { return stream_.source; }

  static constexpr std::uintmax_t kStreamBytes = 1u << 20;

  // Starts loading SDL_mixer on a thread of its own when a sound output is in sight, so that the
  // device opens without waiting for it; optional.
  static void PreloadMixer();

 private:
  // A play on a mixer channel; the channel's generation tells whether it is still ours. It holds
  // its sound, so a clip dropped mid-play is still heard to the end.
  struct Voice {
    int channel = -1;
    unsigned generation = 0;
    float scale = 1;
    std::shared_ptr<SdlChunk> chunk;
  };
  struct Voices {
    Voice main;
    std::vector<Voice> oneShots;
  };
  std::shared_ptr<SdlChunk> ChunkOf(const AudioClip& clip);
  Voice Start(std::shared_ptr<SdlChunk> chunk, bool loop, float gain, float scale);
  bool Live(const Voice& v) const;
  static float Gain(const AudioSource& source, float scale);
  bool PlayStream(const AudioSource& source);
  // A PCM music file through the mixer's music hook (pcm_music.h); false when it is none.
  bool PlayPcm(const AudioSource& source);
  static void MixPcm(void* self, Uint8* stream, int bytes);
  void StopStream();

  bool subsystem_ = false;
  bool open_ = false;
  std::string error_;
  std::unique_ptr<NullAudioDevice> silent_;
  std::vector<unsigned> generations_;
  std::map<const AudioSource*, Voices> voices_;
  std::vector<std::weak_ptr<SdlChunk>> chunks_;
  struct Stream {
    const AudioSource* source = nullptr;  // null while nothing streams
    Mix_Music* music = nullptr;           // kept for the next play of the same file
    std::filesystem::path file;
  } stream_;
  int rate_ = 0;             // the device's, when it takes 16-bit stereo (else 0: no PCM music)
  std::unique_ptr<PcmMusic> pcm_;  // mixed by the audio thread while hooked
  std::atomic<int> pcmVolume_{0};
};

}  // namespace jade
