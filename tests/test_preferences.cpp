#include "services/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "support/fresh_dir.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "jade-prefs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

using testing::ReadAll;

void WriteAll(const fs::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
}

// The file's trailer, computed independently so a test can write a file whose checksum is right
// but whose content is wrong in some other way.
std::string WithTrailer(const std::string& body, int count) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : body) {
    h ^= c;
    h *= 16777619u;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return body + "end " + std::to_string(count) + " " + hex + "\n";
}

std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::Close();
    dir_ = MakeTempDir();
    file_ = dir_ / "prefs.txt";
  }
  void TearDown() override {
    Preferences::Close();
    ::chmod(dir_.c_str(), 0755);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<fs::path> FilesInDir() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_;
  fs::path file_;
  CapturingLogSink log_;
};

TEST_F(PreferencesTest, DefaultsKindsAndDeletion) {
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetInt("Tiles"), 0);
  EXPECT_EQ(Preferences::GetInt("Tiles", 2), 2);
  EXPECT_EQ(Preferences::GetFloat("SoundVolume", 0.7f), 0.7f);
  EXPECT_EQ(Preferences::GetString("shape"), "");
  EXPECT_EQ(Preferences::GetString("shape", "Shape0"), "Shape0");
  EXPECT_FALSE(Preferences::HasKey("shape"));

  Preferences::SetInt("Rate", -1);
  EXPECT_EQ(Preferences::GetInt("Rate"), -1);
  EXPECT_EQ(Preferences::KindOf("Rate"), Preferences::Kind::Int);
  // Another kind than the stored one reads as the default.
  EXPECT_EQ(Preferences::GetFloat("Rate", 4.5f), 4.5f);
  EXPECT_EQ(Preferences::GetString("Rate", "d"), "d");

  // A write of another kind replaces the value and its kind.
  Preferences::SetString("Rate", "x");
  EXPECT_EQ(Preferences::GetInt("Rate", 9), 9);
  EXPECT_EQ(Preferences::GetString("Rate"), "x");

  // Keys are case-sensitive.
  Preferences::SetFloat("scrollposition", 0.25f);
  EXPECT_FALSE(Preferences::HasKey("ScrollPosition"));

  Preferences::DeleteKey("Rate");
  Preferences::DeleteKey("never-there");
  EXPECT_FALSE(Preferences::HasKey("Rate"));
  EXPECT_EQ(Preferences::Keys(), std::vector<std::string>{"scrollposition"});

  // Nothing reaches the disk before a save, and a missing file is a first run, not an error.
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PreferencesTest, ValuesSurviveSaveAndReopenExactly) {
  struct StringCase {
    std::string key, value;
  };
  const std::vector<StringCase> strings = {
      {"shape", "Shape12"},
      {"", "empty key"},
      {"empty value", ""},
      {"key with  blanks ", " value with trailing blank "},
      {"line\nbreak\r\n", "a\nb\n\n"},
      {"back\\slash\\s", "\\n is not a newline\\"},
      {"tab\tand\x01\x7f", std::string("nul\0inside", 10)},
      {"UID", "3f1c2b9a-0d4e-4c1f-9b7a-1e2d3c4b5a69"},
      {"Cyrillic", "\xd0\x98\xd0\xb3\xd1\x80\xd0\xb0"},
      {"not utf-8 \xff\xfe", "\xc3\x28 \xa0\xa1"},
  };
  const std::vector<std::pair<std::string, int>> ints = {
      {"Rate", -1}, {"AdsCounter", 0}, {"max", std::numeric_limits<int>::max()},
      {"min", std::numeric_limits<int>::min()}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"SoundVolume", 0.7f},
      {"third", 1.0f / 3.0f},
      {"neg zero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"smallest normal", std::numeric_limits<float>::min()},
      {"max", std::numeric_limits<float>::max()},
      {"lowest", std::numeric_limits<float>::lowest()},
      {"inf", std::numeric_limits<float>::infinity()},
      {"-inf", -std::numeric_limits<float>::infinity()},
      {"Shape3BST", 123.456f}};

  Preferences::Open(file_);
  for (const auto& c : strings) Preferences::SetString(c.key, c.value);
  for (const auto& [key, value] : ints) Preferences::SetInt("i " + key, value);
  for (const auto& [key, value] : floats) Preferences::SetFloat("f " + key, value);
  Preferences::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  // Random bit patterns: every finite float must come back bit for bit.
  std::mt19937 gen(12345);
  std::vector<float> random;
  while (random.size() < 3000) {
    std::uint32_t b = gen();
    float f;
    std::memcpy(&f, &b, sizeof f);
    if (std::isfinite(f)) random.push_back(f);
  }
  for (size_t i = 0; i < random.size(); ++i)
    Preferences::SetFloat("r" + std::to_string(i), random[i]);
  auto keysBefore = Preferences::Keys();

  ASSERT_TRUE(Preferences::Save());
  Preferences::Close();
  EXPECT_TRUE(Preferences::Keys().empty());
  Preferences::Open(file_);

  EXPECT_EQ(Preferences::Keys(), keysBefore);
  for (const auto& c : strings) {
    EXPECT_EQ(Preferences::KindOf(c.key), Preferences::Kind::String) << c.key;
    EXPECT_EQ(Preferences::GetString(c.key), c.value) << c.key;
  }
  for (const auto& [key, value] : ints) EXPECT_EQ(Preferences::GetInt("i " + key), value) << key;
  for (const auto& [key, value] : floats)
    EXPECT_EQ(Bits(Preferences::GetFloat("f " + key)), Bits(value)) << key;
  EXPECT_TRUE(std::isnan(Preferences::GetFloat("nan")));
  for (size_t i = 0; i < random.size(); ++i)
    ASSERT_EQ(Bits(Preferences::GetFloat("r" + std::to_string(i))), Bits(random[i])) << random[i];
  EXPECT_TRUE(log_.Lines().empty());
  // Only the store itself is left in the folder: no temp file.
  EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"prefs.txt"});
}

