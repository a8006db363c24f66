#include "services/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace jade {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Never follows a link, never waits (on a FIFO put there in between), never takes a terminal;
// close-on-exec, so that a program the game starts (the URL opener) never keeps the lock.
int OpenLockFile(const std::filesystem::path& file) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | kFlags);  // a lock needs no write access
  return fd;
}

// Holds an exclusive flock on the data folder itself while a copy replaces what stands in place of
// the lock file, so that no two copies replace at once and none removes a lock file another one
// has just made and locked.
class FolderGuard {
 public:
  explicit FolderGuard(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = folder.string() + ": " + ErrnoText(errno);
      return;
    }
    // Another copy holds it for a few system calls at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
        error_ = folder.string() + ": cannot lock the folder: " + ErrnoText(errno);
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~FolderGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFileName;
  struct stat st {};
  const bool inTheWay = ::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  if (!inTheWay) {
    fd_ = OpenLockFile(file);
    if (fd_ < 0 && errno == ENOENT) {
      // The folder cannot be written and holds no lock file: no copy can save anything there.
      error_ = file.string() + ": no lock file, and the folder cannot be written";
      return;
    }
  }
  if (fd_ < 0) {
    // Something other than a lock file is in the way. A link (the lock never follows one) or an
    // empty folder holds nothing and no copy can hold a lock through it: it is replaced. Anything
    // else may matter to someone and is left alone.
    FolderGuard guard(folder);
    if (!guard.held()) {
      Refuse(guard.error());
      return;
    }
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) {
        // rmdir removes only an empty folder, so nothing in one is ever lost.
        const bool link = S_ISLNK(st.st_mode);
        const int result = link ? ::unlink(file.c_str()) : ::rmdir(file.c_str());
        const int err = errno;
        if (result != 0 && err != ENOENT) {
          if (!link && (err == ENOTEMPTY || err == EEXIST))
            Refuse(file.string() + " is a folder that is not empty");
          else
            Refuse(file.string() + " is " + KindOf(st.st_mode) + " that cannot be removed: " + ErrnoText(err));
          return;
        }
      } else {
        Refuse(file.string() + " is " + KindOf(st.st_mode) + ", not a lock file");
        return;
      }
    }
    fd_ = OpenLockFile(file);
    if (fd_ < 0) {
      Refuse(file.string() + ": " + ErrnoText(errno));
      return;
    }
    Lock(file);  // while the guard is held: the file it made is locked before anyone looks again
    return;
  }
  Lock(file);
}

void DataFolderLock::Lock(const std::filesystem::path& file) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Swapped for something else between the look and the open.
    Refuse(file.string() + " is " + KindOf(st.st_mode) + ", not a lock file");
    return;
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::Held;
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::Busy;
    ::close(fd_);
    fd_ = -1;
  } else {
    Refuse(file.string() + ": cannot lock: " + ErrnoText(errno));
  }
}

void DataFolderLock::Refuse(std::string why) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::Blocked;
  error_ = std::move(why);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace jade
