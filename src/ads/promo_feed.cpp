#include "ads/promo_feed.h"

#include <array>
#include <string>

#include "engine/xml.h"

namespace jade {

PromoFeedResult ParsePromoFeed(std::string_view body) {
  PromoFeedResult result;
  pugi::xml_document doc;
  // Default parsing: no DTD, no external entities; nothing in the reply reaches beyond itself.
  if (XmlLoadResult loaded = LoadXmlDocument(doc, body); !loaded) {
    result.log.push_back("PROMO xml exception: " + loaded.description);
    return result;
  }
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "promo") {
    result.log.push_back("PROMO xml exception: the root element is not promo");
    return result;
  }
  result.parsed = true;
  PromoRecord& r = result.record;
  // The order matters, because reading a record stops at its first missing attribute. Without
  // title, a record still delivers clickURL, imageURL and iconURL, while the later fields keep
  // what an earlier record gave them.
  const std::array<std::pair<const char*, std::string*>, 9> fields{{
      {"clickURL", &r.clickURL},
      {"imageURL", &r.imageURL},
      {"iconURL", &r.iconURL},
      {"title", &r.title},
      {"statsURL", &r.statsURL},
      {"description", &r.description},
      {"animateImage", &r.animateImage},
      {"animateButton", &r.animateButton},
      {"storeButton", &r.storeButton},
  }};
  int number = 0;
  for (pugi::xml_node record : root.children("record")) {
    ++number;
    for (const auto& [name, value] : fields) {
      pugi::xml_attribute a = record.attribute(name);
      // An attribute that is present but empty passes this test and overwrites the earlier value
      // with an empty string.
      if (!a) {
        result.log.push_back("PROMO xml .Attribute() exception: record " + std::to_string(number) +
                             " has no attribute " + name);
        break;
      }
      *value = a.value();
    }
  }
  return result;
}

namespace {
// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  unsigned cp = 0;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    n = 2;
    cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    n = 3;
    cp = b0 & 0x0f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  // Six bits per continuation byte: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3f);
  }
  // Overlong forms, surrogates and values past U+10FFFF.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
    return 0;
  return n;
}
}  // namespace

std::string PromoPlainText(std::string_view text, size_t maxChars, bool keepLineBreaks) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size() && chars < maxChars;) {
    const size_t n = Utf8Length(text, i);
    // Skipping one byte, not the length the lead byte promised, keeps a valid character that
    // follows a broken lead. Dropped bytes don't count towards maxChars.
    if (n == 0) {
      ++i;
      continue;
    }
    const char c = text[i];
    if (n == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f))
      out += (keepLineBreaks && c == '\n') ? '\n' : ' ';
    else
      out.append(text.substr(i, n));
    i += n;
    ++chars;
  }
  return out;
}

}  // namespace jade
