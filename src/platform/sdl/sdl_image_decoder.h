#pragma once
#include <vector>

#include "platform/resources.h"

namespace jade {

// Decodes PNG and JPEG bytes with SDL2_image into RGBA pixels (Sprite::rgba), so the texture is
// made without decoding on the frame thread. Safe on any thread. Refuses what the header check
// refuses (image_header.h) before decoding, and null for bytes that do not decode.
SpritePtr DecodeImageWithSdl(const std::vector<unsigned char>& bytes);

// Makes it the HTTP client's image decoder (Http::SetImageDecoder), which house adverts use too.
void InstallSdlImageDecoder();

}  // namespace jade
