#include "engine/draw_damage.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace jade {

namespace {

// More edits than this, and the frame is redrawn whole: the region would cover most of it anyway.
constexpr int kMaxEdits = 128;
// Rectangles pushed separately at most; more are joined into their bounding box.
constexpr size_t kMaxRects = 8;

PixelRect Join(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

long long Area(const PixelRect& r) { return r.empty() ? 0 : static_cast<long long>(r.w) * r.h; }

// The box of a w x h rectangle centred on (cx, cy), turned `degrees` about its centre, grown by
// `margin` pixels.
PixelRect TurnedBox(float cx, float cy, float w, float h, float degrees, int margin) {
  float hw = std::abs(w) * 0.5f, hh = std::abs(h) * 0.5f;
  if (degrees != 0) {
    const float rad = degrees * 3.14159265358979f / 180.0f;
    const float c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    const float tw = hw * c + hh * s, th = hw * s + hh * c;
    hw = tw;
    hh = th;
  }
  const int x0 = static_cast<int>(std::floor(cx - hw)) - margin, y0 = static_cast<int>(std::floor(cy - hh)) - margin;
  const int x1 = static_cast<int>(std::ceil(cx + hw)) + margin, y1 = static_cast<int>(std::ceil(cy + hh)) + margin;
  return {x0, y0, x1 - x0, y1 - y0};
}

bool SameItem(const DrawItem& a, const DrawItem& b) { return a.what == b.what; }

// For every item of `a`, the index of the item of `b` it is kept as, or -1: a shortest edit
// script (Myers) between a[lo, aEnd) and b[lo, bEnd). False when it needs more than kMaxEdits.
bool Match(const std::vector<DrawItem>& a, const std::vector<DrawItem>& b, size_t lo, size_t aEnd, size_t bEnd,
           std::vector<int>& keptAs) {
  const int n = static_cast<int>(aEnd - lo), m = static_cast<int>(bEnd - lo);
  const int most = std::min(n + m, kMaxEdits);
  auto eq = [&](int x, int y) { return SameItem(a[lo + x], b[lo + y]); };
  const int offset = most + 1;
  std::vector<int> v(2 * offset + 1, 0);
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= most && found < 0; ++d) {
    trace.push_back(v);
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && eq(x, y)) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  int x = n, y = m;
  for (int d = found; d >= 0; --d) {
    const std::vector<int>& before = trace[d];
    const int k = x - y;
    if (d == 0) {
      for (; x > 0 && y > 0; --x, --y) keptAs[lo + x - 1] = static_cast<int>(lo) + y - 1;
      break;
    }
    const bool down = k == -d || (k != d && before[offset + k - 1] < before[offset + k + 1]);
    const int prevK = down ? k + 1 : k - 1;
    const int prevX = before[offset + prevK], prevY = prevX - prevK;
    const int startX = down ? prevX : prevX + 1, startY = startX - k;
    for (; x > startX && y > startY; --x, --y) keptAs[lo + x - 1] = static_cast<int>(lo) + y - 1;
    x = prevX;
    y = prevY;
  }
  return true;
}

// The clip in force at each item (none outside every clip); Clip items get their own.
std::vector<std::optional<PixelRect>> ClipStates(const std::vector<DrawItem>& items) {
  std::vector<std::optional<PixelRect>> out(items.size());
  std::optional<PixelRect> state;
  for (size_t i = 0; i < items.size(); ++i) {
    if (const Clip* c = std::get_if<Clip>(&items[i].what)) state = c->active;
    out[i] = state;
  }
  return out;
}

}  // namespace

PixelRect CutRect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::pair<float, float> TextTopLeft(const TextRun& text, float w, float h) {
  const float x = text.align == TextAlign::Left    ? text.centreX - text.boxWidth * 0.5f
                  : text.align == TextAlign::Right ? text.centreX + text.boxWidth * 0.5f - w
                                                   : text.centreX - w * 0.5f;
  const float y = text.centreY - h * 0.5f;  // centred vertically
  // Whole pixels keep the glyphs as crisp as they were rendered.
  return {std::round(x), std::round(y)};
}

PixelRect QuadBox(const Quad& q) {
  return TurnedBox(q.x + q.w * 0.5f, q.y + q.h * 0.5f, q.w, q.h, q.angle, q.angle != 0 ? 2 : 1);
}

PixelRect TextBox(const TextRun& text, int w, int h) {
  const auto [x, y] = TextTopLeft(text, static_cast<float>(w), static_cast<float>(h));
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  return TurnedBox(x + fw * 0.5f, y + fh * 0.5f, fw, fh, text.angle, text.angle != 0 ? 2 : 1);
}

