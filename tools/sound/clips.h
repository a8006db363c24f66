#pragma once
#include "dsp.h"

namespace jade::sound {

inline constexpr int kEffectRate = 44100;
inline constexpr int kMusicRate = 22050;
// Every clip peaks at -1 dBFS.
inline constexpr double kPeak = 0.89;

Buffer MakeTouch();
Buffer MakeShuh();
Buffer MakeBox();
Buffer MakeMove();
Buffer MakeSelect();
Buffer MakeHint();
Buffer MakeMusic();

}  // namespace jade::sound
