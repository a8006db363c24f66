#include "audio/event_manager.h"
#include "game/game_scene.h"
#include "platform/log.h"
#include "platform/time.h"

namespace jade {

namespace {
constexpr float kSwayDistance = 0.07f;
constexpr float kHalfSwing = 0.5f;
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
  t->node->SetPosition(t->normal_position);
  t.reset();
}

void GameScene::Hint() {
  TileList pair = SearchOpenPair();
  if (pair.size() != 2) {
    StartTask(ShuffleCorotine(true));
    return;
  }
  const TilePtr& a = pair[0];
  const TilePtr& b = pair[1];
  Log::Write("[1] type: " + a->type);
  Log::Write("[1] group: " + a->group.value_or(""));
  Log::Write("[2] type: " + b->type);
  Log::Write("[2] group: " + b->group.value_or(""));
  a->SetColor(hintColor);
  b->SetColor(hintColor);
  const Tile* leftOfA = GetTileAtPosition(a->node->position() - Vec3(tileSize.x, 0, 0), *a, tiles);
  const Tile* rightOfB = GetTileAtPosition(b->node->position() + Vec3(tileSize.x, 0, 0), *b, tiles);
  // The old hint stops and goes back to rest; its tint stays.
  for (TilePtr& old : hintTiles) {
    if (!old) continue;
    if (old->corotine) tasks().Stop(old->corotine);
    old->node->SetPosition(old->normal_position);
  }
  hintTiles[0] = a;
  hintTiles[1] = b;
  a->corotine = StartTask(HintTileCorotine(a, leftOfA ? 1.0f : -1.0f));
  b->corotine = StartTask(HintTileCorotine(b, rightOfB ? -1.0f : 1.0f));
}

FrameTask GameScene::HintTileCorotine(TilePtr tile, float sigma) {
  double startTime = Time::timeExact();
  Vec3 start = tile->node->position();
  Vec3 end = start + Vec3(sigma * kSwayDistance, 0, 0);
  while (true) {
    Node& n = *tile->node;
    if (Vec3::Near(n.position(), end)) {
      sigma = -sigma;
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
