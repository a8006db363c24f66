#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/draw_list.h"

namespace jade {

// The part of `a` inside `b` (empty when they do not meet).
PixelRect CutRect(const PixelRect& a, const PixelRect& b);

// Where a text's bitmap of w x h pixels goes (top-left, whole pixels), as a backend draws it.
std::pair<float, float> TextTopLeft(const TextRun& text, float w, float h);

// The window pixels an item can touch, before any clip: its box, turned as it is drawn, grown by
// a pixel for the renderer's rounding and filtering.
PixelRect QuadBox(const Quad& quad);
PixelRect TextBox(const TextRun& text, int w, int h);

// Whether the rectangles together leave no pixel of `area` uncovered.
bool RectsCover(const std::vector<PixelRect>& rects, const PixelRect& area);

// The part of the window whose pixels may differ between two frames.
struct Damage {
  bool full = false;              // redraw everything
  std::vector<PixelRect> rects;  // otherwise these, within the screen, not overlapping; none: no change
  static Damage Full() { return {true, {}}; }
};

// A text's bitmap size (w, h) as the backend renders it.
using TextSizeFn = std::function<std::pair<int, int>(const TextRun&)>;

// Compares the frame on screen with the next one item by item (an edit script, so a tile that went
// or a label that changed leaves the rest matched) and returns the union of the boxes of the items
// that went, came or are drawn under another clip now, cut to their clips and the screen. Full
// when the background changed or the changes are many or spread over most of the screen.
Damage ChangedRegion(const DrawList& shown, const DrawList& next, int width, int height, const TextSizeFn& textSize);

}  // namespace jade
