#include "audio/sound_manager.h"

#include "audio/event_manager.h"
#include "engine/log.h"

namespace jade {

namespace {
using SoundHandler = EventManager::SoundEvent;
using SoundVolumeHandler = EventManager::SoundVolumeEvent;
using MusicVolumeHandler = EventManager::MusicVolumeEvent;
}  // namespace

void SoundManager::Awake() {
  if (instance && instance != this) {
    // Keeps OnEnable and OnDisable of this extra instance away from the hub, so one sound name is
    // not played twice.
    duplicate_ = true;
    node().Destroy();
    return;
  }
  instance = this;
  node().DontDestroyOnLoad();
  if (AudioDevice& device = AudioDevice::Current(); !device.available())
    Log::Write("Sound: " + device.status() + "; the game runs silent");
}

void SoundManager::OnDestroy() {
  // A duplicate going away must leave the pointer to the surviving instance alone.
  if (instance == this) instance = nullptr;
}

void SoundManager::OnEnable() {
  if (!duplicate_) Subscribe(true);
}

void SoundManager::OnDisable() {
  if (!duplicate_) Subscribe(false);
}

void SoundManager::Subscribe(bool on) {
  // Handlers compare by receiver and method, so the ones built here for removal equal those added
  // earlier.
  auto sound = SoundHandler::Bind<&SoundManager::OnSound>(this);
  auto soundVolume = SoundVolumeHandler::Bind<&SoundManager::OnSoundVolume>(this);
  auto musicVolume = MusicVolumeHandler::Bind<&SoundManager::OnMusicVolume>(this);
  if (on) {
    EventManager::OnSoundEvent.Subscribe(sound);
    EventManager::OnSoundVolumeEvent.Subscribe(soundVolume);
    EventManager::OnMusicVolumeEvent.Subscribe(musicVolume);
  } else {
    EventManager::OnSoundEvent.Unsubscribe(sound);
    EventManager::OnSoundVolumeEvent.Unsubscribe(soundVolume);
    EventManager::OnMusicVolumeEvent.Unsubscribe(musicVolume);
  }
}

void SoundManager::Enable() {
  // Flips first, so mute follows the new state: true becomes false and mutes both sources.
  soundEnabled = !soundEnabled;
  const bool mute = !soundEnabled;
  if (audioSound) audioSound->SetMute(mute);
  if (audioMusic) audioMusic->SetMute(mute);
}

void SoundManager::OnSound(const std::string& name) {
  const AudioClipPtr* clip = nullptr;
  if (name == "touch")
    clip = &touch;
  else if (name == "shuh")
    clip = &shuh;
  else if (name == "box")
    clip = &box;
  else if (name == "move")
    clip = &move;
  else if (name == "select")
    clip = &select;
  else if (name == "hint")
    clip = &hint;
  else if (name == "enable")
    Enable();
  // The pointer is still null for "enable" and for unknown names, which play nothing.
  if (clip && audioSound) audioSound->PlayOneShot(*clip, 1.0f);
}

void SoundManager::OnSoundVolume(float volume) {
  if (audioSound) audioSound->SetVolume(volume);
}

void SoundManager::OnMusicVolume(float volume) {
  if (audioMusic) audioMusic->SetVolume(volume);
}

}  // namespace jade
