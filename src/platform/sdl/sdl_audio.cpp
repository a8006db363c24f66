#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/log.h"

namespace jade {

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
  } else {
    subsystem_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
      open_ = true;
      Mix_AllocateChannels(32);
    } else {
      error_ = Mix_GetError();
    }
  }
  if (open_)
    Log::Write("Audio: 44100 Hz, 16-bit, stereo");
  else
    Log::Write("Audio unavailable: " + error_);
}

SdlAudio::~SdlAudio() {
  if (open_) Mix_CloseAudio();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace jade
