#include "game/board_status.h"

#include <string>

#include "audio/event_manager.h"
#include "game/game_scene.h"
#include "game/script_lines.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace jade {

void BoardStatus::Update() {
  if (!game) return;
  if (seenVersion_ != game->boardVersion()) BoardChanged();
  if (std::optional<VerdictWorker::Result> r = worker_.Take(); r && r->version == seenVersion_) {
    trail_.Record(r->moves, r->verdict);
    if (r->moves == moves_) {
      verdict_ = r->verdict;
      dead_ = verdict_ == Clearable::No;
      if (r->keepsClearable) game->KnowKeepingPair(r->version, *r->keepsClearable);
    }
    LookBack();
  }
  Show();
}

void BoardStatus::LookBack() {
  // A resumed game, or moves made faster than the worker answered, leave earlier positions
  // unjudged: they are judged from the newest back until the newest that can be cleared is known,
  // so that the offer never passes over a clearable position for an older one.
  if (!dead_ || verdict_ != Clearable::No || !game->CanUndo()) return;
  const std::optional<size_t> next = trail_.NextToJudgeBefore(moves_);
  if (!next) return;
  BoardState board = game->BoardAt(*next);
  if (board.empty()) return;
  worker_.Submit({*seenVersion_, *next, std::move(board), maxStates});
}

void BoardStatus::BoardChanged() {
  seenVersion_ = game->boardVersion();
  moves_ = game->MovesMade();
  // What was known of this position and of those after it no longer holds.
  trail_.Forget(moves_);
  verdict_ = Clearable::Unknown;

  const TileList& tiles = game->boardTiles();
  tilesLeft_ = static_cast<int>(tiles.size());
  {
    // The free test logs every closed tile it meets; the count has nothing to add to the log.
    const Log::Quiet quiet;
    movesLeft_ = FreePairs(game->BoardValue(), [&](size_t k) { return game->IsOpen(*tiles[k]); });
  }
  if (tilesCount) tilesCount->text = std::to_string(tilesLeft_);
  if (movesCount) movesCount->text = std::to_string(movesLeft_);
  if (ScriptLinesWanted()) {
    auto* clock = game->timerLabel ? game->timerLabel->node().GetComponent<RectTransform>() : nullptr;
    Log::Write("Board: " + std::to_string(tilesLeft_) + " tiles, " + std::to_string(moves_) + " steps made" +
               (clock ? ", timer at " + ScriptRect(clock->WorldRect(), node().engine()) : ""));
  }
  if (tiles.empty()) {
    dead_ = false;
    return;
  }
  worker_.Submit({*seenVersion_, moves_, game->BoardValue(), maxStates});
}

BoardStatus::Shown BoardStatus::ToShow() const {
  Shown s;
  // The notice of the last board stays until the worker has answered for this one: a board that
  // could not be cleared cannot be cleared once a pair has gone either.
  const bool dead = dead_ && !game->finish && tilesLeft_ > 0;
  s.notice = dead;
  const std::optional<size_t> back = trail_.LastClearableBefore(game->MovesMade());
  s.offer = dead && back && game->CanUndo();
  s.movesColor = dead ? kDeadEndColor : kCountColor;
  s.undoAlpha = game->CanUndo() ? 1.0f : kDimmed;
  s.redoAlpha = game->CanRedo() ? 1.0f : kDimmed;
  return s;
}

bool BoardStatus::Showing(const Shown& s) const {
  return (!notice || notice->activeSelf() == s.notice) && (!offer || offer->activeSelf() == s.offer) &&
         (!movesCount || movesCount->color == s.movesColor) && (!undoIcon || undoIcon->color.a == s.undoAlpha) &&
         (!redoIcon || redoIcon->color.a == s.redoAlpha);
}

void BoardStatus::Show() {
  const Shown s = ToShow();
  if (notice && notice->activeSelf() != s.notice) notice->SetActive(s.notice);
  if (offer && offer->activeSelf() != s.offer) offer->SetActive(s.offer);
  if (movesCount) movesCount->color = s.movesColor;
  if (undoIcon) undoIcon->color.a = s.undoAlpha;
  if (redoIcon) redoIcon->color.a = s.redoAlpha;
}

double BoardStatus::QuietUntil() const {
  if (!game) return kNever;
  if (seenVersion_ != game->boardVersion() || worker_.TakeDue()) return 0;
  return Showing(ToShow()) ? kNever : 0;
}

void BoardStatus::OnUndoToClearable() {
  if (!game || Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  const size_t moves = game->MovesMade();
  if (std::optional<size_t> back = trail_.LastClearableBefore(moves); back && *back < moves) game->UndoTo(*back);
}

}  // namespace jade
