#pragma once
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <SDL_mixer.h>
#endif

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

// The audio device. Opening never fails the app: without a sound card (a server, CI) it logs why
// and a silent device saying so is installed instead. While open, it is the process's AudioDevice.
//
// On the desktop it mixes its own sounds on SDL's audio callback: the effects are short WAVs
// held at the device's format, the music (a long PCM WAV) is read from its file a large piece at
// a time (pcm_music.h). A mixing library would cost megabytes of decoders the game never uses.
// The page plays through SDL_mixer instead (sdl_audio_mixer.cpp), whose music is Ogg.
//
// A source's own clip of kStreamBytes or more streams rather than being decoded whole: a minute
// of music at the device's format is over 10 MB and takes a tenth of a second to convert. On the
// page an Ogg clip at any size streams too.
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
  // The volume (of kMaxVolume) of the lowest channel sounding, or -1; for tests.
  int soundingVolume() const;
  static constexpr int kMaxVolume = 128;
  // The source whose clip streams now, if any.
  const AudioSource* streamingSource() const { return stream_.source; }

  static constexpr std::uintmax_t kStreamBytes = 1u << 20;
  // Frames per buffer: 46 ms at 44.1 kHz. The device's cost is mostly its thread waking once per
  // buffer, so a smaller one costs more; an effect starts at the next buffer, within 46 ms of the
  // press plus the device's own buffer: under the tenth of a second at which a sound stops feeling
  // like part of the press it answers.
  static constexpr int kBufferFrames = 2048;

#ifndef __EMSCRIPTEN__
  // Buffers mixed so far (read from any thread); for the measure of an effect's start.
  long buffersMixed() const { return buffers_.load(std::memory_order_relaxed); }
  // SDL's device, for tests that hold its lock to start several sounds in one buffer.
  SDL_AudioDeviceID device() const { return device_; }
#endif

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
  // A PCM music file mixed by the audio thread (pcm_music.h); false when it is none.
  bool PlayPcm(const AudioSource& source);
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
#ifdef __EMSCRIPTEN__
    Mix_Music* music = nullptr;  // kept for the next play of the same file
    std::filesystem::path file;
#endif
  } stream_;

#ifndef __EMSCRIPTEN__
  // A sound on one of the mixer's channels; the audio thread reads and ends it under the device's
  // lock, the chunk it plays held by its Voice (or by `hold` until the channel is used again).
  struct Channel {
    const std::int16_t* frames = nullptr;  // stereo
    size_t length = 0, at = 0;
    bool loop = false;
    bool playing = false;
    int volume = kMaxVolume;
    std::shared_ptr<SdlChunk> hold;
  };
  static void Fill(void* self, Uint8* stream, int bytes);
  int FreeChannel() const;
  void SetVolume(int channel, int volume);
  void Halt(int channel);
  bool ChannelPlaying(int channel) const;

  SDL_AudioDeviceID device_ = 0;
  std::vector<Channel> channels_;  // under the device's lock once it runs
  std::unique_ptr<PcmMusic> pcm_;  // mixed by the audio thread while set (under the lock)
  std::atomic<int> pcmVolume_{0};
  std::atomic<long> buffers_{0};
#endif
};

}  // namespace jade
