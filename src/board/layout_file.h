#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// A layout file as written: `<set layers="N"><layer id="0"><tile x y s type/>...</layer>...</set>`.
// Plain data in document order; nothing is created or relabelled here.
struct LayoutTileRecord {
  float x = 0;
  float y = 0;
  int s = 0;         // drawing order
  std::string type;  // one of the 42 face names
};

struct LayoutLayerRecord {
  std::string idText;  // the attribute as written: the loader finds "Layer " + idText
  int id = 0;          // the same as a number, 0 to layers - 1
  std::vector<LayoutTileRecord> tiles;
};

struct LayoutData {
  int layers = 0;
  std::vector<LayoutLayerRecord> layerElements;  // may be fewer than `layers`; ids may repeat

  int TileCount() const;
};

// Either a whole layout or the first thing found wrong with it, never a partial result.
struct LayoutReadResult {
  std::optional<LayoutData> layout;
  std::string error;  // empty when `layout` holds a value

  explicit operator bool() const { return layout.has_value(); }
};

// Limits no real layout comes near (the largest shipped board has 144 tiles on 5 layers, all
// within 6 units of the origin). Beyond them a file is a typo or hostile: thousands of tiles
// stall the frame that builds the board and every free test after it, and far-off places put
// tiles where no camera fit can show them.
inline constexpr int kMaxLayoutLayers = 64;
inline constexpr int kMaxLayoutTiles = 576;         // four times the largest board
inline constexpr float kMaxLayoutCoordinate = 100;  // |x| and |y|, world units
// The largest shipped file is under 8 KB and 576 tiles take about 35 KB; without a cap a file of
// blanks or attributes would be read and parsed whole, gigabytes of it, in one frame.
inline constexpr std::size_t kMaxLayoutFileBytes = std::size_t{1} << 20;

// Parses and validates the XML text: a layout within the limits above with an even, non-zero
// number of tiles, since tiles leave the board in pairs; a text over kMaxLayoutFileBytes is refused
// unparsed. Numbers are read with std::from_chars, so the result does not depend on the process
// locale.
LayoutReadResult ParseLayout(std::string_view xmlText);
// Reads only a regular file (or a link to one) of at most kMaxLayoutFileBytes: anything else, a
// FIFO, a device or a folder, is refused from what it is, without a byte read or a wait.
LayoutReadResult ReadLayoutFile(const std::filesystem::path& file);

}  // namespace jade
