#pragma once
// Where a finished daily game goes besides the player's own results: its date and its replay,
// the events as board/replay_check reads them. Posting them is the scores client's; until one
// is installed nothing is sent.
#include <functional>
#include <span>
#include <utility>

#include "board/daily_deal.h"
#include "board/replay_check.h"

namespace jade {

class DailyResults {
 public:
  using Handler = std::function<void(DailyDate date, std::span<const ReplayEvent> replay)>;
  // Called on the frame thread when the finish dialog of a daily deal comes up; it must not wait.
  static void Finished(DailyDate date, std::span<const ReplayEvent> replay) {
    if (Handler& h = handler(); h) h(date, replay);
  }
  // None (the default) drops every result.
  static void Install(Handler h) { handler() = std::move(h); }

 private:
  static Handler& handler() {
    static Handler h;
    return h;
  }
};

}  // namespace jade
