/*
 * Passes each call straight to its static event, whose listeners run in subscription order before
 * the call returns.
 */
#include "audio/event_manager.h"

namespace jade {

void EventManager::Sound(const std::string& name) { OnSoundEvent.Raise(name); }
void EventManager::SoundVolume(float volume) { OnSoundVolumeEvent.Raise(volume); }
void EventManager::MusicVolume(float volume) { OnMusicVolumeEvent.Raise(volume); }

void EventManager::Reset() {
  OnSoundEvent.Clear();
  OnSoundVolumeEvent.Clear();
  OnMusicVolumeEvent.Clear();
}

}  // namespace jade
