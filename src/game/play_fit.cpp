#include "game/play_fit.h"

#include <algorithm>
#include <limits>

namespace jade {

namespace {

using M = HudMetrics;
constexpr float kUnbounded = std::numeric_limits<float>::infinity();
// The canvas scale follows the shorter side either way up.
constexpr Vec2 kLandscapeReference{1280, 800};
constexpr Vec2 kPortraitReference{800, 1280};

void Put(PlayScreenFit& f, HudItem item, Vec2 anchor, Vec2 size, Vec2 position) {
  f.items[static_cast<size_t>(item)] = {anchor, size, position};
}

// Left: five buttons from the top, undo and redo the last two; the box at the bottom, the notice
// over it and its button over the box, which it hides while it shows.
// Right: the timer, five buttons and the small help button from the top, the two counters at the
// bottom.
void PlaceColumns(PlayScreenFit& f, float k, Vec2 canvas, float small) {
  const float b = M::kButton * k, g = M::kGap * k, m = M::kMargin;
  const float cx = m + 0.5f * std::max({M::kButton, M::kBoxSlot.x, M::kTimer.x, M::kOfferColumn.x}) * k;
  const Vec2 button{b, b};
  const HudItem left[] = {HudItem::Main, HudItem::Pause, HudItem::Sound, HudItem::Undo, HudItem::Redo};
  for (int i = 0; i < 5; ++i) Put(f, left[i], {0, 1}, button, {cx, -(m + 0.5f * b + static_cast<float>(i) * (b + g))});
  Put(f, HudItem::BoxSlot, {0, 0}, M::kBoxSlot * k, {cx, m + 0.5f * M::kBoxSlot.y * k});
  // An item grown for its text keeps its edge at the window's margin and grows inwards.
  const auto inward = [&](Vec2 size) { return std::max(cx, m + 0.5f * size.x); };
  const Vec2 offer = M::kOfferColumn * f.scale(HudItem::Offer);
  Put(f, HudItem::Offer, {0, 0}, offer, {inward(offer), m + 0.5f * offer.y});
  const float y = m + std::max(M::kBoxSlot.y * k, offer.y) + g;
  // The notice grows up towards the buttons and, where they leave too little room, wider instead
  // (as many lines of text, each longer).
  Vec2 notice = M::kNoticeColumn * f.scale(HudItem::Notice);
  const float room = canvas.y - m - 5 * b - 4 * g - g - y;
  if (notice.y > room && room > M::kNoticeColumn.y * k) {
    notice.x *= notice.y / room;
    notice.y = room;
  }
  Put(f, HudItem::Notice, {0, 0}, notice, {inward(notice), y + 0.5f * notice.y});

  const Vec2 timer = M::kTimer * f.scale(HudItem::Timer);
  Put(f, HudItem::Timer, {1, 1}, timer, {-inward(timer), -(m + 0.5f * timer.y)});
  const HudItem right[] = {HudItem::Hint, HudItem::Shuffle, HudItem::Fog, HudItem::ZoomIn, HudItem::ZoomOut};
  const float top = m + timer.y + g;
  for (int i = 0; i < 5; ++i)
    Put(f, right[i], {1, 1}, button, {-cx, -(top + 0.5f * b + static_cast<float>(i) * (b + g))});
  Put(f, HudItem::Help, {1, 1}, {small, small}, {-cx, -(top + 5 * (b + g) + 0.5f * small)});
  const Vec2 moves = M::kCounter * f.scale(HudItem::MovesLeft), tiles = M::kCounter * f.scale(HudItem::TilesLeft);
  Put(f, HudItem::MovesLeft, {1, 0}, moves, {-inward(moves), m + 0.5f * moves.y});
  Put(f, HudItem::TilesLeft, {1, 0}, tiles, {-inward(tiles), m + moves.y + g + 0.5f * tiles.y});
}

// Top row: two buttons at each end, the timer between the counters in the middle. Bottom row: four
// buttons at the left end (undo and redo first), two and the small help button at the right, the
// box in the middle; the notice and its button start just left of the box and cover it.
void PlaceRows(PlayScreenFit& f, float k, Vec2 canvas, float small) {
  const float b = M::kButton * k, g = M::kGap * k, m = M::kMargin;
  const Vec2 button{b, b};
  const float inner = m + 0.5f * b, outer = m + 1.5f * b + g, third = m + 2.5f * b + 2 * g;
  Put(f, HudItem::Main, {0, 1}, button, {inner, -inner});
  Put(f, HudItem::Pause, {0, 1}, button, {outer, -inner});
  // Items grown for their text keep the top (or bottom) edge they have at the item scale and grow
  // away from the window's edge; the counters move out so as to stay clear of the timer.
  const Vec2 timer = M::kTimer * f.scale(HudItem::Timer);
  const float timerTop = inner - 0.5f * M::kTimer.y * k;
  Put(f, HudItem::Timer, {0.5f, 1}, timer, {0, -(timerTop + 0.5f * timer.y)});
  const float counterTop = inner - 0.5f * M::kCounter.y * k;
  const Vec2 tiles = M::kCounter * f.scale(HudItem::TilesLeft), moves = M::kCounter * f.scale(HudItem::MovesLeft);
  Put(f, HudItem::TilesLeft, {0.5f, 1}, tiles, {-(0.5f * (timer.x + tiles.x) + g), -(counterTop + 0.5f * tiles.y)});
  Put(f, HudItem::MovesLeft, {0.5f, 1}, moves, {0.5f * (timer.x + moves.x) + g, -(counterTop + 0.5f * moves.y)});
  Put(f, HudItem::Sound, {1, 1}, button, {-outer, -inner});
  Put(f, HudItem::Fog, {1, 1}, button, {-inner, -inner});

  Put(f, HudItem::Undo, {0, 0}, button, {inner, inner});
  Put(f, HudItem::Redo, {0, 0}, button, {outer, inner});
  Put(f, HudItem::Hint, {0, 0}, button, {third, inner});
  Put(f, HudItem::Shuffle, {0, 0}, button, {m + 3.5f * b + 3 * g, inner});
  Put(f, HudItem::BoxSlot, {0.5f, 0}, M::kBoxSlot * k, {0, inner});
  Put(f, HudItem::Help, {1, 0}, {small, small}, {-(m + 2 * b + 2 * g + 0.5f * small), inner});
  Put(f, HudItem::ZoomOut, {1, 0}, button, {-outer, inner});
  Put(f, HudItem::ZoomIn, {1, 0}, button, {-inner, inner});

  // The notice and its button share the row's room between the shuffle and the zoom buttons (the
  // small help button lies under them while they show); grown for their text they widen about
  // where they stood at the item scale, within that room, and where it is too narrow they grow
  // upwards instead (as much text, on more lines).
  const float left = -(0.5f * M::kBoxSlot.x + M::kGap) * k;
  Vec2 notice = M::kNoticeRow * f.scale(HudItem::Notice), offer = M::kOfferRow * f.scale(HudItem::Offer);
  const float roomLeft = -0.5f * canvas.x + m + 4 * b + 4 * g;
  const float roomRight = 0.5f * canvas.x - m - 2 * b - 2 * g;
  const float room = roomRight - roomLeft - g;
  if (notice.x + offer.x > room && room > 0) {
    const float narrower = room / (notice.x + offer.x);
    notice = {notice.x * narrower, notice.y / narrower};
    offer = {offer.x * narrower, offer.y / narrower};
  }
  const float designCentre = left + 0.5f * (M::kNoticeRow.x + M::kGap + M::kOfferRow.x) * k;
  const float width = notice.x + g + offer.x;
  const float x0 = std::clamp(designCentre - 0.5f * width, std::min(roomLeft, roomRight - width), roomRight - width);
  const float noticeBottom = inner - 0.5f * M::kNoticeRow.y * k, offerBottom = inner - 0.5f * M::kOfferRow.y * k;
  Put(f, HudItem::Notice, {0.5f, 0}, notice, {x0 + 0.5f * notice.x, noticeBottom + 0.5f * notice.y});
  Put(f, HudItem::Offer, {0.5f, 0}, offer, {x0 + notice.x + g + 0.5f * offer.x, offerBottom + 0.5f * offer.y});
}

// The largest item scale at which the arrangement's items fit along the window's edge.
float EdgeScale(HudArrangement a, Vec2 canvasSize) {
  if (a == HudArrangement::Columns) {
    const float left = 5 * M::kButton + 6 * M::kGap + M::kBoxSlot.y + M::kNoticeColumn.y;
    const float right = M::kTimer.y + 8 * M::kGap + 5 * M::kButton + M::kSmallButton + 2 * M::kCounter.y;
    return (canvasSize.y - 2 * M::kMargin) / std::max(left, right);
  }
  // Each row is as wide as twice the wider of its halves about the window's centre.
  const float top = 2 * (2 * M::kButton + 3 * M::kGap + M::kCounter.x) + M::kTimer.x;
  const float noticeLeft = 0.5f * M::kBoxSlot.x + M::kGap;
  const float noticeRight = M::kNoticeRow.x + M::kGap + M::kOfferRow.x - noticeLeft;
  const float bottom = 2 * std::max(4 * M::kButton + 4 * M::kGap + noticeLeft,
                                    2 * M::kButton + M::kSmallButton + 3 * M::kGap + noticeRight);
  return (canvasSize.x - 2 * M::kMargin) / std::max(top, bottom);
}

// The scales p >= 0 of a set of linear conditions on p, as the open range (lo, hi).
struct Span {
  float lo = 0, hi = kUnbounded;
  // origin + p * a < limit
  void Below(float origin, float a, float limit) {
    const float room = limit - origin;
    if (a > 0)
      hi = std::min(hi, room / a);
    else if (a < 0)
      lo = std::max(lo, room / a);
    else if (room <= 0)
      hi = lo;
  }
  // origin + p * a > limit, the same condition with both sides negated
  void Above(float origin, float a, float limit) { Below(-origin, -a, -limit); }
  bool empty() const { return !(lo < hi); }
};

// The largest number of window pixels per world unit at which the board, centred on the
// window, stays inside it and clear of the items.
float LargestScale(int width, int height, const PlayScreenFit& f, const std::vector<Bounds>& footprints) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float cx = 0.5f * w, cy = 0.5f * h;
  const float margin = M::kMargin * f.canvasScale, clearance = M::kClearance * f.canvasScale;
  float best = kUnbounded;

