#include "engine/draw_list.h"

#include <algorithm>
#include <cmath>

namespace jade {

namespace {

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

Tint Tint::From(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

void DrawList::Clear(Tint background) {
  background_ = background;
  items_.clear();
  clipStack_.clear();
}

void DrawList::Add(Quad quad, const Node* source) {
  items_.emplace_back(std::move(quad), source);
}

void DrawList::Add(TextRun text, const Node* source) {
  items_.emplace_back(std::move(text), source);
}

void DrawList::PushClip(PixelRect rect, const Node* source) {
  clipStack_.push_back(clipStack_.empty() ? rect : Intersect(clipStack_.back(), rect));
  items_.emplace_back(Clip{true, clipStack_.back()}, source);
}

void DrawList::PopClip() {
  if (clipStack_.empty()) return;
  clipStack_.pop_back();
  std::optional<PixelRect> active;
  if (!clipStack_.empty()) active = clipStack_.back();
  items_.emplace_back(Clip{false, active}, nullptr);
}

bool DrawList::operator==(const DrawList& other) const {
  return background_ == other.background_ &&
         std::equal(items_.begin(), items_.end(), other.items_.begin(), other.items_.end(),
                    [](const DrawItem& a, const DrawItem& b) { return a.what == b.what; });
}

}  // namespace jade
