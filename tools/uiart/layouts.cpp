// Layout thumbnails drawn from the layout files, so a thumbnail always shows the board it opens.
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "pieces.h"

namespace uiart {
namespace {

// Turns numbered layout XML files into square PNG thumbnails and deletes numbered thumbnails that
// have no layout. WriteShapeThumbs picks files by name through LayoutNumber, ReadLayout parses one
// into a sorted tile list, and DrawThumb paints that list from first to last. DrawThumb does no
// sorting itself, so overlaps come out right only if the list arrives in drawing order. A
// malformed layout throws with its file name in the message, which stops the work before the
// cleanup step.
constexpr int kThumbSize = 256;
constexpr double kMargin = 12;
constexpr double kFaceW = 0.82, kFaceH = 1.0;
constexpr double kDepth = 0.07;  // the slab, in world units

struct PlacedTile {
  double x = 0, y = 0;
  long order = 0;
  int layer = 0;
  std::size_t index = 0;  // file order breaks ties in `order`
};

template <typename T>
T ParseNumber(std::string_view text, const std::filesystem::path& file, const char* what) {
  // Plain from_chars: the thumbnails must not depend on the machine's locale.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars accepts a minus sign but no plus sign, so "+3" would be rejected without this.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1.5" read as an int stops at the dot and throws instead of
  // becoming 1.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    throw std::runtime_error(file.string() + ": bad " + what + " \"" + std::string(text) + "\"");
  // from_chars also reads "inf" and "nan" as doubles. One such coordinate would spoil the bounds,
  // and with them the scale of the whole picture.
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value))
      throw std::runtime_error(file.string() + ": bad " + what + " \"" + std::string(text) + "\"");
  }
  return value;
}

std::vector<PlacedTile> ReadLayout(const std::filesystem::path& file) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_file(file.c_str());
  if (!parsed)
    throw std::runtime_error(file.string() + ": " + parsed.description() + " at offset " +
                             std::to_string(parsed.offset));
  pugi::xml_node set = doc.child("set");
  if (!set) throw std::runtime_error(file.string() + ": no <set> element");
  std::vector<PlacedTile> tiles;
  int layerIndex = 0;
  for (pugi::xml_node layer : set.children("layer")) {
    // The counter advances even when an id attribute replaces it, so a second layer without an id
    // gets 1 whatever the first one declared.
    int id = layerIndex++;
    if (pugi::xml_attribute a = layer.attribute("id")) id = ParseNumber<int>(a.value(), file, "layer id");
    for (pugi::xml_node t : layer.children("tile")) {
      PlacedTile p;
      pugi::xml_attribute x = t.attribute("x"), y = t.attribute("y"), s = t.attribute("s");
      if (!x || !y) throw std::runtime_error(file.string() + ": a tile without x or y");
      p.x = ParseNumber<double>(x.value(), file, "x");
      p.y = ParseNumber<double>(y.value(), file, "y");
      p.index = tiles.size();
      // Without "s" the position in the file is the drawing order. The index keeps counting across
      // layers, so later layers land on top of earlier ones.
      p.order = s ? ParseNumber<long>(s.value(), file, "s") : static_cast<long>(p.index);
      p.layer = id;
      tiles.push_back(p);
    }
  }
  // Tiles were pushed in file order, so a stable sort keeps that order for equal values and the
  // comparison can leave out the index.
  std::stable_sort(tiles.begin(), tiles.end(), [](const PlacedTile& a, const PlacedTile& b) {
    return a.order < b.order;
  });
  return tiles;
}

