#include "board/layout_file.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <system_error>

#include "board/faces.h"
#include "services/atomic_file.h"
#include "engine/xml.h"

namespace jade {

namespace {

// Thrown inside the reader only; the public calls turn it into the result's error text.
struct LayoutError {
  std::string text;
};

std::string Quote(std::string_view s) {
  // Error texts go to logs and terminals: keep them short and printable.
  std::string out = "\"";
  for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (s.size() > 40) out += "...";
  return out + "\"";
}

// The pointer belongs to the XML document, so callers must copy or parse the text while that
// lives. An attribute that is present but empty passes here and is left to the parsers.
const char* Required(pugi::xml_node node, const char* name, const std::string& where) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) throw LayoutError{where + ": no " + name + " attribute"};
  return a.value();
}

int ParseInt(std::string_view text, const char* what, const std::string& where) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Tested first, since the wider check below would also catch an overflow and call it "not an
  // integer".
  if (ec == std::errc::result_out_of_range)
    throw LayoutError{where + ": " + what + " " + Quote(text) + " is out of range"};
  // from_chars stops quietly at the first character it cannot use: "12px" gives 12 with `end` at
  // the p, so only a full match counts.
  if (ec != std::errc() || end != text.data() + text.size())
    throw LayoutError{where + ": " + what + " " + Quote(text) + " is not an integer"};
  return value;
}

float ParseCoordinate(std::string_view text, const char* what, const std::string& where) {
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan" as floats. NaN would also slip past the limit check below,
  // because comparing it with anything is false.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw LayoutError{where + ": " + what + " " + Quote(text) + " is not a finite number"};
  // The limit itself is allowed: 100 passes, 100.5 does not.
  if (std::fabs(value) > kMaxLayoutCoordinate) {
    const std::string limit = std::to_string(static_cast<int>(kMaxLayoutCoordinate));
    throw LayoutError{where + ": " + what + " " + Quote(text) + " is outside -" + limit + ".." + limit};
  }
  return value;
}

// The id names a scene node by its text ("Layer " + id), so "01" or "+1" would find nothing.
int ParseLayerId(std::string_view text, int layers, const std::string& where) {
  // Nine digits reach at most 999999999, which fits an int, so ParseInt below cannot overflow.
  bool plain = !text.empty() && text.size() <= 9 && (text == "0" || text.front() != '0');
  for (char c : text) plain = plain && c >= '0' && c <= '9';
  if (!plain) throw LayoutError{where + ": id " + Quote(text) + " is not a plain decimal number"};
  int id = ParseInt(text, "id", where);
  // The text holds digits only by now, so it is shown unquoted. With 5 layers the range reads
  // 0..4; with none it would read 0..-1, hence the separate wording.
  if (id >= layers)
    throw LayoutError{where + ": id " + std::string(text) +
                      (layers == 0 ? " but the set has no layers" : " is outside 0.." + std::to_string(layers - 1))};
  return id;
}

LayoutData Read(std::string_view xmlText) {
  pugi::xml_document doc;
  if (XmlLoadResult loaded = LoadXmlDocument(doc, xmlText); !loaded)
    throw LayoutError{"not well-formed XML: " + loaded.description};
  pugi::xml_node set = doc.document_element();
  if (std::string_view(set.name()) != "set")
    throw LayoutError{"the root element is <" + std::string(set.name()).substr(0, 40) + ">, not <set>"};

  LayoutData data;
  data.layers = ParseInt(Required(set, "layers", "<set>"), "layers", "<set>");
  if (data.layers < 0) throw LayoutError{"<set>: layers " + std::to_string(data.layers) + " is negative"};
  if (data.layers > kMaxLayoutLayers)
    throw LayoutError{"<set>: layers " + std::to_string(data.layers) + " is more than " +
                      std::to_string(kMaxLayoutLayers)};

  int layerIndex = 0, tileCount = 0;
  for (pugi::xml_node layer : set.children("layer")) {
    const std::string where = "layer element " + std::to_string(layerIndex++);
    LayoutLayerRecord rec;
    rec.idText = Required(layer, "id", where);
    rec.id = ParseLayerId(rec.idText, data.layers, where);
    int tileIndex = 0;
    for (pugi::xml_node tile : layer.children("tile")) {
      const std::string at = where + " (id " + rec.idText + "), tile " + std::to_string(tileIndex++);
      if (++tileCount > kMaxLayoutTiles)
        throw LayoutError{at + ": more than " + std::to_string(kMaxLayoutTiles) + " tiles"};
      LayoutTileRecord t;
      t.x = ParseCoordinate(Required(tile, "x", at), "x", at);
      t.y = ParseCoordinate(Required(tile, "y", at), "y", at);
      t.s = ParseInt(Required(tile, "s", at), "s", at);
      t.type = Required(tile, "type", at);
      if (!IsFaceName(t.type)) throw LayoutError{at + ": type " + Quote(t.type) + " is not one of the 42 faces"};
      rec.tiles.push_back(std::move(t));
    }
    data.layerElements.push_back(std::move(rec));
  }
  // Nothing to play is no board: the player would face an empty screen with no word why.
  if (tileCount == 0) throw LayoutError{"no tiles: no <tile> element inside a <layer> element"};
  if (tileCount % 2 != 0)
    throw LayoutError{"odd tile count " + std::to_string(tileCount) + ": tiles leave the board in pairs"};
  return data;
}

}  // namespace

int LayoutData::TileCount() const {
  int n = 0;
  for (const LayoutLayerRecord& l : layerElements) n += static_cast<int>(l.tiles.size());
  return n;
}

LayoutReadResult ParseLayout(std::string_view xmlText) {
  if (xmlText.size() > kMaxLayoutFileBytes)
    return {std::nullopt, "too large (" + std::to_string(xmlText.size()) + " bytes)"};
  try {
    return {Read(xmlText), {}};
  } catch (const LayoutError& e) {
    return {std::nullopt, e.text};
  }
}

LayoutReadResult ReadLayoutFile(const std::filesystem::path& file) {
  using Status = atomic_file::ReadResult::Status;
  atomic_file::ReadResult read = atomic_file::Read(file, kMaxLayoutFileBytes);
  switch (read.status) {
    case Status::Ok: return ParseLayout(read.text);
    case Status::Missing: return {std::nullopt, "cannot open " + file.string() + ": no such file"};
    case Status::NotRegular: return {std::nullopt, file.string() + " is " + read.problem + ", not a regular file"};
    case Status::Unreadable: break;
  }
  return {std::nullopt, file.string() + ": " + read.problem};
}

}  // namespace jade
