#pragma once
#include <filesystem>
#include <string>

namespace jade {

// One running copy of the game per data folder: an exclusive lock (flock) on "jade.lock" in the
// folder, held for the object's life, which in the app is the process's. The kernel drops the
// lock when the process ends, however it ends, so a crash leaves nothing stale behind.
class DataFolderLock {
 public:
  enum class State {
    Held,         // this process is the folder's only user
    Busy,         // another process holds the folder
    Unavailable,  // no lock could be taken (see error()); nothing says another copy runs
  };
  static constexpr const char* kFileName = "jade.lock";

  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  [[maybe_unused]] int fd_ = -1;  // the desktop's lock file; a browser holds no descriptor
  State state_ = State::Unavailable;
  std::string error_;
};

}  // namespace jade
