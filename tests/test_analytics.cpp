// The desktop analytics service: one JSON line per event in the data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/analytics.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "support/fake_analytics.h"

using namespace jade;

namespace {

// A file that does not exist gives an empty list, because getline fails at once on a stream that
// did not open. A count of zero therefore means either no file or an empty one.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AnalyticsFiles : public ::testing::Test {
 protected:
  // The process id keeps test programs that run at the same time apart. Tests within one process
  // share this path, so the folder is cleared both before and after a test.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("jade-analytics-" + std::to_string(::getpid()));
  AnalyticsFiles() {
    std::filesystem::remove_all(dir);
    Preferences::Open(dir / "prefs.txt");
  }
  ~AnalyticsFiles() override {
    // One test closes the preferences itself, so this can be the second close in a row.
    Preferences::Close();
    std::filesystem::remove_all(dir);
  }
};

// A malformed sequence gives one replacement character per byte, not one per sequence: the two
// bytes of a cut-short character become two. The control character cases include 0x7f. The
// explicit lengths keep an embedded NUL inside the input string.
TEST(Analytics, JsonStringsEscapeWhatJsonRequiresAndKeepTheRestAsUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"7", "\"7\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"line\nnext\r\ttab", "\"line\\nnext\\r\\ttab\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"Thèmes Плитки 中 😀", "\"Thèmes Плитки 中 😀\""},
      {"\xff", "\"\\ufffd\""},                   // never a lead byte
      {"\xe2\x82", "\"\\ufffd\\ufffd\""},        // cut short
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},        // overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // beyond U+10FFFF
      {"ok\x80ok", "\"ok\\ufffdok\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

// The time is an unquoted number rounded to three decimals, so .5678 becomes .568. Parameters keep
// the order given: "b" stays ahead of "a".
TEST(Analytics, ALineHoldsTheTimeTheNameAndTheParametersInOrder) {
  EXPECT_EQ(FileAnalytics::Line("SHAPE_SELECT", {{"id", "7"}}, 1766451234.5678),
            "{\"time\":1766451234.568,\"event\":\"SHAPE_SELECT\",\"params\":{\"id\":\"7\"}}");
  EXPECT_EQ(FileAnalytics::Line("E", {}, 0), "{\"time\":0.000,\"event\":\"E\",\"params\":{}}");
  EXPECT_EQ(FileAnalytics::Line("q\"", {{"b", "2"}, {"a", "x\ny"}}, 1),
            "{\"time\":1.000,\"event\":\"q\\\"\",\"params\":{\"b\":\"2\",\"a\":\"x\\ny\"}}");
}

TEST_F(AnalyticsFiles, EventsAreAppendedBesideThePreferencesWithTheWallClock) {
  const double before = Os::WallClockSeconds();
  Analytics::Send("SHAPE_SELECT", {{"id", "7"}});
  Analytics::Send("TILES_SELECT", {{"id", "2"}});
  const double after = Os::WallClockSeconds();
  auto lines = ReadLines(dir / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  const std::string tails[] = {",\"event\":\"SHAPE_SELECT\",\"params\":{\"id\":\"7\"}}",
                               ",\"event\":\"TILES_SELECT\",\"params\":{\"id\":\"2\"}}"};
  for (size_t i = 0; i < 2; ++i) {
    const std::string& line = lines[i];
    ASSERT_TRUE(line.starts_with("{\"time\":")) << line;
    ASSERT_TRUE(line.ends_with(tails[i])) << line;
    // The prefix {"time": is 8 characters long, so cutting it and the known tail leaves just the
    // number.
    std::string number = line.substr(8, line.size() - 8 - tails[i].size());
    double t = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), t);
    ASSERT_EQ(ec, std::errc()) << number;
    // Parsing must use up the whole text, which shows that nothing else stands between the prefix
    // and the tail.
    EXPECT_EQ(end, number.data() + number.size()) << number;
    // The stored time is rounded to milliseconds and may fall slightly outside the two clock
    // readings, hence the 0.001 of slack.
    EXPECT_GE(t, before - 0.001);
    EXPECT_LE(t, after + 0.001);
  }

  // A later run appends to the same file.
  FileAnalytics other(dir / "analytics.jsonl");
  other.LogEvent("SHAPE_SELECT", {{"id", "0"}});
  EXPECT_EQ(ReadLines(dir / "analytics.jsonl").size(), 3u);
}

TEST_F(AnalyticsFiles, AFileThatCannotBeWrittenIsLoggedAndTheEventDropped) {
  CapturingLogSink log;
  // The parent folder does not exist, so the file cannot be created.
  FileAnalytics blocked(dir / "no-such-folder" / "analytics.jsonl");
  blocked.LogEvent("SHAPE_SELECT", {{"id", "1"}});
  EXPECT_TRUE(log.ContainsSubstring("Analytics: cannot open")) << "logged";
  EXPECT_TRUE(log.ContainsSubstring("SHAPE_SELECT dropped"));

  // With no preferences file open there is no data folder: nothing is written anywhere.
  Preferences::Close();
  Analytics::Send("TILES_SELECT", {{"id", "1"}});
  EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
}

TEST_F(AnalyticsFiles, AnInstalledServiceTakesTheEventsUntilItGoes) {
  {
    FakeAnalytics fake;
    Analytics::Send("TILES_SELECT", {{"id", "2"}});
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0], (FakeAnalytics::Event{"TILES_SELECT", {{"id", "2"}}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"));
  }
  // With the fake destroyed, events go to the file again. One line, not two, shows that the event
  // the fake took was not also kept for the file.
  Analytics::Send("TILES_SELECT", {{"id", "2"}});
  EXPECT_EQ(ReadLines(dir / "analytics.jsonl").size(), 1u);
}

}  // namespace
