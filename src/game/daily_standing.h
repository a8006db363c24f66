#pragma once
// The finish dialog's lines about the day's board: "…" while the result is on its way, the day's
// rank and the top ten once the server answers, a line saying the result will be sent later when
// it did not. The dialog never waits for them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "game/daily_post.h"

namespace jade {

class TextLabel;

// In the player's language; empty for State::None. At most `entries` lines of the top list.
std::string DailyStandingText(const DailyStanding& standing, std::size_t entries = SIZE_MAX);

// Follows the poster's standing of `date` into `label`, writing one log line per state it shows
// ("Finish dialog: daily rank 1", ...), which the end-to-end tests read.
class DailyStandingLabel : public Component {
 public:
  DailyDate date;
  TextLabel* label = nullptr;

  void Update() override;
  double QuietUntil() const override;

  // The lines stand on their backing under the dialog, which grows downwards with them and
  // stops at the window's lower edge: the text gets smaller to fit, down to kMinFontSize, and
  // only below that does the list lose entries from its end.
  static constexpr int kFontSize = 22;
  static constexpr int kMinFontSize = 15;
  static constexpr float kLineSpacing = 1.2f;  // the font's line skip, with a little to spare
  static constexpr float kPadding = 10;        // above and below the lines, canvas units
  static constexpr float kEdge = 6;            // left free at the window's edge
  static constexpr float kWidth = 560;
  // The backing's height for the rank, the heading and ten entries at the full size.
  static constexpr float FullHeight() { return 12 * kFontSize * kLineSpacing + 2 * kPadding + kEdge; }

 private:
  // The text and size for the room under the dialog, as the node's rectangle now stands.
  void Fit(const DailyStanding& standing);
  std::string shown_;
};

// Adds the lines under `dialog`, below its own (a node with a RectTransform); null when no server
// is set, as then nothing is sent and there is nothing to say.
DailyStandingLabel* AddDailyStanding(Engine& engine, Node* dialog, DailyDate date);

}  // namespace jade
