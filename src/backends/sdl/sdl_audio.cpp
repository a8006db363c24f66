// The desktop's audio device: SDL's audio callback and a mixer of its own.
#ifndef __EMSCRIPTEN__
#include "backends/sdl/sdl_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "backends/sdl/pcm_music.h"
#include "engine/log.h"

namespace jade {

// What an AudioClip's backendData holds: the sound as 16-bit stereo frames at the device's rate.
struct SdlChunk {
  std::vector<std::int16_t> frames;
  const SdlAudio* owner = nullptr;
  bool ok = false;
};

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 32;
constexpr int kMaxChannels = 128;

// Whether a way to a sound card is in sight: ALSA or OSS device nodes, a sound server's socket,
// or a driver or server named in the environment. Without one, trying costs ALSA's configuration
// parse at start-up and leaves SDL's device watcher waking ten times a second for the whole run.
bool SoundOutputInSight() {
#ifdef __linux__
  for (const char* chosen : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
    if (const char* v = std::getenv(chosen); v && *v) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/snd", ec))
    if (entry.path().filename().string().starts_with("pcm")) return true;
  if (fs::exists("/dev/dsp", ec)) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const fs::path dir(runtime);
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (fs::exists(dir / socket, ec)) return true;
  }
  return false;
#else
  return true;
#endif
}

std::int16_t Clamp(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// A WAV file brought to the device's format; false (SDL's error set) when it is no WAV SDL reads.
bool LoadFrames(const std::filesystem::path& file, std::vector<std::int16_t>& out) {
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.c_str(), &spec, &data, &bytes)) return false;
  SDL_AudioCVT cvt{};
  const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, kRate);
  if (built < 0) {
    SDL_FreeWAV(data);
    return false;
  }
  std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(work.data(), data, bytes);
  SDL_FreeWAV(data);
  size_t have = bytes;
  if (built == 1) {
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    have = static_cast<size_t>(cvt.len_cvt);
  }
  out.assign(have / 2, 0);
  std::memcpy(out.data(), work.data(), out.size() * 2);
  out.resize(out.size() / 2 * 2);  // whole frames
  return true;
}

}  // namespace

SdlAudio::SdlAudio() {
  if (!SoundOutputInSight()) {
    error_ = "no sound card or sound server found";
  } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
  } else {
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::Fill;
    want.userdata = this;
    // No changes allowed: SDL converts for a device that differs, so the mixer has one format.
    channels_.resize(kChannels);
    generations_.assign(kChannels, 0);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ != 0) {
      open_ = true;
      SDL_PauseAudioDevice(device_, 0);
    } else {
      error_ = SDL_GetError();
    }
  }
  if (open_) {
    Log::Write("Audio: 44100 Hz, 16-bit, stereo");
    Install(this);
  } else {
    Log::Write("Audio unavailable: " + error_);
    silent_ = std::make_unique<NullAudioDevice>("Audio unavailable: " + error_);
    Install(silent_.get());
  }
}

SdlAudio::~SdlAudio() {
  if (&Current() == this || &Current() == silent_.get()) Install(nullptr);
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // the audio thread ends here
  for (auto& weak : chunks_)
    if (auto c = weak.lock()) {
      c->frames = {};
      c->owner = nullptr;
    }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last one out frees SDL's globals too (hints, error buffers).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const int frames = bytes / 4;
  std::memset(stream, 0, static_cast<size_t>(bytes));
  if (audio->pcm_) audio->pcm_->MixInto(out, frames, audio->pcmVolume_.load(std::memory_order_relaxed));
  for (Channel& c : audio->channels_) {
    if (!c.playing) continue;
    const int volume = c.volume;
    for (int i = 0; i < frames; ++i) {
      if (c.at == c.length) {
        if (!c.loop || c.length == 0) {
          c.playing = false;
          break;
        }
        c.at = 0;
      }
      const std::int16_t* f = c.frames + 2 * c.at++;
      out[2 * i] = Clamp(out[2 * i] + ((f[0] * volume) >> 7));
      out[2 * i + 1] = Clamp(out[2 * i + 1] + ((f[1] * volume) >> 7));
    }
    // A sound that ends with the buffer's last frame is over now, not a buffer later.
    if (c.at == c.length && !c.loop) c.playing = false;
  }
  audio->buffers_.fetch_add(1, std::memory_order_relaxed);
}

