#pragma once
#include <string>

namespace jade {

// The audio device through SDL_mixer. Opening never fails the app: without a sound card (a
// server, CI) the game runs silent.
class SdlAudio {
 public:
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool available() const { return open_; }
  const std::string& error() const { return error_; }

 private:
  bool subsystem_ = false;
  bool open_ = false;
  std::string error_;
};

}  // namespace jade
