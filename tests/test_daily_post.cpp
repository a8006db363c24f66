#include "game/daily_post.h"
#include "game/daily_standing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backends/headless/headless_app.h"
#include "engine/log.h"
#include "engine/time.h"
#include "services/player_identity.h"
#include "scenes/scenes.h"
#include "services/os.h"
#include "services/preferences.h"
#include "text/strings.h"
#include "ui/ui.h"
#include "support/fresh_dir.h"
#include "support/http_test_server.h"
#include "text/pref_keys.h"

namespace jade::testing {
namespace {

namespace fs = std::filesystem;
using Response = HttpTestServer::Response;
using State = DailyStanding::State;

constexpr DailyDate kDay{2027, 1, 3};
const std::string kResults = "/v1/daily/2027-01-03/results";
const std::string kTop = "/v1/daily/2027-01-03/top";

class PrefsTest : public ::testing::Test {
 protected:
  PrefsTest() : dir(FreshTempDir("jade-daily-post")) { Preferences::Open(dir / "preferences.txt"); }
  ~PrefsTest() override {
    Preferences::Close();
    fs::remove_all(dir);
  }
  fs::path dir;
};

using PlayerIdentityTest = PrefsTest;

TEST_F(PlayerIdentityTest, TheIdIsMadeOnceFromTheRandomSourceAndKept) {
  const std::string id = PlayerId();
  EXPECT_TRUE(IsPlayerId(id)) << id;
  EXPECT_EQ(PlayerId(), id);
  EXPECT_NE(ReadAll(dir / "preferences.txt").find(id), std::string::npos) << "saved at once";
  EXPECT_NE(*MakePlayerId(), *MakePlayerId());

  for (const char* stored : {"", "abc", "3F9A0C1E5B7D2468ACE013579BDF0246", "3f9a0c1e5b7d2468ace013579bdf024g"}) {
    Preferences::SetString(PrefKeys::PLAYER_ID, stored);
    const std::string made = PlayerId();
    EXPECT_TRUE(IsPlayerId(made)) << "'" << stored << "' is replaced";
    EXPECT_NE(made, stored);
  }
}

TEST_F(PlayerIdentityTest, OnlyShortShowableNamesAreKept) {
  struct Case {
    std::string name;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"  Ann Lee ", "Ann Lee"},
      {"O'Brien; DROP \"x\" %s \\", "O'Brien; DROP \"x\" %s \\"},
      {std::string(24, 'a'), std::string(24, 'a')},
      {std::string(25, 'a'), std::nullopt},
      {"Ёжик Ёжиков Ёжиковичъ ЁЁ", "Ёжик Ёжиков Ёжиковичъ ЁЁ"},  // 24 characters, 46 bytes
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"A\tB", std::nullopt},
      {"A\x7f", std::nullopt},
      {"A\xc2\x85", std::nullopt},          // C1 next line
      {"A\xe2\x80\x8b" "B", std::nullopt},  // zero width space
      {"A\xe2\x80\xae" "B", std::nullopt},  // right-to-left override
      {"\xef\xbb\xbf" "A", std::nullopt},   // byte order mark
      {"A\xc2\xad" "B", std::nullopt},      // soft hyphen
      {"A\xf3\xa0\x81\x81", std::nullopt},  // a tag character
      {"A\xff", std::nullopt},
      {"\xc0\xaf", std::nullopt},           // an overlong '/'
      {"\xed\xa0\x80", std::nullopt},       // a surrogate
      {"A\xe2\x80", std::nullopt},          // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(CleanDisplayName(c.name), c.kept) << c.name;

