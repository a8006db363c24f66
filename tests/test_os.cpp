#include "support/scoped_env.h"
#include "services/os.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/http_test_server.h"
#include "services/http.h"
#include "engine/log.h"
#include "text/settings.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnv;

// 8-4-4-4-12 lower-case hex digits, version nibble 4, variant bits 10.
bool IsVersion4Guid(const std::string& g) {
  // The length goes first because the checks below index up to position 35 without looking again.
  if (g.size() != 36) return false;
  for (size_t i = 0; i < g.size(); ++i) {
    // The groups 8-4-4-4-12 put the dashes at 8, 8+1+4 = 13, 18 and 23.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (g[i] >= '0' && g[i] <= '9') || (g[i] >= 'a' && g[i] <= 'f');
    if (dash ? g[i] != '-' : !hex) return false;
  }
  // Position 14 opens the third group and holds the version. Position 19 opens the fourth, and a
  // nibble whose top bits are 10 runs from 1000 to 1011, which is 8, 9, a or b.
  return g[14] == '4' && std::string_view("89ab").find(g[19]) != std::string_view::npos;
}

TEST(OsTest, GuidsAreVersion4InStandardFormAndUnique) {
  // The checker is tried first on GUIDs it has to reject, one for upper-case digits and one for
  // version 1, so that its approval below means something.
  EXPECT_FALSE(IsVersion4Guid("3F1C2B9A-0D4E-4C1F-9B7A-1E2D3C4B5A69"));
  EXPECT_FALSE(IsVersion4Guid("3f1c2b9a-0d4e-1c1f-9b7a-1e2d3c4b5a69"));
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string guid = Os::NewGuid();
    ASSERT_TRUE(IsVersion4Guid(guid)) << guid;
    seen.insert(guid);
  }
  // The set drops repeats, so a single duplicate among the 2000 would leave it smaller.
  EXPECT_EQ(seen.size(), 2000u);
  // The form the promotion feed stores: escaping leaves a GUID as it is.
  std::string guid = Os::NewGuid();
  EXPECT_EQ(Os::EscapeUrl(guid), guid);
}

TEST(OsTest, EscapeUrlKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  };
  // Escaping works byte by byte: the two UTF-8 bytes of one accented letter become two escapes.
  // The case with a NUL gives its length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b=c&d?e#f/g:h@i", "a%2Bb%3Dc%26d%3Fe%23f%2Fg%3Ah%40i"},
      {"100%", "100%25"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0\n\x7f\xff", 4), "%00%0A%7F%FF"},
      {"!*'();$,[]", "%21%2A%27%28%29%3B%24%2C%5B%5D"},
  };
  for (const auto& c : cases) EXPECT_EQ(Os::EscapeUrl(c.in), c.out) << c.in;
}

