#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/math.h"
#include "engine/resources.h"

namespace jade {

class Engine;
class Node;

// A colour as a backend applies it, one byte a channel.
struct Tint {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  static Tint From(const Color& c);
  bool operator==(const Tint&) const = default;
};

// Whole window pixels, origin top-left, y down.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// The sprite's picture stretched over x, y, w, h (window pixels, origin top-left, y down),
// mirrored as the flips say, turned `angle` degrees clockwise about its centre, its colours and
// alpha multiplied by the tint. No sprite: a plain white quad.
struct Quad {
  SpritePtr sprite;
  float x = 0, y = 0, w = 0, h = 0;
  float angle = 0;
  bool flipX = false, flipY = false;
  Tint tint;
  bool operator==(const Quad&) const = default;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

// A label's text for the backend to rasterise, white and then tinted: `pixelSize` pixels high,
// wrapped at `wrapWidth` pixels (0: at line breaks only), its lines aligned within the block,
// the block placed across the box as `align` says and centred on the box's centre vertically,
// turned `angle` degrees clockwise. The box is in window pixels (centre, size).
struct TextRun {
  std::string text;
  int pixelSize = 0;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  int wrapWidth = 0;
  float centreX = 0, centreY = 0, boxWidth = 0, boxHeight = 0;
  float angle = 0;
  Tint tint;
  bool operator==(const TextRun&) const = default;
};

// A push cuts what follows to a rectangle (within the clip already in force) until its pop.
// `active` is the clip in force after the item: none, or a rectangle (an empty one hides all).
struct Clip {
  bool push = true;
  std::optional<PixelRect> active;
  bool operator==(const Clip&) const = default;
};

struct DrawItem {
  DrawItem(Quad q, const Node* from) : what(std::in_place_type<Quad>, std::move(q)), source(from) {}
  DrawItem(TextRun t, const Node* from) : what(std::in_place_type<TextRun>, std::move(t)), source(from) {}
  DrawItem(Clip c, const Node* from) : what(std::in_place_type<Clip>, std::move(c)), source(from) {}
  std::variant<Quad, TextRun, Clip> what;
  // The node that drew the item, for tests and debugging: never followed by a backend, and
  // only meaningful while the scene that built the list still stands.
  const Node* source = nullptr;
};

// One frame as primitives in draw order: what a backend draws, and what tests read.
class DrawList {
 public:
  void Clear(Tint background = {0, 0, 0, 255});
  void Add(Quad quad, const Node* source = nullptr);
  void Add(TextRun text, const Node* source = nullptr);
  void PushClip(PixelRect rect, const Node* source = nullptr);
  // A pop without a push is ignored.
  void PopClip();

  // The colour the frame is cleared to, under everything.
  Tint background() const { return background_; }
  const std::vector<DrawItem>& items() const { return items_; }
  size_t clipDepth() const { return clipStack_.size(); }

  // Equal when both draw the same picture: same background and primitives in the same order
  // (the sources do not count). The unchanged-frame skip compares two lists with this.
  bool operator==(const DrawList& other) const;

 private:
  Tint background_{0, 0, 0, 255};
  std::vector<DrawItem> items_;
  std::vector<PixelRect> clipStack_;
};

// Walks the engine's scene into `out`: canvases marked behind the world, then world sprites and
// world particles by sorting order (ties in scene order) through the main camera, then the other
// canvases by sort order, each depth first.
void BuildDrawList(Engine& engine, DrawList& out);
// The pictures and texts `root` and its subtree would add to the list were `root` shown (it may
// be hidden now; a descendant hidden itself is left out), as BuildDrawList makes them.
void CollectHidden(Engine& engine, Node& root, DrawList& out);

}  // namespace jade
