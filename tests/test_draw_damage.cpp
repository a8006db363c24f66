// The changed region between two frames' draw lists: what went, came or is cut otherwise, and
// nothing that stayed as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/draw_damage.h"
#include "engine/draw_list.h"

namespace jade {
namespace {

constexpr int kW = 400, kH = 300;

Quad At(float x, float y, float w = 10, float h = 10) {
  Quad q;
  q.x = x;
  q.y = y;
  q.w = w;
  q.h = h;
  return q;
}

// Text as 8 pixels a character, 12 high.
std::pair<int, int> Size(const TextRun& t) { return {static_cast<int>(t.text.size()) * 8, 12}; }

Damage Between(const DrawList& a, const DrawList& b) { return ChangedRegion(a, b, kW, kH, Size); }

// Whether the pixel lies in one of the rectangles.
bool Covers(const Damage& d, int x, int y) {
  if (d.full) return true;
  for (const PixelRect& r : d.rects)
    if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
  return false;
}

long Area(const Damage& d) {
  long a = 0;
  for (const PixelRect& r : d.rects) a += static_cast<long>(r.w) * r.h;
  return a;
}

// A row of twenty tiles with a label over them.
DrawList Row(int skip = -1, std::string label = "0:01") {
  DrawList l;
  l.Clear({0, 80, 0, 255});
  for (int i = 0; i < 20; ++i)
    if (i != skip) l.Add(At(10.0f + 15.0f * static_cast<float>(i), 100));
  TextRun t;
  t.text = std::move(label);
  t.centreX = 350;
  t.centreY = 20;
  l.Add(t);
  return l;
}

TEST(DrawDamage, OnlyWhatChangedIsRedrawn) {
  EXPECT_FALSE(Between(Row(), Row()).full);
  EXPECT_TRUE(Between(Row(), Row()).rects.empty()) << "the same frame changes nothing";

  // The label's text: its old and new boxes, nothing of the row.
  const Damage label = Between(Row(-1, "0:01"), Row(-1, "0:02"));
  ASSERT_FALSE(label.full);
  EXPECT_TRUE(Covers(label, 350, 20));
  EXPECT_FALSE(Covers(label, 15, 105));
  EXPECT_LT(Area(label), 60 * 20);

  // Two tiles apart gone from the middle: their boxes only, the tiles between them kept.
  DrawList two = Row();
  DrawList without;
  without.Clear(two.background());
  for (size_t i = 0; i < two.items().size(); ++i)
    if (i != 3 && i != 12) {
      if (const Quad* q = std::get_if<Quad>(&two.items()[i].what)) without.Add(*q);
      if (const TextRun* t = std::get_if<TextRun>(&two.items()[i].what)) without.Add(*t);
    }
  const Damage gone = Between(two, without);
  ASSERT_FALSE(gone.full);
  EXPECT_TRUE(Covers(gone, 10 + 15 * 3 + 5, 105));
  EXPECT_TRUE(Covers(gone, 10 + 15 * 12 + 5, 105));
  EXPECT_FALSE(Covers(gone, 10 + 15 * 7 + 5, 105)) << "a tile between them stays";
  EXPECT_FALSE(Covers(gone, 350, 20));

  // A turned quad covers its turned box.
  DrawList still, turned;
  still.Add(At(100, 100, 40, 4));
  Quad q = At(100, 100, 40, 4);
  q.angle = 90;
  turned.Add(q);
  const Damage turn = Between(still, turned);
  EXPECT_TRUE(Covers(turn, 120, 85)) << "the turned quad reaches up";
  EXPECT_TRUE(Covers(turn, 100, 102)) << "and the old one is gone";

  // Another background is another frame.
  DrawList dark = Row();
  dark.Clear({0, 0, 0, 255});
  EXPECT_TRUE(Between(Row(), dark).full);
}

TEST(DrawDamage, AnItemUnderAnotherClipIsRedrawnWithinBothClips) {
  auto clipped = [](PixelRect clip) {
    DrawList l;
    l.Add(At(0, 200, 100, 50));  // outside the clip, unchanged
    l.PushClip(clip);
    l.Add(At(0, 0, 200, 100));
    l.PopClip();
    return l;
  };
  const Damage d = Between(clipped({0, 0, 50, 50}), clipped({0, 0, 80, 50}));
  ASSERT_FALSE(d.full);
  EXPECT_TRUE(Covers(d, 60, 10)) << "newly shown";
  EXPECT_TRUE(Covers(d, 10, 10)) << "within both clips";
  EXPECT_FALSE(Covers(d, 150, 10)) << "outside both clips nothing shows";
  EXPECT_FALSE(Covers(d, 50, 220)) << "the item outside the clip stays";

  // An item that went is redrawn only where its clip let it show.
  DrawList with = clipped({0, 0, 50, 50}), none;
  none.Add(At(0, 200, 100, 50));
  const Damage went = Between(with, none);
  ASSERT_FALSE(went.full);
  EXPECT_TRUE(Covers(went, 10, 10));
  EXPECT_FALSE(Covers(went, 150, 80));
}

}  // namespace
}  // namespace jade

namespace jade {
namespace {

TEST(DrawDamage, RectsCoverFindsAnyUncoveredPixel) {
  const PixelRect area{0, 0, 100, 60};
  struct Case {
    const char* what;
    std::vector<PixelRect> rects;
    bool covers;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"one larger rectangle", {{-5, -5, 200, 200}}, true},
      {"a grid of tiles running past the edges", {{-10, -10, 64, 64}, {54, -10, 64, 64}, {-10, 54, 64, 64}, {54, 54, 64, 64}}, true},
      {"a one-pixel gap between columns", {{0, 0, 50, 60}, {51, 0, 49, 60}}, false},
      {"a one-pixel gap between rows", {{0, 0, 100, 30}, {0, 31, 100, 29}}, false},
      {"short of the right edge", {{0, 0, 99, 60}}, false},
      {"overlapping in any order", {{40, 20, 60, 40}, {0, 0, 100, 20}, {0, 20, 50, 40}}, true},
      {"a hole in the middle", {{0, 0, 100, 20}, {0, 40, 100, 20}, {0, 20, 40, 20}, {60, 20, 40, 20}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RectsCover(c.rects, area), c.covers) << c.what;
}

}  // namespace
}  // namespace jade