  EXPECT_EQ(DisplayName(), "Player");
  EXPECT_TRUE(SetDisplayName(" Bo "));
  EXPECT_EQ(DisplayName(), "Bo");
  EXPECT_FALSE(SetDisplayName("\x1b[31mred"));
  EXPECT_EQ(DisplayName(), "Bo") << "a refused name leaves the one kept";
  Preferences::SetString(PrefKeys::DISPLAY_NAME, "bad\nname");
  EXPECT_EQ(DisplayName(), "Player") << "a damaged stored name is never sent";
}

TEST(DailyPostJsonTest, AReplayIsWrittenAsTheServerReadsIt) {
  std::vector<ReplayEvent> events(4);
  events[0] = {ReplayEvent::Kind::Pair, 1830, 12, 40, {}};
  events[1] = {ReplayEvent::Kind::Undo, 2950, 0, 0, {}};
  events[2] = {ReplayEvent::Kind::Shuffle, 5120, 0, 0, {7, 3, 0}};
  events[3] = {ReplayEvent::Kind::Restart, 6000, 0, 0, {}};
  EXPECT_EQ(DailyReplayJson(kDay, events, "00ff", "A \"q\" \\"),
            R"({"date":"2027-01-03","player":"00ff","name":"A \"q\" \\","steps":[)"
            R"({"op":"pair","t":1830,"a":12,"b":40},{"op":"undo","t":2950},)"
            R"({"op":"shuffle","t":5120,"order":[7,3,0]},{"op":"restart","t":6000}]})");
}

TEST(DailyPostJsonTest, OnlyWellFormedAnswersAreRead) {
  auto post = ReadPostAnswer(R"({"date": "2027-01-03", "rank": 3, "time_ms": 95240, "new_best": true})");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->state, State::Ranked);
  EXPECT_EQ(post->rank, 3);
  EXPECT_EQ(post->timeMs, 95240);
  EXPECT_TRUE(post->newBest);

  auto top = ReadTopAnswer(R"({"date": "2027-01-03", "entries": [
    {"rank": 1, "name": "B\u00f6 \"x\"", "time_ms": 72000},
    {"rank": 2, "name": "\ud83d\ude00", "time_ms": 79200},
    {"rank": 2, "name": "evil\u202e", "time_ms": 79200}]})");
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, (std::vector<DailyTopEntry>{
                      {1, "B\xc3\xb6 \"x\"", 72000}, {2, "\xf0\x9f\x98\x80", 79200}, {2, "Player", 79200}}))
      << "a name the game would not show is shown as the default";
  EXPECT_TRUE(ReadTopAnswer(R"({"entries": []})"));

  for (const char* bad : {"", "{", "[]", R"({"rank": "1", "time_ms": 5})", R"({"rank": 0, "time_ms": 5})",
                          R"({"rank": 1, "time_ms": 1.5})", R"({"rank": 1, "time_ms": 5} x)",
                          R"({"rank": 99999999999999999999, "time_ms": 5})", "<html>busy</html>",
                          R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])"})
    EXPECT_FALSE(ReadPostAnswer(bad)) << bad;
  for (const char* bad : {R"({"entries": [{"rank": 1, "time_ms": 5}]})", R"({"entries": {}})",
                          R"({"entries": [{"rank": 1, "name": "a\ud800", "time_ms": 5}]})"})
    EXPECT_FALSE(ReadTopAnswer(bad)) << bad;
}

using DailyPostQueueTest = PrefsTest;

