// Opening links in a browser: a new browsing context that gets no reference back to the game's
// page and no referrer.
#include <emscripten.h>

#include <string>

#include "engine/log.h"
#include "services/os.h"

EM_JS(void, jade_open_url, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

namespace jade {

bool Os::OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Write("Refused to open URL: " + std::string(url));
    return false;
  }
  const std::string text(url);
  // With noopener the browser returns no window, so a blocked pop-up cannot be told from an
  // opened one.
  jade_open_url(text.c_str());
  return true;
}

}  // namespace jade