int SdlAudio::FreeChannel() const {
  SDL_LockAudioDevice(device_);
  int found = -1;
  for (size_t i = 0; i < channels_.size() && found < 0; ++i)
    if (!channels_[i].playing) found = static_cast<int>(i);
  SDL_UnlockAudioDevice(device_);
  return found;
}

void SdlAudio::SetVolume(int channel, int volume) {
  SDL_LockAudioDevice(device_);
  channels_[static_cast<size_t>(channel)].volume = volume;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Halt(int channel) {
  SDL_LockAudioDevice(device_);
  channels_[static_cast<size_t>(channel)].playing = false;
  SDL_UnlockAudioDevice(device_);
}

bool SdlAudio::ChannelPlaying(int channel) const {
  SDL_LockAudioDevice(device_);
  const bool playing = channels_[static_cast<size_t>(channel)].playing;
  SDL_UnlockAudioDevice(device_);
  return playing;
}

float SdlAudio::Gain(const AudioSource& source, float scale) {
  return source.mute() ? 0.0f : std::clamp(source.volume() * scale, 0.0f, 1.0f);
}

std::shared_ptr<SdlChunk> SdlAudio::ChunkOf(const AudioClip& clip) {
  if (auto held = std::static_pointer_cast<SdlChunk>(clip.backendData); held && held->owner == this)
    return held->ok ? held : nullptr;  // a failed load is logged once
  auto held = std::make_shared<SdlChunk>();
  held->owner = this;
  held->ok = LoadFrames(clip.file, held->frames);
  if (!held->ok) Log::Write("Sound unavailable: " + clip.file.string() + ": " + SDL_GetError());
  clip.backendData = held;
  std::erase_if(chunks_, [](const std::weak_ptr<SdlChunk>& w) { return w.expired(); });
  chunks_.push_back(held);
  return held->ok ? held : nullptr;
}

bool SdlAudio::Live(const Voice& v) const {
  return v.channel >= 0 && static_cast<size_t>(v.channel) < generations_.size() &&
         generations_[static_cast<size_t>(v.channel)] == v.generation && ChannelPlaying(v.channel);
}

SdlAudio::Voice SdlAudio::Start(std::shared_ptr<SdlChunk> chunk, bool loop, float gain, float scale) {
  int channel = FreeChannel();
  if (channel < 0 && static_cast<int>(channels_.size()) < kMaxChannels) {
    // Every channel busy: a burst of effects; make room rather than drop the sound.
    channel = static_cast<int>(channels_.size());
    SDL_LockAudioDevice(device_);
    channels_.resize(channels_.size() * 2);
    SDL_UnlockAudioDevice(device_);
    generations_.resize(channels_.size(), 0);
  }
  if (channel < 0) return {};
  SDL_LockAudioDevice(device_);
  Channel& c = channels_[static_cast<size_t>(channel)];
  c.frames = chunk->frames.data();
  c.length = chunk->frames.size() / 2;
  c.at = 0;
  c.loop = loop;
  c.volume = static_cast<int>(std::lround(gain * kMaxVolume));
  c.playing = c.length > 0;
  c.hold = chunk;  // freed on this thread, when the channel is next used
  SDL_UnlockAudioDevice(device_);
  unsigned generation = ++generations_[static_cast<size_t>(channel)];
  return {channel, generation, scale, std::move(chunk)};
}

void SdlAudio::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) {
  if (!open_) return;
  auto chunk = ChunkOf(clip);
  if (!chunk) return;
  Voices& v = voices_[&source];
  std::erase_if(v.oneShots, [&](const Voice& s) { return !Live(s); });
  Voice voice = Start(std::move(chunk), false, Gain(source, volumeScale), volumeScale);
  if (voice.channel >= 0) v.oneShots.push_back(voice);
}

