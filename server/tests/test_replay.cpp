// The request reader and the rate limiter on their own: what a client may send, every way a body
// is refused, how the buckets refill and stay bounded; and that the API notes' examples are real.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "rate_limit.h"
#include "replay.h"
#include "scores_fixture.h"

namespace jade::scores {
namespace {

using testing::ClearingReplay;
using testing::PlayerId;

const Date kDay = *ParseDate("2027-01-03");

TEST(ScoresDate, ReadsOnlyRealDaysInTheFixedForm) {
  EXPECT_EQ(ParseDate("2027-01-03")->ToString(), "2027-01-03");
  EXPECT_EQ(ParseDate("2028-02-29")->ToString(), "2028-02-29");
  EXPECT_EQ(ParseDate("2027-01-04")->days - ParseDate("2027-01-03")->days, 1);
  for (const char* bad : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-01-32", "27-01-03", "2027-1-3", "2027/01/03",
                          "2027-01-03 ", "+027-01-03", "1999-12-31", "", "2027-01-0x"})
    EXPECT_FALSE(ParseDate(bad)) << bad;
}

TEST(ScoresReplay, WrittenReplayReadsBackTheSame) {
  Replay r = ClearingReplay(kDay, PlayerId(1), 64800, "Zoë 李");
  r.steps.insert(r.steps.begin() + 2, {ReplayStep{ReplayStep::Kind::Undo, r.steps[1].t, 0, 0, {}},
                                       ReplayStep{ReplayStep::Kind::Redo, r.steps[1].t, 0, 0, {}},
                                       ReplayStep{ReplayStep::Kind::Shuffle, r.steps[1].t, 0, 0, {3, 1, 2}},
                                       ReplayStep{ReplayStep::Kind::Restart, r.steps[1].t, 0, 0, {}}});
  const ParsedReplay parsed = ParseReplay(WriteReplay(r));
  ASSERT_TRUE(parsed.replay) << parsed.error;
  EXPECT_EQ(parsed.replay->steps, r.steps);
  EXPECT_EQ(parsed.replay->name, r.name);
  EXPECT_EQ(CanonicalForm(*parsed.replay), CanonicalForm(r));
  // Spacing and key order are not part of a replay's identity.
  const std::string a = R"({"date":"2027-01-03","player":")" + PlayerId(1) + R"(","steps":[{"op":"pair","t":5,"a":1,"b":2}]})";
  const std::string b = "{ \"steps\" : [ {\"b\":2, \"a\":1, \"t\":5, \"op\":\"pair\"} ],\n \"player\":\"" + PlayerId(1) +
                        "\", \"date\":\"2027-01-03\" }";
  ASSERT_TRUE(ParseReplay(a).replay && ParseReplay(b).replay);
  EXPECT_EQ(CanonicalForm(*ParseReplay(a).replay), CanonicalForm(*ParseReplay(b).replay));
  EXPECT_EQ(ParseReplay(a).replay->name, kDefaultName);
}

TEST(ScoresReplay, RefusesEveryMalformedBodyWithItsReason) {
  const std::string id = PlayerId(7);
  auto body = [&](const std::string& steps, const std::string& extra = "") {
    return R"({"date":"2027-01-03","player":")" + id + R"(",)" + extra + R"("steps":)" + steps + "}";
  };
  const std::string pair = R"({"op":"pair","t":500,"a":1,"b":2})";
  const struct {
    std::string body;
    const char* reason;
  } cases[] = {
      {"", "not valid JSON"},
      {"{\"date\":", "not valid JSON"},
      {"[1,2]", "must be a JSON object"},
      {body("[" + pair + "]") + "x", "not valid JSON"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", "nests deeper"},
      {body("[{\"op\":\"shuffle\",\"t\":1,\"order\":[[1]]}]"), "nests deeper"},
      {body("[" + pair + "]", "\"extra\":1,"), "unknown key"},
      {R"({"player":")" + id + R"(","steps":[)" + pair + "]}", "needs \"date\""},
      {R"({"date":"2027-02-30","player":")" + id + R"(","steps":[)" + pair + "]}", "must be a date"},
      {R"({"date":20270103,"player":")" + id + R"(","steps":[)" + pair + "]}", "must be a string"},
      {R"({"date":"2027-01-03","player":"ABCDEF0123456789abcdef0123456789","steps":[)" + pair + "]}", "lowercase hex"},
      {R"({"date":"2027-01-03","player":"abc","steps":[)" + pair + "]}", "lowercase hex"},
      {body("[]"), "non-empty array"},
      {body("{}"), "non-empty array"},
      {body("[{\"op\":\"pair\",\"t\":500,\"a\":1}]"), "needs \"b\""},
      {body("[{\"op\":\"pair\",\"t\":500,\"a\":1,\"b\":2,\"c\":3}]"), "unknown key"},
      {body("[{\"op\":\"pair\",\"t\":500,\"a\":-1,\"b\":2}]"), "from 0 to 1023"},
      {body("[{\"op\":\"pair\",\"t\":500,\"a\":1024,\"b\":2}]"), "from 0 to 1023"},
      {body("[{\"op\":\"pair\",\"t\":500,\"a\":1.0,\"b\":2}]"), "must be an integer"},
      {body("[{\"op\":\"pair\",\"t\":\"500\",\"a\":1,\"b\":2}]"), "must be an integer"},
      {body("[{\"op\":\"pair\",\"t\":18446744073709551615,\"a\":1,\"b\":2}]"), "from 0 to"},
      {body("[{\"op\":\"jump\",\"t\":5}]"), "must be pair, undo"},
      {body("[{\"op\":\"undo\",\"t\":5,\"a\":1}]"), "unknown key"},
      {body("[{\"op\":\"shuffle\",\"t\":5,\"order\":[]}]"), "1 to 1024 tile indices"},
      {body("[{\"op\":\"pair\",\"t\":900,\"a\":1,\"b\":2},{\"op\":\"undo\",\"t\":899}]"), "earlier than the one before"},
      {body("[" + pair + "]", "\"name\":\"Bad\\u0007Name\","), "control or invisible"},
      {body("[" + pair + "]", "\"name\":7,"), "\"name\" must be a string"},
  };
  for (const auto& c : cases) {
    const ParsedReplay parsed = ParseReplay(c.body);
    EXPECT_FALSE(parsed.replay) << c.body;
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << c.body << " -> " << parsed.error;
  }
}

TEST(ScoresReplay, BoundsBodyAndStepCount) {
  Replay r = ClearingReplay(kDay, PlayerId(2), 21600);
  while (r.steps.size() < kMaxSteps) r.steps.push_back(ReplayStep{ReplayStep::Kind::Undo, r.steps.back().t, 0, 0, {}});
  EXPECT_TRUE(ParseReplay(WriteReplay(r)).replay);
  r.steps.push_back(r.steps.back());
  EXPECT_NE(ParseReplay(WriteReplay(r)).error.find("more than 4096 steps"), std::string::npos);
  const std::string big(kMaxBodyBytes + 1, ' ');
  EXPECT_NE(ParseReplay(big).error.find("larger than"), std::string::npos);
}

TEST(ScoresReplay, NamesAreShortPrintableText) {
  for (const char* ok : {"Ann", "Zoë", "李小龍", "Робот", "');DROP TABLE entries;--", "a b", "123456789012345678901234",
                         "😀"})
    EXPECT_FALSE(NameProblem(ok)) << ok;
  const struct {
    std::string name;
    const char* reason;
  } bad[] = {
      {"", "empty"},
      {"1234567890123456789012345", "longer than 24"},
      {std::string("a\0b", 3), "control"},
      {"tab\there", "control"},
      {"line\nbreak", "control"},
      {"del\x7f", "control"},
      {"c1\xc2\x85", "control"},
      {"rtl\xe2\x80\xae", "invisible"},          // U+202E, turns the rest of the line round
      {"zw\xe2\x80\x8b", "invisible"},           // U+200B
      {"\xef\xbb\xbf" "bom", "invisible"},       // U+FEFF
      {"\xff\xfe", "UTF-8"},
      {"\xc0\xaf", "UTF-8"},                     // overlong '/'
      {"\xed\xa0\x80", "UTF-8"},                 // a surrogate
      {"cut\xe6\x9d", "UTF-8"},
      {" Ann", "space"},
      {"Ann\xe3\x80\x80", "space"},             // ideographic space
  };
  for (const auto& c : bad) {
    const auto problem = NameProblem(c.name);
    ASSERT_TRUE(problem) << c.name;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
  }
}

// The first ```json block after a heading of the API's notes.
std::string ApiExample(const std::string& heading) {
  std::ifstream in(std::filesystem::path(JADE_SOURCE_DIR) / "docs" / "scores-api.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const auto at = doc.find("\n## " + heading + "\n");
  const auto open = doc.find("```json\n", at);
  const auto close = doc.find("\n```", open + 8);
  if (at == std::string::npos || open == std::string::npos || close == std::string::npos) return "";
  return doc.substr(open + 8, close - open - 8);
}

TEST(ScoresApiNotes, TheirExamplesAreWhatTheRealRulesSay) {
  const std::string deal = ApiExample("GET /v1/daily/{YYYY-MM-DD}");
  const std::string post = ApiExample("POST /v1/daily/{YYYY-MM-DD}/results");
  ASSERT_FALSE(deal.empty() || post.empty());
  const auto described = nlohmann::json::parse(deal);
  const DealInfo made = testing::Rules().Deal(*ParseDate(described["date"].get<std::string>()));
  EXPECT_EQ(described, (nlohmann::json{{"date", described["date"]}, {"layout", made.layout}, {"seed", made.seed},
                                       {"version", made.version}}));
  const ParsedReplay parsed = ParseReplay(post);
  ASSERT_TRUE(parsed.replay) << parsed.error;
  const CheckResult check = testing::Rules().Check(parsed.replay->date, *parsed.replay);
  EXPECT_TRUE(check.cleared) << check.reason;
  for (ReplayStep::Kind k : {ReplayStep::Kind::Undo, ReplayStep::Kind::Redo, ReplayStep::Kind::Restart, ReplayStep::Kind::Shuffle})
    EXPECT_TRUE(std::any_of(parsed.replay->steps.begin(), parsed.replay->steps.end(), [&](const ReplayStep& s) { return s.kind == k; }))
        << "the example shows every kind of step";
}

TEST(ScoresRateLimit, RefillsAtItsRateAndBoundsItsTable) {
  using namespace std::chrono_literals;
  const auto t0 = RateLimiter::Clock::time_point{} + 1h;
  RateLimiter limiter(60, 3, 16);  // one a second, three at once, one key per shard
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_FALSE(limiter.Allow("a", t0));
  EXPECT_FALSE(limiter.Allow("a", t0 + 900ms));
  EXPECT_TRUE(limiter.Allow("a", t0 + 1100ms));
  EXPECT_FALSE(limiter.Allow("a", t0 + 1200ms));
  // A full table refuses new keys while its buckets are in use, and forgets refilled ones.
  int admitted = 0;
  for (int i = 0; i < 200; ++i) admitted += limiter.Allow("k" + std::to_string(i), t0 + 1200ms);
  EXPECT_LT(admitted, 200);
  EXPECT_FALSE(limiter.Allow("a", t0 + 1300ms)) << "a bucket in use is never dropped to make room";
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(limiter.Allow("fresh" + std::to_string(i), t0 + 1h + i * 1h)) << "refilled buckets make room again";
  EXPECT_TRUE(RateLimiter(0, 1, 1).Allow("x", t0));
}

}  // namespace
}  // namespace jade::scores