  Bounds board = footprints.front();
  for (const Bounds& t : footprints) {
    board.min = {std::min(board.min.x, t.min.x), std::min(board.min.y, t.min.y), 0};
    board.max = {std::max(board.max.x, t.max.x), std::max(board.max.y, t.max.y), 0};
  }
  if (board.min.x < 0) best = std::min(best, (cx - margin) / -board.min.x);
  if (board.max.x > 0) best = std::min(best, (w - margin - cx) / board.max.x);
  if (board.min.y < 0) best = std::min(best, (cy - margin) / -board.min.y);
  if (board.max.y > 0) best = std::min(best, (h - margin - cy) / board.max.y);

  // Each tile meets each item over a range of scales; the board may grow up to the first of them.
  for (int i = 0; i < kHudItemCount; ++i) {
    const Rect r = f.WindowRect(static_cast<HudItem>(i), width, height);
    const float x0 = r.x - clearance, x1 = r.x + r.width + clearance;
    const float y0 = r.y - clearance, y1 = r.y + r.height + clearance;
    for (const Bounds& t : footprints) {
      Span s;
      s.Below(cx, t.min.x, x1);
      s.Above(cx, t.max.x, x0);
      s.Below(cy, t.min.y, y1);
      s.Above(cy, t.max.y, y0);
      // An item over the window's centre meets the board at every scale: no scale avoids it.
      if (!s.empty() && s.lo > 0) best = std::min(best, s.lo);
    }
  }
  return best;
}

PlayScreenFit Arrange(int width, int height, HudArrangement a) {
  PlayScreenFit f;
  f.arrangement = a;
  f.referenceResolution = width < height ? kPortraitReference : kLandscapeReference;
  f.canvasScale = Canvas::ScaleFactorFor(f.referenceResolution, width, height);
  const Vec2 canvasSize{static_cast<float>(width) / f.canvasScale, static_cast<float>(height) / f.canvasScale};
  const float touch = MinTouchTarget() / (M::kButton * f.canvasScale);
  f.itemScale = std::max(touch, std::min(1.0f, EdgeScale(a, canvasSize)));
  f.scales.fill(f.itemScale);
  // The smallest text each item with text holds, in canvas units at item scale 1.
  const std::pair<HudItem, int> texts[] = {{HudItem::Timer, M::kTimerFont},
                                           {HudItem::TilesLeft, std::min(M::kCaptionFont, M::kCountFont)},
                                           {HudItem::MovesLeft, std::min(M::kCaptionFont, M::kCountFont)},
                                           {HudItem::Notice, M::kNoticeFont},
                                           {HudItem::Offer, M::kOfferFont}};
  for (const auto& [item, font] : texts)
    f.scales[static_cast<size_t>(item)] =
        std::max(f.itemScale, MinTextPixels() / (static_cast<float>(font) * f.canvasScale));
  const float small = std::max(M::kSmallButton * f.itemScale, MinTouchTarget() / f.canvasScale);
  if (a == HudArrangement::Columns)
    PlaceColumns(f, f.itemScale, canvasSize, small);
  else
    PlaceRows(f, f.itemScale, canvasSize, small);
  return f;
}

}  // namespace

