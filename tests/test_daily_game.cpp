// The daily deal on the play screen: the deal the rule gives, its replay as the scores server
// checks it, its own saved game, and results apart from the layouts'.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "board/daily_deal.h"
#include "board/game_record.h"
#include "board/replay_check.h"
#include "board/saved_game.h"
#include "game/daily_play.h"
#include "game/daily_post.h"
#include "game/daily_results.h"
#include "game/daily_standing.h"
#include "support/game_fixture.h"
#include "support/http_test_server.h"
#include "support/scoped_env.h"

using namespace jade;

namespace {

namespace fs = std::filesystem;
constexpr DailyDate kToday{2027, 1, 3};

TEST(DailyStreak, CountsDaysInARowEndingTodayOrYesterday) {
  struct Case {
    const char* what;
    std::set<std::int64_t> finished;  // days before today: 0 is today, 1 yesterday
    int streak;
  };
  const Case cases[] = {
      {"nothing finished", {}, 0},
      {"today alone", {0}, 1},
      {"yesterday alone: today's may still come", {1}, 1},
      {"three days ending today", {0, 1, 2}, 3},
      {"three days ending yesterday", {1, 2, 3}, 3},
      {"a gap ends the count", {0, 1, 3, 4}, 2},
      {"the day before yesterday is too late", {2, 3}, 0},
  };
  const std::int64_t today = DaysSinceEpoch(kToday);
  for (const Case& c : cases) {
    auto finished = [&](DailyDate d) { return c.finished.count(today - DaysSinceEpoch(d)) > 0; };
    EXPECT_EQ(DailyStreak(kToday, finished), c.streak) << c.what;
  }
  // Across a month's and a year's end.
  std::set<std::int64_t> days = {DaysSinceEpoch({2027, 1, 1}), DaysSinceEpoch({2026, 12, 31}),
                                 DaysSinceEpoch({2026, 12, 30})};
  EXPECT_EQ(DailyStreak({2027, 1, 1}, [&](DailyDate d) { return days.count(DaysSinceEpoch(d)) > 0; }), 3);
}

TEST(DailyRecord, ItsReplayReadsBackWholeAndAnEditIsRefused) {
  GameRecord r;
  r.layout = "daily-2027-01-03";
  r.fingerprint = 0x1234abcd;
  for (size_t k = 0; k < 42; ++k) r.relabel[k] = static_cast<std::uint8_t>(k);
  r.first = {0, 1, 2, 3};
  r.steps = {GameStep{GameStep::Kind::Pair, 0, 3, {}}, GameStep{GameStep::Kind::Shuffle, 0, 0, {2, 1}}};
  r.done = 2;
  r.timer = 12.5f;
  r.daily = true;
  r.replay = {ReplayEvent{ReplayEvent::Kind::Pair, 900, 0, 3, {}}, ReplayEvent{ReplayEvent::Kind::Undo, 1000, 0, 0, {}},
              ReplayEvent{ReplayEvent::Kind::Redo, 1100, 0, 0, {}},
              ReplayEvent{ReplayEvent::Kind::Shuffle, 5000, 0, 0, {2, 1}},
              ReplayEvent{ReplayEvent::Kind::Restart, 7000, 0, 0, {}}};
  const std::string text = SerializeRecord(r);
  EXPECT_EQ(text.substr(0, 12), "jade-game 3\n");
  std::string error;
  std::optional<GameRecord> back = ParseRecord(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, r);

  // Event lines belong to the daily version only, and after the steps.
  std::string plain = text;
  plain.replace(0, 12, "jade-game 1\n");
  EXPECT_FALSE(ParseRecord(plain, error));
  // An ordinary record is written as before.
  r.daily = false;
  r.replay.clear();
  EXPECT_EQ(SerializeRecord(r).substr(0, 12), "jade-game 1\n");
}

class DailyGameTest : public jade::testing::GameFixture {
 protected:
  jade::testing::ScopedEnv env;
  std::optional<DailyDeal> deal;

