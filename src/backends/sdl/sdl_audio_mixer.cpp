// The page's audio device: SDL_mixer, linked in (its music is Ogg, which the mixer decodes). The
// desktop mixes its own (sdl_audio.cpp).
#ifdef __EMSCRIPTEN__
#include "backends/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/log.h"

namespace jade {

namespace {

// An Ogg file: it decodes to ten times its bytes or more.
bool Compressed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, sizeof magic) && std::memcmp(magic, "OggS", sizeof magic) == 0;
}

// The mixer's calls, in one table.
struct MixerApi {
  int (*OpenAudio)(int, Uint16, int, int) = nullptr;
  void (*CloseAudio)() = nullptr;
  int (*AllocateChannels)(int) = nullptr;
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int) = nullptr;
  void (*FreeChunk)(Mix_Chunk*) = nullptr;
  Mix_Music* (*LoadMUS)(const char*) = nullptr;
  void (*FreeMusic)(Mix_Music*) = nullptr;
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
  int (*HaltChannel)(int) = nullptr;
  int (*Playing)(int) = nullptr;
  int (*GroupAvailable)(int) = nullptr;
  int (*Volume)(int, int) = nullptr;
  int (*PlayMusic)(Mix_Music*, int) = nullptr;
  int (*HaltMusic)() = nullptr;
  int (*PlayingMusic)() = nullptr;
  int (*VolumeMusic)(int) = nullptr;
  bool ok = false;
  std::string error;

  MixerApi()
      : OpenAudio(&Mix_OpenAudio),
        CloseAudio(&Mix_CloseAudio),
        AllocateChannels(&Mix_AllocateChannels),
        LoadWAV_RW(&Mix_LoadWAV_RW),
        FreeChunk(&Mix_FreeChunk),
        LoadMUS(&Mix_LoadMUS),
        FreeMusic(&Mix_FreeMusic),
        PlayChannelTimed(&Mix_PlayChannelTimed),
        HaltChannel(&Mix_HaltChannel),
        Playing(&Mix_Playing),
        GroupAvailable(&Mix_GroupAvailable),
        Volume(&Mix_Volume),
        PlayMusic(&Mix_PlayMusic),
        HaltMusic(&Mix_HaltMusic),
        PlayingMusic(&Mix_PlayingMusic),
        VolumeMusic(&Mix_VolumeMusic),
        ok(true) {}
};

// Reached only once a sound output is in sight; every later use is on an open device.
const MixerApi& Mix() {
  static const MixerApi api;
  return api;
}

}  // namespace

// What an AudioClip's backendData holds; freed by the device before it closes the mixer, even
// while the clip lives on.
struct SdlChunk {
  Mix_Chunk* chunk = nullptr;
  const SdlAudio* owner = nullptr;
  ~SdlChunk() {
    if (chunk) Mix().FreeChunk(chunk);
  }
};

namespace {
constexpr int kChannels = 32;
constexpr int kMaxChannels = 128;

// A page always has a way to sound (the browser may still keep it silent until a press).
bool SoundOutputInSight() { return true; }

}  // namespace

