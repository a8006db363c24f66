#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace jade::atomic_file {

// Whole-file reads and writes for the small files the game keeps in its data folder. A write
// goes to a temp file in the same folder, is flushed to disk, renamed over the old file and the
// folder entry flushed too, so a crash at any instant leaves the old or the new file, never a
// torn one. Temp files are named <file>.tmp-<pid>-XXXXXX so that another process can tell a save
// in progress from one that was cut off.

struct ReadResult {
  enum class Status { Ok, Missing, NotRegular, Unreadable } status = Status::Ok;
  std::string text;
  std::string problem;  // for NotRegular and Unreadable
};

// Reads the file when it is a regular file of at most maxSize bytes. Only something that was a
// regular file a moment ago is opened (a FIFO would block, a device could be endless), and without
// blocking, in case it was swapped for one in between.
ReadResult Read(const std::filesystem::path& file, std::size_t maxSize);

struct WriteFailure {
  std::string what;  // the step that failed: "create temp file", "write", "rename", ...
  int err = 0;       // its errno
};
// Replaces the file's contents atomically; creates missing folders. The old file is untouched on
// failure.
std::optional<WriteFailure> Write(const std::filesystem::path& file, std::string_view data);

// Renames the file to <file>.corrupt-<n> with the first n not taken, never replacing one.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

// Removes the temp files of `file` whose writing process is gone (a save that was cut off).
void RemoveStaleTempFiles(const std::filesystem::path& file);

std::uint32_t Fnv1a(std::string_view bytes);
std::string Hex8(std::uint32_t v);  // 8 lowercase hex digits

// Writes and removals of files done one at a time on a worker thread, in the order asked, so
// that the durable write (two flushes to disk, several milliseconds on a real disk) never holds
// up a frame. A request waits only for the one before it to end: on disk is always the latest
// request's result or the one before it. Failures are logged with the label and told on stderr
// once per cause.
class BackgroundWriter {
 public:
  explicit BackgroundWriter(std::string label) : label_(std::move(label)) {}
  ~BackgroundWriter() { Flush(); }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void Write(std::filesystem::path file, std::string data);
  void Remove(std::filesystem::path file);
  // Waits until the last request has ended.
  void Flush();
  // Requests that failed so far (read after Flush).
  int failures() const { return failures_; }

 private:
  void Run(std::function<void()> job);
  void Report(const std::string& line);

  std::string label_;
  std::thread worker_;
  // Touched by one request at a time; the join before each request orders them.
  std::string lastFailure_;
  int failures_ = 0;
};

}  // namespace jade::atomic_file
