// The server as a client meets it: the real binary on 127.0.0.1 over its real store (SQLite here,
// PostgreSQL when with_postgres.sh runs the same tests).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "board/free_rule.h"
#include "engine/log.h"
#include "scores_fixture.h"
#include "scores_server.h"
#include "secrets.h"
#include "store.h"
#include "support/stacked_ending.h"

namespace jade::scores {
namespace {

using json = nlohmann::json;
using testing::ClearingReplay;
using testing::PlayerId;
using testing::ServerProcess;
using testing::Today;

class ScoresHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = jade::testing::FreshTempDir("jade-scores");
    db_ = testing::FreshStoreUrl(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<ServerProcess> Start(std::vector<std::string> flags = {}, bool envSalt = true) {
    return std::make_unique<ServerProcess>(db_, dir_, std::move(flags), envSalt);
  }
  std::unique_ptr<Store> OpenTheStore() { return OpenStore(db_, 1); }

  static std::string ResultsPath(Date d) { return "/v1/daily/" + d.ToString() + "/results"; }
  static httplib::Result Post(httplib::Client& c, const Replay& r) {
    return c.Post(ResultsPath(r.date).c_str(), WriteReplay(r), "application/json");
  }
  static json Top(httplib::Client& c, Date d, int n = 100) {
    auto res = c.Get(("/v1/daily/" + d.ToString() + "/top?n=" + std::to_string(n)).c_str());
    EXPECT_TRUE(res && res->status == 200);
    return res ? json::parse(res->body) : json();
  }
  static std::vector<std::pair<std::string, int>> NamesAndRanks(const json& top) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : top["entries"]) out.emplace_back(e["name"], e["rank"]);
    return out;
  }

  std::filesystem::path dir_;
  std::string db_;
};

TEST_F(ScoresHttp, AcceptedPostsAnswerTheirRankAndTheTopListOrdersThem) {
  auto server = Start();
  auto c = server->Client();
  const Date today = Today();

  auto deal = c.Get(("/v1/daily/" + today.ToString()).c_str());
  ASSERT_TRUE(deal && deal->status == 200);
  const json info = json::parse(deal->body);
  EXPECT_EQ(info["date"], today.ToString());
  // The deal the game makes from the date: the board library's, named as the game names it.
  const auto made = testing::DealOf(today);
  EXPECT_EQ(info["layout"], made->layoutName);
  EXPECT_EQ(info["seed"], HexSeed(made->seed));
  EXPECT_EQ(info["version"], kDailyRuleVersion);

  // Posted in this order; the answer is the rank at the time of the post.
  const struct {
    const char* name;
    std::uint32_t finishMs;
    int rank;
  } posts[] = {{"Ann", 90000, 1}, {"Bo", 72000, 1}, {"Cy", 79200, 2}, {"Di", 79200, 2}, {"Ed", 144000, 5},
               {"Fay", 79272, 4}};  // in the second of Cy's and Di's 79200, behind them
  std::vector<std::string> secrets;
  for (unsigned i = 0; i < std::size(posts); ++i) {
    const Replay r = ClearingReplay(today, PlayerId(i), posts[i].finishMs, posts[i].name);
    auto res = Post(c, r);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    const json answer = json::parse(res->body);
    EXPECT_EQ(answer["rank"], posts[i].rank) << posts[i].name;
    EXPECT_EQ(answer["time_ms"], posts[i].finishMs);
    EXPECT_EQ(answer["new_best"], true);
    secrets.push_back(r.player);
    secrets.push_back(testing::TestPlayerHash(r.player));
  }
  const json top = Top(c, today);
  using Ranked = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(NamesAndRanks(top), (Ranked{{"Bo", 1}, {"Cy", 2}, {"Di", 2}, {"Fay", 4}, {"Ann", 5}, {"Ed", 6}}));
  EXPECT_EQ(top["entries"][0]["time_ms"], 72000);
  EXPECT_EQ(top["entries"][0].size(), 3u) << "rank, name and time only";
  EXPECT_EQ(NamesAndRanks(Top(c, today, 2)), (Ranked{{"Bo", 1}, {"Cy", 2}}));
  EXPECT_TRUE(Top(c, Date{today.days - 1})["entries"].empty());

  // No answer carries an id or what is stored for it (the salt hash is the store's secret too;
  // the salt in the test is known only so the test can look for it).
  const std::string everything = top.dump() + deal->body;
  for (const std::string& s : secrets) {
    EXPECT_EQ(everything.find(s), std::string::npos);
    EXPECT_EQ(everything.find(s.substr(0, 16)), std::string::npos);
  }
}

