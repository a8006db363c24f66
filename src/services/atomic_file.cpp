#include "services/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/log.h"

namespace jade::atomic_file {

namespace {

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string ErrnoText(int err) { return std::strerror(err); }

std::string TempPrefix(const std::filesystem::path& file) { return file.filename().string() + ".tmp-"; }

// Whether a temp file name (after the prefix) may still be written to: its owner is alive. Names
// without a pid (older versions) and our own pid (reused from a dead process) are stale.
bool OwnerAlive(std::string_view rest) {
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0) return false;
  pid_t pid = 0;
  const char* end = rest.data() + dash;
  auto r = std::from_chars(rest.data(), end, pid);
  if (r.ec != std::errc() || r.ptr != end || pid <= 0 || pid == ::getpid()) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string Hex8(std::uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 15];
  return out;
}

ReadResult Read(const std::filesystem::path& file, std::size_t maxSize) {
  using Status = ReadResult::Status;
  ReadResult r;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) {
      r.status = Status::Missing;
    } else {
      r.status = Status::Unreadable;
      r.problem = "cannot read: " + ErrnoText(err);
    }
    return r;
  }
  auto notRegular = [&](mode_t mode) {
    r.status = Status::NotRegular;
    r.problem = KindOfFile(mode);
    return r;
  };
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    r.status = err == ENOENT ? Status::Missing : Status::Unreadable;
    r.problem = "cannot read: " + ErrnoText(err);
    return r;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular(st.st_mode);
  }
  auto tooLarge = [&](std::uintmax_t size) {
    ::close(fd);
    r.status = Status::Unreadable;
    r.problem = "too large (" + std::to_string(size) + " bytes)";
    r.text.clear();
    return r;
  };
  if (static_cast<std::uintmax_t>(st.st_size) > maxSize) return tooLarge(static_cast<std::uintmax_t>(st.st_size));
  // The size may change while we read; never read past the limit.
  r.text.reserve(static_cast<size_t>(st.st_size));
  char buf[8192];
  size_t got = 0;
  while (got <= maxSize) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      r.status = Status::Unreadable;
      r.problem = "cannot read: " + ErrnoText(err);
      r.text.clear();
      return r;
    }
    if (n == 0) break;
    r.text.append(buf, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  if (got > maxSize) return tooLarge(got);
  ::close(fd);
  return r;
}

std::optional<WriteFailure> Write(const std::filesystem::path& file, std::string_view data) {
  std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  // The temp file lives in the same folder so that the rename below is atomic.
  std::string tempName = (dir / TempPrefix(file)).string() + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return WriteFailure{"create temp file", errno};
  bool ok = WriteAll(fd, data);
  int err = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tempName.c_str());
    return WriteFailure{"write", err};
  }
  if (::rename(tempName.c_str(), file.c_str()) != 0) {
    err = errno;
    ::unlink(tempName.c_str());
    return WriteFailure{"rename", err};
  }
  // The rename itself is only durable once the folder entry is on disk.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return WriteFailure{"open folder", errno};
  int syncResult = ::fsync(dirFd);
  err = errno;
  ::close(dirFd);
  if (syncResult != 0 && err != EINVAL && err != ENOTSUP) return WriteFailure{"sync folder", err};
  return std::nullopt;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
  for (int n = 1; n < 100000; ++n) {
    std::filesystem::path aside = file;
    aside += ".corrupt-" + std::to_string(n);
    // link() fails on an existing name, so no earlier copy can be replaced.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return aside;
    }
    if (errno == EEXIST) continue;
    // Folders without hard links (some removable media): check, then rename.
    std::error_code ec;
    if (std::filesystem::exists(aside, ec)) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

void RemoveStaleTempFiles(const std::filesystem::path& file) {
  std::error_code ec;
  std::string prefix = TempPrefix(file);
  std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && !OwnerAlive(std::string_view(name).substr(prefix.size())))
      std::filesystem::remove(entry.path(), ec);
  }
}

void BackgroundWriter::Report(const std::string& line) {
  Log::Write(line);
  // The log may sit in the folder that cannot be written: tell stderr too, once per cause.
  if (line != lastFailure_) std::fprintf(stderr, "%s\n", line.c_str());
  lastFailure_ = line;
  ++failures_;
}

void BackgroundWriter::Run(std::function<void()> job) {
  Flush();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  job();  // a browser page has no thread to give it; its files are in memory anyway
  return;
#endif
  try {
    worker_ = std::thread(job);  // a copy: a failed start leaves the job here to run
  } catch (const std::system_error&) {
    job();  // no thread to be had: the frame waits this once rather than lose the save
  }
}

void BackgroundWriter::Write(std::filesystem::path file, std::string data) {
  Run([this, file = std::move(file), data = std::move(data)] {
    if (auto failure = atomic_file::Write(file, data)) {
      Report(label_ + ": cannot save " + file.string() + ": " + failure->what + ": " + ErrnoText(failure->err));
      return;
    }
    lastFailure_.clear();
  });
}

void BackgroundWriter::Remove(std::filesystem::path file) {
  Run([this, file = std::move(file)] {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) Report(label_ + ": cannot remove " + file.string() + ": " + ec.message());
  });
}

void BackgroundWriter::Flush() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace jade::atomic_file
