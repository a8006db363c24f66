#pragma once
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace jade {

struct XmlLoadResult {
  bool ok = false;
  std::string description;  // why not, when not ok
  explicit operator bool() const { return ok; }
};

// Parses `text` as one XML document into `doc`. pugixml alone accepts several root elements and
// drops text outside the root without a word; XML allows exactly one root with nothing but
// comments, processing instructions and blanks around it, and so do the readers of outside input.
XmlLoadResult LoadXmlDocument(pugi::xml_document& doc, std::string_view text,
                              unsigned options = pugi::parse_default);

}  // namespace jade
