#include "platform/audio.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/resources.h"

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
  // Starts at the node itself and climbs to the root, so a source under a destroyed ancestor
  // counts as leaving too.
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
  // An unchanged value returns early, so the device hears only of real changes.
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

// The recording device.

void FakeAudioDevice::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) {
  SourceChanged(source);
  plays_.push_back({&source, clip.name, source.mute() ? 0.0f : source.volume() * volumeScale, true});
}

void FakeAudioDevice::Play(const AudioSource& source) {
  SourceChanged(source);
  SourceState& s = states_[&source];
  s.playing = true;
  s.clip = source.clip ? source.clip->name : "";
  plays_.push_back({&source, s.clip, source.mute() ? 0.0f : source.volume(), false});
}

void FakeAudioDevice::Stop(const AudioSource& source) { states_[&source].playing = false; }

bool FakeAudioDevice::IsPlaying(const AudioSource& source) const {
  auto it = states_.find(&source);
  return it != states_.end() && it->second.playing;
}

void FakeAudioDevice::SourceChanged(const AudioSource& source) {
  SourceState& s = states_[&source];
  s.volume = source.volume();
  s.mute = source.mute();
}

void FakeAudioDevice::SourceGone(const AudioSource& source) {
  states_.erase(&source);
  ++gone_;
}

std::vector<std::string> FakeAudioDevice::OneShots() const {
  std::vector<std::string> out;
  for (const PlayRecord& p : plays_)
    if (p.oneShot) out.push_back(p.clip);
  return out;
}

int FakeAudioDevice::CountOneShots(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(),
                                        [&](const PlayRecord& p) { return p.oneShot && p.clip == clip; }));
}

FakeAudioDevice::SourceState FakeAudioDevice::StateOf(const AudioSource* source) const {
  auto it = states_.find(source);
  return it != states_.end() ? it->second : SourceState{};
}

}  // namespace jade
