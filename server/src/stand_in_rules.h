#pragma once
// STAND-IN RULES, until the board library's checker lands: a deal of 144 tiles whose pairs come
// from the date alone, with no board geometry (no tile is ever covered). It checks what needs no
// layout (each pair matches and is present, undo/redo/restart/shuffle as recorded, the last step
// clears the board) so the server, its tests and its benchmark run end to end; the real rules
// replace it behind DailyRules and will also refuse covered tiles. Version 0 marks its deals.
#include <array>
#include <vector>

#include "daily_rules.h"

namespace jade::scores {

class StandInRules final : public DailyRules {
 public:
  static constexpr int kTiles = 144;

  DealInfo Deal(Date date) const override;
  CheckResult Check(Date date, const Replay& replay) const override;

  // Which tile matches which: partner[i] is the other tile of i's pair. Tests and the benchmark
  // build replays that clear the deal from it.
  static std::array<std::uint16_t, kTiles> Partners(Date date);
};

}  // namespace jade::scores
