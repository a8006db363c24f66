#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jade {

// The usage analytics service: named events with string parameters. Sending never fails the
// caller; a service that cannot deliver logs why and drops the event.
class Analytics {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;

  virtual ~Analytics() = default;
  virtual void LogEvent(std::string_view name, const Params& params) = 0;

  // Sends through the installed service; without one, through the desktop service writing
  // "analytics.jsonl" beside the preferences file (nothing while no preferences file is open).
  static void Send(std::string_view name, const Params& params = {});
  // Not owned; null goes back to the default.
  static void Install(Analytics* service);
  static Analytics& Current();
};

// One JSON object per line, appended to a file and flushed at once:
// {"time":1766451234.567,"event":"SHAPE_SELECT","params":{"id":"7"}}
// time is the wall clock in seconds since the Unix epoch.
class FileAnalytics : public Analytics {
 public:
  // An empty path follows the open preferences file's folder at each event.
  explicit FileAnalytics(std::filesystem::path file = {});
  void LogEvent(std::string_view name, const Params& params) override;
  std::filesystem::path file() const;

  // The line for one event, without the newline.
  static std::string Line(std::string_view name, const Params& params, double wallClockSeconds);

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
};

// A JSON string literal, quotes included: quote, backslash and control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD, so every line stays valid JSON.
std::string JsonString(std::string_view text);

}  // namespace jade
