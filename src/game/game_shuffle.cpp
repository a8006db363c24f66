#include <algorithm>
#include <utility>

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "board/board_verdict.h"
#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "game/game_scene.h"
#include "engine/time.h"

namespace jade {

namespace {
constexpr int kMaxDraws = 200;
// Positions the solver may look at over all the draws of one shuffle: it runs on the frame
// (in a browser nothing else can), a few milliseconds on a fresh 144-tile deal (README).
constexpr long kShuffleSolverStates = 40;

}  // namespace

void GameScene::OnShuffle() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  Shuffle();
}

void GameScene::Shuffle() {
  if (!shuffling && !BoardOver()) shuffleTask_ = StartTask(ShuffleCorotine(false));
}

FrameTask GameScene::ShuffleCorotine(bool hintAfter) {
  shuffling = true;
  for (int slot = 0; slot < 2; ++slot) ClearHintSlot(slot, true);

  // The places stay where they are, so a place is free after a draw exactly when it is free
  // now: the free places are found once, not searched again for each of the draws.
  // Of the draws that pass, one the solver finds can still be cleared is preferred.
  BoardState drawn = board_;
  // A daily deal's shuffle follows from its seed and the position alone: the scores server draws
  // the same one when it checks the replay.
  if (daily_)
    DailyShuffle(drawn, dailySeed_);
  else
    DrawClearableShuffle(drawn, index_.FreeIndices(), kMaxDraws, kShuffleSolverStates);
  ApplyBoard(std::move(drawn));
  RecordShuffle();
  float longest = 0;
  for (const TilePtr& t : tiles) {
    float d = Vec3::Distance(t->node->position(), t->normal_position);
    float duration = std::clamp(0.9f - d / 20.0f, 0.3f, 0.6f);
    MoveTile(*t, t->normal_position, duration);
    longest = std::max(longest, duration);
  }
  co_await WaitSeconds(longest + 0.05f);
  TaskHandle fog = StartTask(Fogging());
  co_await fog;
  // Over before the hint: a shuffle the hint starts runs on its own, marked as running.
  shuffling = false;
  const bool hintAsked = std::exchange(hintAfterShuffle, false);
  if (hintAfter || hintAsked) Hint();
}

}  // namespace jade