TEST_F(ScoresHttp, ABetterTimeReplacesOnlyThatPlayersEntryAndAWorseOneKeepsIt) {
  auto server = Start();
  auto c = server->Client();
  const Date today = Today();
  ASSERT_EQ(Post(c, ClearingReplay(today, PlayerId(1), 72000, "Ann"))->status, 201);
  ASSERT_EQ(Post(c, ClearingReplay(today, PlayerId(2), 79200, "Bo"))->status, 201);

  auto better = Post(c, ClearingReplay(today, PlayerId(2), 64800, "Bo2"));
  ASSERT_EQ(better->status, 201);
  EXPECT_EQ(json::parse(better->body), (json{{"date", today.ToString()}, {"rank", 1}, {"time_ms", 64800}, {"new_best", true}}));

  auto worse = Post(c, ClearingReplay(today, PlayerId(1), 108000, "Ann"));
  ASSERT_EQ(worse->status, 201);
  EXPECT_EQ(json::parse(worse->body), (json{{"date", today.ToString()}, {"rank", 2}, {"time_ms", 72000}, {"new_best", false}}));

  // Bo's old time no longer counts ahead of anyone.
  auto third = Post(c, ClearingReplay(today, PlayerId(3), 80064, "Cy"));
  ASSERT_EQ(third->status, 201);
  EXPECT_EQ(json::parse(third->body)["rank"], 3);

  // Yesterday's deal is another board: its own entries.
  ASSERT_EQ(Post(c, ClearingReplay(Date{today.days - 1}, PlayerId(1), 93600, "Ann"))->status, 201);

  const json top = Top(c, today);
  ASSERT_EQ(top["entries"].size(), 3u);
  EXPECT_EQ(top["entries"][0], (json{{"rank", 1}, {"name", "Bo2"}, {"time_ms", 64800}}));
  EXPECT_EQ(top["entries"][1], (json{{"rank", 2}, {"name", "Ann"}, {"time_ms", 72000}}));
  EXPECT_EQ(OpenTheStore()->Count(Date{today.days - 1}), 1u);
}

TEST_F(ScoresHttp, TheSamePostTwiceIsStoredOnceAndAnsweredAsTheFirstTime) {
  auto server = Start();
  auto c = server->Client();
  const Date today = Today();
  Replay mine = ClearingReplay(today, PlayerId(1), 72000, "Ann");
  auto first = Post(c, mine);
  ASSERT_EQ(first->status, 201);
  ASSERT_EQ(Post(c, ClearingReplay(today, PlayerId(2), 64800, "Bo"))->status, 201);  // now ahead of it

  // Sent again as a client that never saw the answer would: same steps, other spacing.
  json again = json::parse(WriteReplay(mine));
  auto second = c.Post(ResultsPath(today).c_str(), again.dump(2), "application/json");
  ASSERT_EQ(second->status, 201);
  EXPECT_EQ(json::parse(second->body), json::parse(first->body));
  EXPECT_EQ(OpenTheStore()->Count(today), 2u);
}

