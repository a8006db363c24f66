#include "game/play_stats.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/number_text.h"
#include "services/preferences.h"
#include "text/pref_keys.h"

namespace jade {

namespace {

constexpr std::string_view kUnknownDay = "-";

// A time a game can have taken: an edited or damaged file may hold anything, and the screen turns
// each time into minutes and seconds.
bool Plausible(float seconds) { return seconds > 0 && seconds < 1e9f; }

std::vector<BestTime> ParseBest(std::string_view text) {
  std::vector<BestTime> out;
  while (!text.empty() && out.size() < PlayStats::kBestKept) {
    const size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const size_t blank = entry.find(' ');
    if (blank == std::string_view::npos) continue;
    BestTime b;
    // An entry that does not read is skipped: the others still stand.
    if (!number_text::Parse(entry.substr(0, blank), b.seconds) || !Plausible(b.seconds)) continue;
    const std::string_view day = entry.substr(blank + 1);
    if (day != kUnknownDay) {
      b.day = ParseDailyDate(day);
      if (!b.day) continue;
    }
    out.push_back(b);
  }
  std::stable_sort(out.begin(), out.end(), [](const BestTime& a, const BestTime& b) { return a.seconds < b.seconds; });
  return out;
}

std::string FormatBest(const std::vector<BestTime>& best) {
  std::string out;
  for (const BestTime& b : best) {
    if (!out.empty()) out += ',';
    number_text::Append(out, b.seconds);
    out += ' ';
    out += b.day ? FormatDailyDate(*b.day) : std::string(kUnknownDay);
  }
  return out;
}

// The list as stored, with the best time of the older key in it when the list lacks it: a file
// from before the list, or a best time written by an older build since.
std::vector<BestTime> StoredBest(std::string_view layout) {
  std::vector<BestTime> best = ParseBest(Preferences::GetString(PrefKeys::BestTimesKey(layout)));
  const float bst = Preferences::GetFloat(PrefKeys::BestTimeKey(layout), PrefKeys::BEST_TIME_DEFAULT);
  if (Plausible(bst) && std::none_of(best.begin(), best.end(), [&](const BestTime& b) { return b.seconds == bst; })) {
    best.insert(std::upper_bound(best.begin(), best.end(), bst,
                                 [](float s, const BestTime& b) { return s < b.seconds; }),
                BestTime{bst, std::nullopt});
    if (best.size() > PlayStats::kBestKept) best.resize(PlayStats::kBestKept);
  }
  return best;
}

}  // namespace

DailyDate PlayStats::Today() {
  if (const char* env = std::getenv("JADE_TODAY"); env && *env)
    if (std::optional<DailyDate> d = ParseDailyDate(env)) return *d;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return DateOfUnixTime(static_cast<std::int64_t>(now)).value_or(DailyDate{});
  return DailyDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LayoutStats PlayStats::Of(std::string_view layout) {
  LayoutStats s;
  s.cleared = std::max(0, Preferences::GetInt(PrefKeys::PlayedKey(layout), PrefKeys::PLAYED_DEFAULT));
  s.played = s.cleared + std::max(0, Preferences::GetInt(PrefKeys::GivenUpKey(layout), 0));
  s.best = StoredBest(layout);
  return s;
}

void PlayStats::Cleared(std::string_view layout, float seconds, DailyDate day) {
  std::vector<BestTime> best = StoredBest(layout);
  best.insert(std::upper_bound(best.begin(), best.end(), seconds,
                               [](float s, const BestTime& b) { return s < b.seconds; }),
              BestTime{seconds, day});
  if (best.size() > kBestKept) best.resize(kBestKept);
  Preferences::SetString(PrefKeys::BestTimesKey(layout), FormatBest(best));

  if (!IsValidDailyDate(day)) return;
  const std::optional<DailyDate> last = ParseDailyDate(Preferences::GetString(PrefKeys::CLEARED_LAST_DAY));
  int run = Preferences::GetInt(PrefKeys::CLEARED_DAYS_RUN, 0);
  const std::int64_t today = DaysSinceEpoch(day);
  if (last) {
    const std::int64_t since = today - DaysSinceEpoch(*last);
    if (since == 0) return;  // the day is counted already
    // A clock set back leaves the run as it stands.
    if (since < 0) return;
    run = since == 1 ? run + 1 : 1;
  } else {
    run = 1;
  }
  Preferences::SetString(PrefKeys::CLEARED_LAST_DAY, FormatDailyDate(day));
  Preferences::SetInt(PrefKeys::CLEARED_DAYS_RUN, run);
  Preferences::SetInt(PrefKeys::CLEARED_DAYS_BEST, std::max(run, Preferences::GetInt(PrefKeys::CLEARED_DAYS_BEST, 0)));
}

void PlayStats::GivenUp(std::string_view layout) {
  const std::string key = PrefKeys::GivenUpKey(layout);
  Preferences::SetInt(key, std::max(0, Preferences::GetInt(key, 0)) + 1);
}

DaysInARow PlayStats::Days(DailyDate today) {
  DaysInARow d;
  d.best = std::max(0, Preferences::GetInt(PrefKeys::CLEARED_DAYS_BEST, 0));
  const std::optional<DailyDate> last = ParseDailyDate(Preferences::GetString(PrefKeys::CLEARED_LAST_DAY));
  if (!last || !IsValidDailyDate(today)) return d;
  const std::int64_t since = DaysSinceEpoch(today) - DaysSinceEpoch(*last);
  // Yesterday's run still stands today until the day ends without a cleared game.
  if (since == 0 || since == 1) d.current = std::max(0, Preferences::GetInt(PrefKeys::CLEARED_DAYS_RUN, 0));
  d.best = std::max(d.best, d.current);
  return d;
}

}  // namespace jade
