#pragma once
#include <cstdint>
#include <optional>

#include "board/board_verdict.h"
#include "engine/loop_wake.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

class GameScene;

// What the HUD tells the player about the board: the tiles left, the free matching pairs (moves
// left), and, when the tiles left can no longer all be taken off, a notice with a button that
// takes the moves back to the last position that still could be cleared. Every change of the
// board list is seen on the frame it happened: the counters are redone at once and the verdict is
// asked of the worker, whose answer a later frame picks up; an answer for a board that has changed
// since is dropped.
class BoardStatus : public Component {
 public:
  static constexpr long kVerdictStates = jade::kVerdictStates;

  GameScene* game = nullptr;
  TextLabel* tilesCount = nullptr;
  TextLabel* movesCount = nullptr;
  Node* notice = nullptr;  // the message that the board can no longer be cleared
  Node* offer = nullptr;   // its button, bound to OnUndoToClearable
  Image* undoIcon = nullptr;  // dimmed while there is nothing to undo
  Image* redoIcon = nullptr;  // and this while there is nothing to redo
  long maxStates = kVerdictStates;

  void Update() override;
  // Quiet while the board is the one seen, the worker has nothing under way and the HUD shows
  // what it should.
  double QuietUntil() const override;
  // Takes the moves back to the last position known to be clearable.
  void OnUndoToClearable();

  int tilesLeft() const { return tilesLeft_; }
  int movesLeft() const { return movesLeft_; }
  // Of the board as it stands; Unknown until the worker has answered for it.
  Clearable verdict() const { return verdict_; }
  const VerdictTrail& trail() const { return trail_; }
  // Blocks until the worker has answered for the last board handed to it (tests, benchmarks).
  void WaitForWorker() { worker_.Wait(); }

  static constexpr Color kCountColor{1.0f, 0.97f, 0.88f, 1};
  static constexpr Color kDeadEndColor{1.0f, 0.55f, 0.45f, 1};
  static constexpr float kDimmed = 0.45f;  // a button's alpha while it has nothing to do

 private:
  void BoardChanged();
  // On a board that can no longer be cleared, asks the worker about the newest earlier position
  // not judged yet, until one that can be cleared is known.
  void LookBack();
  void Show();
  // What Show puts on screen, as things stand.
  struct Shown {
    bool notice = false, offer = false;
    Color movesColor;
    float undoAlpha = 1, redoAlpha = 1;
  };
  Shown ToShow() const;
  bool Showing(const Shown& s) const;

  VerdictWorker worker_{WakeLoop};  // a verdict wakes the resting frame loop
  VerdictTrail trail_;
  std::optional<uint64_t> seenVersion_;
  size_t moves_ = 0;
  int tilesLeft_ = 0;
  int movesLeft_ = 0;
  Clearable verdict_ = Clearable::Unknown;
  bool dead_ = false;  // what the notice says, kept until the worker answers for a new board
};

}  // namespace jade