TEST_F(ScoresHttp, OnePlayersPostsAtOnceLeaveOneEntryWithTheBestTime) {
  auto server = Start({"--id-limit", "0", "--address-limit", "0"});
  const Date today = Today();
  std::vector<std::thread> posters;
  std::atomic<int> created{0};
  for (unsigned t = 0; t < 8; ++t) {
    posters.emplace_back([&, t] {
      auto c = server->Client();
      for (unsigned i = 0; i < 6; ++i) {
        auto res = Post(c, ClearingReplay(today, PlayerId(1), 72000 + 720 * (t * 6 + i)));
        created += res && res->status == 201;
      }
    });
  }
  for (auto& p : posters) p.join();
  EXPECT_EQ(created, 48);
  auto store = OpenTheStore();
  EXPECT_EQ(store->Count(today), 1u);
  EXPECT_EQ(store->Find(today, testing::TestPlayerHash(PlayerId(1)))->timeMs, 72000u);
  // The day's counts hold that one entry once: a slower newcomer is second, not further down.
  auto c = server->Client();
  auto res = Post(c, ClearingReplay(today, PlayerId(2), 216000));
  ASSERT_EQ(res->status, 201);
  EXPECT_EQ(json::parse(res->body)["rank"], 2);
}

// Pairs of tiles on the dealt board: open ones that do not match, and one of the clearing order
// with a tile not yet free.
struct Adversary {
  TilePair unmatched{}, covered{};
  bool found = false;
};
Adversary FindAdversaryPairs(const DailyDeal& deal) {
  const Log::Quiet quiet;
  Adversary out;
  std::vector<std::uint16_t> open;
  for (std::uint16_t t = 0; t < deal.board.board.size(); ++t)
    if (rules::IsOpen(deal.board, t)) open.push_back(t);
  bool unmatched = false, covered = false;
  for (std::uint16_t a : open)
    for (std::uint16_t b : open)
      if (!unmatched && !FacesMatch(deal.faces[a], deal.faces[b])) out.unmatched = {a, b}, unmatched = true;
  for (const TilePair& p : deal.construction)
    if (!covered && !(rules::IsOpen(deal.board, p.first) && rules::IsOpen(deal.board, p.second)))
      out.covered = p, covered = true;
  out.found = unmatched && covered;
  return out;
}

TEST_F(ScoresHttp, HonestGamesWithUndoRedoShuffleAndRestartAreAccepted) {
  auto server = Start({"--id-limit", "0"});
  auto c = server->Client();
  const Date today = Today();
  const auto deal = testing::DealOf(today);
  const std::vector<TilePair>& order = deal->construction;
  using K = ReplayStep::Kind;
  // Three pairs, one undone and made again, a shuffle then undone, a restart, then the whole
  // clearing: the game's history as it records it.
  Replay r{today, PlayerId(1), "Ann", {}};
  std::uint32_t t = 0;
  auto at = [&] { return t += 1000; };
  for (std::size_t k = 0; k < 3; ++k) r.steps.push_back(testing::PairStep(at(), order[k]));
  r.steps.push_back({K::Undo, at(), 0, 0, {}});
  r.steps.push_back({K::Redo, at(), 0, 0, {}});
  r.steps.push_back({K::Shuffle, at(), 0, 0, testing::ShuffleAfter(*deal, 3)});
  r.steps.push_back({K::Undo, at(), 0, 0, {}});
  r.steps.push_back({K::Restart, at(), 0, 0, {}});
  for (const TilePair& p : order) r.steps.push_back(testing::PairStep(at(), p));
  auto res = Post(c, r);
  ASSERT_EQ(res->status, 201) << res->body;
  EXPECT_EQ(json::parse(res->body)["time_ms"], t);

  // A game that shuffles and plays on from the shuffled board, by the solver's order for it (the
  // shuffle keeps a board clearable when its places allow: the first such point of the game).
  Replay s{today, PlayerId(2), "Bo", {}};
  std::optional<std::vector<TilePair>> rest;
  BoardState board;
  std::size_t taken = 1;
  while (!rest && ++taken + 1 < order.size()) {
    board = deal->board;
    for (std::size_t k = 0; k < taken; ++k)
      std::erase_if(board.board, [&](const BoardEntry& e) { return e.tile == order[k].first || e.tile == order[k].second; });
    DailyShuffle(board, deal->seed);
    rest = testing::SolveBoard(board);
  }
  ASSERT_TRUE(rest) << "no shuffle of this deal left a board the solver clears";
  t = 0;
  for (std::size_t k = 0; k < taken; ++k) s.steps.push_back(testing::PairStep(at(), order[k]));
  s.steps.push_back({K::Shuffle, at(), 0, 0, TilesByPlace(board)});
  for (const TilePair& p : *rest) s.steps.push_back(testing::PairStep(at(), p));
  res = Post(c, s);
  ASSERT_EQ(res->status, 201) << res->body;
  EXPECT_EQ(OpenTheStore()->Count(today), 2u);
}

