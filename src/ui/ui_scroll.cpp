#include "ui/ui_scroll.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/input.h"

namespace jade {

namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void RelayoutBelow(Node& n) {
  for (auto& ch : n.children()) {
    if (!ch->activeSelf()) continue;
    if (auto* rt = ch->GetComponent<RectTransform>()) rt->Relayout();
    RelayoutBelow(*ch);
  }
}

std::vector<RectTransform*> LaidOutChildren(const Node& n) {
  std::vector<RectTransform*> out;
  for (auto& ch : n.children())
    if (ch->activeSelf() && !ch->destroyed())
      if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

// The press the pass follows: a scroll view it may drag, or a scrollbar it drags.
struct PressState {
  NodeWeak viewNode;
  NodeWeak barNode;
  Vec2 start;
  float startOffset = 0;
  float grab = 0;
};
PressState& Press() {
  static PressState p;
  return p;
}

template <class T>
T* Live(const NodeWeak& w) {
  NodePtr n = w.lock();
  if (!n || n->destroyed() || !n->activeInHierarchy()) return nullptr;
  T* c = n->GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

}  // namespace

Rect RectMask::ClipRect() const {
  auto* rt = node().GetComponent<RectTransform>();
  return rt ? rt->WorldRect() : Rect{};
}

std::optional<Rect> UiClipRect(const Node& node) {
  std::optional<Rect> clip;
  for (const Node* n = &node; n; n = n->parent())
    if (auto* m = n->GetComponent<RectMask>(); m && m->enabled())
      clip = clip ? Intersect(*clip, m->ClipRect()) : m->ClipRect();
  return clip;
}

bool UiMaskedOut(const Node& node, Vec2 p) {
  for (const Node* n = &node; n; n = n->parent())
    if (auto* m = n->GetComponent<RectMask>(); m && m->enabled() && !m->ClipRect().Contains(p)) return true;
  return false;
}

// ---- grid --------------------------------------------------------------------------------

int GridLayout::columnCount() const {
  if (columns > 0) return columns;
  auto* rt = node().GetComponent<RectTransform>();
  float inner = (rt ? rt->size().x : 0) - paddingLeft - paddingRight;
  float step = cellSize.x + spacing.x;
  int fit = step > 0 ? static_cast<int>(std::floor((inner + spacing.x) / step + 1e-4f)) : 1;
  return std::max(1, fit);
}

int GridLayout::rowCount() const {
  int n = static_cast<int>(LaidOutChildren(node()).size());
  int cols = columnCount();
  return (n + cols - 1) / cols;
}

float GridLayout::PreferredHeight() const {
  int rows = rowCount();
  return paddingTop + paddingBottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
}

void GridLayout::Layout() {
  auto* own = node().GetComponent<RectTransform>();
  if (!own) return;
  if (fitHeight) {
    float grow = PreferredHeight() - own->size().y;
    if (std::fabs(grow) > 1e-3f) own->sizeDelta.y += grow;
  }
  const int cols = columnCount();
  const float inner = own->size().x - paddingLeft - paddingRight;
  const float used = cols * cellSize.x + (cols - 1) * spacing.x;
  // Rows narrower than the width are centred.
  const float left = paddingLeft + std::max(0.0f, (inner - used) * 0.5f);
  int i = 0;
  for (RectTransform* child : LaidOutChildren(node())) {
    int col = i % cols, row = i / cols;
    ++i;
    child->anchorMin = child->anchorMax = {0, 1};
    child->pivot = {0.5f, 0.5f};
    child->sizeDelta = cellSize;
    Vec2 want{left + col * (cellSize.x + spacing.x) + cellSize.x * 0.5f,
              -(paddingTop + row * (cellSize.y + spacing.y) + cellSize.y * 0.5f)};
    child->SetAnchoredPosition(want);
    RelayoutBelow(child->node());
  }
}

// ---- scrollbar -----------------------------------------------------------------------------

void Scrollbar::SetValue(float v) { SetValueAndNotify(*this, v); }

void Scrollbar::SetValueWithoutNotify(float v) {
  value_ = Clamp01(v);
  SyncVisuals();
}

void Scrollbar::SetSize(float s) {
  size_ = Clamp01(s);
  SyncVisuals();
}

float Scrollbar::ValueAt(float screenY, float grab) const {
  auto* rt = node().GetComponent<RectTransform>();
  if (!rt) return value_;
  Rect track = rt->WorldRect();
  float handle = track.height * size_;
  float room = track.height - handle;
  if (room <= 0) return value_;
  return Clamp01((screenY - grab - track.y - handle * 0.5f) / room);
}

Rect Scrollbar::HandleWorldRect() const {
  if (handleRect) return handleRect->WorldRect();
  auto* rt = node().GetComponent<RectTransform>();
  if (!rt) return {};
  Rect track = rt->WorldRect();
  float h = track.height * size_;
  return {track.x, track.y + value_ * (track.height - h), track.width, h};
}

void Scrollbar::SyncVisuals() {
  if (!handleRect) return;
  float x = handleRect->anchoredPosition().x;
  float lo = value_ * (1 - size_);
  handleRect->anchorMin.y = lo;
  handleRect->anchorMax.y = lo + size_;
  handleRect->pivot.y = 0.5f;
  handleRect->sizeDelta.y = 0;
  handleRect->SetAnchoredPosition({x, 0});
}

// ---- scroll view ---------------------------------------------------------------------------

RectTransform* ScrollView::viewRect() const {
  return viewport ? viewport : node().GetComponent<RectTransform>();
}

float ScrollView::PixelsPerUnit() const {
  const Node* n = content ? content->node().parent() : nullptr;
  float s = n ? std::fabs(n->lossyScale().y) : 1.0f;
  return s > 0 ? s : 1.0f;
}

float ScrollView::ScrollRange() const {
  RectTransform* vp = viewRect();
  if (!content || !vp) return 0;
  return std::max(0.0f, content->size().y - vp->size().y);
}

float ScrollView::verticalNormalizedPosition() const {
  float range = ScrollRange();
  return range > 0 ? Clamp01(1 - offset_ / range) : 1.0f;
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
  Refresh();  // the range must be the current one
  offset_ = (1 - Clamp01(v)) * ScrollRange();
  Place();
}

void ScrollView::SetOffset(float units) {
  offset_ = units;
  Place();
}

void ScrollView::Refresh() {
  if (!content) return;
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  content->sizeDelta.x = 0;
  if (auto* grid = content->node().GetComponent<GridLayout>(); grid && grid->enabled()) grid->Layout();
  Place();
}

void ScrollView::Place() {
  if (!content) return;
  float range = ScrollRange();
  offset_ = std::clamp(offset_, 0.0f, range);
  content->SetAnchoredPosition({0, offset_});
  RelayoutBelow(content->node());
  if (verticalScrollbar) {
    float total = content->size().y;
    RectTransform* vp = viewRect();
    float visible = vp ? vp->size().y : total;
    verticalScrollbar->SetSize(total > 0 ? std::clamp(visible / total, 0.08f, 1.0f) : 1.0f);
    verticalScrollbar->SetValueWithoutNotify(verticalNormalizedPosition());
    if (hideScrollbarWhenFits) verticalScrollbar->node().SetActive(range > 0.5f);
  }
}

bool RunScrollPass(Engine& engine) {
  std::vector<ScrollView*> views;
  for (Node* n : UiDrawOrder(engine)) {
    if (auto* v = n->GetComponent<ScrollView>(); v && v->enabled()) {
      views.push_back(v);
      continue;
    }
    // Content grids are laid out by their view, once its width is known.
    if (auto* g = n->GetComponent<GridLayout>(); g && g->enabled()) g->Layout();
  }
  for (ScrollView* v : views) v->Refresh();

  const Vec2 p = Input::mousePosition();
  if (float wheel = Input::scrollDelta(); wheel != 0) {
    // The topmost view under the pointer; a notch up shows what lies above.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      ScrollView* v = *it;
      RectTransform* vp = v->viewRect();
      if (vp && vp->WorldRect().Contains(p) && !UiMaskedOut(vp->node(), p)) {
        v->ScrollBy(-wheel * v->wheelStep);
        break;
      }
    }
  }

  PressState& press = Press();
  if (Input::GetMouseButtonDown()) {
    if (auto* old = Live<ScrollView>(press.viewNode)) old->dragging_ = false;
    press = {};
    for (Node* a = UiRaycast(engine, p); a; a = a->parent()) {
      if (auto* bar = a->GetComponent<Scrollbar>(); bar && bar->enabled()) {
        Rect h = bar->HandleWorldRect();
        press.barNode = a->weak_from_this();
        press.grab = h.Contains(p) ? p.y - (h.y + h.height * 0.5f) : 0;
        break;
      }
      if (auto* v = a->GetComponent<ScrollView>(); v && v->enabled()) {
        press.viewNode = a->weak_from_this();
        press.start = p;
        press.startOffset = v->offset();
        break;
      }
    }
  }
  if (Input::GetMouseButtonDown() || Input::GetMouseButton()) {
    if (auto* bar = Live<Scrollbar>(press.barNode)) {
      bar->SetValue(bar->ValueAt(p.y, press.grab));
      for (ScrollView* v : views)
        if (v->verticalScrollbar == bar) v->SetVerticalNormalizedPosition(bar->value());
    }
    if (auto* v = Live<ScrollView>(press.viewNode)) {
      if (!v->dragging_ && std::fabs(p.y - press.start.y) >= PressSlop(v->dragThreshold)) v->dragging_ = true;
      // The content follows the pointer from where it was pressed.
      if (v->dragging_) v->SetOffset(press.startOffset + (p.y - press.start.y) / v->PixelsPerUnit());
    }
  }
  ScrollView* dragged = Live<ScrollView>(press.viewNode);
  bool dragging = dragged && dragged->dragging_;
  if (Input::GetMouseButtonUp()) {
    if (dragged) dragged->dragging_ = false;
    press = {};
  }
  return dragging;
}

}  // namespace jade
