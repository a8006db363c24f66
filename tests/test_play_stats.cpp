// The player's results per layout and the days in a row, on a real preferences file.
#include "game/play_stats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "services/atomic_file.h"
#include "services/preferences.h"
#include "support/fresh_dir.h"
#include "support/scoped_env.h"

using namespace jade;

namespace {

namespace fs = std::filesystem;

DailyDate Day(const char* text) { return ParseDailyDate(text).value(); }

class PlayStatsTest : public ::testing::Test {
 protected:
  fs::path dir = jade::testing::FreshTempDir("jade-play-stats");
  fs::path file = dir / "prefs.txt";
  PlayStatsTest() { Preferences::Open(file); }
  ~PlayStatsTest() override {
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Saved and read back from the file, as the next run sees them.
  LayoutStats Reopened(const char* layout) {
    EXPECT_TRUE(Preferences::Save());
    Preferences::Open(file);
    return PlayStats::Of(layout);
  }
};

TEST_F(PlayStatsTest, TheBestFiveAreKeptFastestFirstWithTheirDays) {
  struct Game {
    float seconds;
    const char* day;
  };
  // Seven games: the two slowest fall off; the tie at 80 goes after the 80 already kept.
  const Game games[] = {{120, "2027-01-01"}, {80, "2027-01-02"},  {200, "2027-01-02"}, {95.25f, "2027-01-03"},
                        {80, "2027-01-04"},  {300, "2027-01-05"}, {61.5f, "2027-01-06"}};
  for (const Game& g : games) PlayStats::Cleared("Shape4", g.seconds, Day(g.day));
  const LayoutStats s = Reopened("Shape4");
  const std::vector<BestTime> want = {{61.5f, Day("2027-01-06")},
                                      {80, Day("2027-01-02")},
                                      {80, Day("2027-01-04")},
                                      {95.25f, Day("2027-01-03")},
                                      {120, Day("2027-01-01")}};
  EXPECT_EQ(s.best, want);
  EXPECT_TRUE(PlayStats::Of("Shape5").best.empty()) << "each layout its own";
}

TEST_F(PlayStatsTest, PlayedCountsClearedAndGivenUpGames) {
  Preferences::SetInt("Shape2PLD", 3);  // the finish sequence counts the cleared ones
  PlayStats::GivenUp("Shape2");
  PlayStats::GivenUp("Shape2");
  const LayoutStats s = Reopened("Shape2");
  EXPECT_EQ(s.cleared, 3);
  EXPECT_EQ(s.played, 5);
  EXPECT_EQ(PlayStats::Of("Shape3").played, 0);
}

TEST_F(PlayStatsTest, DaysInARowAcrossMidnightAndAGap) {
  struct Step {
    const char* cleared;  // a game cleared on this day, or none
    const char* today;
    int current, best;
  };
  const Step run[] = {
      {nullptr, "2027-01-01", 0, 0},
      {"2027-01-01", "2027-01-01", 1, 1},
      {"2027-01-01", "2027-01-01", 1, 1},
      {nullptr, "2027-01-02", 1, 1},
      {"2027-01-02", "2027-01-02", 2, 2},
      {"2027-01-03", "2027-01-03", 3, 3},
      {nullptr, "2027-01-05", 0, 3},        // a day without: the run is over, the best stays
      {"2027-01-05", "2027-01-05", 1, 3},   // and starts again
      {"2027-01-06", "2027-01-06", 2, 3},
      {"2027-01-04", "2027-01-06", 2, 3},   // a clock set back changes nothing
      {"2026-12-31", "2027-01-06", 2, 3},
  };
  for (const Step& s : run) {
    if (s.cleared) PlayStats::Cleared("Shape1", 100, Day(s.cleared));
    ASSERT_TRUE(Preferences::Save());
    Preferences::Open(file);
    const DaysInARow d = PlayStats::Days(Day(s.today));
    EXPECT_EQ(d.current, s.current) << (s.cleared ? s.cleared : "-") << " seen " << s.today;
    EXPECT_EQ(d.best, s.best) << (s.cleared ? s.cleared : "-") << " seen " << s.today;
  }
  // Across a year's end, on any layouts.
  PlayStats::Cleared("Shape9", 50, Day("2027-12-31"));
  PlayStats::Cleared("Shape0", 50, Day("2028-01-01"));
  EXPECT_EQ(PlayStats::Days(Day("2028-01-01")).current, 2);
}

TEST_F(PlayStatsTest, AnOlderFileReadsWithItsBestTimeOfUnknownDay) {
  // Written by a build that kept only the best time and the count of finished games.
  const std::string body = "jade-prefs 1\nf Shape3BST 95.5\ni Shape3PLD 2\ns shape Shape3\n";
  {
    std::ofstream out(file, std::ios::binary);
    out << body << "end 3 " << atomic_file::Hex8(atomic_file::Fnv1a(body)) << "\n";
  }
  Preferences::Open(file);
  ASSERT_EQ(Preferences::GetInt("Shape3PLD", 0), 2) << "the file was read";
  LayoutStats s = PlayStats::Of("Shape3");
  EXPECT_EQ(s.played, 2);
  EXPECT_EQ(s.cleared, 2);
  EXPECT_EQ(s.best, (std::vector<BestTime>{{95.5f, std::nullopt}}));
  EXPECT_EQ(PlayStats::Days(Day("2027-01-03")).current, 0);

  // The next cleared games join it; a best time written later by the older build joins too.
  PlayStats::Cleared("Shape3", 120, Day("2027-01-03"));
  Preferences::SetFloat("Shape3BST", 70);
  s = Reopened("Shape3");
  EXPECT_EQ(s.best, (std::vector<BestTime>{{70, std::nullopt}, {95.5f, std::nullopt}, {120, Day("2027-01-03")}}));
}

TEST_F(PlayStatsTest, ADamagedListKeepsTheEntriesThatRead) {
  Preferences::SetString("Shape6TOP",
                         "90 2027-01-02,junk,-5 2027-01-01,70 2027-13-01,60 -,inf 2027-01-01,nan -,1e30 -,80 2027-01-01");
  Preferences::SetFloat("Shape6BST", std::numeric_limits<float>::infinity());
  EXPECT_EQ(PlayStats::Of("Shape6").best,
            (std::vector<BestTime>{{60, std::nullopt}, {80, Day("2027-01-01")}, {90, Day("2027-01-02")}}));
}

TEST(PlayStatsToday, TheTestDayOverridesTheClock) {
  jade::testing::ScopedEnv env;
  env.Set("JADE_TODAY", "2027-03-04");
  EXPECT_EQ(PlayStats::Today(), (DailyDate{2027, 3, 4}));
  env.Set("JADE_TODAY", "not a day");
  EXPECT_TRUE(IsValidDailyDate(PlayStats::Today()));
}

}  // namespace