// A game the dead-end rule ends (two tiles left, one on the other) counts like any finished one.
// Many layouts cannot end so, today's perhaps among them: the server runs here, on the real
// store and loopback, with its clock on the first date from a fixed one whose deal can.
TEST_F(ScoresHttp, AGameEndedOnTwoStackedTilesIsAccepted) {
  Date date = *ParseDate("2027-01-03");
  std::shared_ptr<const DailyDeal> deal;
  std::optional<jade::testing::StackedEnding> found;
  for (int tries = 0; tries < 28 && !found; ++tries, ++date.days) {
    deal = testing::DealOf(date);
    found = jade::testing::FindStackedEnding(*deal);
  }
  ASSERT_TRUE(found);
  --date.days;

  auto store = OpenStore(db_, 2);
  ServerConfig config;
  config.threads = 2;
  const auto noon = std::chrono::system_clock::time_point(std::chrono::days(date.days) + std::chrono::hours(12));
  config.now = [noon] { return noon; };
  ScoresServer server(*store, testing::Rules(), "salt", config);
  const int port = server.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.Run(); });

  using K = ReplayStep::Kind;
  Replay r{date, PlayerId(1), "Ann", {}};
  std::uint32_t t = 0;
  auto at = [&] { return t += 1000; };
  for (std::size_t k = 0; k < found->opening; ++k) r.steps.push_back(testing::PairStep(at(), deal->construction[k]));
  if (found->shuffle) r.steps.push_back({K::Shuffle, at(), 0, 0, *found->shuffle});
  for (const TilePair& p : found->pairs) r.steps.push_back(testing::PairStep(at(), p));
  Replay short_ = r;
  short_.player = PlayerId(2);
  short_.steps.pop_back();
  Replay after = r;
  after.player = PlayerId(3);
  after.steps.push_back({K::Undo, at(), 0, 0, {}});

  httplib::Client c("127.0.0.1", port);
  auto res = Post(c, r);
  auto notEnded = Post(c, short_);
  auto past = Post(c, after);
  server.Stop();
  serving.join();
  ASSERT_TRUE(res && notEnded && past);
  ASSERT_EQ(res->status, 201) << res->body;
  EXPECT_EQ(json::parse(res->body)["time_ms"], r.steps.back().t);
  EXPECT_EQ(notEnded->status, 422);
  EXPECT_NE(notEnded->body.find("not cleared"), std::string::npos) << notEnded->body;
  EXPECT_EQ(past->status, 422);
  EXPECT_NE(past->body.find("after"), std::string::npos) << past->body;
  EXPECT_EQ(OpenTheStore()->Count(date), 1u);
}

