#include "engine/loop_wake.h"

#include <atomic>

namespace jade {

namespace {
std::atomic<void (*)()> gHandler{nullptr};
}  // namespace

void WakeLoop() {
  if (void (*handler)() = gHandler.load(std::memory_order_acquire)) handler();
}

void SetLoopWakeHandler(void (*handler)()) { gHandler.store(handler, std::memory_order_release); }

}  // namespace jade