TEST_F(DailyPostQueueTest, EntriesAreKeptOldestFirstWithinTheirBounds) {
  CapturingLogSink log;
  DailyPostQueue queue(dir / "queue");
  EXPECT_TRUE(queue.Entries().empty()) << "no folder yet";
  ASSERT_TRUE(queue.Add({2027, 1, 2}, "first"));
  ASSERT_TRUE(queue.Add(kDay, "second"));
  // Left behind by a cut-off write, and a stranger: neither is an entry.
  std::ofstream(dir / "queue" / "000001767398400000-0000-2027-01-02.json.tmp-1-abcdef") << "x";
  std::ofstream(dir / "queue" / "notes.txt") << "x";
  auto entries = queue.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(ReadAll(entries[0]), "first");
  EXPECT_EQ(DailyPostQueue::DateOf(entries[1]), kDay);

  for (std::size_t i = 2; i < DailyPostQueue::kMaxEntries + 1; ++i) ASSERT_TRUE(queue.Add(kDay, std::to_string(i)));
  entries = queue.Entries();
  ASSERT_EQ(entries.size(), DailyPostQueue::kMaxEntries);
  EXPECT_EQ(ReadAll(entries.front()), "second") << "the oldest went first";
  EXPECT_TRUE(log.Contains("Daily queue full: dropped the oldest waiting result (2027-01-02)"));

  // Bytes: one entry of nearly the whole budget leaves room for nothing else.
  ASSERT_TRUE(queue.Add(kDay, std::string(DailyPostQueue::kMaxBytes - 1, 'x')));
  ASSERT_EQ(queue.Entries().size(), 1u);
  ASSERT_TRUE(queue.Add(kDay, std::string(20, 'y')));
  ASSERT_EQ(queue.Entries().size(), 1u);
  EXPECT_EQ(ReadAll(queue.Entries()[0]), std::string(20, 'y'));
  EXPECT_FALSE(queue.Add(kDay, std::string(DailyPostQueue::kMaxBytes + 1, 'z')));
  EXPECT_EQ(queue.Entries().size(), 1u) << "a post too large for the queue drops nothing";
}

class DailyPosterTest : public PrefsTest {
 protected:
  DailyPosterTest() {
    Http::SetLimits({500, 800, 1 << 16});
    replay[0] = {ReplayEvent::Kind::Pair, 1000, 0, 1, {}};
    replay[1] = {ReplayEvent::Kind::Pair, 2000, 2, 3, {}};
    SetDisplayName("Ann");
  }
  ~DailyPosterTest() override { Http::SetLimits(HttpLimits{}); }

  // Real frames until the condition holds or five seconds pass.
  template <class F>
  bool FramesUntil(F done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static Response Answer(int status, std::string body) {
    Response r = Response::Ok(std::move(body), "application/json");
    r.status = status;
    return r;
  }
  std::string Closed() const { return "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()); }

  HttpTestServer server;
  HeadlessApp app;
  std::vector<ReplayEvent> replay = std::vector<ReplayEvent>(2);
};

TEST_F(DailyPosterTest, AFinishedDealIsPostedAndItsRankAndTopTenCome) {
  CapturingLogSink log;
  server.Route(kResults, Answer(201, R"({"date":"2027-01-03","rank":1,"time_ms":2000,"new_best":true})"));
  server.Route(kTop, Answer(200, R"({"date":"2027-01-03","entries":[{"rank":1,"name":"Ann","time_ms":2000}]})"));
  DailyPoster poster(server.Url("/") , dir / "queue");
  poster.Finished(kDay, replay);
  EXPECT_EQ(poster.Standing(kDay).state, State::Sending) << "the dialog shows its \"…\" at once";
  ASSERT_TRUE(FramesUntil([&] { return !poster.Standing(kDay).top.empty(); })) << ::testing::PrintToString(log.Lines()) << ::testing::PrintToString(server.Requests()) << int(poster.Standing(kDay).state);

  const DailyStanding standing = poster.Standing(kDay);
  EXPECT_EQ(standing.state, State::Ranked);
  EXPECT_EQ(standing.rank, 1);
  EXPECT_EQ(standing.top, (std::vector<DailyTopEntry>{{1, "Ann", 2000}}));
  EXPECT_TRUE(poster.queue().Entries().empty());
  EXPECT_EQ(poster.Standing({2027, 1, 2}).state, State::None);

  const auto got = server.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, kResults) << "no doubled slash from the address's own";
  EXPECT_EQ(got[0].body, DailyReplayJson(kDay, replay, PlayerId(), "Ann"));
  EXPECT_EQ(got[1].target, kTop + "?n=10");
  EXPECT_TRUE(log.Contains("Daily result for 2027-01-03 delivered: rank 1, 2.0 s"));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(PlayerId()), std::string::npos) << line;
}