  DailyGameTest() {
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(JADE_SOURCE_ASSETS) / "Shapes"))
      fs::copy_file(e.path(), dir / "assets/Shapes" / e.path().filename(), fs::copy_options::overwrite_existing);
    Preferences::SetInt("Rate", -1);  // no rate prompt over the board
    env.Set("JADE_TODAY", FormatDailyDate(kToday));
  }
  ~DailyGameTest() override {
    DailyPlay::Set(std::nullopt);
    DailyResults::Install(nullptr);
  }

  DailyDeal DealOf(DailyDate date) {
    DailyLayouts layouts = LoadDailyLayouts(dir / "assets");
    EXPECT_TRUE(layouts) << layouts.error;
    DailyDealResult made = MakeDailyDeal(layouts.layouts, date);
    EXPECT_TRUE(made) << made.error;
    return *made.deal;
  }
  void StartDaily(DailyDate date) {
    deal = DealOf(date);
    DailyPlay::Set(date);
    app.engine().LoadSceneNow("GameScene");
    app.RunFor(2.5f);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->dailyDate(), date);
  }
  TilePtr View(std::uint16_t tile) {
    const BoardState& b = game->BoardValue();
    for (size_t k = 0; k < b.board.size(); ++k)
      if (b.board[k].tile == tile) return game->boardTiles()[k];
    return nullptr;
  }
  // Takes the pair off by two presses, as a player does.
  void TakePair(const TilePair& pair) {
    TilePtr a = View(pair.first), b = View(pair.second);
    ASSERT_TRUE(a && b) << pair.first << " " << pair.second;
    const size_t before = game->BoardValue().board.size();
    PressTile(a);
    PressTile(b);
    app.RunFor(0.15f);
    ASSERT_EQ(game->BoardValue().board.size(), before - 2) << "the pair " << pair.first << " " << pair.second;
  }
  // The deal's own clearing, from the `from`th pair on.
  void PlayConstruction(size_t from, size_t to) {
    for (size_t k = from; k < to && !game->finish; ++k) TakePair(deal->construction[k]);
  }
};

TEST_F(DailyGameTest, ThePlayScreenDealsTheRulesDealAndItsReplayOfUndoRestartAndShuffleIsAccepted) {
  Preferences::SetFloat("Shape0BST", 99);
  std::vector<ReplayEvent> posted;
  std::optional<DailyDate> postedDate;
  DailyResults::Install([&](DailyDate d, std::span<const ReplayEvent> replay) {
    postedDate = d;
    posted.assign(replay.begin(), replay.end());
  });
  StartDaily(kToday);
  // The board is the rule's: each tile on its place with its dealt face.
  const BoardState& board = game->BoardValue();
  EXPECT_EQ(board.faces, deal->board.faces);
  EXPECT_EQ(board.places, deal->board.places);
  EXPECT_EQ(TilesByPlace(board), TilesByPlace(deal->board));

  PlayConstruction(0, 3);
  game->OnShuffle();
  app.RunFor(1.0f);
  game->OnUndo();  // the shuffle
  game->OnUndo();  // the third pair
  app.RunFor(0.5f);
  game->OnRedo();
  app.RunFor(0.5f);
  game->OnShuffle();
  app.RunFor(1.0f);
  game->OnRestart();
  app.RunFor(1.0f);
  PlayConstruction(0, deal->construction.size());
  app.RunFor(2.5f);
  ASSERT_TRUE(game->finish);

  std::set<ReplayEvent::Kind> kinds;
  for (const ReplayEvent& e : game->DailyReplay()) kinds.insert(e.kind);
  EXPECT_EQ(kinds.size(), 5u) << "pairs, undo, redo, restart and shuffle";
  ReplayVerdict v = CheckReplay(*deal, game->DailyReplay());
  EXPECT_TRUE(v.cleared()) << RefusalName(v.refusal) << " at event " << v.event;
  EXPECT_NEAR(static_cast<double>(v.finalMs), static_cast<double>(state().timer()) * 1000, 3000);

  // Handed on once, for its date; its results are the date's, not the layout's.
  EXPECT_EQ(postedDate, kToday);
  EXPECT_EQ(posted, game->DailyReplay());
  EXPECT_TRUE(DailyFinished(kToday));
  EXPECT_FLOAT_EQ(Preferences::GetFloat(DailyBestTimeKey(kToday), 0), state().timer());
  EXPECT_FLOAT_EQ(Preferences::GetFloat(deal->layoutName + "BST", 0), deal->layoutName == "Shape0" ? 99 : 0);
  EXPECT_EQ(Preferences::GetInt(deal->layoutName + "PLD", 0), 0);
  EXPECT_EQ(game->finishDialogLabels[3]->text, Strings::Get("daily_streak") + " 1");
  EXPECT_NE(game->finishDialogLabels[2]->text.find("2027-01-03"), std::string::npos);
}

