/*
 * Writes each play request to plays_ and keeps the latest state of each source in states_, keyed
 * by the source's address. No sound ever ends by itself: a source counts as playing from Play
 * until Stop or SourceGone. One-shots update volume and mute but leave the playing flag alone.
 */
#include "support/fake_audio_device.h"

#include <algorithm>

namespace jade {

void FakeAudioDevice::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) {
  SourceChanged(source);
  // A source at volume 0.5 with scale 0.5 is recorded with gain 0.25, and with 0 while muted.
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
  // A lookup with find adds no entry for an unknown source, which counts as not playing.
  auto it = states_.find(&source);
  return it != states_.end() && it->second.playing;
}

void FakeAudioDevice::SourceChanged(const AudioSource& source) {
  SourceState& s = states_[&source];
  s.volume = source.volume();
  s.mute = source.mute();
}

void FakeAudioDevice::SourceGone(const AudioSource& source) {
  // The entry must go with its source, because a new source may get the same address and would
  // inherit the old state. Records in plays_ keep the pointer, good for comparison but not for
  // access.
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
