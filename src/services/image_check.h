#pragma once
#include <string>
#include <vector>

#include "engine/resources.h"

namespace jade {

// Pictures from outside the app are read by libpng and libjpeg within bounds, where the build has
// them (the desktop): a header within the picture budget (image_header.h); of a PNG only the
// chunks the pixels need, no chunk beyond kMaxPngChunkBytes, and no text, colour profile or other
// ancillary chunk inflated or kept; a JPEG's markers skipped. A picture counts only when it
// decodes whole: a PNG through its end chunk with every checksum right, a JPEG through its end
// marker without a warning of missing or damaged data. `why` (when given) says what went wrong.
inline constexpr unsigned long kMaxPngChunkBytes = 1u << 20;

// Whether the bytes are a picture the app would decode and show: for a PNG where libpng is at
// hand, every row decoded into one row's memory and nothing of the picture kept; otherwise the
// installed decoder decides. For a check long before the picture is shown.
bool ImageDecodes(const std::vector<unsigned char>& bytes, std::string* why = nullptr);

#if defined(JADE_HAVE_LIBPNG) && defined(JADE_HAVE_LIBJPEG)
// The whole picture as RGBA pixels (Sprite::rgba, rows top down), or null. Safe on any thread.
SpritePtr DecodeImageWhole(const std::vector<unsigned char>& bytes, std::string* why = nullptr);
#endif

}  // namespace jade
