#include "anim/bezier.h"
#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "board/free_rule.h"
#include "game/game_scene.h"
#include "engine/time.h"

namespace jade {

namespace {
constexpr float kFlightSpeed = 1.2f;    // curve time per second
constexpr float kIntoBox = 0.31f;       // seconds
constexpr float kBoxScale = 84.0f;      // local scale of a tile inside the box
constexpr float kShakePhase = 0.12f;    // seconds
}  // namespace

TaskHandle GameScene::MoveTile(Tile& tile, Vec3 position, float duration) {
  StopMotion(tile);
  tile.motion = StartTask(UIHelpers::MoveTo(tile.node.get(), position, duration));
  return tile.motion;
}

void GameScene::StopMotion(Tile& tile) {
  if (tile.motion) tasks().Stop(tile.motion);
  tile.motion = TaskHandle();
}

FrameTask GameScene::CollectEffect(TilePtr tile, TilePtr second) {
  // The flight to the box takes over from wherever the tile is: a deal-in or re-deal still
  // under way would pull it back to the board.
  StopMotion(*tile);
  Node& t = *tile->node;
  const Vec3 tp = t.position();
  const Vec3 sp = second->node->position();
  const Vec3 m = tp + (sp - tp).Normalized() * (Vec3::Distance(tp, sp) * 0.5f);

  const float signX = BoxSide(tp, sp);
  float v = tp.y < m.y ? -1.0f : 1.0f;
  if (tp.y == m.y || tp.x == m.x) v = signX;

  Bezier curve(tp, {signX, v, tp.z}, {0, 0, 0}, {m.x + signX * 0.36f * t.lossyScale().x, m.y, m.z});
  if (tile->renderer) tile->renderer->sortingOrder = signX < 0 ? 9999 : 10000;

  float curveTime = 0;
  while (true) {
    curveTime += Time::deltaTime() * kFlightSpeed;
    t.SetPosition(curve.GetPointAtTime(curveTime));
    co_await NextFrame();
    if (curveTime >= 1) break;
  }

  Node* target = signX > 0 ? boxPoint2 : boxPoint1;
  KeepCollectScale(*tile, StartTask(UIHelpers::ScaleTo(&t, 1, kIntoBox)));
  TaskHandle move = MoveTile(*tile, target ? target->position() : t.position(), kIntoBox);
  co_await move;
  if (box) t.SetParent(box, true);
  TaskHandle grow = StartTask(UIHelpers::ScaleTo(&t, kBoxScale, 0.05f));
  KeepCollectScale(*tile, grow);
  co_await grow;
  if (signX < 0) co_return;

  // The right-hand tile finishes the pair's landing for both.
  if (collected_tiles.size() >= 4) {
    for (size_t i : {size_t{1}, size_t{0}}) {
      collected_tiles[i]->node->Destroy();
      collected_tiles.erase(collected_tiles.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (tile->renderer) tile->renderer->sortingOrder = 901;
  if (second->renderer) second->renderer->sortingOrder = 900;
  TaskHandle fog = StartTask(Fogging());
  co_await fog;
  EventManager::Sound("box");
  if (boxParticles) boxParticles->Play();

  if (tiles.empty() && !finish) {
    finish = true;
    StartTask(FinishCorotine());
  }
  // Two tiles left, one on the other: the game ends without them, whatever layer the landed pair
  // came from. The one rule the check of a posted replay asks too.
  if (rules::EndsStacked(BoardValue())) {
    for (int slot = 0; slot < 2; ++slot) ClearHintSlot(slot, false);
    const Bounds view = CameraBounds();
    MoveTile(*tiles[0], {tiles[0]->node->position().x, view.max.y + 1, 0}, 1);
    MoveTile(*tiles[1], {tiles[1]->node->position().x, view.min.y - 1, 0}, 1);
    if (!finish) {
      finish = true;
      StartTask(FinishCorotine());
    }
  }
}

FrameTask GameScene::ShakeEffect(TilePtr tile) {
  struct Phase {
    float from, to;
    bool world;
  };
  static constexpr Phase phases[] = {{0, -10, true}, {-10, 10, false}, {10, 0, false}};
  // Held, not borrowed: an undo may take the tile off the board and its node with it mid-shake.
  const NodePtr held = tile->node;
  Node& n = *held;
  float angle = 0;
  for (const Phase& p : phases) {
    const double start = Time::timeExact();
    while (angle != p.to) {
      float f = Clamp01(static_cast<float>((Time::timeExact() - start) / kShakePhase));
      angle = f >= 1 ? p.to : p.from + (p.to - p.from) * f;
      if (p.world)
        n.SetRotation(angle);
      else
        n.SetLocalRotation(angle);
      co_await NextFrame();
    }
  }
}

}  // namespace jade
