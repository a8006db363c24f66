#include "engine/log.h"

#include <algorithm>
#include <cstdio>

namespace jade {

namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
std::vector<LogSink*>& Sinks() {
  static std::vector<LogSink*> sinks;
  return sinks;
}
}  // namespace

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(SinkMutex());
  Sinks().push_back(sink);
  sinkCount_.store(static_cast<int>(Sinks().size()), std::memory_order_relaxed);
}

void Log::RemoveSink(LogSink* sink) {
  std::lock_guard lock(SinkMutex());
  auto& s = Sinks();
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
  sinkCount_.store(static_cast<int>(s.size()), std::memory_order_relaxed);
}

void Log::Dispatch(std::string_view line) {
  std::lock_guard lock(SinkMutex());
  for (LogSink* sink : Sinks()) sink->Write(line);
}

void CapturingLogSink::Write(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> CapturingLogSink::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

int CapturingLogSink::Count(std::string_view exactLine) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), exactLine));
}

bool CapturingLogSink::ContainsSubstring(std::string_view part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

void CapturingLogSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

FileLogSink::FileLogSink(const std::string& path) {
  if (path.empty()) {
    file_ = stderr;
  } else {
    file_ = std::fopen(path.c_str(), "ae");  // close-on-exec: a started program never holds the log
    owned_ = file_ != nullptr;
  }
  if (file_) Log::AddSink(this);
}

FileLogSink::~FileLogSink() {
  if (file_) Log::RemoveSink(this);
  if (owned_) std::fclose(file_);
}

void FileLogSink::Write(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace jade