TEST_F(ScoresHttp, RefusesWithAReasonAndStoresNothing) {
  auto server = Start({"--id-limit", "0"});
  auto c = server->Client();
  const Date today = Today();
  const std::string id = PlayerId(9);
  auto clearing = [&](Date d = Today(), std::uint32_t ms = 72000) { return ClearingReplay(d, id, ms); };
  const auto deal = testing::DealOf(today);
  const std::uint32_t pairs = static_cast<std::uint32_t>(deal->construction.size());
  const Adversary adversary = FindAdversaryPairs(*deal);
  ASSERT_TRUE(adversary.found);
  using K = ReplayStep::Kind;

  Replay tooClose = clearing();
  tooClose.steps[5].t = tooClose.steps[4].t + 60;  // average still fine, one pair 60 ms after the last
  Replay covered = clearing();
  covered.steps[0] = testing::PairStep(covered.steps[0].t, adversary.covered);
  Replay mismatch = clearing();
  mismatch.steps[0] = testing::PairStep(mismatch.steps[0].t, adversary.unmatched);
  Replay twice = clearing();
  twice.steps[1].a = twice.steps[0].a;
  Replay unfinished = clearing();
  unfinished.steps.pop_back();
  Replay afterEnd = clearing();
  afterEnd.steps.push_back(ReplayStep{K::Undo, afterEnd.steps.back().t + 10, 0, 0, {}});
  Replay badUndo = clearing();
  badUndo.steps.insert(badUndo.steps.begin(), ReplayStep{K::Undo, 0, 0, 0, {}});
  Replay restartAtDeal = clearing();
  restartAtDeal.steps.insert(restartAtDeal.steps.begin(), ReplayStep{K::Restart, 0, 0, 0, {}});
  Replay badShuffle = clearing();
  std::vector<std::uint16_t> shuffled = testing::ShuffleAfter(*deal, 2);
  std::swap(shuffled[0], shuffled[1]);
  badShuffle.steps.insert(badShuffle.steps.begin() + 2, ReplayStep{K::Shuffle, badShuffle.steps[1].t, 0, 0, shuffled});
  Replay manyShuffles = clearing();
  for (int i = 0; i < 201; ++i)
    manyShuffles.steps.insert(manyShuffles.steps.begin(), ReplayStep{K::Shuffle, 0, 0, 0, {0}});
  Replay otherDeal = clearing(Date{today.days - 3});
  otherDeal.date = today;  // yesterday-but-two's game sent as today's
  Replay wrongDate = clearing();
  wrongDate.date = Date{today.days - 1};

  const std::string path = ResultsPath(today);
  const struct {
    std::string what, path, body;
    int status;
    const char* reason;
  } cases[] = {
      {"tomorrow", ResultsPath(Date{today.days + 1}), WriteReplay(clearing(Date{today.days + 1})), 422, "not started"},
      {"two days ago", ResultsPath(Date{today.days - 2}), WriteReplay(clearing(Date{today.days - 2})), 422, "yesterday"},
      {"too fast on average", path, WriteReplay(clearing(today, 240 * pairs)), 422, "250 ms a pair"},
      {"two pairs too close", path, WriteReplay(tooClose), 422, "closer together than 100 ms"},
      {"a covered tile", path, WriteReplay(covered), 422, "step 0: a tile that is not free"},
      {"tiles that do not match", path, WriteReplay(mismatch), 422, "step 0: tiles that do not match"},
      {"a tile taken twice", path, WriteReplay(twice), 422, "step 1: a tile already removed"},
      {"board not cleared", path, WriteReplay(unfinished), 422, "not cleared"},
      {"steps after the end", path, WriteReplay(afterEnd), 422, "after the game is over"},
      {"undo at the start", path, WriteReplay(badUndo), 422, "step 0: nothing to undo"},
      {"restart of the deal as dealt", path, WriteReplay(restartAtDeal), 422, "restart_at_deal"},
      {"a shuffle the rule does not make", path, WriteReplay(badShuffle), 422, "step 2: the order is not the board"},
      {"more shuffles than a replay may hold", path, WriteReplay(manyShuffles), 400, "more than 200 shuffles"},
      {"another date's deal", path, WriteReplay(otherDeal), 422, "does not clear"},
      {"date unlike the address", path, WriteReplay(wrongDate), 400, "not the date of the address"},
      {"malformed JSON", path, "{\"date\": \"" + today.ToString() + "\", \"steps\": [", 400, "not valid JSON"},
      {"not a replay", path, "[]", 400, "JSON object"},
      {"bad date in the address", "/v1/daily/2027-02-30/results", WriteReplay(clearing()), 400, "YYYY-MM-DD"},
      {"oversized body", path, std::string(kMaxBodyBytes + 1, '['), 413, "larger than 262144"},
      {"no such route", "/v1/daily/" + today.ToString() + "/other", "{}", 404, "no such"},
  };
  for (const auto& k : cases) {
    auto res = c.Post(k.path.c_str(), k.body, "application/json");
    ASSERT_TRUE(res) << k.what;
    EXPECT_EQ(res->status, k.status) << k.what << ": " << res->body;
    const json error = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(error.is_object() && error.contains("error")) << k.what << ": " << res->body;
    EXPECT_NE(error["error"].get<std::string>().find(k.reason), std::string::npos) << k.what << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << k.what;
  }
  // Reads refuse their bad input the same way.
  for (const char* target : {"/v1/daily/2027-1-1", "/v1/daily/2027-01-03/top?n=0", "/v1/daily/2027-01-03/top?n=101",
                             "/v1/daily/2027-01-03/top?n=ten", "/v1/daily/2027-01-03/top?n=5%3B"}) {
    auto res = c.Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << target;
    EXPECT_TRUE(json::parse(res->body).contains("error")) << target;
  }
  auto store = OpenTheStore();
  for (int d = -3; d <= 1; ++d) EXPECT_EQ(store->Count(Date{today.days + d}), 0u) << d;
}

