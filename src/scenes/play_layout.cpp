/*
 * Places the play screen's HUD around the board and ties the world-space box to its HUD slot.
 * HudLayout::Update calls Apply when the screen size changes or a board first appears; Apply
 * scales the canvas, measures the free room with BoardRoom, rates both arrangements with
 * FitColumns and FitRows, and places the items at the chosen scale. BoxAnchor then turns the
 * slot's screen rectangle into a world position and scale on each update. PlayOnEnable is separate
 * and restarts a particle system.
 */
#include "scenes/play_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/game_scene.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/sprite.h"

namespace jade {

namespace {

// Stands for "no limit" in the std::min calls. A quarter of the maximum keeps sums and differences
// of such values finite.
constexpr float kUnbounded = std::numeric_limits<float>::max() / 4;
// Reference resolutions: the canvas scale follows the shorter side either way up.
constexpr Vec2 kLandscapeReference{1280, 800};
constexpr Vec2 kPortraitReference{800, 1280};

// With the pivot in the middle, position is the offset from the anchor to the item's centre; y
// grows upwards, so items hung from the top take a negative y. Null items are skipped.
void Put(RectTransform* rt, Vec2 anchor, Vec2 size, Vec2 position) {
  if (!rt) return;
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(position);
}

// Goes from parent to child, because a child's rectangle is derived from its parent's. Nodes
// without a RectTransform are still searched for children.
void RelayoutTree(Node& n) {
  for (auto& child : n.children()) {
    if (auto* rt = child->GetComponent<RectTransform>()) rt->Relayout();
    RelayoutTree(*child);
  }
}

}  // namespace

// The stored size starts at -1, so the first update always lays out. boardSeen_ is set in Apply
// and never cleared, so the board triggers a layout once.
void HudLayout::Update() {
  const Engine& e = node().engine();
  const bool dealt = game && !game->boardTiles().empty() && !boardSeen_;
  if (e.screenWidth() != lastWidth_ || e.screenHeight() != lastHeight_ || dealt) Apply();
}

// Returns unbounded room without a game, camera, canvas or tiles, leaving the canvas size as the
// only limit. A side is negative where the board reaches past the screen.
HudLayout::Room HudLayout::BoardRoom() const {
  Room room{kUnbounded, kUnbounded, kUnbounded, kUnbounded};
  const Engine& e = node().engine();
  const Camera* cam = e.mainCamera();
  if (!game || !cam || !canvas || game->boardTiles().empty()) return room;
  float x0 = kUnbounded, y0 = kUnbounded, x1 = -kUnbounded, y1 = -kUnbounded;
  for (const TilePtr& t : game->boardTiles()) {
    // The whole tile picture at its rest position, slab included.
    Vec2 half{0.41f, 0.5f};
    // Without a usable sprite the half size above stands. A sprite 82 pixels wide at 100 pixels
    // per unit and scale 1 gives the same 0.41.
    if (t->renderer && t->renderer->sprite && t->renderer->sprite->pixelsPerUnit > 0) {
      const Sprite& s = *t->renderer->sprite;
      Vec3 scale = t->node->lossyScale();
      half = {0.5f * s.width / s.pixelsPerUnit * std::fabs(scale.x), 0.5f * s.height / s.pixelsPerUnit * std::fabs(scale.y)};
    }
    const Vec3 p = t->normal_position;
    Vec2 a = cam->WorldToScreenPoint({p.x - half.x, p.y - half.y, 0});
    Vec2 b = cam->WorldToScreenPoint({p.x + half.x, p.y + half.y, 0});
    x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
    x1 = std::max(x1, b.x), y1 = std::max(y1, b.y);
  }
  // Turns pixels into canvas units: in a 1600-pixel window at scale 1.25, a board ending at x =
  // 1400 leaves 200 / 1.25 = 160 on the right.
  const float s = canvas->scaleFactor;
  room.left = x0 / s;
  room.bottom = y0 / s;
  room.right = (static_cast<float>(e.screenWidth()) - x1) / s;
  room.top = (static_cast<float>(e.screenHeight()) - y1) / s;
  return room;
}

// Returns the largest item scale at which both columns fit; it may exceed 1 or be negative. A
// column is 144 wide and the taller one, the left, needs 481. With 160 free at each side and a
// canvas 800 high, the result is the smaller of (160 - 28) / 144 = 0.92 and 760 / 481 = 1.58.
float HudLayout::FitColumns(const Room& room, Vec2 canvasSize) const {
  const float column = std::max({kButton, kBoxSlot.x, kTimer.x});
  const float edge = kMargin + kClearance;
  // Left: four buttons, then the box at the bottom. Right: the timer, then four buttons.
  const float left = 4 * kButton + 4 * kGap + kBoxSlot.y;
  const float right = kTimer.y + kGap + 4 * kButton + 3 * kGap;
  return std::min({(room.left - edge) / column, (room.right - edge) / column,
                   (canvasSize.y - 2 * kMargin) / std::max(left, right)});
}

// The same measure for rows, which are 89 high and 4 * 84 + 4 * 14 + 144 = 536 wide at scale 1.
float HudLayout::FitRows(const Room& room, Vec2 canvasSize) const {
  const float row = std::max({kButton, kBoxSlot.y, kTimer.y});
  const float edge = kMargin + kClearance;
  // Two buttons at each end of a row, the timer or the box in its middle.
  const float width = 4 * kButton + 4 * kGap + std::max(kBoxSlot.x, kTimer.x);
  return std::min({(room.top - edge) / row, (room.bottom - edge) / row, (canvasSize.x - 2 * kMargin) / width});
}

void HudLayout::Apply() {
  if (!canvas) return;
  const Engine& e = node().engine();
  const int w = e.screenWidth(), h = e.screenHeight();
  lastWidth_ = w;
  lastHeight_ = h;
  if (game && !game->boardTiles().empty()) boardSeen_ = true;

  const bool portrait = w < h;  // a square screen counts as landscape, as the board fit does
  canvas->referenceResolution = portrait ? kPortraitReference : kLandscapeReference;
  // Must come before BoardRoom, which divides by the scale factor set here.
  canvas->Layout(w, h);
  const float s = canvas->scaleFactor;
  const Vec2 canvasSize{static_cast<float>(w) / s, static_cast<float>(h) / s};

  const Room room = BoardRoom();
  const float columns = FitColumns(room, canvasSize), rows = FitRows(room, canvasSize);
  const Arrangement preferred = portrait ? Arrangement::Rows : Arrangement::Columns;
  const float kPreferred = portrait ? rows : columns, kOther = portrait ? columns : rows;
  float k = kPreferred;
  arrangement_ = preferred;
  // Changes over only if the preferred arrangement has to shrink and the other shrinks less. In
  // landscape, columns 0.6 and rows 0.8 give rows; columns 1.2 and rows 1.5 keep columns.
  if (kPreferred < 1 && kOther > kPreferred) {
    arrangement_ = portrait ? Arrangement::Columns : Arrangement::Rows;
    k = kOther;
  }
  // Items never grow beyond full size, and a fit below 0.5, even a negative one, still gives 0.5.
  scale_ = std::clamp(k, kMinScale, 1.0f);
  if (arrangement_ == Arrangement::Columns)
    PlaceColumns(scale_);
  else
    PlaceRows(scale_);
  if (items.timer)
    if (auto* label = items.timer->node().GetComponent<TextLabel>())
      label->fontSize = std::max(1, static_cast<int>(std::lround(kTimerFont * scale_)));
  RelayoutTree(canvas->node());
}

// Margins stay unscaled while items and gaps shrink. At k = 1 the centres are 92 from the side,
// and the left buttons sit 62, 160, 258 and 356 below the top.
void HudLayout::PlaceColumns(float k) {
  const float b = kButton * k, g = kGap * k, m = kMargin;
  const float cx = m + 0.5f * std::max({kButton, kBoxSlot.x, kTimer.x}) * k;
  const Vec2 button{b, b};
  RectTransform* left[] = {items.main, items.pause, items.sound, items.fog};
  for (int i = 0; i < 4; ++i) Put(left[i], {0, 1}, button, {cx, -(m + 0.5f * b + i * (b + g))});
  Put(items.boxSlot, {0, 0}, kBoxSlot * k, {cx, m + 0.5f * kBoxSlot.y * k});

  Put(items.timer, {1, 1}, kTimer * k, {-cx, -(m + 0.5f * kTimer.y * k)});
  RectTransform* right[] = {items.hint, items.shuffle, items.zoomIn, items.zoomOut};
  const float top = m + kTimer.y * k + g;
  for (int i = 0; i < 4; ++i) Put(right[i], {1, 1}, button, {-cx, -(top + 0.5f * b + i * (b + g))});
}

// At k = 1 the button centres are 62 and 160 from the side; the timer and the box share their
// row's centre line.
void HudLayout::PlaceRows(float k) {
  const float b = kButton * k, g = kGap * k, m = kMargin;
  const Vec2 button{b, b};
  const float inner = m + 0.5f * b, outer = m + 1.5f * b + g;
  Put(items.main, {0, 1}, button, {inner, -inner});
  Put(items.pause, {0, 1}, button, {outer, -inner});
  Put(items.timer, {0.5f, 1}, kTimer * k, {0, -inner});
  Put(items.sound, {1, 1}, button, {-outer, -inner});
  Put(items.fog, {1, 1}, button, {-inner, -inner});

  Put(items.hint, {0, 0}, button, {inner, inner});
  Put(items.shuffle, {0, 0}, button, {outer, inner});
  Put(items.boxSlot, {0.5f, 0}, kBoxSlot * k, {0, inner});
  Put(items.zoomOut, {1, 0}, button, {-outer, inner});
  Put(items.zoomIn, {1, 0}, button, {-inner, inner});
}

void BoxAnchor::Apply() {
  auto* rt = slot ? slot->GetComponent<RectTransform>() : nullptr;
  const Camera* cam = node().engine().mainCamera();
  // Also keeps the division by imageWidth below valid.
  if (!rt || !cam || imageWidth <= 0) return;
  const Rect r = rt->WorldRect();
  const Vec3 c = cam->ScreenToWorldPoint({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
  // Slot width in world units over image width: 144 pixels at 0.01 units each, over 260, gives
  // about 0.0055.
  const float s = r.width * cam->UnitsPerPixel() / imageWidth;
  Node& n = node();
  if (Vec3 p{c.x, c.y, 0}; n.position() != p) n.SetPosition(p);
  if (Vec3 scale{s, s, 1}; n.localScale() != scale) n.SetLocalScale(scale);
}

void PlayOnEnable::OnEnable() {
  // Stop has to precede Play, or the system would be left stopped.
  if (auto* ps = node().GetComponent<ParticleSystem>()) {
    ps->Stop();
    ps->Play();
  }
}

}  // namespace jade