bool RectsCover(const std::vector<PixelRect>& rects, const PixelRect& area) {
  if (area.empty()) return true;
  std::vector<PixelRect> cut;
  std::vector<int> rows{area.y, area.y + area.h};
  for (const PixelRect& r : rects)
    if (const PixelRect c = CutRect(r, area); !c.empty()) {
      cut.push_back(c);
      rows.push_back(c.y);
      rows.push_back(c.y + c.h);
    }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Band by band between the rectangles' top and bottom edges, the spans across each band must
  // close every gap from the left edge to the right.
  std::vector<std::pair<int, int>> spans;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    spans.clear();
    for (const PixelRect& c : cut)
      if (c.y <= rows[i] && c.y + c.h >= rows[i + 1]) spans.emplace_back(c.x, c.x + c.w);
    std::sort(spans.begin(), spans.end());
    int reached = area.x;
    for (const auto& [from, to] : spans) {
      if (from > reached) break;
      reached = std::max(reached, to);
    }
    if (reached < area.x + area.w) return false;
  }
  return true;
}

Damage ChangedRegion(const DrawList& shown, const DrawList& next, int width, int height, const TextSizeFn& textSize) {
  if (!(shown.background() == next.background())) return Damage::Full();
  const std::vector<DrawItem>& a = shown.items();
  const std::vector<DrawItem>& b = next.items();
  // Most frames change one label or a few tiles: the same items lead and trail.
  size_t lo = 0;
  while (lo < a.size() && lo < b.size() && SameItem(a[lo], b[lo])) ++lo;
  size_t aEnd = a.size(), bEnd = b.size();
  while (aEnd > lo && bEnd > lo && SameItem(a[aEnd - 1], b[bEnd - 1])) --aEnd, --bEnd;
  std::vector<int> keptAs(a.size(), -1);
  for (size_t i = 0; i < lo; ++i) keptAs[i] = static_cast<int>(i);
  for (size_t i = aEnd; i < a.size(); ++i) keptAs[i] = static_cast<int>(i - aEnd + bEnd);
  if (!Match(a, b, lo, aEnd, bEnd, keptAs)) return Damage::Full();

  const std::vector<std::optional<PixelRect>> clipA = ClipStates(a), clipB = ClipStates(b);
  const PixelRect screen{0, 0, width, height};
  std::vector<PixelRect> boxes;
  auto add = [&](const DrawItem& item, const std::optional<PixelRect>& clip) {
    PixelRect box;
    if (const Quad* q = std::get_if<Quad>(&item.what)) {
      box = QuadBox(*q);
    } else if (const TextRun* t = std::get_if<TextRun>(&item.what)) {
      const auto [w, h] = textSize(*t);
      if (w <= 0 || h <= 0) return;
      box = TextBox(*t, w, h);
    } else {
      return;  // a clip draws nothing itself; what it cuts is compared item by item
    }
    box = CutRect(CutRect(box, clip.value_or(screen)), screen);
    if (!box.empty()) boxes.push_back(box);
  };
  std::vector<bool> keptB(b.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    if (keptAs[i] < 0) {
      add(a[i], clipA[i]);  // went
      continue;
    }
    const auto j = static_cast<size_t>(keptAs[i]);
    keptB[j] = true;
    // The same item under another clip shows another part of itself.
    if (clipA[i] != clipB[j]) {
      add(a[i], clipA[i]);
      add(b[j], clipB[j]);
    }
  }
  for (size_t j = 0; j < b.size(); ++j)
    if (!keptB[j]) add(b[j], clipB[j]);  // came

  // Overlapping boxes become one, so no pixel is drawn twice; many become their bounding box.
  if (boxes.size() > 4 * kMaxRects) {
    PixelRect all = boxes.front();
    for (const PixelRect& r : boxes) all = Join(all, r);
    boxes.assign(1, all);
  }
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < boxes.size() && !joined; ++i)
      for (size_t j = i + 1; j < boxes.size() && !joined; ++j)
        if (!CutRect(boxes[i], boxes[j]).empty()) {
          boxes[i] = Join(boxes[i], boxes[j]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
        }
    if (!joined && boxes.size() > kMaxRects) {
      PixelRect all = boxes.front();
      for (const PixelRect& r : boxes) all = Join(all, r);
      boxes.assign(1, all);
    }
  }
  long long area = 0;
  for (const PixelRect& r : boxes) area += Area(r);
  // Most of the screen: one full frame costs less than many cut ones.
  if (area * 2 > Area(screen)) return Damage::Full();
  return {false, std::move(boxes)};
}

}  // namespace jade