TEST_F(PreferencesTest, FloatTextIgnoresTheProcessLocale) {
  // A comma-decimal locale, built privately so the system is not touched.
  fs::path localeDir = dir_ / "locales";
  fs::create_directories(localeDir);
  std::string cmd = "localedef -i de_DE -f UTF-8 " + (localeDir / "de_DE.UTF-8").string() +
                    " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0 && !fs::exists(localeDir / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
  const char* oldLocpath = std::getenv("LOCPATH");
  std::optional<std::string> savedLocpath;
  if (oldLocpath) savedLocpath = oldLocpath;
  ::setenv("LOCPATH", localeDir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    ::unsetenv("LOCPATH");
    GTEST_SKIP() << "de_DE.UTF-8 not loadable";
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);

  Preferences::Open(file_);
  Preferences::SetFloat("MusicVolume", 1.5f);
  Preferences::SetFloat("Shape0BST", 61.25f);
  bool saved = Preferences::Save();
  Preferences::Open(file_);
  float music = Preferences::GetFloat("MusicVolume");
  float best = Preferences::GetFloat("Shape0BST");

  std::setlocale(LC_ALL, "C");
  if (savedLocpath)
    ::setenv("LOCPATH", savedLocpath->c_str(), 1);
  else
    ::unsetenv("LOCPATH");

  EXPECT_STREQ(probe, "1,5");  // the locale really was in force
  ASSERT_TRUE(saved);
  EXPECT_NE(ReadAll(file_).find("f MusicVolume 1.5\n"), std::string::npos) << ReadAll(file_);
  EXPECT_EQ(music, 1.5f);
  EXPECT_EQ(best, 61.25f);
}

// The store's contents as "key=value" pairs in key order, e.g. "Tiles=2 shape=Shape5".
std::string Contents() {
  std::string out;
  for (const auto& key : Preferences::Keys()) {
    if (!out.empty()) out += ' ';
    out += key + '=';
    switch (Preferences::KindOf(key)) {
      case Preferences::Kind::Int: out += std::to_string(Preferences::GetInt(key)); break;
      case Preferences::Kind::Float: {
        std::ostringstream f;
        f << Preferences::GetFloat(key);
        out += f.str();
        break;
      }
      default: out += Preferences::GetString(key);
    }
  }
  return out;
}

