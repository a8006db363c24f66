// Arbitrary bytes as a promotion feed reply: reading must never crash, every line it logs is one
// of the panel's, and the texts it would show are clean, bounded UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/promo_feed.h"

namespace {

bool ValidUtf8WithoutControls(std::string_view s, bool lineBreaks) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    if (n == 1 && (b < 0x20 || b == 0x7f) && !(lineBreaks && b == '\n')) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += n;
  }
  return true;
}

size_t Characters(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const jade::PromoFeedResult result = jade::ParsePromoFeed(body);
  for (const std::string& line : result.log)
    if (line.rfind("PROMO xml exception: ", 0) != 0 && line.rfind("PROMO xml .Attribute() exception: ", 0) != 0)
      std::abort();
  if (!result.parsed && (!result.record.clickURL.empty() || result.log.size() != 1)) std::abort();
  for (const std::string* text : {&result.record.title, &result.record.description}) {
    for (bool lineBreaks : {false, true}) {
      const std::string shown = jade::PromoPlainText(*text, 60, lineBreaks);
      if (!ValidUtf8WithoutControls(shown, lineBreaks) || Characters(shown) > 60) std::abort();
    }
  }
  // The plain-text filter on the raw bytes too: they need not be XML at all.
  const std::string raw = jade::PromoPlainText(body, 300, true);
  if (!ValidUtf8WithoutControls(raw, true) || Characters(raw) > 300) std::abort();
  return 0;
}
