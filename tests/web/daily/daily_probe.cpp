// The deal of the day as one build makes it: for 400 dates the layout, the seed, the deal's
// fingerprint, its shuffle as dealt and the check of its construction, one line per date. The
// desktop (g++, libstdc++) and browser (em++, wasm, libc++) builds of this probe must print the
// same lines.
#include <cstdio>
#include <vector>

#include "board/daily_deal.h"
#include "board/replay_check.h"
#include "daily_layouts.inc"

int main() {
  using namespace jade;
  const std::vector<LayoutData> layouts = ProbeLayouts();
  const std::int64_t first = DaysSinceEpoch({2026, 12, 1});
  for (std::int64_t day = first; day < first + 400; ++day) {
    const DailyDealResult r = MakeDailyDeal(layouts, *DateOfDays(day));
    if (!r) {
      std::printf("%s\n", r.error.c_str());
      return 1;
    }
    const DailyDeal& d = *r.deal;
    BoardState shuffled = d.board;
    DailyShuffle(shuffled, d.seed);
    std::uint64_t h = 0;
    for (std::uint16_t t : TilesByPlace(shuffled)) h = Mix64(h ^ t);
    std::vector<ReplayEvent> events;
    for (const auto& [a, b] : d.construction)
      events.push_back({ReplayEvent::Kind::Pair, static_cast<std::int64_t>(events.size()) * 900, a, b, {}});
    const ReplayVerdict v = CheckReplay(d, events);
    std::printf("%s %s %d %s %016llx %016llx %s %lld\n", FormatDailyDate(d.date).c_str(), d.layoutName.c_str(),
                d.seedIndex, HexSeed(d.seed).c_str(), static_cast<unsigned long long>(DailyFingerprint(d)),
                static_cast<unsigned long long>(h), std::string(RefusalName(v.refusal)).c_str(),
                static_cast<long long>(v.finalMs));
  }
  return 0;
}