TEST(OsTest, RandomIntStaysInRangeAndCoversIt) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Os::RandomInt(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  // The upper bound is exclusive, so -3 to 4 allows the seven values -3 to 3, and 2000 draws are
  // ample to meet each of them.
  EXPECT_EQ(seen.size(), 7u);
  // An empty or reversed range yields the lower bound.
  EXPECT_EQ(Os::RandomInt(5, 5), 5);
  EXPECT_EQ(Os::RandomInt(5, 2), 5);
  // std::time drops the fraction of a second and the two clocks are read one after the other,
  // hence the tolerance.
  EXPECT_NEAR(Os::WallClockSeconds(), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(OsTest, SystemLanguageFromEnvironment) {
  using L = Os::SystemLanguage;
  using S = std::optional<std::string>;
  struct Case {
    // An empty optional means the variable is unset, while S("") means it is set but empty; the
    // table covers both because lookup must pass over an empty variable to the next one.
    S language, lcAll, lcMessages, lang;
    L expected;
  };
  const Case cases[] = {
      {{}, {}, {}, "ru_RU.UTF-8", L::Russian},
      {{}, {}, {}, "es_ES", L::Spanish},
      {{}, {}, {}, "fr_CA.utf8@euro", L::French},
      {{}, {}, {}, "it", L::Italian},
      {{}, {}, {}, "de_DE.UTF-8", L::German},
      {{}, {}, {}, "pt-BR", L::Portuguese},
      {{}, {}, {}, "en_GB.UTF-8", L::English},
      {{}, {}, {}, "ja_JP.UTF-8", L::Other},
      {{}, {}, {}, "C", L::Unknown},
      {{}, {}, {}, "C.UTF-8", L::Unknown},
      {{}, {}, {}, "POSIX", L::Unknown},
      {{}, {}, {}, "12_34", L::Unknown},
      {{}, {}, {}, {}, L::Unknown},
      {{}, {}, {}, S(""), L::Unknown},
      // Precedence: LANGUAGE's first entry, then LC_ALL, LC_MESSAGES, LANG.
      {"fr:en", "ru_RU.UTF-8", "it_IT", "es_ES", L::French},
      {":it:en", {}, {}, "en_US", L::Italian},
      {S(""), "ru_RU.UTF-8", "it_IT", "es_ES", L::Russian},
      {{}, {}, "it_IT", "es_ES", L::Italian},
      {{}, S(""), S(""), "es_ES", L::Spanish},
      {{}, "C", {}, "ru_RU.UTF-8", L::Unknown},
  };
  // An override beats the environment, so one left in place would decide all the cases below.
  Os::SetSystemLanguageOverride(std::nullopt);
  for (const auto& c : cases) {
    ScopedEnv env;
    env.Set("LANGUAGE", c.language);
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(Os::GetSystemLanguage(), c.expected)
        << c.language.value_or("-") << " " << c.lcAll.value_or("-") << " "
        << c.lcMessages.value_or("-") << " " << c.lang.value_or("-");
  }
  ScopedEnv env;
  env.Set("LANG", "ru_RU.UTF-8");
  Os::SetSystemLanguageOverride(L::Italian);
  EXPECT_EQ(Os::GetSystemLanguage(), L::Italian);
  Os::SetSystemLanguageOverride(std::nullopt);
  // With the override gone the answer comes from LANG again.
  EXPECT_EQ(Os::GetSystemLanguage(), L::Russian);
}

TEST(OsTest, AppIdIsASetting) {
  ScopedEnv env;
  env.Set("JADE_APP_ID", std::nullopt);
  EXPECT_EQ(Os::AppId(), "com.jadeworks.mahjong");
  env.Set("JADE_APP_ID", "org.example.other");
  EXPECT_EQ(Os::AppId(), "org.example.other");
}

TEST(OsTest, StoreLinksPassTheOpenersFilter) {
  EXPECT_EQ(Settings::GOOGLEPLAY_RATE_URL, Settings::GOOGLEPLAY_RATE_PREFIX + Settings::PACKAGE_ID);
  EXPECT_EQ(Settings::AMAZON_RATE_URL, Settings::AMAZON_RATE_PREFIX + Settings::PACKAGE_ID);
  EXPECT_TRUE(Os::IsOpenableUrl(Settings::GOOGLEPLAY_RATE_URL));
  EXPECT_TRUE(Os::IsOpenableUrl(Settings::AMAZON_RATE_URL));
}

TEST(OsTest, QuitIsAFlag) {
  // The flag belongs to the process, so it is cleared before the first check and again at the end
  // for whatever test runs next.
  Os::ResetQuit();
  EXPECT_FALSE(Os::QuitRequested());
  Os::Quit();
  EXPECT_TRUE(Os::QuitRequested());
  Os::ResetQuit();
  EXPECT_FALSE(Os::QuitRequested());
}

// A URL opener that records its arguments, one per line in brackets, after their count.
class OsOpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "jade-os-XXXXXX").string();
    // mkdtemp replaces the X's inside the string's own buffer, so afterwards pattern holds the
    // real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    record_ = dir_ / "argv.txt";
    fs::path script = dir_ / "opener.sh";
    // The stream is a temporary that closes at the end of the statement; the script is therefore
    // complete, and no longer open for writing, when it is started. It appends, so records of
    // successive calls pile up in one file.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                          << " >> '" << record_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    env_.Set("JADE_URL_OPENER", script.string());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The opener is reaped in the background: wait until it has written `lines` lines.
  std::vector<std::string> WaitForRecord(size_t lines) {
    // Rereads the whole file on each pass and returns whatever is there once the deadline passes,
    // so callers have to check the size themselves.
    std::vector<std::string> result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      result.clear();
      std::ifstream in(record_);
      for (std::string line; std::getline(in, line);) result.push_back(line);
      if (result.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
  }

  ScopedEnv env_;
  fs::path dir_;
  fs::path record_;
  CapturingLogSink log_;
};

TEST_F(OsOpenUrlTest, RefusesAnythingButWebLinks) {
  // The entry with the embedded NUL passes length 16 (11 + 1 + 4) so that the part after the NUL
  // reaches the check too.
  const std::string refused[] = {
      "",
      "javascript:alert(1)",
      "file:///etc/passwd",
      "ftp://example.com/file",
      "mailto:someone@example.com",
      "http://x y",
      "http://evil\n",
      "http://evil\r\n--new-window",
      std::string("http://evil\0.com", 16),
      "http://caf\xc3\xa9.fr/",
      "http:example.com",
      "http:/example.com",
      "http://",
      "https:///path",
      "http://user@/path",
      "http://:80/",
      "http://host:8o/",
      "-http://example.com",
      " https://example.com",
      "httpx://example.com",
      "https://[::1/",
  };
  for (const auto& url : refused) {
    // Clearing the log ties the message found below to this URL and not to an earlier one.
    log_.Clear();
    EXPECT_FALSE(Os::OpenUrl(url)) << url;
    EXPECT_TRUE(log_.Contains("Refused to open URL: " + url)) << url;
  }
  // An opener started by mistake would write in the background, so it gets a moment to do so
  // before the file's absence is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(OsOpenUrlTest, PassesTheUrlAsOneArgumentWithoutAShell) {
  // This file appears only if a shell somewhere interprets a URL. The URLs write ${IFS} where a
  // command needs a blank, because a literal blank would be refused.
  const fs::path pwned = dir_ / "pwned";
  const std::string accepted[] = {
      "https://play.google.com/store/apps/details?id=com.jadeworks.mahjong",
      "HTTP://Example.COM",
      "hTtPs://example.com:8443/a?b=c#d",
      "http://user:pw@[::1]:8080/",
      "http://x/;touch${IFS}" + pwned.string(),
      "http://x/$(touch${IFS}" + pwned.string() + ")",
      "http://x/`touch${IFS}" + pwned.string() + "`|touch${IFS}" + pwned.string() + "&'\"",
  };
  size_t lines = 0;
  for (const auto& url : accepted) {
    EXPECT_TRUE(Os::OpenUrl(url)) << url;
    // Each opener run adds two lines, the argument count and the bracketed URL. After the second
    // URL lines is 4, so record[2] is its count and record[3] its text.
    lines += 2;
    auto record = WaitForRecord(lines);
    // Stops the test here on a short record, since the next lines index into it.
    ASSERT_EQ(record.size(), lines) << url;
    EXPECT_EQ(record[lines - 2], "1");
    EXPECT_EQ(record[lines - 1], "[" + url + "]");
  }
  EXPECT_FALSE(fs::exists(pwned));
  EXPECT_TRUE(log_.Lines().empty());
}

// Descriptors open in this process: number to what it points at.
std::map<int, std::string> OpenDescriptors() {
  // The iterator's own descriptor on /proc/self/fd is listed as well. An entry whose link can't be
  // read is left out.
  std::map<int, std::string> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec) fds[std::stoi(entry.path().filename().string())] = target.string();
  }
  return fds;
}

