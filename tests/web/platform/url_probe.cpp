// The browser's URL opener: each address of the table is handed to Os::OpenUrl; the driver
// (run_platform.mjs) records what reached window.open. Prints "OPEN url yes|no" per address, the
// log lines, then "DONE".
#include <cstdio>
#include <string>

#include "engine/log.h"
#include "services/os.h"

int main() {
  jade::CapturingLogSink log;
  for (const char* url : {"https://store.example/app?id=1", "HTTP://Example.org/x", "javascript:alert(1)",
                          "file:///etc/passwd", "data:text/html,hi", "market://details?id=x",
                          "https://example.org/a b", "intent://x#Intent;end"})
    std::printf("OPEN %s %s\n", url, jade::Os::OpenUrl(url) ? "yes" : "no");
  for (const std::string& line : log.Lines()) std::printf("LOG %s\n", line.c_str());
  std::printf("DONE\n");
  return 0;
}