TEST_F(PreferencesTest, DamagedFilesAreMovedAsideAndTheirReadableEntriesKept) {
  const std::string header = "jade-prefs 1\n";
  const std::string good = WithTrailer(header + "i Tiles 2\ns shape Shape5\n", 2);
  struct Case {
    const char* name;
    std::string content;
    std::string kept;
  };
  std::vector<Case> cases = {
      {"empty file", "", ""},
      {"header only", header, ""},
      {"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\xfe", 12), ""},
      // Another format's records are not guessed at.
      {"newer version", WithTrailer("jade-prefs 2\ni Tiles 2\n", 1), ""},
      {"unknown kind", WithTrailer(header + "x Tiles 2\n", 1), ""},
      {"int with junk", WithTrailer(header + "i Tiles 2a\n", 1), ""},
      {"int out of range", WithTrailer(header + "i Tiles 2147483648\n", 1), ""},
      {"int as float", WithTrailer(header + "i Tiles 2.0\n", 1), ""},
      {"comma float", WithTrailer(header + "f SoundVolume 0,7\n", 1), ""},
      {"float out of range", WithTrailer(header + "f SoundVolume 1e39\n", 1), ""},
      {"empty number", WithTrailer(header + "i Tiles \n", 1), ""},
      {"no value", WithTrailer(header + "i Tiles\n", 1), ""},
      {"bad escape", WithTrailer(header + "s shape Sha\\qpe\n", 1), ""},
      {"cut escape", WithTrailer(header + "s shape Shape\\x4\n", 1), ""},
      {"raw control byte", WithTrailer(header + "s shape Sh\tape\n", 1), ""},
      {"duplicate key", WithTrailer(header + "i Tiles 1\nf Tiles 2\n", 2), "Tiles=1"},
      {"count too high", WithTrailer(header + "i Tiles 1\n", 2), "Tiles=1"},
      {"checksum mismatch", header + "i Tiles 3\nend 1 00000000\n", "Tiles=3"},
      {"damaged end line", header + "f Shape3BST 61.5\ni Shape3PLD 4\nend 2 0a1?\n",
       "Shape3BST=61.5 Shape3PLD=4"},
      {"one bad record among good ones",
       WithTrailer(header + "f Shape3BST 61.5\ni Rate 1x\ni Shape3PLD 4\n", 3),
       "Shape3BST=61.5 Shape3PLD=4"},
      {"edited after save", [&] {
         std::string s = good;
         s[s.find("Shape5") + 5] = '6';
         return s;
       }(), "Tiles=2 shape=Shape6"},
      {"data after end", good + "i Rate 1\n", "Rate=1 Tiles=2 shape=Shape5"},
      {"no final newline", good.substr(0, good.size() - 1), "Tiles=2 shape=Shape5"},
  };
  // Every cut of a good file is detected, wherever the crash or the copy stopped; the records
  // whose whole line came through are kept, a cut record never is.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::string kept;
    if (cut >= header.size() + 10) kept = "Tiles=2";
    if (cut >= header.size() + 25) kept += " shape=Shape5";
    cases.push_back({"truncated", good.substr(0, cut), kept});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.content);
    Preferences::Close();
    log_.Clear();
    fs::remove(dir_ / "prefs.txt.corrupt-1");
    fs::remove(file_);
    WriteAll(file_, c.content);

    Preferences::Open(file_);
    EXPECT_EQ(Contents(), c.kept);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.ContainsSubstring("prefs.txt.corrupt-1")) << log_.Lines()[0];
    EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-1"), c.content);
    // What was kept is on disk again at once, in a file that reads cleanly.
    EXPECT_EQ(fs::exists(file_), !c.kept.empty());
    if (!c.kept.empty()) {
      log_.Clear();
      Preferences::Open(file_);
      EXPECT_EQ(Contents(), c.kept);
      EXPECT_TRUE(log_.Lines().empty()) << log_.Lines()[0];
    }
  }

  // The good file itself loads untouched.
  fs::remove(file_);
  WriteAll(file_, good);
  log_.Clear();
  Preferences::Open(file_);
  EXPECT_EQ(Contents(), "Tiles=2 shape=Shape5");
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_EQ(ReadAll(file_), good);
}