TEST_F(ScoresHttp, SqlMetacharactersInNamesAreStoredAsText) {
  auto server = Start();
  auto c = server->Client();
  const Date today = Today();
  const std::vector<std::string> names = {"');DROP TABLE entries;--", "' OR '1'='1", "\"; SELECT 1; --",
                                          "100% _done_ \\", "$1 $$x$$ ?2", "O'Neil"};
  for (unsigned i = 0; i < names.size(); ++i)
    ASSERT_EQ(Post(c, ClearingReplay(today, PlayerId(i), 72000 + 720 * i, names[i]))->status, 201) << names[i];
  const json top = Top(c, today);
  ASSERT_EQ(top["entries"].size(), names.size());
  for (unsigned i = 0; i < names.size(); ++i) EXPECT_EQ(top["entries"][i]["name"], names[i]);
}

TEST_F(ScoresHttp, TenThousandPostsFromOneIdAreLimitedAndStoreNothingExtra) {
  auto server = Start({"--address-limit", "0"});
  auto c = server->Client();
  const Date today = Today();
  // Each post better than the last: any that got through would move the stored time.
  int accepted = 0, limited = 0;
  std::uint32_t lastAccepted = 0;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    const Replay r = ClearingReplay(today, PlayerId(1), 1440000 - 72 * static_cast<std::uint32_t>(i));
    auto res = Post(c, r);
    ASSERT_TRUE(res);
    if (res->status == 201) {
      ++accepted;
      lastAccepted = r.FinishMs();
    } else {
      ASSERT_EQ(res->status, 429) << res->body;
      ++limited;
    }
  }
  // A burst of 10, and one more for every 10 s of posting (6 a minute).
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  EXPECT_LE(accepted, 10 + seconds / 10 + 1);
  EXPECT_GE(accepted, 10);
  EXPECT_EQ(accepted + limited, 10000);
  auto store = OpenTheStore();
  EXPECT_EQ(store->Count(today), 1u);
  EXPECT_EQ(store->Find(today, testing::TestPlayerHash(PlayerId(1)))->timeMs, lastAccepted);
  // Another player is not held back by that one.
  EXPECT_EQ(Post(c, ClearingReplay(today, PlayerId(2), 72000))->status, 201);
}

TEST_F(ScoresHttp, OneAddressIsLimitedAcrossIdsAndOnlyATrustedProxyNamesAnother) {
  const Date today = Today();
  const struct {
    std::vector<std::string> flags;
    bool headerBelieved;
  } cases[] = {{{"--address-limit", "1", "--address-burst", "20"}, false},
               {{"--address-limit", "1", "--address-burst", "20", "--trusted-proxy", "127.0.0.1"}, true}};
  for (const auto& k : cases) {
    db_ = testing::FreshStoreUrl(dir_);
    auto server = Start(k.flags);
    auto c = server->Client();
    int accepted = 0;
    for (unsigned i = 0; i < 60; ++i) {
      const Replay r = ClearingReplay(today, PlayerId(100 + i), 72000);
      // Each post claims another client address.
      const httplib::Headers claim = {{"X-Real-IP", "10.0.0." + std::to_string(i)}};
      auto res = c.Post(ResultsPath(today).c_str(), claim, WriteReplay(r), "application/json");
      ASSERT_TRUE(res);
      ASSERT_TRUE(res->status == 201 || res->status == 429) << res->body;
      accepted += res->status == 201;
    }
    EXPECT_EQ(accepted, k.headerBelieved ? 60 : 20);
    EXPECT_EQ(OpenTheStore()->Count(today), static_cast<std::uint64_t>(accepted));
  }
}

