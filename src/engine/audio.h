#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"

namespace jade {

// A sound on disk ("Sounds/touch" is Sounds/touch.wav under the assets folder). The device
// attaches its decoded data through `backendData` on first use.
struct AudioClip {
  std::string name;
  std::filesystem::path file;
  mutable std::shared_ptr<void> backendData;

  // Null (and a log line) when the file is missing.
  static std::shared_ptr<const AudioClip> Load(std::string_view path);
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioSource;

// What turns sources into sound. One device serves the whole process; until a backend installs
// its own, a silent one answers, so the game runs (silent) on a machine without a sound card.
// Every call comes from the frame loop's thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool available() const = 0;
  // Why there is no sound, when there is none.
  virtual std::string status() const { return available() ? "ok" : "no audio device"; }

  // A play of `clip` that overlaps the source's other plays; heard at the source's volume times
  // `volumeScale`, and not at all while the source is muted.
  virtual void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volumeScale) = 0;
  // Starts the source's own clip from the beginning (looping when the source says so).
  virtual void Play(const AudioSource& source) = 0;
  virtual void Stop(const AudioSource& source) = 0;
  virtual bool IsPlaying(const AudioSource& source) const = 0;
  // The source's volume or mute flag changed: plays under way follow at once.
  virtual void SourceChanged(const AudioSource& source) = 0;
  // The source goes away: its plays end.
  virtual void SourceGone(const AudioSource& source) = 0;

  static AudioDevice& Current();
  // Not owned; null puts the silent device back.
  static void Install(AudioDevice* device);
};

// Plays nothing, reports no device.
class NullAudioDevice : public AudioDevice {
 public:
  explicit NullAudioDevice(std::string why = "no audio device") : why_(std::move(why)) {}
  bool available() const override { return false; }
  std::string status() const override { return why_; }
  void PlayOneShot(const AudioSource&, const AudioClip&, float) override {}
  void Play(const AudioSource&) override {}
  void Stop(const AudioSource&) override {}
  bool IsPlaying(const AudioSource&) const override { return false; }
  void SourceChanged(const AudioSource&) override {}
  void SourceGone(const AudioSource&) override {}

 private:
  std::string why_;
};

// A sound emitter on a node: its own clip (music: set `loop` and `playOnStart`) and any number
// of overlapping one-shots. Muting silences without stopping: the clip runs on unheard.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;
  bool playOnStart = false;

  float volume() const { return volume_; }
  void SetVolume(float v);
  bool mute() const { return mute_; }
  void SetMute(bool on);

  void Play();
  void Stop();
  bool isPlaying() const;
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);

  bool WantsUpdate() const override { return false; }
  void Start() override;
  void OnDestroy() override;

 private:
  float volume_ = 1.0f;
  bool mute_ = false;
};

}  // namespace jade
