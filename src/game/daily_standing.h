#pragma once
// The finish dialog's lines about the day's board: "…" while the result is on its way, the day's
// rank and the top ten once the server answers, a line saying the result will be sent later when
// it did not. The dialog never waits for them.
#include <string>

#include "engine/engine.h"
#include "game/daily_post.h"

namespace jade {

class TextLabel;

// In the player's language; empty for State::None.
std::string DailyStandingText(const DailyStanding& standing);

// Follows the poster's standing of `date` into `label`, writing one log line per state it shows
// ("Finish dialog: daily rank 1", ...), which the end-to-end tests read.
class DailyStandingLabel : public Component {
 public:
  DailyDate date;
  TextLabel* label = nullptr;

  void Update() override;
  double QuietUntil() const override;

 private:
  std::string shown_;
};

// Adds the lines under `dialog`, below its own (a node with a RectTransform); null when no server
// is set, as then nothing is sent and there is nothing to say.
DailyStandingLabel* AddDailyStanding(Engine& engine, Node* dialog, DailyDate date);

}  // namespace jade
