#pragma once
// Where the daily play screen hands a finished daily deal: the date it counts for and the replay
// the game recorded (the events board/replay_check.h reads, times from the board's first frame).
// Nothing is sent unless a sink is installed (the best-times poster, when a server is set).
#include <span>

#include "board/daily_deal.h"
#include "board/replay_check.h"

namespace jade {

class DailyResultsSink {
 public:
  virtual ~DailyResultsSink() = default;
  virtual void Finished(DailyDate date, std::span<const ReplayEvent> replay) = 0;
};

class DailyResults {
 public:
  static void Finished(DailyDate date, std::span<const ReplayEvent> replay) {
    if (sink_) sink_->Finished(date, replay);
  }
  // Null: finished deals go nowhere. The sink outlives its installation.
  static void SetSink(DailyResultsSink* sink) { sink_ = sink; }
  static DailyResultsSink* Sink() { return sink_; }

 private:
  static inline DailyResultsSink* sink_ = nullptr;
};

}  // namespace jade
