#include "game/play_layout.h"

#include <algorithm>
#include <cmath>

#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/sprite.h"

namespace jade {

namespace {

// Both anchors get the same point and the pivot is the middle, so the position is that of the
// item's centre, measured from that point. Items the scene leaves null are skipped.
void Put(RectTransform* rt, const HudPlace& place) {
  if (!rt) return;
  rt->anchorMin = rt->anchorMax = place.anchor;
  rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = place.size;
  rt->SetAnchoredPosition(place.position);
}

// Goes from parent to child, because a child's rectangle is worked out from its parent's.
void RelayoutTree(Node& n) {
  for (auto& child : n.children()) {
    if (auto* rt = child->GetComponent<RectTransform>()) rt->Relayout();
    RelayoutTree(*child);
  }
}

}  // namespace

bool HudLayout::NeedsLayout() const {
  const Engine& e = node().engine();
  // True only until Apply has seen tiles. boardSeen_ is not cleared afterwards, so a shrinking
  // board asks for no new layout.
  const bool dealt = game && !game->boardTiles().empty() && !boardSeen_;
  return e.screenWidth() != lastWidth_ || e.screenHeight() != lastHeight_ || dealt;
}

void HudLayout::Update() {
  if (NeedsLayout()) Apply();
}

void HudLayout::Apply() {
  if (!canvas) return;
  const Engine& e = node().engine();
  const int w = e.screenWidth(), h = e.screenHeight();
  lastWidth_ = w;
  lastHeight_ = h;
  if (game && !game->boardTiles().empty()) boardSeen_ = true;

  std::vector<Bounds> footprints;
  if (const Camera* cam = e.mainCamera(); cam && game) {
    const Vec3 at = cam->node().position();
    footprints = TileFootprints(game->FittedPlaces(), {at.x, at.y});
  }
  const PlayScreenFit fit = FitPlayScreen(w, h, footprints);
  canvas->referenceResolution = fit.referenceResolution;
  canvas->Layout(w, h);
  arrangement_ = fit.arrangement;
  scale_ = fit.itemScale;

  const std::pair<RectTransform*, HudItem> placed[] = {
      {items.main, HudItem::Main},       {items.pause, HudItem::Pause},   {items.sound, HudItem::Sound},
      {items.fog, HudItem::Fog},         {items.hint, HudItem::Hint},     {items.shuffle, HudItem::Shuffle},
      {items.zoomIn, HudItem::ZoomIn},   {items.zoomOut, HudItem::ZoomOut}, {items.timer, HudItem::Timer},
      {items.boxSlot, HudItem::BoxSlot}, {items.undo, HudItem::Undo},       {items.tilesLeft, HudItem::TilesLeft},
      {items.movesLeft, HudItem::MovesLeft}, {items.notice, HudItem::Notice}, {items.offer, HudItem::Offer},
      {items.redo, HudItem::Redo},       {items.help, HudItem::Help}};
  for (const auto& [rt, item] : placed) Put(rt, fit.place(item));
  auto scaled = [&](int font, HudItem item) {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(font) * fit.scale(item))));
  };
  if (items.timer)
    if (auto* label = items.timer->node().GetComponent<TextLabel>())
      label->fontSize = scaled(HudMetrics::kTimerFont, HudItem::Timer);
  for (const auto& [label, font, item] : scaledLabels) label->fontSize = scaled(font, item);
  RelayoutTree(canvas->node());
}

bool BoxAnchor::Target(Vec3& position, Vec3& scale) const {
  auto* rt = slot ? slot->GetComponent<RectTransform>() : nullptr;
  const Camera* cam = node().engine().mainCamera();
  if (!rt || !cam || imageWidth <= 0) return false;
  const Rect r = rt->WorldRect();
  const Vec3 c = cam->ScreenToWorldPoint({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
  // Slot pixels become world units, then a factor on the image: 130 pixels at 0.5 units each are
  // 65 units, and 65 / 260 gives 0.25.
  const float s = r.width * cam->UnitsPerPixel() / imageWidth;
  position = {c.x, c.y, 0};
  scale = {s, s, 1};
  return true;
}

double BoxAnchor::QuietUntil() const {
  Vec3 p, scale;
  if (!Target(p, scale)) return kNever;
  // Exact comparison is the same test Apply uses to decide whether to write. A mismatch returns 0,
  // asking for a frame now.
  return node().position() == p && node().localScale() == scale ? kNever : 0;
}

void BoxAnchor::Apply() {
  Vec3 p, scale;
  if (!Target(p, scale)) return;
  Node& n = node();
  if (n.position() != p) n.SetPosition(p);
  if (n.localScale() != scale) n.SetLocalScale(scale);
}

}  // namespace jade
