// What makes a save survive a power cut: the new bytes are on disk before the rename makes them the
// file, and the rename is on disk (the folder flushed) before the save counts as done. Nothing
// of that shows in the files afterwards, so this test watches the calls themselves: the test
// program defines write, fsync and rename, which the save code then calls, records the ones on
// the test's folder and passes every call on to the C library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "services/atomic_file.h"
#include "services/preferences.h"
#include "support/fresh_dir.h"

namespace {

struct Call {
  std::string op;    // "write", "fsync", "rename"
  std::string path;  // the file or folder it acted on (for rename, the old name)
  std::string to;    // rename's new name
};

std::atomic<bool> recording{false};
std::mutex callsMutex;
std::vector<Call> calls;
std::string watched;  // the folder whose calls are recorded

std::string PathOfFd(int fd) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

void Record(Call c) {
  if (c.path.rfind(watched, 0) != 0) return;
  std::lock_guard<std::mutex> lock(callsMutex);
  calls.push_back(std::move(c));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (recording) Record({"write", PathOfFd(fd), {}});
  return next(fd, buf, count);
}

extern "C" int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  if (recording) Record({"fsync", PathOfFd(fd), {}});
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (recording) Record({"rename", from, to});
  return next(from, to);
}

namespace jade {
namespace {

namespace fs = std::filesystem;

using testing::ReadAll;

std::string Describe(const std::vector<Call>& seen) {
  std::string out;
  for (const Call& c : seen) out += "\n  " + c.op + " " + c.path + (c.to.empty() ? "" : " -> " + c.to);
  return out;
}

TEST(AtomicFile, EverySaveFlushesTheNewBytesBeforeTheRenameAndTheFolderAfterIt) {
  std::string pattern = (fs::temp_directory_path() / "jade-atomic-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Paths as /proc names them, so that they compare with what the descriptors say.
  const fs::path dir = fs::canonical(pattern);
  watched = dir.string();

  struct Saver {
    const char* name;
    fs::path file;
    std::function<void(const fs::path&, const std::string&)> save;
  };
  const std::vector<Saver> savers = {
      {"atomic_file::Write", dir / "plain.txt",
       [](const fs::path& f, const std::string& data) { ASSERT_FALSE(atomic_file::Write(f, data).has_value()); }},
      {"BackgroundWriter (saved games)", dir / "game-Shape0.txt",
       [](const fs::path& f, const std::string& data) {
         atomic_file::BackgroundWriter writer("Game");
         writer.Write(f, data);
         writer.Flush();
         ASSERT_EQ(writer.failures(), 0);
       }},
      {"Preferences::Save", dir / "preferences.txt",
       [](const fs::path& f, const std::string& data) {
         Preferences::Open(f);
         Preferences::SetString("body", data);
         ASSERT_TRUE(Preferences::Save());
         Preferences::Close();
       }},
  };
  for (const Saver& s : savers) {
    SCOPED_TRACE(s.name);
    for (int generation = 0; generation < 2; ++generation) {  // a new file, then one replaced
      const std::string data = std::string(20000, static_cast<char>('a' + generation));
      {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
      }
      recording = true;
      s.save(s.file, data);
      recording = false;
      std::vector<Call> seen;
      {
        std::lock_guard<std::mutex> lock(callsMutex);
        seen = calls;
      }
      EXPECT_NE(ReadAll(s.file).find(data), std::string::npos);

      // The one rename that puts the new file in place.
      int renameAt = -1;
      for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].op == "rename" && seen[i].to == s.file.string()) {
          EXPECT_EQ(renameAt, -1) << "renamed twice" << Describe(seen);
          renameAt = static_cast<int>(i);
        }
      ASSERT_GE(renameAt, 0) << "no rename onto " << s.file << Describe(seen);
      const std::string temp = seen[static_cast<size_t>(renameAt)].path;
      EXPECT_EQ(fs::path(temp).parent_path(), dir) << "the temp file must share the folder for the rename to be atomic";

      // Before the rename: the temp file's bytes written, then flushed, with no write after the flush.
      int lastWrite = -1, tempSync = -1;
      for (int i = 0; i < renameAt; ++i) {
        const Call& c = seen[static_cast<size_t>(i)];
        if (c.path != temp) continue;
        if (c.op == "write") lastWrite = i;
        if (c.op == "fsync") tempSync = i;
      }
      EXPECT_GE(lastWrite, 0) << "nothing written to " << temp << Describe(seen);
      EXPECT_GT(tempSync, lastWrite) << "the temp file is not flushed after its last write and before the rename"
                                     << Describe(seen);

      // After the rename: the folder flushed, so that the new name is on disk too.
      bool folderSynced = false;
      for (size_t i = static_cast<size_t>(renameAt) + 1; i < seen.size(); ++i)
        folderSynced = folderSynced || (seen[i].op == "fsync" && seen[i].path == dir.string());
      EXPECT_TRUE(folderSynced) << "the folder is not flushed after the rename" << Describe(seen);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace jade
