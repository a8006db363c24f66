#pragma once
#include <filesystem>
#include <string>

namespace jade {

// One running copy of the game per data folder: an exclusive lock (flock) on "jade.lock" in the
// folder, held for the object's life, which in the app is the process's. The kernel drops the
// lock when the process ends, however it ends, so a crash leaves nothing stale behind. A symbolic
// link or an empty folder in place of the lock file is replaced by one; anything else there
// (a folder with something in it, a FIFO, a device) is left alone and the folder is Blocked.
class DataFolderLock {
 public:
  enum class State {
    Held,         // this process is the folder's only user
    Busy,         // another process holds the folder
    Blocked,      // the lock cannot be taken (see error()), so a second copy could run unseen
    Unavailable,  // no lock is to be had here (see error()): a folder that cannot be written,
                  // where nothing can be saved anyway, or a browser without Web Locks
  };
  static constexpr const char* kFileName = "jade.lock";

  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  void Lock(const std::filesystem::path& file);
  void Refuse(std::string why);

  [[maybe_unused]] int fd_ = -1;  // the desktop's lock file; a browser holds no descriptor
  State state_ = State::Unavailable;
  std::string error_;
};

}  // namespace jade
