#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"

namespace jade {

// Records what would be heard, for tests: every play with the gain it starts at, and each
// source's current state. Installs itself for its lifetime.
class FakeAudioDevice : public AudioDevice {
 public:
  struct PlayRecord {
    const AudioSource* source = nullptr;
    std::string clip;
    float gain = 0;  // volume x scale, 0 while muted
    bool oneShot = false;
  };
  struct SourceState {
    float volume = 1;
    bool mute = false;
    bool playing = false;  // the source's own clip
    std::string clip;
  };

  FakeAudioDevice() { Install(this); }
  ~FakeAudioDevice() override { Install(nullptr); }
  FakeAudioDevice(const FakeAudioDevice&) = delete;
  FakeAudioDevice& operator=(const FakeAudioDevice&) = delete;

  bool available() const override { return true; }
  void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) override;
  void Play(const AudioSource& source) override;
  void Stop(const AudioSource& source) override;
  bool IsPlaying(const AudioSource& source) const override;
  void SourceChanged(const AudioSource& source) override;
  void SourceGone(const AudioSource& source) override;

  const std::vector<PlayRecord>& plays() const { return plays_; }
  // Clip names of the one-shots played, in order.
  std::vector<std::string> OneShots() const;
  int CountOneShots(std::string_view clip) const;
  // The state last reported for a source (default state for one never seen).
  SourceState StateOf(const AudioSource* source) const;
  int sourcesGone() const { return gone_; }
  void Clear() { plays_.clear(); }

 private:
  std::vector<PlayRecord> plays_;
  std::map<const AudioSource*, SourceState> states_;
  int gone_ = 0;
};

}  // namespace jade
