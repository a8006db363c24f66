#pragma once
// How a deal pairs a layout's places, for the tests of the dealers.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/layout_file.h"

namespace jade::testing {

// Which places share a face: each place with the lowest place of its face, the deal's pairing.
inline std::vector<std::uint16_t> Pairing(const std::vector<std::string>& faces) {
  std::map<std::string, std::uint16_t> first;
  std::vector<std::uint16_t> out;
  for (size_t t = 0; t < faces.size(); ++t)
    out.push_back(first.try_emplace(faces[t], static_cast<std::uint16_t>(t)).first->second);
  return out;
}

// The faces as the layout's file writes them, in board order.
inline std::vector<std::string> WrittenFaces(const LayoutData& layout) {
  std::vector<std::string> faces;
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) faces.push_back(rec.type);
  return faces;
}

}  // namespace jade::testing
