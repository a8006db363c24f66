#pragma once
#include <string>

#include "engine/audio.h"
#include "engine/node.h"

namespace jade {

// The one component that makes sound. It listens to the event hub while enabled: sound names
// become one-shots on the effects source, volume events set the two sources' volumes, and
// "enable" toggles the mute of both. The first instance survives scene loads; any later one
// removes its own node and does nothing else.
class SoundManager : public Component {
 public:
  static SoundManager* GetInstance() { return instance; }

 private:
  static inline SoundManager* instance = nullptr;

 public:
  // Wired by the scene that holds the manager.
  AudioSource* audioMusic = nullptr;
  AudioSource* audioSound = nullptr;
  AudioClipPtr touch;
  AudioClipPtr shuh;
  AudioClipPtr box;
  AudioClipPtr move;
  AudioClipPtr select;
  AudioClipPtr hint;
  // False while everything is muted; static, so it outlasts scene loads like the instance.
  static inline bool soundEnabled = true;

  // The mute toggle: silences both sources without stopping them, or gives their sound back.
  void Enable();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

 private:
  void OnSound(const std::string& name);
  void OnSoundVolume(float volume);
  void OnMusicVolume(float volume);
  void Subscribe(bool on);

  bool duplicate_ = false;
};

}  // namespace jade
