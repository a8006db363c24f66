#include "engine/xml.h"

#include <algorithm>

namespace jade {

namespace {
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
}  // namespace

XmlLoadResult LoadXmlDocument(pugi::xml_document& doc, std::string_view text, unsigned options) {
  // As a fragment, pugixml keeps what stands beside the root, so it can be judged here.
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), options | pugi::parse_fragment);
  if (!parsed) return {false, std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset)};
  // pugixml stops at a NUL byte; whatever follows it would go unread.
  if (parsed.encoding == pugi::encoding_utf8 && text.find('\0') != std::string_view::npos)
    return {false, "text after a NUL character"};
  int roots = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) {
      ++roots;
    } else if (n.type() == pugi::node_cdata || (n.type() == pugi::node_pcdata && !IsBlank(n.value()))) {
      doc.reset();
      return {false, "text outside the root element"};
    }
  }
  if (roots != 1) {
    doc.reset();
    return {false, roots == 0 ? "No document element found" : "more than one root element"};
  }
  return {true, {}};
}

}  // namespace jade
