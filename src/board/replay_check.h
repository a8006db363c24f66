#pragma once
// Whether a posted replay clears the day's deal under the game's rules, event by event, as the
// game keeps its history: the steps made (a pair, a shuffle, a restart back to the deal), undo
// taking the last step made back onto a redo list, redo making it again, a new step dropping the
// redo list. A pure value check: no engine, no clock, no file. The game is finished when the board
// is empty, or when two tiles are left one lying on the other (rules::EndsStacked), which the game
// ends without them; any event after that is refused.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "board/daily_deal.h"

namespace jade {

// More events than this are refused before any is looked at. An honest game of the largest
// layout takes 72 pairs; this leaves room for a great deal of undoing.
inline constexpr std::size_t kMaxReplayEvents = 10000;
// A shuffle is recomputed, which costs far more than a pair: their number has a bound of its own.
inline constexpr std::size_t kMaxReplayShuffles = 200;

struct ReplayEvent {
  enum class Kind : std::uint8_t { Pair, Undo, Redo, Restart, Shuffle };
  Kind kind = Kind::Pair;
  std::int64_t timeMs = 0;  // since the board's first frame
  std::uint16_t a = 0, b = 0;        // a pair: its two tiles, by number
  std::vector<std::uint16_t> order;  // a shuffle: the board it left, as TilesByPlace gives it
  bool operator==(const ReplayEvent&) const = default;
};

enum class ReplayRefusal : std::uint8_t {
  None,
  TooManyEvents,   // more than kMaxReplayEvents, or more shuffles than kMaxReplayShuffles
  TimeBackwards,   // a time before the one of the event before it (or before 0)
  AfterCleared,    // an event after the game was finished
  NotATile,        // a tile number the deal does not have
  SameTile,        // a pair of one tile with itself
  TileOffBoard,    // a tile already taken off
  TileCovered,     // a tile that is not free at its moment
  FacesDiffer,     // two tiles that do not match
  NothingToUndo,
  NothingToRedo,
  RestartAtDeal,   // the game makes no restart on the deal as dealt
  ShuffleDiffers,  // the board a shuffle left is not the one the rule deals
  NotCleared,      // every event fits, and the game is not finished
};
// A short stable name for answers and logs: "covered_tile", "faces_differ", ...
std::string_view RefusalName(ReplayRefusal why);

struct ReplayVerdict {
  ReplayRefusal refusal = ReplayRefusal::None;
  std::size_t event = 0;     // the event refused; the number of events for NotCleared
  std::int64_t finalMs = 0;  // when the pair that finished the game left the board
  std::size_t pairs = 0;     // pair events made, whether undone later or not
  // Finished under the game's rules: the board emptied, or ended on two stacked tiles.
  bool cleared() const { return refusal == ReplayRefusal::None; }
  bool finished() const { return cleared(); }
};

// Plays the events on the deal's board, its shuffles drawn by DailyShuffle from the deal's seed.
ReplayVerdict CheckReplay(const DailyDeal& deal, std::span<const ReplayEvent> events);

}  // namespace jade