// A page on an allowed origin may preflight, post and read, and is told so on every answer
// (errors too); any other origin, and a server told no origins, answers without CORS headers.
TEST_F(ScoresHttp, CrossOriginRequestsAreAllowedOnlyForTheOriginsItIsTold) {
  const Date today = Today();
  const std::string site = "http://127.0.0.1:8000", other = "http://127.0.0.1:8001";
  auto server = Start({"--allow-origin", "http://127.0.0.1:8000/", "--allow-origin", "https://games.example.org"});
  auto c = server->Client();
  const auto preflight = [&](const std::string& origin, const std::string& method) {
    return c.Options(ResultsPath(today).c_str(), {{"Origin", origin},
                                                  {"Access-Control-Request-Method", method},
                                                  {"Access-Control-Request-Headers", "content-type"}});
  };

  auto ok = preflight(site, "POST");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), site);
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
  EXPECT_FALSE(ok->has_header("Access-Control-Allow-Credentials"));
  EXPECT_EQ(preflight("https://games.example.org", "GET")->status, 204);

  for (const auto& [origin, method] : {std::pair<std::string, std::string>{other, "POST"}, {"null", "POST"},
                                       {"http://127.0.0.1:8000.evil.example", "POST"}, {site, "DELETE"}}) {
    auto refused = preflight(origin, method);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << origin << " " << method;
    EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin")) << origin << " " << method;
  }

  // The answers themselves: an accepted post, a refused one, the top list.
  const httplib::Headers fromSite = {{"Origin", site}}, fromOther = {{"Origin", other}};
  const Replay r = ClearingReplay(today, PlayerId(1), 72000);
  auto posted = c.Post(ResultsPath(today).c_str(), fromSite, WriteReplay(r), "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 201);
  EXPECT_EQ(posted->get_header_value("Access-Control-Allow-Origin"), site);
  EXPECT_EQ(posted->get_header_value("Vary"), "Origin");
  auto bad = c.Post(ResultsPath(today).c_str(), fromSite, "{", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->get_header_value("Access-Control-Allow-Origin"), site);
  const std::string top = "/v1/daily/" + today.ToString() + "/top";
  auto read = c.Get(top.c_str(), fromSite);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), site);
  auto foreign = c.Get(top.c_str(), fromOther);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 200);
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
  c.stop();  // a kept-alive connection holds the server's stop for its time-out
  server.reset();

  // Told no origins, the server sends no CORS headers at all; the environment's list counts as
  // flags do, and what is not an origin stops it from starting.
  auto plain = Start();
  auto pc = plain->Client();
  EXPECT_EQ(pc.Options(ResultsPath(today).c_str(), {{"Origin", site}, {"Access-Control-Request-Method", "POST"}})->status, 403);
  auto got = pc.Get(top.c_str(), fromSite);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_header("Access-Control-Allow-Origin"));
  EXPECT_FALSE(got->has_header("Vary"));
  pc.stop();
  plain.reset();

  ::setenv("JADE_SCORES_ALLOW_ORIGIN", "https://a.example, http://127.0.0.1:8001", 1);
  auto fromEnv = Start();
  ::unsetenv("JADE_SCORES_ALLOW_ORIGIN");
  auto ec = fromEnv->Client();
  EXPECT_EQ(ec.Get(top.c_str(), fromOther)->get_header_value("Access-Control-Allow-Origin"), other);
  ec.stop();
  fromEnv.reset();
  for (const char* notAnOrigin : {"*", "ftp://a.example", "https://a.example/path", "https://"})
    EXPECT_THROW(Start({"--allow-origin", notAnOrigin}), std::runtime_error) << notAnOrigin;
}