TEST_F(PreferencesTest, EarlierCorruptCopiesAreNeverOverwritten) {
  WriteAll(dir_ / "prefs.txt.corrupt-1", "first");
  WriteAll(dir_ / "prefs.txt.corrupt-2", "second");
  WriteAll(file_, "third");
  Preferences::Open(file_);
  WriteAll(file_, "fourth");
  Preferences::Open(file_);
  EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-1"), "first");
  EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-2"), "second");
  EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-3"), "third");
  EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-4"), "fourth");
}

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int RunInChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // An exception must not carry the child back into the test runner.
    try {
      ::_exit(body());
    } catch (...) {
      ::_exit(99);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A child that hangs or grows without bound must fail the test instead of stopping or swamping
// the machine: an alarm ends a hang, and outside the sanitizers (whose shadow memory makes an
// address-space limit meaningless) a limit turns runaway growth into a failed allocation.
void GuardChild() {
  ::alarm(20);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages > 0) {
    rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
  }
#endif
}

long MaxRssKb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST_F(PreferencesTest, OnlyASmallRegularFileIsRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* logged;
    bool movedAside;  // a regular file is kept aside; anything else is left where it is
    bool saves;       // whether a save can then put a file in its place
  };
  const std::vector<Case> cases = {
      {"oversized sparse file",
       [](const fs::path& f) {
         WriteAll(f, "jade-prefs 1\n");
         fs::resize_file(f, std::uintmax_t{1} << 30);
       },
       "too large", true, true},
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file",
       false, true},
      {"symlink to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       "not a regular file", false, true},
      {"directory", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::Close();
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    c.make(file_);
    const auto type = fs::symlink_status(file_).type();

    int status = RunInChild([&] {
      GuardChild();
      CapturingLogSink childLog;
      long before = MaxRssKb();
      Preferences::Open(file_);
      if (MaxRssKb() - before > 32 * 1024) return 1;  // read into memory after all
      if (!Preferences::Keys().empty()) return 2;
      if (childLog.Lines().size() != 1 || !childLog.ContainsSubstring(c.logged)) return 3;
      Preferences::SetInt("Tiles", 1);
      if (Preferences::Save() != c.saves) return 4;
      return 0;
    });
    EXPECT_EQ(status, 0);
    if (status != 0) continue;  // what is left there could stop this process too
    if (c.movedAside) {
      EXPECT_EQ(fs::file_size(dir_ / "prefs.txt.corrupt-1"), std::uintmax_t{1} << 30);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "prefs.txt.corrupt-1")));
      if (!c.saves) {
        EXPECT_EQ(fs::symlink_status(file_).type(), type);
      }
    }
    if (c.saves) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file_)));
      Preferences::Open(file_);
      EXPECT_EQ(Preferences::GetInt("Tiles"), 1);
    }
  }
}

// The size limit at its edge: a store of exactly the limit is read, one a byte longer is not.
TEST_F(PreferencesTest, AFileOfExactlyTheSizeLimitIsReadAndOneByteMoreIsNot) {
  Preferences::Open(file_);
  Preferences::SetString("big", "");
  ASSERT_TRUE(Preferences::Save());
  const std::size_t empty = fs::file_size(file_);
  for (const std::size_t size : {Preferences::kMaxFileBytes, Preferences::kMaxFileBytes + 1}) {
    SCOPED_TRACE(size);
    Preferences::Open(file_);
    Preferences::SetString("big", std::string(size - empty, 'x'));
    ASSERT_TRUE(Preferences::Save());
    ASSERT_EQ(fs::file_size(file_), size);
    log_.Clear();
    Preferences::Open(file_);
    const bool read = size <= Preferences::kMaxFileBytes;
    EXPECT_EQ(Preferences::GetString("big").size(), read ? size - empty : 0);
    EXPECT_EQ(log_.ContainsSubstring("too large (" + std::to_string(size) + " bytes)"), !read);
  }
}