bool SdlAudio::PlayStream(const AudioSource& source) {
  const AudioClip& clip = *source.clip;
  if (stream_.source && stream_.source != &source && IsPlaying(*stream_.source)) return false;  // taken
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(clip.file, ec);
  if (ec || bytes < kStreamBytes) return false;
  StopStream();
  return PlayPcm(source);  // any other long file is decoded whole
}

// Read a large piece at a time and brought to the device's rate cheaply, not on every buffer.
bool SdlAudio::PlayPcm(const AudioSource& source) {
  std::unique_ptr<PcmMusic> music = PcmMusic::Open(source.clip->file, kRate, source.loop);
  if (!music) return false;
  pcmVolume_ = static_cast<int>(std::lround(Gain(source, 1) * kMaxVolume));
  SDL_LockAudioDevice(device_);
  pcm_ = std::move(music);
  SDL_UnlockAudioDevice(device_);
  stream_.source = &source;
  return true;
}

void SdlAudio::StopStream() {
  if (!stream_.source) return;
  std::unique_ptr<PcmMusic> gone;
  SDL_LockAudioDevice(device_);
  gone = std::move(pcm_);
  SDL_UnlockAudioDevice(device_);
  stream_.source = nullptr;
}  // the file is closed here, off the audio thread's lock

void SdlAudio::Play(const AudioSource& source) {
  if (!open_ || !source.clip) return;
  Stop(source);
  if (PlayStream(source)) return;
  auto chunk = ChunkOf(*source.clip);
  if (!chunk) return;
  voices_[&source].main = Start(std::move(chunk), source.loop, Gain(source, 1), 1);
}

void SdlAudio::Stop(const AudioSource& source) {
  if (stream_.source == &source) StopStream();
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  if (Live(it->second.main)) Halt(it->second.main.channel);
  it->second.main = {};
  std::erase_if(it->second.oneShots, [&](const Voice& s) { return !Live(s); });
}

bool SdlAudio::IsPlaying(const AudioSource& source) const {
  if (stream_.source == &source) return pcm_ && !pcm_->ended();
  auto it = voices_.find(&source);
  return it != voices_.end() && Live(it->second.main);
}

void SdlAudio::SourceChanged(const AudioSource& source) {
  if (stream_.source == &source) pcmVolume_ = static_cast<int>(std::lround(Gain(source, 1) * kMaxVolume));
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  if (Live(it->second.main))
    SetVolume(it->second.main.channel, static_cast<int>(std::lround(Gain(source, 1) * kMaxVolume)));
  for (const Voice& s : it->second.oneShots)
    if (Live(s)) SetVolume(s.channel, static_cast<int>(std::lround(Gain(source, s.scale) * kMaxVolume)));
}

void SdlAudio::SourceGone(const AudioSource& source) {
  if (stream_.source == &source) StopStream();
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  if (Live(it->second.main)) Halt(it->second.main.channel);
  for (const Voice& s : it->second.oneShots)
    if (Live(s)) Halt(s.channel);
  voices_.erase(it);
}

int SdlAudio::channelsPlaying() const {
  if (!open_) return 0;
  SDL_LockAudioDevice(device_);
  const auto n = std::count_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.playing; });
  SDL_UnlockAudioDevice(device_);
  return static_cast<int>(n);
}

int SdlAudio::soundingVolume() const {
  if (!open_) return -1;
  SDL_LockAudioDevice(device_);
  int volume = -1;
  for (const Channel& c : channels_)
    if (c.playing) {
      volume = c.volume;
      break;
    }
  SDL_UnlockAudioDevice(device_);
  return volume;
}

}  // namespace jade
#endif  // !__EMSCRIPTEN__