void DrawThumb(const std::vector<PlacedTile>& tiles, const std::filesystem::path& file) {
  using namespace palette;
  Canvas canvas(kThumbSize, kThumbSize);
  cairo_t* cr = canvas.Cr();
  if (tiles.empty()) {
    SavePng(canvas, file);
    return;
  }
  // Bounds in image orientation: world y points up, image y down.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  int minLayer = tiles.front().layer, maxLayer = tiles.front().layer;
  for (const PlacedTile& t : tiles) {
    minX = std::min(minX, t.x - kFaceW / 2);
    // The slab sticks out only to the right and down, so its depth is added to the two maximum
    // bounds and not to the minimum ones. Shadows and outlines are not counted.
    maxX = std::max(maxX, t.x + kFaceW / 2 + kDepth);
    minY = std::min(minY, -t.y - kFaceH / 2);
    maxY = std::max(maxY, -t.y + kFaceH / 2 + kDepth);
    minLayer = std::min(minLayer, t.layer);
    maxLayer = std::max(maxLayer, t.layer);
  }
  const double avail = kThumbSize - 2 * kMargin;
  // The tighter direction decides. A lone tile measures 0.89 by 1.07 with its slab, so the 232
  // available pixels give min(260.7, 216.8) = 216.8. The tile size also keeps both divisors above
  // zero.
  const double scale = std::min(avail / (maxX - minX), avail / (maxY - minY));
  // Puts the middle of the bounds at pixel 128, so the direction with room to spare is centred.
  const double offX = kThumbSize / 2.0 - scale * (minX + maxX) / 2;
  const double offY = kThumbSize / 2.0 - scale * (minY + maxY) / 2;
  const double w = kFaceW * scale, h = kFaceH * scale, depth = kDepth * scale;
  const double radius = w * 0.14;
  // Keeps outlines visible on crowded boards and thin on sparse ones: a scale of 10 gives 0.45,
  // raised to 0.8, and 216.8 gives 9.8, cut to 2.5.
  const double edgeWidth = std::clamp(scale * 0.045, 0.8, 2.5);

  const Rgb low = Hex(0x4f8d78), high = Hex(0xfff8ea);
  for (const PlacedTile& t : tiles) {
    // Height of the layer from 0 (lowest) to 1 (highest). Layers 0, 1 and 2 give 0, 0.5 and 1,
    // hence face mixes of 0.25, 0.625 and 1. A board with one layer takes 1, which avoids dividing
    // by zero.
    double k = maxLayer > minLayer ? double(t.layer - minLayer) / (maxLayer - minLayer) : 1.0;
    Rgb face = Mix(low, high, 0.25 + 0.75 * k);
    double x = offX + scale * t.x - w / 2;
    double y = offY + scale * -t.y - h / 2;
    if (t.layer > minLayer) {
      // A faint shadow on the layer below makes the step between layers visible.
      RoundedRect(cr, x + depth * 2.2, y + depth * 2.2, w, h, radius);
      SetColor(cr, kInk, 0.22);
      cairo_fill(cr);
    }
    // The slab goes first, so the face painted over it leaves just the right and bottom rims
    // showing.
    RoundedRect(cr, x + depth, y + depth, w, h, radius);
    SetColor(cr, Shade(kJadeDark, -0.2 + 0.15 * k));
    cairo_fill(cr);
    RoundedRect(cr, x, y, w, h, radius);
    // No new path is built before the stroke below, so the outline relies on this fill keeping the
    // face path.
    FillVertical(cr, y, y + h, Shade(face, 0.15), Shade(face, -0.06));
    // Higher layers get a darker, firmer edge so stacked tiles stay apart at small sizes.
    SetColor(cr, Mix(Shade(low, -0.45), kInk, k), 0.55 + 0.4 * k);
    cairo_set_line_width(cr, edgeWidth);
    cairo_stroke(cr);
  }
  SavePng(canvas, file);
}

// K from "ShapeK.xml", nullopt for any other name.
std::optional<int> LayoutNumber(const std::string& name, std::string_view prefix,
                                std::string_view suffix) {
  // Using <= demands at least one character between prefix and suffix, so plain "Shape.xml" is
  // turned down.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  std::string_view digits(name);
  digits = digits.substr(prefix.size(), digits.size() - prefix.size() - suffix.size());
  int k = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  // A number too large for int sets ec and is treated as a foreign name, not as an error.
  if (ec != std::errc() || end != digits.data() + digits.size() || k < 0) return std::nullopt;
  if (std::to_string(k) != digits) return std::nullopt;  // "Shape01" is not layout 1
  return k;
}

}  // namespace

void WriteShapeThumbs(const std::filesystem::path& layouts, const std::filesystem::path& out) {
  namespace fs = std::filesystem;
  std::map<int, fs::path> found;
  std::error_code ec;
  // The error_code form does not throw for a missing folder. It then counts as having no layouts,
  // and the cleanup below removes the numbered thumbnails.
  if (fs::is_directory(layouts, ec)) {
    for (const fs::directory_entry& e : fs::directory_iterator(layouts)) {
      if (!e.is_regular_file()) continue;
      if (auto k = LayoutNumber(e.path().filename().string(), "Shape", ".xml")) found[*k] = e.path();
    }
  }
  const fs::path thumbs = out / "ShapesThumbs";
  fs::create_directories(thumbs);
  for (const auto& [k, file] : found)
    DrawThumb(ReadLayout(file), thumbs / ("ShapeThumb" + std::to_string(k) + ".png"));
  // A thumbnail whose layout was removed would offer a board that does not exist.
  for (const fs::directory_entry& e : fs::directory_iterator(thumbs)) {
    // Names that do not fit the pattern give nullopt and are left alone, so other files may live
    // in this folder.
    auto k = LayoutNumber(e.path().filename().string(), "ShapeThumb", ".png");
    if (k && !found.contains(*k)) fs::remove(e.path());
  }
}

}  // namespace uiart