SdlAudio::SdlAudio() {
  if (!SoundOutputInSight()) {
    error_ = "no sound card or sound server found";
  } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
  } else {
    subsystem_ = true;
    if (!Mix().ok) {
      error_ = Mix().error;
    } else if (Mix().OpenAudio(44100, AUDIO_S16SYS, 2, kBufferFrames) == 0) {
      open_ = true;
      generations_.assign(static_cast<size_t>(Mix().AllocateChannels(kChannels)), 0);
    } else {
      error_ = Mix_GetError();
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
  if (open_) {
    StopStream();
    if (stream_.music) Mix().FreeMusic(stream_.music);
    Mix().HaltChannel(-1);
    for (auto& weak : chunks_)
      if (auto c = weak.lock()) {
        if (c->chunk) Mix().FreeChunk(c->chunk);
        c->chunk = nullptr;
        c->owner = nullptr;
      }
    Mix().CloseAudio();
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last one out frees SDL's globals too (hints, error buffers).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

float SdlAudio::Gain(const AudioSource& source, float scale) {
  return source.mute() ? 0.0f : std::clamp(source.volume() * scale, 0.0f, 1.0f);
}

std::shared_ptr<SdlChunk> SdlAudio::ChunkOf(const AudioClip& clip) {
  if (auto held = std::static_pointer_cast<SdlChunk>(clip.backendData); held && held->owner == this)
    return held->chunk ? held : nullptr;  // a failed load is logged once
  auto held = std::make_shared<SdlChunk>();
  held->owner = this;
  // The file is closed here: SDL_mixer 2.6 leaks it when asked to close a file it cannot decode.
  if (SDL_RWops* file = SDL_RWFromFile(clip.file.c_str(), "rb")) {
    held->chunk = Mix().LoadWAV_RW(file, 0);
    SDL_RWclose(file);
  }
  if (!held->chunk) Log::Write("Sound unavailable: " + clip.file.string() + ": " + Mix_GetError());
  clip.backendData = held;
  std::erase_if(chunks_, [](const std::weak_ptr<SdlChunk>& w) { return w.expired(); });
  chunks_.push_back(held);
  return held->chunk ? held : nullptr;
}

bool SdlAudio::Live(const Voice& v) const {
  return v.channel >= 0 && static_cast<size_t>(v.channel) < generations_.size() &&
         generations_[static_cast<size_t>(v.channel)] == v.generation && Mix().Playing(v.channel);
}

SdlAudio::Voice SdlAudio::Start(std::shared_ptr<SdlChunk> chunk, bool loop, float gain, float scale) {
  int channel = Mix().GroupAvailable(-1);
  if (channel < 0 && static_cast<int>(generations_.size()) < kMaxChannels) {
    // Every channel busy: a burst of effects; make room rather than drop the sound.
    generations_.resize(static_cast<size_t>(Mix().AllocateChannels(static_cast<int>(generations_.size()) * 2)), 0);
    channel = Mix().GroupAvailable(-1);
  }
  if (channel < 0) return {};
  // The volume first, so the sound never starts at the channel's previous one.
  Mix().Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
  if (Mix().PlayChannelTimed(channel, chunk->chunk, loop ? -1 : 0, -1) < 0) return {};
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
  if (ec || (bytes < kStreamBytes && !Compressed(clip.file))) return false;
  StopStream();
  if (PlayPcm(source)) return true;
  if (!stream_.music || stream_.file != clip.file) {
    if (stream_.music) Mix().FreeMusic(stream_.music);
    stream_.music = Mix().LoadMUS(clip.file.c_str());
    stream_.file = clip.file;
    if (!stream_.music) {
      Log::Write("Music stream unavailable: " + clip.file.string() + ": " + Mix_GetError() + "; decoding it whole");
      return false;
    }
  }
  Mix().VolumeMusic(static_cast<int>(std::lround(Gain(source, 1) * MIX_MAX_VOLUME)));
  if (Mix().PlayMusic(stream_.music, source.loop ? -1 : 1) != 0) return false;
  stream_.source = &source;
  return true;
}

bool SdlAudio::PlayPcm(const AudioSource&) { return false; }  // the page's music is Ogg

void SdlAudio::StopStream() {
  if (!stream_.source) return;
  Mix().HaltMusic();
  stream_.source = nullptr;
}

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
  if (Live(it->second.main)) Mix().HaltChannel(it->second.main.channel);
  it->second.main = {};
  std::erase_if(it->second.oneShots, [&](const Voice& s) { return !Live(s); });
}

bool SdlAudio::IsPlaying(const AudioSource& source) const {
  if (stream_.source == &source) return Mix().PlayingMusic() != 0;
  auto it = voices_.find(&source);
  return it != voices_.end() && Live(it->second.main);
}

void SdlAudio::SourceChanged(const AudioSource& source) {
  if (stream_.source == &source) {
    Mix().VolumeMusic(static_cast<int>(std::lround(Gain(source, 1) * MIX_MAX_VOLUME)));
  }
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  if (Live(it->second.main))
    Mix().Volume(it->second.main.channel, static_cast<int>(std::lround(Gain(source, 1) * MIX_MAX_VOLUME)));
  for (const Voice& s : it->second.oneShots)
    if (Live(s)) Mix().Volume(s.channel, static_cast<int>(std::lround(Gain(source, s.scale) * MIX_MAX_VOLUME)));
}

void SdlAudio::SourceGone(const AudioSource& source) {
  if (stream_.source == &source) StopStream();
  auto it = voices_.find(&source);
  if (it == voices_.end()) return;
  if (Live(it->second.main)) Mix().HaltChannel(it->second.main.channel);
  for (const Voice& s : it->second.oneShots)
    if (Live(s)) Mix().HaltChannel(s.channel);
  voices_.erase(it);
}

int SdlAudio::channelsPlaying() const { return open_ ? Mix().Playing(-1) : 0; }

int SdlAudio::soundingVolume() const {
  for (int ch = 0; open_ && ch < static_cast<int>(generations_.size()); ++ch)
    if (Mix().Playing(ch)) return Mix().Volume(ch, -1);
  return -1;
}

}  // namespace jade
#endif  // __EMSCRIPTEN__
