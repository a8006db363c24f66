// The lock on real folders. flock belongs to an open file, so two locks in one process exclude
// each other as two processes would, and threads can start many copies at the same instant.
#include "services/data_folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "support/fresh_dir.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

// Copies that meet a link or an empty folder at once: exactly one holds the folder, the others
// find it held. A copy that removed what it saw without looking again could remove the lock file
// another had just made and locked, and both would run.
TEST(DataFolderLock, CopiesReplacingTogetherLeaveExactlyOneHolder) {
  const fs::path dir = testing::FreshTempDir("jade-lock");
  constexpr int kCopies = 8;
  for (int round = 0; round < 50; ++round) {
    const fs::path lock = dir / DataFolderLock::kFileName;
    std::error_code ec;
    fs::remove_all(lock, ec);
    if (round % 2 == 0)
      fs::create_symlink(dir / "nowhere", lock);
    else
      fs::create_directory(lock);
    std::atomic<int> ready{0};
    std::vector<std::unique_ptr<DataFolderLock>> locks(kCopies);
    std::vector<std::thread> threads;
    for (int k = 0; k < kCopies; ++k)
      threads.emplace_back([&, k] {
        ++ready;
        while (ready < kCopies) std::this_thread::yield();
        locks[static_cast<size_t>(k)] = std::make_unique<DataFolderLock>(dir);
      });
    for (std::thread& t : threads) t.join();
    int held = 0, busy = 0;
    for (const auto& l : locks) {
      held += l->state() == DataFolderLock::State::Held;
      busy += l->state() == DataFolderLock::State::Busy;
      if (l->state() == DataFolderLock::State::Blocked) ADD_FAILURE() << l->error();
    }
    ASSERT_EQ(held, 1) << "round " << round;
    ASSERT_EQ(busy, kCopies - 1) << "round " << round;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace jade
