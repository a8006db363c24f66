#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "board/game_record.h"

namespace jade {

// The history of one game as values: its record (the deal, the steps made and the redo list),
// the layout's places and the faces the tiles show. Whatever shows the game asks it for the board
// of a position; a server checking a posted game, or a tool, needs nothing else.
class GameHistory {
 public:
  // A new deal: the relabelling as kFaceNames indices, and the tiles in the deal's board order.
  void Begin(std::string layout, LayoutPlaces places, const std::array<std::uint8_t, 42>& relabel,
             std::vector<std::uint16_t> first);
  // A game taken up again; the record fits the layout (CheckRecord).
  void Resume(LayoutPlaces places, GameRecord record);

  const GameRecord& record() const { return record_; }
  const LayoutPlaces& layout() const { return layout_; }
  // The face each tile shows, by tile number.
  const std::vector<std::string>& shown() const { return shown_; }
  // Timer and fog go into the record when it is saved.
  void SetTimer(float seconds, bool fogging) {
    record_.timer = seconds;
    record_.fogging = fogging;
  }

  // A daily deal's game keeps its replay in the record too (game_record.h).
  void MarkDaily() { record_.daily = true; }
  // A fresh deal's game keeps its number, so that it resumes as that deal.
  void MarkDeal(std::uint32_t deal) { record_.deal = deal; }
  // One event of the replay. None is kept past the bounds the replay check takes: such a replay
  // could not be checked anyway, and the saved game stays within its size.
  void AddEvent(ReplayEvent event);

  // Steps no longer kept: moves are counted from the deal all the same.
  size_t Dropped() const { return record_.start ? record_.start->steps : 0; }
  size_t MovesMade() const { return Dropped() + record_.done; }
  bool CanUndo() const { return record_.done > 0; }
  bool CanRedo() const { return record_.done < record_.steps.size(); }
  // Whether anything was done that is worth resuming.
  bool Begun() const { return !record_.steps.empty() || record_.start.has_value(); }

  // Makes a step after the current position, dropping the redo list. The record is trimmed so
  // that the saved game stays one the next start reads.
  void Push(GameStep step);
  // The position after `done` of the steps kept; on success it becomes the current one.
  ReplayResult GoTo(size_t done);
  ReplayResult Now() const { return Replay(record_, record_.done, shown_); }
  // Whether the current position is the deal's.
  bool AtDeal() const;

  // The board value of a position of this game.
  BoardState StateOf(const GamePosition& position) const;
  // The board after the first `moves` moves from the deal; empty when the history does not reach
  // that far.
  BoardState BoardAt(size_t moves) const;

 private:
  void Shown();

  GameRecord record_;
  LayoutPlaces layout_;
  std::vector<std::string> shown_;
  std::vector<Face> faces_;  // shown_ as the board keeps them
};

}  // namespace jade