Bounds TileFootprint(Vec3 centre, Vec2 face, float slab) {
  return {{centre.x - 0.5f * face.x, centre.y - 0.5f * face.y - slab, 0},
          {centre.x + 0.5f * face.x + slab, centre.y + 0.5f * face.y, 0}};
}

std::vector<Bounds> TileFootprints(const std::vector<Vec3>& rests, Vec2 viewCentre) {
  std::vector<Bounds> out;
  out.reserve(rests.size());
  for (const Vec3& r : rests) out.push_back(TileFootprint(r - Vec3{viewCentre.x, viewCentre.y, 0}));
  return out;
}

Rect PlayScreenFit::WindowRect(HudItem item, int windowWidth, int windowHeight) const {
  const HudPlace& p = place(item);
  const float s = canvasScale;
  const float cx = p.anchor.x * static_cast<float>(windowWidth) + p.position.x * s;
  const float cy = p.anchor.y * static_cast<float>(windowHeight) + p.position.y * s;
  return {cx - 0.5f * p.size.x * s, cy - 0.5f * p.size.y * s, p.size.x * s, p.size.y * s};
}

PlayScreenFit FitPlayScreen(int width, int height, const std::vector<Bounds>& footprints) {
  // A square window counts as landscape.
  const bool portrait = width < height;
  PlayScreenFit own = Arrange(width, height, portrait ? HudArrangement::Rows : HudArrangement::Columns);
  if (footprints.empty() || width <= 0 || height <= 0) return own;
  PlayScreenFit other = Arrange(width, height, portrait ? HudArrangement::Columns : HudArrangement::Rows);
  const float ownScale = LargestScale(width, height, own, footprints);
  const float otherScale = LargestScale(width, height, other, footprints);
  PlayScreenFit& best = otherScale > ownScale ? other : own;
  const float scale = std::max(ownScale, otherScale);
  if (scale > 0 && scale < kUnbounded) best.cameraSize = static_cast<float>(height) / (2 * scale);
  return best;
}

}  // namespace jade
