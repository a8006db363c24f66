#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "services/analytics.h"

namespace jade {

// Keeps the events, for tests; installs itself for its lifetime.
class FakeAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    Params params;
    bool operator==(const Event&) const = default;
  };
  FakeAnalytics() { Install(this); }
  ~FakeAnalytics() override { Install(nullptr); }
  // A copy's destructor would uninstall the analytics while the original is still in use, so
  // copying is off.
  FakeAnalytics(const FakeAnalytics&) = delete;
  FakeAnalytics& operator=(const FakeAnalytics&) = delete;

  void LogEvent(std::string_view name, const Params& params) override {
    events.push_back({std::string(name), params});
  }
  std::vector<Event> events;
};

}  // namespace jade
