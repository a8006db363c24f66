// Arbitrary bytes as a string file: the loader must never crash, and lookups must always answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "text/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static jade::DiscardLogSink sink;  // keeps the log lines' formatting in the exercised code
  jade::Strings::LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* id : {"play", "rate_messge", ""}) {
    std::string text = jade::Strings::Get(id);
    (void)text;
  }
  // Ids read from XML never hold a NUL, so this one is never defined and must yield the marker.
  const std::string undefined("no\0id", 5);
  if (jade::Strings::Get(undefined) != "Missing string (" + undefined + ")") std::abort();
  return 0;
}
