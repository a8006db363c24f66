// libFuzzer target for the layout reader: any bytes must give either a whole layout whose every
// part obeys the reader's promises (size, limits, an even and non-zero tile count), or an error
// text, and never crash, hang or leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/faces.h"
#include "board/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  jade::LayoutReadResult r = jade::ParseLayout(text);
  if (!r) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  if (!r.error.empty() || size > jade::kMaxLayoutFileBytes) std::abort();
  const jade::LayoutData& d = *r.layout;
  if (d.layers < 0 || d.layers > jade::kMaxLayoutLayers) std::abort();
  if (d.TileCount() == 0 || d.TileCount() % 2 != 0 || d.TileCount() > jade::kMaxLayoutTiles) std::abort();
  for (const jade::LayoutLayerRecord& l : d.layerElements) {
    if (l.id < 0 || l.id >= d.layers || l.idText != std::to_string(l.id)) std::abort();
    for (const jade::LayoutTileRecord& t : l.tiles) {
      if (!std::isfinite(t.x) || !std::isfinite(t.y) || !jade::IsFaceName(t.type)) std::abort();
      if (std::fabs(t.x) > jade::kMaxLayoutCoordinate || std::fabs(t.y) > jade::kMaxLayoutCoordinate) std::abort();
    }
  }
  return 0;
}
