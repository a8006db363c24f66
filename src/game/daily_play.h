#pragma once
// The daily deal on this side of the scores server: which UTC date it is, which daily deal the
// play screen plays next, and the player's results of daily deals (kept apart from the layouts').
#include <functional>
#include <optional>
#include <string>

#include "board/daily_deal.h"

namespace jade {

// Today's UTC date: $JADE_TODAY (YYYY-MM-DD, for tests) when it is a valid date, else the clock's.
DailyDate DailyToday();
DailyDate DailyYesterday(DailyDate date);

// The daily deal the next play screen plays; none plays the layout stored under "shape". The
// main menu's daily entry sets it, a pick of the layout picker clears it. Not a preference: the
// app always opens on the main menu.
struct DailyPlay {
  static void Set(std::optional<DailyDate> date);
  static std::optional<DailyDate> Get();
};

// The name its game in progress is saved under (SavedGameFile): "daily-2027-01-03".
std::string DailyGameName(DailyDate date);
// The preference holding the best time of that date's deal, in seconds; absent: not finished.
std::string DailyBestTimeKey(DailyDate date);
bool DailyFinished(DailyDate date);
// Days in a row with a finished daily deal, ending today, or yesterday when today's is not done
// yet; 0 when neither is finished.
int DailyStreak(DailyDate today, const std::function<bool(DailyDate)>& finished);
int DailyStreak(DailyDate today);

}  // namespace jade
