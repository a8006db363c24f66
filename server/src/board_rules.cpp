#include "board_rules.h"

#include <algorithm>
#include <stdexcept>

namespace jade::scores {
namespace {

constexpr std::size_t kRecentDeals = 8;
// The reader's bounds keep a replay inside the check's, so the check never refuses for them.
static_assert(kMaxSteps <= kMaxReplayEvents && kMaxShuffles <= kMaxReplayShuffles);

}  // namespace

std::vector<ReplayEvent> ToEvents(const Replay& replay) {
  static_assert(static_cast<int>(ReplayStep::Kind::Pair) == static_cast<int>(ReplayEvent::Kind::Pair) &&
                static_cast<int>(ReplayStep::Kind::Undo) == static_cast<int>(ReplayEvent::Kind::Undo) &&
                static_cast<int>(ReplayStep::Kind::Redo) == static_cast<int>(ReplayEvent::Kind::Redo) &&
                static_cast<int>(ReplayStep::Kind::Restart) == static_cast<int>(ReplayEvent::Kind::Restart) &&
                static_cast<int>(ReplayStep::Kind::Shuffle) == static_cast<int>(ReplayEvent::Kind::Shuffle));
  std::vector<ReplayEvent> events;
  events.reserve(replay.steps.size());
  for (const ReplayStep& s : replay.steps) {
    ReplayEvent e;
    e.kind = static_cast<ReplayEvent::Kind>(s.kind);
    e.timeMs = s.t;
    e.a = s.a;
    e.b = s.b;
    e.order = s.order;
    events.push_back(std::move(e));
  }
  return events;
}

std::string RefusalWords(ReplayRefusal why) {
  switch (why) {
    case ReplayRefusal::None: return "cleared";
    case ReplayRefusal::TooManyEvents: return "too many steps or shuffles";
    case ReplayRefusal::TimeBackwards: return "earlier than the step before";
    case ReplayRefusal::AfterCleared: return "a step after the game is over";
    case ReplayRefusal::NotATile: return "no such tile in this deal";
    case ReplayRefusal::SameTile: return "a tile cannot pair with itself";
    case ReplayRefusal::TileOffBoard: return "a tile already removed";
    case ReplayRefusal::TileCovered: return "a tile that is not free (covered, or held on both sides)";
    case ReplayRefusal::FacesDiffer: return "tiles that do not match";
    case ReplayRefusal::NothingToUndo: return "nothing to undo";
    case ReplayRefusal::NothingToRedo: return "nothing to redo";
    case ReplayRefusal::RestartAtDeal: return "a restart of a board still as dealt";
    case ReplayRefusal::ShuffleDiffers: return "the order is not the board this deal's shuffle makes";
    case ReplayRefusal::NotCleared: return "the board is not cleared";
  }
  return "refused";
}

BoardRules::BoardRules(const std::filesystem::path& assets) {
  DailyLayouts loaded = LoadDailyLayouts(assets);
  if (!loaded) throw std::runtime_error("cannot read the layouts: " + loaded.error);
  layouts_ = std::move(loaded.layouts);
}

BoardRules::BoardRules(std::vector<LayoutData> layouts) : layouts_(std::move(layouts)) {}

BoardRules::Made BoardRules::Make(Date date) const {
  {
    const std::lock_guard lock(mutex_);
    for (const Made& m : recent_)
      if (m.day == date.days) return m;
  }
  // Made outside the lock: two threads may both make a new date's deal once, which is cheaper
  // than making every other date's readers wait for it.
  Made made{date.days, nullptr, ""};
  if (const std::optional<DailyDate> day = DateOfDays(date.days)) {
    DailyDealResult r = MakeDailyDeal(layouts_, *day);
    if (r)
      made.deal = std::make_shared<const DailyDeal>(std::move(*r.deal));
    else
      made.error = r.error;
  } else {
    made.error = "the date is outside the rule's range";
  }
  const std::lock_guard lock(mutex_);
  if (std::none_of(recent_.begin(), recent_.end(), [&](const Made& m) { return m.day == date.days; })) {
    if (recent_.size() >= kRecentDeals) recent_.erase(recent_.begin());
    recent_.push_back(made);
  }
  return made;
}

std::shared_ptr<const DailyDeal> BoardRules::DealOf(Date date) const { return Make(date).deal; }

DealInfo BoardRules::Deal(Date date) const {
  const Made made = Make(date);
  if (!made.deal) return DealInfo{"", "", kDailyRuleVersion, made.error.empty() ? "no deal" : made.error};
  return DealInfo{made.deal->layoutName, HexSeed(made.deal->seed), made.deal->ruleVersion, ""};
}

CheckResult BoardRules::Check(Date date, const Replay& replay) const {
  const Made made = Make(date);
  if (!made.deal) return CheckResult{false, "that date has no deal"};
  const std::vector<ReplayEvent> events = ToEvents(replay);
  const ReplayVerdict v = CheckReplay(*made.deal, events);
  if (v.cleared()) return CheckResult{true, ""};
  std::string where = v.refusal == ReplayRefusal::NotCleared ? "after the last step" : "step " + std::to_string(v.event);
  return CheckResult{false, where + ": " + RefusalWords(v.refusal) + " (" + std::string(RefusalName(v.refusal)) + ")"};
}

}  // namespace jade::scores
