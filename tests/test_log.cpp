#include "engine/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace jade {
namespace {

// Worker threads (the advertising SDK's, for one) log while the main thread attaches and detaches
// sinks; a sanitizer build checks that the no-listener shortcut is no data race.
TEST(LogTest, ThreadsWriteWhileSinksComeAndGo) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([&stop] {
      while (!stop.load()) Log::Write("from a worker");
    });
  int seen = 0;
  for (int round = 0; round < 200; ++round) {
    CapturingLogSink sink;
    Log::Write("from the main thread");
    seen += sink.Count("from the main thread");
  }
  stop = true;
  for (auto& w : writers) w.join();
  EXPECT_EQ(seen, 200);
  EXPECT_FALSE(Log::Enabled());
}

}  // namespace
}  // namespace jade
