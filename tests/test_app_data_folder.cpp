// Real copies of the game binary on one data folder, on SDL's dummy video and audio drivers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/preferences.h"
#include "support/fresh_dir.h"

extern char** environ;

namespace jade {
namespace {

namespace fs = std::filesystem;

using testing::ReadAll;

class AppDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef JADE_APP_BINARY
    GTEST_SKIP() << "built without the game binary";
#endif
    std::string pattern = (fs::temp_directory_path() / "jade-app-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    data_ = dir_ / "data";
  }
  void TearDown() override {
    for (pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Starts the game with `args`; its output goes to <name>.out and <name>.err in the test folder.
  pid_t Start(const std::string& name, std::vector<std::string> args) {
#ifdef JADE_APP_BINARY
    args.insert(args.begin(), {JADE_APP_BINARY, "--data", data_.string()});
#endif
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v = *e;
      if (v.rfind("SDL_", 0) != 0 && v.rfind("JADE_ADS=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) env.emplace_back(v);
    }
    for (const char* v : {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy",
                          "JADE_ADS=none"})
      env.emplace_back(v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = (dir_ / (name + ".out")).string(), err = (dir_ / (name + ".err")).string();

    pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that died
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(120);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(121);
    }
    running_.push_back(pid);
    return pid;
  }
  // The exit status of a copy, or 200 + the signal that ended it.
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::erase(running_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
  }
  int Run(const std::string& name, std::vector<std::string> args) { return Wait(Start(name, std::move(args))); }
  std::string Err(const std::string& name) { return ReadAll(dir_ / (name + ".err")); }

  // Waits until the copy has taken the folder: its log's first line comes after the lock.
  ::testing::AssertionResult WaitUntilStarted(pid_t pid) {
    for (int i = 0; i < 6000; ++i) {  // a guard against a hang, not a speed goal
      if (ReadAll(data_ / "jade.log").find("Jade Mahjong: assets") != std::string::npos)
        return ::testing::AssertionSuccess();
      if (::waitpid(pid, nullptr, WNOHANG) != 0) return ::testing::AssertionFailure() << "the copy ended";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionFailure() << "the copy never started";
  }

  fs::path dir_, data_;
  std::vector<pid_t> running_;
};

TEST_F(AppDataFolderTest, ASecondCopyOnTheSameFolderStopsAndTouchesNothing) {
  // A result from an earlier run.
  Preferences::Open(data_ / "preferences.txt");
  Preferences::SetFloat("Shape3BST", 61.5f);
  ASSERT_TRUE(Preferences::Save());
  Preferences::Close();
  const std::string stored = ReadAll(data_ / "preferences.txt");

  pid_t first = Start("first", {});
  ASSERT_TRUE(WaitUntilStarted(first));
  const std::string firstLog = ReadAll(data_ / "jade.log");

  // The second copy would otherwise run and, on quitting, write its own view of the results.
  EXPECT_NE(Run("second", {"--frames", "3"}), 0);
  EXPECT_NE(Err("second").find("already running"), std::string::npos) << Err("second");
  EXPECT_NE(Err("second").find(data_.string()), std::string::npos) << Err("second");
  EXPECT_EQ(ReadAll(data_ / "preferences.txt"), stored);
  EXPECT_EQ(ReadAll(data_ / "jade.log").find("Jade Mahjong: assets", firstLog.size()), std::string::npos)
      << "the second copy started after all";

  // The first one runs on and quits normally, keeping the result.
  ::kill(first, SIGTERM);
  EXPECT_EQ(Wait(first), 0) << Err("first");
  Preferences::Open(data_ / "preferences.txt");
  EXPECT_EQ(Preferences::GetFloat("Shape3BST"), 61.5f);
  Preferences::Close();

  // The folder is free again once that copy has gone.
  EXPECT_EQ(Run("third", {"--frames", "3"}), 0) << Err("third");
}

// Whatever stands at jade.lock, no two copies ever run on the folder: a link or an empty folder
// is replaced by a lock file, anything else stops the game before it touches the folder.
TEST_F(AppDataFolderTest, WhatStandsInPlaceOfTheLockFileNeverLetsTwoCopiesRun) {
  const fs::path lock = data_ / "jade.lock";
  const fs::path outside = dir_ / "outside.txt";
  struct Case {
    const char* name;
    std::function<void()> make;
    bool replaced;       // else the copy refuses to start
    const char* reason;  // for a refusal: what stderr says of the lock file
  };
  const std::vector<Case> cases = {
      {"link to a file", [&] { fs::create_symlink(outside, lock); }, true, ""},
      {"dangling link", [&] { fs::create_symlink(dir_ / "nowhere", lock); }, true, ""},
      {"link to a folder", [&] { fs::create_symlink(dir_, lock); }, true, ""},
      {"empty folder", [&] { fs::create_directory(lock); }, true, ""},
      {"folder with a file in it", [&] {
         fs::create_directory(lock);
         std::ofstream(lock / "keep.txt") << "kept";
       }, false, "a folder that is not empty"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, false, "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(data_, ec);
    fs::create_directories(data_);
    std::ofstream(outside) << "not ours";
    c.make();
    const auto kind = fs::symlink_status(lock).type();

    if (c.replaced) {
      pid_t first = Start("first", {});
      ASSERT_TRUE(WaitUntilStarted(first)) << Err("first");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << "the lock file was not put in its place";
      EXPECT_EQ(Run("second", {"--frames", "3"}), 1) << Err("second");
      EXPECT_NE(Err("second").find("already running"), std::string::npos) << Err("second");
      ::kill(first, SIGTERM);
      EXPECT_EQ(Wait(first), 0) << Err("first");
      EXPECT_EQ(ReadAll(outside), "not ours") << "the link's target was touched";
      EXPECT_TRUE(fs::is_directory(dir_)) << "the link's target was touched";
    } else {
      EXPECT_EQ(Run("copy", {"--frames", "3"}), 1) << Err("copy");
      const std::string err = Err("copy");
      EXPECT_NE(err.find(lock.string()), std::string::npos) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
      EXPECT_NE(err.find("does not start"), std::string::npos) << err;
      // Nothing was written to the folder, and what stands there is left alone.
      std::vector<fs::path> names;
      for (const auto& e : fs::directory_iterator(data_)) names.push_back(e.path().filename());
      EXPECT_EQ(names, std::vector<fs::path>{"jade.lock"});
      EXPECT_EQ(fs::symlink_status(lock).type(), kind);
    }
  }
}

}  // namespace
}  // namespace jade
