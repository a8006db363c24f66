#include "backends/web/web_wake.h"

#include <emscripten.h>

namespace jade::web {

namespace {
void (*wakeHandler)() = nullptr;
}  // namespace

void Wake() {
  if (wakeHandler) wakeHandler();
}

void SetWakeHandler(void (*handler)()) { wakeHandler = handler; }

}  // namespace jade::web

extern "C" EMSCRIPTEN_KEEPALIVE void jade_web_wake() { jade::web::Wake(); }
