// Fills a data folder's queue of daily results the way the game leaves it after games finished
// with no server in reach: COUNT posts of today's (UTC) deal, each from a player of its own, each
// clearing the board library's daily deal in its construction order, under the rule VERSION the
// server says it checks (this program deals by the rule it was built with, and refuses another).
//
//   jade_daily_queue_fill QUEUE_FOLDER VERSION ASSETS COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/daily_deal.h"
#include "game/daily_post.h"
#include "services/player_identity.h"

namespace {

std::vector<std::pair<std::uint16_t, std::uint16_t>> ClearingPairs(int version, const char* assets,
                                                                   jade::DailyDate date) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  if (version != jade::kDailyRuleVersion) return pairs;
  const jade::DailyLayouts layouts = jade::LoadDailyLayouts(assets);
  if (!layouts) return pairs;
  const jade::DailyDealResult deal = jade::MakeDailyDeal(layouts.layouts, date);
  if (deal) pairs = deal.deal->construction;
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s QUEUE_FOLDER VERSION ASSETS COUNT\n", argv[0]);
    return 2;
  }
  const int version = std::atoi(argv[2]);
  const int count = std::atoi(argv[4]);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  const jade::DailyDate date = *jade::DateOfUnixTime(now);
  const auto pairs = ClearingPairs(version, argv[3], date);
  if (pairs.empty()) {
    std::fprintf(stderr, "no clearing of the deal of %s under rule version %d\n",
                 jade::FormatDailyDate(date).c_str(), version);
    return 1;
  }
  jade::DailyPostQueue queue(argv[1]);
  for (int i = 0; i < count; ++i) {
    std::vector<jade::ReplayEvent> events;
    std::int64_t t = 0;
    for (const auto& [a, b] : pairs) {
      t += 400 + 20 * i;  // a human pace, a little slower for each player: ranks 1, 2, 3, ...
      events.push_back({jade::ReplayEvent::Kind::Pair, t, a, b, {}});
    }
    const std::optional<std::string> id = jade::MakePlayerId();
    if (!id || !queue.Add(date, jade::DailyReplayJson(date, events, *id, "Queued " + std::to_string(i + 1))))
      return 1;
  }
  std::printf("%s\n", jade::FormatDailyDate(date).c_str());
  return 0;
}