TEST_F(DailyPosterTest, WhatTheServerRefusesIsDroppedAndAnOutageKeepsItForLater) {
  struct Case {
    int status;
    bool kept;
    State state;
  };
  const Case cases[] = {
      {400, false, State::Refused}, {413, false, State::Refused}, {422, false, State::Refused},
      {404, true, State::Later},    {429, true, State::Later},    {503, true, State::Later},
      {200, true, State::Later},  // not the server's answer to a post: a proxy's page, say
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "queue");
    server.Route(kResults, Answer(c.status, "{}"));
    DailyPoster poster(server.Url(""), dir / "queue");
    const int before = server.Count(kResults);
    poster.Finished(kDay, replay);
    ASSERT_TRUE(FramesUntil([&] { return poster.Standing(kDay).state != State::Sending; })) << c.status;
    EXPECT_EQ(poster.Standing(kDay).state, c.state) << c.status;
    EXPECT_EQ(poster.queue().Entries().size(), c.kept ? 1u : 0u) << c.status;
    app.RunFrames(20);
    EXPECT_EQ(server.Count(kResults), before + 1) << c.status << ": one try, then the backoff";
  }
}

TEST_F(DailyPosterTest, PostsMadeOfflineGoOnceTheServerAnswersOldestFirst) {
  CapturingLogSink log;
  {
    DailyPoster offline(Closed(), dir / "queue");
    offline.Finished({2027, 1, 2}, replay);
    offline.Finished(kDay, replay);
    ASSERT_TRUE(FramesUntil([&] { return offline.Standing(kDay).state == State::Later; }));
    EXPECT_EQ(offline.Standing({2027, 1, 2}).state, State::Later);
    EXPECT_EQ(offline.queue().Entries().size(), 2u);
    EXPECT_TRUE(log.ContainsSubstring("not delivered (Failed to connect")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.ContainsSubstring("trying again in 5 s"));
    // The backoff waits on the game's clock; it doubles.
    app.RunFor(DailyPoster::kFirstBackoffSeconds + 0.2f);
    ASSERT_TRUE(FramesUntil([&] { return log.ContainsSubstring("trying again in 10 s"); }));
  }

  server.Route("/v1/daily/2027-01-02/results", Answer(201, R"({"rank":4,"time_ms":2000,"new_best":true})"));
  server.Route(kResults, Answer(201, R"({"rank":2,"time_ms":2000,"new_best":true})"));
  server.Route(kTop, Answer(200, R"({"entries":[]})"));
  DailyPoster next(server.Url(""), dir / "queue");  // the next start: the queue is kicked
  next.Kick();
  next.Kick();  // a second kick while a post is on its way sends nothing twice
  ASSERT_TRUE(FramesUntil([&] { return next.queue().Entries().empty() && !next.Sending(); }));
  const auto got = server.Received();
  ASSERT_EQ(got.size(), 2u) << "no top list for deals not finished in this run";
  EXPECT_EQ(got[0].target, "/v1/daily/2027-01-02/results");
  EXPECT_EQ(got[1].target, kResults);
  EXPECT_TRUE(log.Contains("Daily result for 2027-01-02 delivered: rank 4, 2.0 s"));
}

TEST_F(DailyPosterTest, BackOnTheMainMenuTheWaitingResultsAreTriedAtOnce) {
  server.Route(kResults, Answer(503, "{}"));
  DailyPostQueue(dir / "queue").Add(kDay, "{}");
  DailyPoster::Install(std::make_unique<DailyPoster>(server.Url(""), dir / "queue"));  // the start tries
  ASSERT_TRUE(FramesUntil([&] { return server.Count(kResults) == 1 && !DailyPoster::Get()->queue().Entries().empty(); }));
  app.RunFrames(10);
  EXPECT_EQ(server.Count(kResults), 1) << "then it waits";

  Resources::SetRoot(JADE_TEST_ASSETS);
  RegisterScenes(app.engine());
  app.engine().LoadSceneNow("MainScene");
  EXPECT_TRUE(FramesUntil([&] { return server.Count(kResults) == 2; })) << "long before the 5 s backoff";
  EXPECT_LT(Time::timeExact(), DailyPoster::kFirstBackoffSeconds);
  DailyPoster::Install(nullptr);
}

