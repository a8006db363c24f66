#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(std::string_view line) = 0;
};

// The debug log. Writing costs one load and a branch while no sink is attached, so the rule code
// may log inside its hot loops. Any thread may write; the sink list itself is read under a lock.
class Log {
 public:
  static void Write(std::string_view line) {
    if (sinkCount_.load(std::memory_order_relaxed) != 0 && quiet_ == 0) Dispatch(line);
  }
  static bool Enabled() { return sinkCount_.load(std::memory_order_relaxed) != 0; }
  // Lines this thread writes while one lives go nowhere: a search that asks the rule code
  // thousands of times would otherwise fill the log, and hold its lock against the frame thread.
  class Quiet {
   public:
    Quiet() { ++quiet_; }
    ~Quiet() { --quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
  };
  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);

 private:
  static void Dispatch(std::string_view line);
  // Written under the sink lock; read without it only to skip the lock when nobody listens.
  static inline std::atomic<int> sinkCount_{0};
  static inline thread_local int quiet_ = 0;
};

// Keeps every line; attaches itself for its lifetime. Thread-safe, since SDK callbacks may log
// from other threads.
class CapturingLogSink : public LogSink {
 public:
  CapturingLogSink() { Log::AddSink(this); }
  ~CapturingLogSink() override { Log::RemoveSink(this); }
  CapturingLogSink(const CapturingLogSink&) = delete;
  CapturingLogSink& operator=(const CapturingLogSink&) = delete;

  void Write(std::string_view line) override;
  std::vector<std::string> Lines() const;
  int Count(std::string_view exactLine) const;
  bool Contains(std::string_view exactLine) const { return Count(exactLine) > 0; }
  bool ContainsSubstring(std::string_view part) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class DiscardLogSink : public LogSink {
 public:
  DiscardLogSink() { Log::AddSink(this); }
  ~DiscardLogSink() override { Log::RemoveSink(this); }
  void Write(std::string_view) override {}
};

// Appends to a file (the app's log in its data folder) or to stderr when path is empty.
class FileLogSink : public LogSink {
 public:
  explicit FileLogSink(const std::string& path);
  ~FileLogSink() override;
  void Write(std::string_view line) override;

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

}  // namespace jade
