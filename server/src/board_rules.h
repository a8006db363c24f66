#pragma once
// The game's own rules behind DailyRules: the date's deal made by the board library from the 36
// layouts (read once, at start), and a posted replay played on it event by event, shuffles
// recomputed, as the game keeps its history.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "board/daily_deal.h"
#include "board/replay_check.h"
#include "daily_rules.h"

namespace jade::scores {

// The replay's steps as the board library's events: tile numbers and times carried over as they
// are (the API numbers tiles as the layout file does, which is the deal's tile order).
std::vector<ReplayEvent> ToEvents(const Replay& replay);

// What a refusal means, for a client's developer.
std::string RefusalWords(ReplayRefusal why);

class BoardRules final : public DailyRules {
 public:
  // Shapes/Shape0.xml to Shape35.xml of the assets folder; throws std::runtime_error naming the
  // file that cannot be read.
  explicit BoardRules(const std::filesystem::path& assets);
  explicit BoardRules(std::vector<LayoutData> layouts);

  DealInfo Deal(Date date) const override;
  CheckResult Check(Date date, const Replay& replay) const override;

  // The date's deal, or null when the rule deals none. Made once per date while it is among the
  // last few asked for (posts come for today and yesterday).
  std::shared_ptr<const DailyDeal> DealOf(Date date) const;

 private:
  std::vector<LayoutData> layouts_;
  struct Made {
    std::int32_t day;
    std::shared_ptr<const DailyDeal> deal;
    std::string error;
  };
  mutable std::mutex mutex_;
  mutable std::vector<Made> recent_;  // newest last; bounded, as any date may be asked for
  Made Make(Date date) const;
};

}  // namespace jade::scores
