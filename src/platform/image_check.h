#pragma once
#include <vector>

namespace jade {

// Whether the bytes are a picture the app would decode and show: a header within the picture
// budget, then (for a PNG where libpng is at hand) every row decoded into one row's memory,
// checksums and all, and nothing of the picture kept. Otherwise the installed decoder decides.
// For a check long before the picture is shown, without the whole picture's pixels in memory.
bool ImageDecodes(const std::vector<unsigned char>& bytes);

}  // namespace jade
