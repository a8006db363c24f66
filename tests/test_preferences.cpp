#include "platform/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "platform/log.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "jade-prefs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

TEST_F(PreferencesTest, UnreadableFilesAreMovedAsideAndTheStoreStartsEmpty) {
  const std::string header = "jade-prefs 1\n";
  const std::string good = WithTrailer(header + "i Tiles 2\ns shape Shape5\n", 2);
  struct Case {
    const char* name;
    std::string content;
  };
  std::vector<Case> cases = {
      {"empty file", ""},
      {"header only", header},
      {"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\xfe", 12)},
      {"newer version", WithTrailer("jade-prefs 2\ni Tiles 2\n", 1)},
      {"unknown kind", WithTrailer(header + "x Tiles 2\n", 1)},
      {"int with junk", WithTrailer(header + "i Tiles 2a\n", 1)},
      {"int out of range", WithTrailer(header + "i Tiles 2147483648\n", 1)},
      {"int as float", WithTrailer(header + "i Tiles 2.0\n", 1)},
      {"comma float", WithTrailer(header + "f SoundVolume 0,7\n", 1)},
      {"float out of range", WithTrailer(header + "f SoundVolume 1e39\n", 1)},
      {"empty number", WithTrailer(header + "i Tiles \n", 1)},
      {"no value", WithTrailer(header + "i Tiles\n", 1)},
      {"duplicate key", WithTrailer(header + "i Tiles 1\nf Tiles 2\n", 2)},
      {"bad escape", WithTrailer(header + "s shape Sha\\qpe\n", 1)},
      {"cut escape", WithTrailer(header + "s shape Shape\\x4\n", 1)},
      {"raw control byte", WithTrailer(header + "s shape Sh\tape\n", 1)},
      {"count too high", WithTrailer(header + "i Tiles 1\n", 2)},
      {"checksum mismatch", header + "i Tiles 3\nend 1 00000000\n"},
      {"edited after save", [&] {
         std::string s = good;
         s[s.find("Shape5") + 5] = '6';
         return s;
       }()},
      {"data after end", good + "i Rate 1\n"},
      {"no final newline", good.substr(0, good.size() - 1)},
  };
  // Every cut of a good file is detected, wherever the crash or the copy stopped.
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"truncated", good.substr(0, cut)});

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.content);
    Preferences::Close();
    log_.Clear();
    fs::remove(dir_ / "prefs.txt.corrupt-1");
    WriteAll(file_, c.content);

    Preferences::Open(file_);
    EXPECT_TRUE(Preferences::Keys().empty());
    EXPECT_EQ(Preferences::GetInt("Tiles", -7), -7);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.ContainsSubstring("unreadable")) << log_.Lines()[0];
    EXPECT_TRUE(log_.ContainsSubstring("prefs.txt.corrupt-1")) << log_.Lines()[0];
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(ReadAll(dir_ / "prefs.txt.corrupt-1"), c.content);
  }

  // The good file itself loads, and after a bad one the store saves a fresh file.
  WriteAll(file_, good);
  log_.Clear();
  Preferences::Open(file_);
  EXPECT_EQ(Preferences::GetInt("Tiles"), 2);
  EXPECT_EQ(Preferences::GetString("shape"), "Shape5");
  EXPECT_TRUE(log_.Lines().empty());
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
  // A directory standing where the file should be cannot be read either.
  Preferences::Close();
  fs::remove(file_);
  fs::create_directory(file_);
  Preferences::Open(file_);
  EXPECT_TRUE(fs::is_directory(dir_ / "prefs.txt.corrupt-5"));
  EXPECT_TRUE(Preferences::Keys().empty());
}

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int RunInChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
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

TEST_F(PreferencesTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
  Preferences::Open(file_);
  Preferences::SetString("shape", "Shape1");
  ASSERT_TRUE(Preferences::Save());
  const std::string old = ReadAll(file_);
  // Meaningless for root, who may write anyway.
  ::chmod(dir_.c_str(), 0555);
  if (::access(dir_.c_str(), W_OK) == 0) {
    ::chmod(dir_.c_str(), 0755);
    GTEST_SKIP() << "running as root: a read-only folder is still writable";
  }
  Preferences::SetString("shape", "Shape2");
  log_.Clear();
  EXPECT_FALSE(Preferences::Save());
  EXPECT_TRUE(log_.ContainsSubstring("cannot save"));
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
