#pragma once
#include <string>
#include <vector>

#include "engine/resources.h"

namespace jade {

// The backend's decoder of pictures from outside: PNG and JPEG bytes into RGBA pixels
// (Sprite::rgba), so the texture is made without decoding on the frame thread. Safe on any
// thread. Refuses what the header check refuses (image_header.h) before decoding, and anything
// that does not decode whole; `why` (when given) says why. On the desktop the bounded libpng and
// libjpeg readers of image_check.h decode; in the browser SDL2_image does, on stb_image (which
// skips a PNG's ancillary chunks unread), after a check that a JPEG runs whole to its end.
SpritePtr DecodeImageWithSdl(const std::vector<unsigned char>& bytes, std::string* why = nullptr);

// Makes it the HTTP client's image decoder (Http::SetImageDecoder), which house adverts use too.
void InstallSdlImageDecoder();

}  // namespace jade
