#include "scenes/sound_manager_builder.h"

#include "audio/sound_manager.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "text/pref_keys.h"

namespace jade {

void CreateSoundManager(Engine& engine) {
  NodePtr root = engine.CreateNode("SoundManager");
  NodePtr musicNode = engine.CreateNode("Music", root.get());
  auto* music = musicNode->AddComponent<AudioSource>();
  music->clip = AudioClip::Load("Sounds/music");
  music->loop = true;
  music->playOnStart = true;
  // A starting volume only; the stored preference is not read here.
  music->SetVolume(PrefKeys::MUSIC_VOLUME_DEFAULT);
  NodePtr soundNode = engine.CreateNode("Sound", root.get());
  auto* sound = soundNode->AddComponent<AudioSource>();

  auto* manager = root->AddComponent<SoundManager>();
  // These fields are filled after AddComponent, so the manager's Awake cannot count on them.
  manager->audioMusic = music;
  manager->audioSound = sound;
  manager->touch = AudioClip::Load("Sounds/touch");
  manager->shuh = AudioClip::Load("Sounds/shuh");
  manager->box = AudioClip::Load("Sounds/box");
  manager->move = AudioClip::Load("Sounds/move");
  manager->select = AudioClip::Load("Sounds/select");
  manager->hint = AudioClip::Load("Sounds/hint");
}

}  // namespace jade
