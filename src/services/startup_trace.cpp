#include "services/startup_trace.h"

#include <time.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <atomic>
#include <charconv>
#include <mutex>
#include <vector>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/log.h"

namespace jade {

namespace {

std::atomic<bool> done{false};
std::mutex pendingMutex;
std::vector<std::string> pending;  // marks made before the log had a sink
std::string lastMilestone;         // a step repeated until the next one (frames) is written once

double ProcessAgeFromKernel() {
#ifdef __linux__
  std::ifstream file("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the command name may hold spaces and parentheses
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string skip;
  for (int field = 3; field < 22; ++field) fields >> skip;  // state .. itrealvalue
  unsigned long long startTicks = 0;
  timespec now{};
  const long hz = sysconf(_SC_CLK_TCK);
  if (!(fields >> startTicks) || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double nowSeconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  return (nowSeconds - static_cast<double>(startTicks) / static_cast<double>(hz)) * 1000.0;
#elif defined(__EMSCRIPTEN__)
  return emscripten_get_now();  // a page's clock starts at its navigation
#else
  return -1;
#endif
}

// The kernel is asked once; later readings add the steady clock's progress to that answer, so
// milestones are as fine as the clock and never go backwards.
struct Origin {
  double ageMs = ProcessAgeFromKernel();
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};
const Origin& TheOrigin() {
  static const Origin origin;
  return origin;
}

std::string Milliseconds(double ms) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::round(ms * 10) / 10, std::chars_format::fixed, 1);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

double StartupTrace::MsSinceProcessStart() {
  const Origin& o = TheOrigin();
  if (o.ageMs < 0) return -1;
  return o.ageMs + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - o.at).count();
}

void StartupTrace::Mark(std::string_view milestone) {
  if (done.load(std::memory_order_relaxed)) return;
  const double ms = MsSinceProcessStart();
  if (ms < 0) return;
  std::lock_guard lock(pendingMutex);
  if (milestone == lastMilestone) return;
  lastMilestone = milestone;
  std::string line = "Startup: " + std::string(milestone) + " " + Milliseconds(ms) + " ms";
  if (!Log::Enabled()) {
    pending.push_back(std::move(line));
    return;
  }
  for (const std::string& early : pending) Log::Write(early);
  pending.clear();
  Log::Write(line);
}

void StartupTrace::FirstFrame(std::string_view scene) {
  Mark("first frame on screen");
  done.store(true);
  {
    std::lock_guard lock(pendingMutex);
    pending.clear();
  }
  const double ms = MsSinceProcessStart();
  if (ms >= 0)
    Log::Write("First frame on screen " + std::to_string(std::lround(ms)) + " ms after the process started (" +
               std::string(scene) + ")");
}

bool StartupTrace::Done() { return done.load(std::memory_order_relaxed); }

}  // namespace jade