TEST_F(DailyPosterTest, TheServerComesFromTheFlagElseTheEnvironment) {
  ScopedEnv env;
  env.Set("JADE_SCORES_SERVER", std::nullopt);
  EXPECT_EQ(DailyPoster::ServerFrom(""), "");
  env.Set("JADE_SCORES_SERVER", "http://env:1");
  EXPECT_EQ(DailyPoster::ServerFrom(""), "http://env:1");
  EXPECT_EQ(DailyPoster::ServerFrom("http://flag:2"), "http://flag:2");
}

TEST_F(DailyPosterTest, TheFinishDialogShowsTheRankWhenItComesAndNeverWaitsForIt) {
  CapturingLogSink log;
  Resources::SetRoot(JADE_TEST_ASSETS);
  Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
  Strings::Reset();
  NodePtr canvas = app.engine().CreateNode("Canvas");
  canvas->AddComponent<Canvas>();
  // The finish dialog's panel, in the middle of the window as the play screen shows it.
  NodePtr dialog = app.engine().CreateNode("Dialog", canvas.get());
  dialog->AddComponent<RectTransform>()->Anchor({0.5f, 0.5f}, {0.5f, 0.5f}, {440, 340});
  EXPECT_EQ(AddDailyStanding(app.engine(), dialog.get(), kDay), nullptr) << "no server, nothing to say";

  server.Route(kResults, Answer(201, R"({"rank":2,"time_ms":83000,"new_best":true})").Delayed(150));
  server.Route(kTop, Answer(200, R"({"entries":[{"rank":1,"name":"Bo","time_ms":72000},)"
                                 R"({"rank":2,"name":"Ann","time_ms":83000}]})"));
  DailyPoster::Install(std::make_unique<DailyPoster>(server.Url(""), dir / "queue"));
  DailyStandingLabel* standing = AddDailyStanding(app.engine(), dialog.get(), kDay);
  ASSERT_NE(standing, nullptr);
  DailyResults::Finished(kDay, replay);
  app.Step();
  EXPECT_EQ(standing->label->text, "\xe2\x80\xa6") << "shown at once, before any answer";
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("Finish dialog: daily rank 2, top 2 (first Bo)"); }));
  EXPECT_EQ(standing->label->text, "Today's rank: 2\nToday's top ten\n1. Bo  1:12\n2. Ann  1:23");
  EXPECT_TRUE(log.Contains("Finish dialog: daily sending"));

  // Offline, in another language.
  Os::SetSystemLanguageOverride(Os::SystemLanguage::Russian);
  Strings::Reset();
  DailyPoster::Install(std::make_unique<DailyPoster>(Closed(), dir / "queue"));
  DailyResults::Finished(kDay, replay);
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("Finish dialog: daily to be sent later"); }));
  EXPECT_EQ(standing->label->text, Strings::Get("daily_later"));
  EXPECT_NE(standing->label->text.find("позже"), std::string::npos);
  DailyPoster::Install(nullptr);
  const std::size_t waiting = DailyPostQueue(dir / "queue").Entries().size();
  DailyResults::Finished(kDay, replay);
  EXPECT_EQ(DailyPostQueue(dir / "queue").Entries().size(), waiting) << "no server, nothing queued";
  Os::SetSystemLanguageOverride(std::nullopt);
  Strings::Reset();
}

}  // namespace
}  // namespace jade::testing
