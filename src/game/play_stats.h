#pragma once
// The player's results per layout beyond the best time: games played and cleared, the five best
// times with the day of each, and the days in a row with a cleared game. All of it lives in the
// preferences, beside the best time and the count of finished games the game always kept, and
// files written before any of it read as they did (a best time without its day).
//
// A game counts as played when it ends: cleared, or given up by a new deal or a restart while a
// pair is off the board. Leaving the play screen ends nothing: the game is saved and resumed, and
// counts once it ends. The attract mode's games and the daily deals (whose results are their
// own) never come here.
#include <optional>
#include <string_view>
#include <vector>

#include "board/daily_deal.h"

namespace jade {

struct BestTime {
  float seconds = 0;
  std::optional<DailyDate> day;  // none: kept before days were
  bool operator==(const BestTime&) const = default;
};

struct LayoutStats {
  int played = 0;   // cleared + given up
  int cleared = 0;
  std::vector<BestTime> best;  // fastest first, at most kBestKept
};

struct DaysInARow {
  int current = 0;  // the run ending today, or yesterday while today has none yet
  int best = 0;
};

namespace PlayStats {

inline constexpr size_t kBestKept = 5;

// The player's own calendar day: $JADE_TODAY (YYYY-MM-DD, for tests) when valid, else the local date.
DailyDate Today();

LayoutStats Of(std::string_view layout);
// A cleared game's time among the layout's best (a tie goes after the times already kept) and its
// day in the run of days. The count of cleared games is the finish sequence's, as it always was.
void Cleared(std::string_view layout, float seconds, DailyDate day);
void GivenUp(std::string_view layout);
DaysInARow Days(DailyDate today);

}  // namespace PlayStats

}  // namespace jade