TEST_F(PreferencesTest, SaveOnAFullDiskFailsAndKeepsTheOldFile) {
  Preferences::Open(file_);
  Preferences::SetString("shape", "Shape1");
  ASSERT_TRUE(Preferences::Save());
  const std::string old = ReadAll(file_);

  // A full disk: the file size limit makes the write fail part-way, as ENOSPC would.
  int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Preferences::SetString("shape", std::string(5000, 'x'));
    CapturingLogSink childLog;
    bool saved = Preferences::Save();
    bool logged = childLog.ContainsSubstring("cannot save");
    return saved ? 1 : (logged ? 0 : 2);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(file_), old);
  EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"prefs.txt"});
}

TEST_F(PreferencesTest, AFailedSaveIsToldOnStderrWhateverTheLog) {
  // The data folder replaced by a plain file: no save can go there, also for root.
  const fs::path folder = dir_ / "data";
  const fs::path file = folder / "prefs.txt";
  const fs::path errors = dir_ / "stderr.txt";
  int status = RunInChild([&] {
    int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 2) < 0) return 10;
    Preferences::Open(file);
    Preferences::SetInt("Shape3PLD", 4);
    if (!Preferences::Save() || Preferences::FailedSaves() != 0) return 11;
    fs::remove_all(folder);
    WriteAll(folder, "not a folder");
    for (int i = 0; i < 3; ++i) {
      Preferences::SetFloat("SoundVolume", 0.1f * static_cast<float>(i));
      if (Preferences::Save()) return 12;
    }
    return Preferences::FailedSaves() == 3 ? 0 : 13;
  });
  EXPECT_EQ(status, 0);
  // One line for the three failures, naming the file and the reason.
  const std::string text = ReadAll(errors);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  EXPECT_NE(text.find(std::strerror(ENOTDIR)), std::string::npos) << text;
}

TEST_F(PreferencesTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
  Preferences::Open(file_);
  Preferences::SetString("shape", "Shape1");
  ASSERT_TRUE(Preferences::Save());
  const std::string old = ReadAll(file_);
  ::chmod(dir_.c_str(), 0555);
  Preferences::SetString("shape", "Shape2");
  log_.Clear();
  if (::geteuid() != 0) {
    EXPECT_FALSE(Preferences::Save());
    EXPECT_TRUE(log_.ContainsSubstring("cannot save"));
  } else {
    // Root writes into any folder: the save is tried by a child that has become nobody (as CI
    // runs the tests as root), and says by its exit status whether it failed as it should.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
      ::_exit(!dropped ? 3 : Preferences::Save() ? 1 : log_.ContainsSubstring("cannot save") ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded; 2: it failed without a word; 3: no user nobody";
  }
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(ReadAll(file_), old);
}

TEST_F(PreferencesTest, SaveWithoutOpenFails) {
  Preferences::SetInt("Tiles", 1);
  EXPECT_FALSE(Preferences::Save());
  EXPECT_FALSE(log_.Lines().empty());
}

TEST_F(PreferencesTest, KilledMidSaveLeavesTheOldOrTheNewFile) {
  // Generation n stores n and a large text made of one letter chosen by n, so a mix of two
  // generations or a cut file shows.
  auto fill = [](int n) {
    Preferences::SetInt("gen", n);
    Preferences::SetString("body", std::string(60000, static_cast<char>('a' + n % 26)));
  };
  Preferences::Open(file_);
  fill(0);
  ASSERT_TRUE(Preferences::Save());
  Preferences::Close();

  std::mt19937 gen(7);
  int lastSeen = 0;
  for (int round = 0; round < 25; ++round) {
    // The child reports every finished save on a pipe; the kill comes at a random moment after
    // the first one, so each round gets a save through however slow the machine is.
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(done[0]);
      Preferences::Open(file_);
      for (int n = Preferences::GetInt("gen") + 1;; ++n) {
        fill(n);
        if (Preferences::Save() && ::write(done[1], "s", 1) != 1) ::_exit(1);
      }
    }
    ::close(done[1]);
    char byte = 0;
    ssize_t got = ::read(done[0], &byte, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(gen() % 8000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(done[0]);
    ASSERT_EQ(got, 1) << "the child ended before its first save";

    log_.Clear();
    Preferences::Open(file_);
    ASSERT_TRUE(log_.Lines().empty()) << log_.Lines()[0];
    int n = Preferences::GetInt("gen", -1);
    ASSERT_GT(n, lastSeen);
    EXPECT_EQ(Preferences::GetString("body"), std::string(60000, static_cast<char>('a' + n % 26)));
    lastSeen = n;
    // A temp file the killed save left behind is cleared by the next open.
    EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"prefs.txt"});
    Preferences::Close();
  }
}

