// The page's prompt: a canvas cannot bring up a phone's keyboard, the browser's own dialog can.
#include <emscripten.h>

#include <vector>

#include "services/text_prompt.h"

// The answer's length in UTF-8 bytes with the answer in `out`, -1 when the player cancelled, or
// the length it would need when `size` bytes do not hold it (and nothing written).
EM_JS(int, jade_text_prompt, (const char* question, const char* initial, char* out, int size), {
  const answer = window.prompt(UTF8ToString(question), UTF8ToString(initial));
  if (answer === null) return -1;
  const bytes = lengthBytesUTF8(answer);
  if (bytes + 1 > size) return bytes;
  stringToUTF8(answer, out, size);
  return bytes;
});

namespace jade {

bool HasSystemTextPrompt() { return true; }

std::optional<std::string> SystemTextPrompt(std::string_view question, std::string_view initial) {
  const std::string q(question), i(initial);
  std::vector<char> out(1024);
  const int n = jade_text_prompt(q.c_str(), i.c_str(), out.data(), static_cast<int>(out.size()));
  if (n < 0) return std::nullopt;
  // An answer longer than any line the game asks for: kept as too long, for the caller to refuse.
  if (static_cast<std::size_t>(n) >= out.size()) return std::string(static_cast<std::size_t>(n), '?');
  return std::string(out.data(), static_cast<std::size_t>(n));
}

}  // namespace jade
