#include "engine/audio.h"

#include "engine/log.h"
#include "engine/resources.h"

namespace jade {

namespace {
AudioDevice*& Installed() {
  static AudioDevice* device = nullptr;
  return device;
}
NullAudioDevice& Silent() {
  static NullAudioDevice device;
  return device;
}

// A source on a node that is on its way out (a duplicate manager's copy) must not start.
bool Leaving(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (p->destroyed()) return true;
  return false;
}
}  // namespace

AudioClipPtr AudioClip::Load(std::string_view path) {
  std::filesystem::path p(path);
  bool safe = !p.is_absolute();
  for (const auto& part : p)
    if (part == "..") safe = false;
  std::filesystem::path file = Resources::Root() / (std::string(path) + ".wav");
  std::error_code ec;
  // A build may ship a clip compressed (the web build's music); the mixer reads either.
  if (safe && !std::filesystem::is_regular_file(file, ec)) {
    std::filesystem::path ogg = file;
    ogg.replace_extension(".ogg");
    if (std::filesystem::is_regular_file(ogg, ec)) file = ogg;
  }
  if (!safe || !std::filesystem::is_regular_file(file, ec)) {
    Log::Write("Audio clip not found: " + std::string(path));
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = file.stem().string();
  clip->file = file;
  return clip;
}

AudioDevice& AudioDevice::Current() {
  AudioDevice* d = Installed();
  return d ? *d : Silent();
}

void AudioDevice::Install(AudioDevice* device) { Installed() = device; }

void AudioSource::SetVolume(float v) {
  if (v == volume_) return;
  volume_ = v;
  AudioDevice::Current().SourceChanged(*this);
}

void AudioSource::SetMute(bool on) {
  if (on == mute_) return;
  mute_ = on;
  AudioDevice::Current().SourceChanged(*this);
}

void AudioSource::Play() {
  if (clip) AudioDevice::Current().Play(*this);
}

void AudioSource::Stop() { AudioDevice::Current().Stop(*this); }

bool AudioSource::isPlaying() const { return AudioDevice::Current().IsPlaying(*this); }

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (oneShot) AudioDevice::Current().PlayOneShot(*this, *oneShot, volumeScale);
}

void AudioSource::Start() {
  if (playOnStart && !Leaving(node())) Play();
}

void AudioSource::OnDestroy() { AudioDevice::Current().SourceGone(*this); }

}  // namespace jade
