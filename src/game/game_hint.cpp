#include "audio/event_manager.h"
#include "board/free_rule.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "game/script_lines.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"

namespace jade {

namespace {
constexpr float kSwayDistance = 0.07f;
constexpr float kHalfSwing = 0.5f;

// Undoes what a sway did to the tile. A tile still on its way to its place, in a flight or
// waiting to be dealt in, is left to get there.
void PutBackAtRest(Tile& t, bool flying) {
  if (!flying && Vec3::Distance(t.node->position(), t.normal_position) <= kSwayDistance + 1e-4f)
    t.node->SetPosition(t.normal_position);
}
}  // namespace

void GameScene::OnHint() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("hint");
  Hint();
}

void GameScene::ClearHintSlot(int slot, bool whiten) {
  TilePtr& t = hintTiles[static_cast<size_t>(slot)];
  if (!t) return;
  if (t->corotine) tasks().Stop(t->corotine);
  t->corotine = TaskHandle();
  if (whiten) t->SetColor(Color::White());
  PutBackAtRest(*t, Flying(*t));
  t.reset();
}

void GameScene::KnowKeepingPair(uint64_t version, std::pair<size_t, size_t> positions) {
  keepingPair_ = std::pair{version, positions};
}

TileList GameScene::KeepingPair() const {
  if (!keepingPair_ || keepingPair_->first != boardVersion_) return {};
  const auto [a, b] = keepingPair_->second;
  if (a == b || a >= tiles.size() || b >= tiles.size()) return {};
  if (!index_.IsOpen(a) || !index_.IsOpen(b) || !TilesMatch(*tiles[a], *tiles[b])) return {};
  return {tiles[a], tiles[b]};
}

void GameScene::Hint() {
  if (BoardOver()) return;
  TileList pair = KeepingPair();
  if (pair.empty()) pair = SearchOpenPair();
  if (pair.size() != 2) {
    if (shuffling)
      hintAfterShuffle = true;  // one shuffle at a time: the hint follows the running one
    else if (rules::DrawCanPass(board_, index_.FreeIndices()))
      shuffleTask_ = StartTask(ShuffleCorotine(true));
    // Otherwise no re-deal can ever bring a free pair: shuffling again and again would not help.
    return;
  }
  const TilePtr& a = pair[0];
  const TilePtr& b = pair[1];
  Log::Write("[1] type: " + a->type);
  Log::Write("[1] group: " + a->group.value_or(""));
  Log::Write("[2] type: " + b->type);
  Log::Write("[2] group: " + b->group.value_or(""));
  if (ScriptLinesWanted()) {
    const Camera* cam = camera();
    const std::optional<Vec3> pa = DemoDriver::PressPoint(*a, tiles), pb = DemoDriver::PressPoint(*b, tiles);
    if (cam && pa && pb) {
      const Engine& e = node().engine();
      Log::Write("Hint at: " + ScriptPoint(cam->WorldToScreenPoint(*pa), e) + " " +
                 ScriptPoint(cam->WorldToScreenPoint(*pb), e));
    }
  }
  a->SetColor(hintColor);
  b->SetColor(hintColor);
  const Tile* leftOfA = GetTileAtPosition(a->normal_position - Vec3(tileSize.x, 0, 0), *a, tiles);
  const Tile* rightOfB = GetTileAtPosition(b->normal_position + Vec3(tileSize.x, 0, 0), *b, tiles);
  // The old hint stops and goes back to rest. Its tiles that are not in the new hint lose the
  // tint too (a tinted tile reads as selected), unless one is the selected tile.
  for (TilePtr& old : hintTiles) {
    if (!old) continue;
    if (old->corotine) tasks().Stop(old->corotine);
    old->corotine = TaskHandle();
    PutBackAtRest(*old, Flying(*old));
    if (old != a && old != b && old != first) old->SetColor(Color::White());
  }
  hintTiles[0] = a;
  hintTiles[1] = b;
  a->corotine = StartTask(HintTileCorotine(a, leftOfA ? 1.0f : -1.0f));
  b->corotine = StartTask(HintTileCorotine(b, rightOfB ? -1.0f : 1.0f));
}

FrameTask GameScene::HintTileCorotine(TilePtr tile, float sigma) {
  Node& n = *tile->node;
  bool swaying = false;
  double startTime = 0;
  Vec3 start, end;
  while (true) {
    // A tile sways on its place only: while it flies in or to a new place, the sway waits and
    // starts again from the place once the tile has landed.
    if (Flying(*tile) || (!swaying && n.position() != tile->normal_position)) {
      swaying = false;
      co_await NextFrame();
      continue;
    }
    if (!swaying || Vec3::Near(n.position(), end)) {
      if (swaying) sigma = -sigma;
      swaying = true;
      startTime = Time::timeExact();
      start = n.position();
      end = start + Vec3(sigma * kSwayDistance, 0, 0);
    }
    float f = Clamp01(static_cast<float>((Time::timeExact() - startTime) / kHalfSwing));
    n.SetPosition(f >= 1 ? end : start + (end - start) * f);
    co_await NextFrame();
  }
}

}  // namespace jade