TEST_F(DailyGameTest, YesterdaysGameInProgressResumesApartFromItsLayoutsAndCountsForItsOwnDate) {
  const DailyDate yesterday{2027, 1, 2};
  env.Set("JADE_TODAY", "2027-01-02");
  StartDaily(yesterday);
  PlayConstruction(0, 4);
  game->OnUndo();
  app.RunFor(0.5f);
  const BoardState left = game->BoardValue();
  const std::vector<ReplayEvent> replaySoFar = game->DailyReplay();
  app.engine().LoadSceneNow("MainScene");  // leaves: the game is saved
  app.Step();
  const fs::path folder = Preferences::File().parent_path();
  EXPECT_TRUE(HasSavedGame(folder, DailyGameName(yesterday)));
  EXPECT_FALSE(HasSavedGame(folder, deal->layoutName)) << "the layout's own game is another";

  // After midnight UTC: the game goes on where it was left, and counts for its own date.
  env.Set("JADE_TODAY", FormatDailyDate(kToday));
  StartDaily(yesterday);
  EXPECT_EQ(TilesByPlace(game->BoardValue()), TilesByPlace(left));
  ASSERT_GE(game->DailyReplay().size(), replaySoFar.size());
  EXPECT_TRUE(std::equal(replaySoFar.begin(), replaySoFar.end(), game->DailyReplay().begin()));
  game->OnRedo();
  app.RunFor(0.5f);
  PlayConstruction(4, deal->construction.size());
  app.RunFor(2.5f);
  ASSERT_TRUE(game->finish);
  ReplayVerdict v = CheckReplay(*deal, game->DailyReplay());
  EXPECT_TRUE(v.cleared()) << RefusalName(v.refusal) << " at event " << v.event;
  EXPECT_TRUE(DailyFinished(yesterday));
  EXPECT_FALSE(DailyFinished(kToday));
  EXPECT_EQ(game->finishDialogLabels[3]->text, Strings::Get("daily_streak") + " 1") << "yesterday's keeps the streak";
  game->FlushSaves();
  EXPECT_FALSE(HasSavedGame(folder, DailyGameName(yesterday)));
}

// The day's rank and a full top ten of long names under the finish dialog, at a desktop's, a
// phone's upright and a phone's turned window: inside the window, as large as fits, and on the
// small windows as many entries as fit.
class DailyStandingFitTest : public DailyGameTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DailyStandingFitTest, TheRankAndTheTopTenStayInsideTheWindow) {
  const auto [width, height] = GetParam();
  app.Resize(width, height);
  jade::testing::HttpTestServer server;
  std::string entries;
  for (int k = 1; k <= 10; ++k)
    entries += std::string(k > 1 ? "," : "") + R"({"rank":)" + std::to_string(k) + R"(,"name":"Maximiliana Rodriguez )" +
               std::to_string(k) + R"(","time_ms":)" + std::to_string(60000 + 1000 * k) + "}";
  auto json = [](int status, std::string body) {
    auto r = jade::testing::HttpTestServer::Response::Ok(std::move(body), "application/json");
    r.status = status;
    return r;
  };
  server.Route("/v1/daily/2027-01-03/results", json(201, R"({"rank":4,"time_ms":64000,"new_best":true})"));
  server.Route("/v1/daily/2027-01-03/top", json(200, R"({"entries":[)" + entries + "]}"));
  DailyPoster::Install(std::make_unique<DailyPoster>(server.Url(""), dir / "queue"));
  struct Uninstall {
    ~Uninstall() { DailyPoster::Install(nullptr); }
  } uninstall;

  StartDaily(kToday);
  PlayConstruction(0, deal->construction.size());
  app.RunFor(2.5f);
  ASSERT_TRUE(game->finish);
  Node* standing = game->finishDialog->FindChild("DailyStanding");
  ASSERT_NE(standing, nullptr);
  auto* label = standing->FindChild("DailyStandingText")->GetComponent<TextLabel>();
  const auto start = std::chrono::steady_clock::now();
  while (label->text.find("Rodriguez") == std::string::npos && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    app.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  app.RunFor(0.2f);
  const Rect box = standing->GetComponent<RectTransform>()->WorldRect();
  const Rect dialog = game->finishDialog->GetComponent<RectTransform>()->WorldRect();
  const float scale = box.width / standing->GetComponent<RectTransform>()->sizeDelta.x;
  EXPECT_GE(box.y, 0) << "the lines end inside the window";
  EXPECT_NEAR(box.y + box.height, dialog.y, 1) << "under the dialog";
  EXPECT_GE(box.x, 0);
  EXPECT_LE(box.x + box.width, static_cast<float>(width));
  const auto shown = static_cast<int>(std::count(label->text.begin(), label->text.end(), '\n')) - 1;
  EXPECT_EQ(label->text.substr(0, label->text.find('\n')), "Today's rank: 4");
  // A desktop's window shows all ten at the full size; a phone's, the first of them, smaller.
  EXPECT_GE(shown, height >= 800 ? 10 : 1) << label->text;
  if (height >= 800) {
    EXPECT_EQ(label->fontSize, DailyStandingLabel::kFontSize);
  }
  EXPECT_GE(static_cast<float>(label->fontSize) * scale, 11.0f) << "readable";
  std::printf("%dx%d: %d entries, font %d units = %.1f px, box %.0f..%.0f\n", width, height, shown, label->fontSize,
              static_cast<double>(static_cast<float>(label->fontSize) * scale), static_cast<double>(box.y),
              static_cast<double>(box.y + box.height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DailyStandingFitTest,
                         ::testing::Values(std::pair{1280, 800}, std::pair{480, 640}, std::pair{800, 480}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
