#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// The values of a promotion feed reply, in the order the attributes of a record are read.
// Empty means absent.
struct PromoRecord {
  std::string clickURL;
  std::string imageURL;
  std::string iconURL;
  std::string title;
  std::string statsURL;
  std::string description;
  std::string animateImage;
  std::string animateButton;
  std::string storeButton;
};

struct PromoFeedResult {
  PromoRecord record;
  bool parsed = false;            // the body was XML with a `promo` root
  std::vector<std::string> log;   // the debug-log lines the reading produced, in order
};

// Reads a reply `<promo><record clickURL=".." .../>...</promo>`. Every record overwrites the values
// read so far (the last one wins); a record that lacks an attribute keeps what it read before the
// gap and the reading goes on with the next record. No I/O, no logging: the caller writes `log`.
PromoFeedResult ParsePromoFeed(std::string_view body);

// A feed text fit for a label: control characters become spaces (line breaks kept when
// `keepLineBreaks`), broken UTF-8 is dropped, and the result is cut to `maxChars` characters.
std::string PromoPlainText(std::string_view text, std::size_t maxChars, bool keepLineBreaks);

}  // namespace jade