TEST_F(ScoresHttp, WithoutItsLayoutsTheServerDoesNotStart) {
  std::filesystem::create_directories(dir_ / "assets" / "Shapes");
  std::filesystem::copy_file(std::filesystem::path(JADE_TEST_ASSETS) / "Shapes" / "Shape0.xml",
                             dir_ / "assets" / "Shapes" / "Shape0.xml");
  for (const auto& assets : {dir_ / "none", dir_ / "assets"})  // no folder; one layout of 36
    EXPECT_THROW(Start({"--assets", assets.string()}), std::runtime_error) << assets;
  // Pointed at the game's assets it deals as the game does.
  auto server = Start({"--assets", JADE_TEST_ASSETS});
  auto c = server->Client();
  auto res = c.Get(("/v1/daily/" + Today().ToString()).c_str());
  ASSERT_TRUE(res && res->status == 200);
  EXPECT_EQ(json::parse(res->body)["seed"], HexSeed(testing::DealOf(Today())->seed));
}

TEST_F(ScoresHttp, TheSaltFileMadeOnFirstStartKeepsPlayersTheirEntries) {
  const Date today = Today();
  {
    auto server = Start({}, false);
    auto c = server->Client();
    ASSERT_EQ(Post(c, ClearingReplay(today, PlayerId(1), 86400, "Ann"))->status, 201);
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "jade-scores.salt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto server = Start({}, false);
  auto c = server->Client();
  auto res = Post(c, ClearingReplay(today, PlayerId(1), 79200, "Ann"));
  ASSERT_EQ(res->status, 201);
  EXPECT_EQ(json::parse(res->body)["new_best"], true);
  EXPECT_EQ(OpenTheStore()->Count(today), 1u) << "the same id after a restart is the same entry";
}

TEST_F(ScoresHttp, StopsAtOnceWithIdleClientConnectionsOpen) {
  // A copy behind a load balancer is stopped with clients (the balancer's pool) holding idle
  // kept-alive connections; it must not wait out their keep-alive time.
  auto server = Start();
  std::vector<httplib::Client> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(server->Client());
  for (auto& c : idle) {
    auto res = c.Get(("/v1/daily/" + Today().ToString()).c_str());
    ASSERT_TRUE(res && res->status == 200);
  }
  const auto start = std::chrono::steady_clock::now();
  const int status = server->Kill(SIGTERM);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(took, std::chrono::seconds(3)) << "the keep-alive time is 10 s";
}

TEST_F(ScoresHttp, KillDashNineUnderLoadLosesNoAcknowledgedResult) {
  const std::vector<std::string> open = {"--address-limit", "0", "--id-limit", "0"};
  auto server = Start(open);
  const Date today = Today();
  struct Acked {
    std::string player;
    std::uint32_t timeMs;
  };
  constexpr int kThreads = 4;
  std::vector<std::vector<Acked>> acked(kThreads);
  std::atomic<int> total{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      auto c = server->Client();
      for (unsigned i = 0;; ++i) {
        const Replay r = ClearingReplay(today, PlayerId(static_cast<unsigned>(t) * 1000000 + i), 72000 + 72 * (i % 500));
        auto res = Post(c, r);
        if (!res) return;  // the server is gone
        if (res->status == 201) {
          acked[static_cast<std::size_t>(t)].push_back({r.player, r.FinishMs()});
          ++total;
        }
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (total < 400 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int status = server->Kill(SIGKILL);
  for (auto& p : posters) p.join();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // The store as a restarted server finds it: every acknowledged result is there.
  server = Start(open);
  auto store = OpenTheStore();
  std::size_t checked = 0;
  for (const auto& list : acked)
    for (const Acked& a : list) {
      const auto entry = store->Find(today, testing::TestPlayerHash(a.player));
      ASSERT_TRUE(entry) << "acknowledged result " << checked << " is lost";
      EXPECT_EQ(entry->timeMs, a.timeMs);
      ++checked;
    }
  EXPECT_GE(checked, 400u);
  EXPECT_GE(store->Count(today), checked);
  auto c = server->Client();
  EXPECT_EQ(Post(c, ClearingReplay(today, PlayerId(5000000), 72000))->status, 201) << "the store works after the kill";
}

}  // namespace
}  // namespace jade::scores
