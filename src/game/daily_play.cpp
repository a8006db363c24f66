#include "game/daily_play.h"

#include <cstdlib>
#include <ctime>

#include "services/preferences.h"
#include "text/pref_keys.h"

namespace jade {

namespace {
std::optional<DailyDate>& Next() {
  static std::optional<DailyDate> date;
  return date;
}
// A streak is counted back day by day; a player of years of days in a row still ends the count.
constexpr int kLongestStreak = 100000;
}  // namespace

DailyDate DailyToday() {
  if (const char* env = std::getenv("JADE_TODAY"); env && *env)
    if (std::optional<DailyDate> d = ParseDailyDate(env)) return *d;
  return DateOfUnixTime(static_cast<std::int64_t>(std::time(nullptr))).value_or(DailyDate{});
}

DailyDate DailyYesterday(DailyDate date) {
  return DateOfDays(DaysSinceEpoch(date) - 1).value_or(date);
}

void DailyPlay::Set(std::optional<DailyDate> date) { Next() = date; }
std::optional<DailyDate> DailyPlay::Get() { return Next(); }

std::string DailyGameName(DailyDate date) { return "daily-" + FormatDailyDate(date); }
std::string DailyBestTimeKey(DailyDate date) { return PrefKeys::DailyBestTimeKey(FormatDailyDate(date)); }

bool DailyFinished(DailyDate date) { return Preferences::HasKey(DailyBestTimeKey(date)); }

int DailyStreak(DailyDate today, const std::function<bool(DailyDate)>& finished) {
  std::int64_t day = DaysSinceEpoch(today);
  std::optional<DailyDate> d = today;
  if (!finished(today)) d = DateOfDays(--day);
  int streak = 0;
  while (d && streak < kLongestStreak && finished(*d)) {
    ++streak;
    d = DateOfDays(--day);
  }
  return streak;
}

int DailyStreak(DailyDate today) { return DailyStreak(today, DailyFinished); }

}  // namespace jade