// The game holds its log, an HTTP transfer, and files a library opened without close-on-exec
// (the music, the fonts); the opener started meanwhile must get none of them.
TEST_F(OsOpenUrlTest, TheOpenerGetsOnlyTheStandardStreams) {
  using testing::HttpTestServer;
  HttpTestServer server;
  // A response that doesn't end keeps the transfer's socket open while the opener starts.
  server.Route("/endless", HttpTestServer::Response::Endless());
  const fs::path libraryFile = dir_ / "music.wav";
  std::ofstream(libraryFile) << "RIFF";
  // Without O_CLOEXEC this descriptor would survive an exec, as would the socket pair below, so it
  // shows whether OpenUrl keeps such descriptors from the opener.
  const int library = ::open(libraryFile.c_str(), O_RDONLY);  // as SDL_RWFromFile does
  int libraryPair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, libraryPair), 0);
  ASSERT_GE(library, 0);
  {
    FileLogSink logFile((dir_ / "jade.log").string());
    Log::Write("open");
    HttpRequestPtr request = Http::Get(server.Url("/endless"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.Count("/endless") == 0 && std::chrono::steady_clock::now() < deadline) {
      request->Done();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(request->Done());

    // Our own descriptors are close-on-exec whoever starts a program: the log and the socket
    // connected to the server.
    int ours = 0;
    for (const auto& [fd, target] : OpenDescriptors()) {
      sockaddr_in peer{};
      // getpeername overwrites the length, so it is set afresh for each descriptor.
      socklen_t len = sizeof peer;
      // The peer's port singles out the client end: a listening socket has no peer, an accepted
      // one has the client's port as its peer, and the AF_UNIX pair fails the family check.
      const bool toServer = target.rfind("socket:", 0) == 0 &&
                            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 &&
                            peer.sin_family == AF_INET && ntohs(peer.sin_port) == server.port();
      if (target != (dir_ / "jade.log").string() && !toServer) continue;
      ++ours;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd << " -> " << target;
    }
    // Without this count the loop would pass even if it had matched no descriptor at all.
    EXPECT_EQ(ours, 2) << "the log and the transfer's socket";

    const fs::path listing = dir_ / "fds.txt";
    const fs::path lister = dir_ / "lister.sh";
    // The listing is written under another name and then renamed, so once fds.txt exists it is
    // complete.
    std::ofstream(lister) << "#!/bin/sh\nls -l /proc/self/fd/ > '" << listing.string() << ".part' && mv '"
                          << listing.string() << ".part' '" << listing.string() << "'\n";
    fs::permissions(lister, fs::perms::owner_all);
    env_.Set("JADE_URL_OPENER", lister.string());
    ASSERT_TRUE(Os::OpenUrl("https://example.com/store"));
    while (!fs::exists(listing) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(listing));

    // "lr-x------ 1 user group 64 Jan 1 00:00 3 -> /proc/123/fd": ls itself reads /proc.
    std::ifstream in(listing);
    std::set<int> inherited;
    for (std::string line; std::getline(in, line);) {
      const size_t arrow = line.find(" -> ");
      // Skips lines that describe no link, such as the total that ls prints first.
      if (arrow == std::string::npos) continue;
      // Takes the text after the last blank before the arrow; in the example that is "3 ->
      // /proc/123/fd", and stoi stops after the 3.
      const int fd = std::stoi(line.substr(line.rfind(' ', arrow - 1) + 1));
      // The target starts four characters past arrow, the length of " -> ". Above 2, only a
      // descriptor on /proc is accepted, the one ls opened for itself.
      if (fd > 2 && line.compare(arrow + 4, 6, "/proc/") != 0) ADD_FAILURE() << "inherited: " << line;
      inherited.insert(fd);
    }
    EXPECT_TRUE(inherited.count(0) && inherited.count(1) && inherited.count(2));
  }
  ::close(library);
  ::close(libraryPair[0]);
  ::close(libraryPair[1]);
}

TEST_F(OsOpenUrlTest, MissingOpenerIsLoggedAndFails) {
  env_.Set("JADE_URL_OPENER", (dir_ / "no-such-program").string());
  // A program that can't be started is reported by the call itself, so the result can be checked
  // without waiting.
  EXPECT_FALSE(Os::OpenUrl("https://example.com"));
  EXPECT_TRUE(log_.ContainsSubstring("Cannot start"));
}

}  // namespace
}  // namespace jade