TEST_F(PreferencesTest, AnOpenNeverRemovesTheTempFileOfALiveSave) {
  // A temp file of the earlier naming, left by a cut-off save, is still cleared.
  WriteAll(dir_ / "prefs.txt.tmp-Ab12Cd", "jade-prefs 1\n");
  // One process saves over and over while another opens the same file over and over.
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  pid_t saver = ::fork();
  if (saver == 0) {
    ::close(started[0]);
    Preferences::Open(file_);
    if (::write(started[1], "s", 1) != 1) ::_exit(3);
    int failed = 0;
    for (int n = 0; n < 200; ++n) {
      Preferences::SetInt("gen", n);
      failed += Preferences::Save() ? 0 : 1;
    }
    ::_exit(failed == 0 ? 0 : 1);
  }
  ::close(started[1]);
  char byte = 0;
  ASSERT_EQ(::read(started[0], &byte, 1), 1);
  ::close(started[0]);
  int status = 0;
  int opens = 0;
  while (::waitpid(saver, &status, WNOHANG) == 0) {
    Preferences::Open(file_);
    ++opens;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "some saves failed; " << opens << " opens";
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetInt("gen"), 199);
  EXPECT_EQ(FilesInDir(), std::vector<fs::path>{"prefs.txt"});
}

TEST_F(PreferencesTest, SaveCreatesMissingFolders) {
  fs::path nested = dir_ / "a" / "b" / "prefs.txt";
  Preferences::Open(nested);
  Preferences::SetInt("Background", 3);
  ASSERT_TRUE(Preferences::Save());
  Preferences::Open(nested);
  EXPECT_EQ(Preferences::GetInt("Background"), 3);
}

class PreferencesDataDirTest : public ::testing::Test {
 protected:
  static constexpr const char* kVars[] = {"JADE_DATA_DIR", "XDG_DATA_HOME", "HOME"};
  void SetUp() override {
    for (const char* v : kVars) {
      const char* value = std::getenv(v);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) Set(kVars[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(PreferencesDataDirTest, EnvironmentDecides) {
  using S = std::optional<std::string>;
  struct Case {
    S jade, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/jade", "/x", "/home/u", "/data/jade"},
      {S(""), "/x", "/home/u", "/x/jade-mahjong"},
      {std::nullopt, "/x/share", "/home/u", "/x/share/jade-mahjong"},
      {std::nullopt, "relative/dir", "/home/u", "/home/u/.local/share/jade-mahjong"},
      {std::nullopt, S(""), "/home/u", "/home/u/.local/share/jade-mahjong"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/jade-mahjong"},
  };
  for (const auto& c : cases) {
    Set("JADE_DATA_DIR", c.jade);
    Set("XDG_DATA_HOME", c.xdg);
    Set("HOME", c.home);
    EXPECT_EQ(Preferences::DefaultDataDir(), fs::path(c.expected));
  }
  // Without HOME the account database still names a home folder.
  Set("JADE_DATA_DIR", std::nullopt);
  Set("XDG_DATA_HOME", std::nullopt);
  Set("HOME", std::nullopt);
  EXPECT_EQ(Preferences::DefaultDataDir().filename(), "jade-mahjong");
}

}  // namespace
}  // namespace jade
