// The play screen's fit on its own: the board as large as the window allows once the HUD has its
// room, in both dimensions, with the arrangement that lets the tiles be larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/play_fit.h"

namespace jade {
namespace {

// A block of cols x rows tiles centred on `centre`.
std::vector<Bounds> Block(int cols, int rows, Vec2 centre = {0, 0}) {
  std::vector<Bounds> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      out.push_back(TileFootprint({centre.x + (static_cast<float>(c) - 0.5f * static_cast<float>(cols - 1)) * 0.82f,
                                   centre.y + (static_cast<float>(r) - 0.5f * static_cast<float>(rows - 1)), 0}));
  return out;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The tiles at `ppu` window pixels a world unit about the window's centre, each grown by `grow`.
std::vector<Rect> OnScreen(const std::vector<Bounds>& tiles, int w, int h, float ppu, float grow = 0) {
  std::vector<Rect> out;
  const float cx = 0.5f * static_cast<float>(w), cy = 0.5f * static_cast<float>(h);
  for (const Bounds& t : tiles)
    out.push_back({cx + t.min.x * ppu - grow, cy + t.min.y * ppu - grow, (t.max.x - t.min.x) * ppu + 2 * grow,
                   (t.max.y - t.min.y) * ppu + 2 * grow});
  return out;
}

// Whether the tiles at that scale keep the fit's rules: the window's margin all round and the
// clearance from every HUD item.
bool Keeps(const PlayScreenFit& f, const std::vector<Bounds>& tiles, int w, int h, float ppu) {
  const float margin = HudMetrics::kMargin * f.canvasScale, clearance = HudMetrics::kClearance * f.canvasScale;
  for (const Rect& r : OnScreen(tiles, w, h, ppu)) {
    if (r.x < margin - 0.01f || r.y < margin - 0.01f || r.x + r.width > static_cast<float>(w) - margin + 0.01f ||
        r.y + r.height > static_cast<float>(h) - margin + 0.01f)
      return false;
    const Rect grown{r.x - clearance + 0.01f, r.y - clearance + 0.01f, r.width + 2 * clearance - 0.02f,
                     r.height + 2 * clearance - 0.02f};
    for (int i = 0; i < kHudItemCount; ++i)
      if (Overlap(grown, f.WindowRect(static_cast<HudItem>(i), w, h))) return false;
  }
  return true;
}

TEST(PlayFit, TheBoardFillsTheRoomTheHudLeaves) {
  struct Board {
    const char* name;
    std::vector<Bounds> tiles;
  };
  const Board boards[] = {{"square", Block(10, 8)},     {"strip", Block(16, 4)}, {"column", Block(1, 11)},
                          {"one tile", Block(1, 1)},    {"right of the origin", Block(5, 5, {4, 0})},
                          {"notched", [] {  // a wide top row with a gap at its middle
                             std::vector<Bounds> t = Block(10, 6);
                             t.erase(std::remove_if(t.begin(), t.end(),
                                                    [](const Bounds& b) {
                                                      const float x = b.Center().x;
                                                      return b.min.y > 2 && x > -1.5f && x < 1.5f;
                                                    }),
                                     t.end());
                             return t;
                           }()}};
  const int windows[][2] = {{480, 640}, {640, 480}, {800, 800}, {720, 800}, {1920, 1080}, {1080, 1920}, {2560, 1080}};
  for (const auto& [w, h] : windows)
    for (const Board& b : boards) {
      SCOPED_TRACE(std::string(b.name) + " in " + std::to_string(w) + "x" + std::to_string(h));
      const PlayScreenFit f = FitPlayScreen(w, h, b.tiles);
      ASSERT_GT(f.cameraSize, 0);
      const float ppu = static_cast<float>(h) / (2 * f.cameraSize);
      EXPECT_TRUE(Keeps(f, b.tiles, w, h, ppu));
      // The largest: a little larger would break a rule.
      EXPECT_FALSE(Keeps(f, b.tiles, w, h, ppu * 1.002f));
      for (HudItem item : kHudButtonItems) {
        const Rect r = f.WindowRect(item, w, h);
        EXPECT_GE(std::min(r.width, r.height), MinTouchTarget());
      }
    }
}

TEST(PlayFit, TakesTheArrangementThatShowsTheTilesLarger) {
  struct Case {
    int w, h;
    std::vector<Bounds> tiles;
    HudArrangement expected;
  } cases[] = {
      {1280, 800, Block(10, 8), HudArrangement::Columns},  // the window's own
      {800, 1280, Block(10, 8), HudArrangement::Rows},
      {1280, 800, Block(16, 4), HudArrangement::Rows},    // too wide for side columns
      {720, 800, Block(2, 11), HudArrangement::Columns},  // too tall for top and bottom rows
      {800, 800, {}, HudArrangement::Columns},            // no board: the window's own; square counts as landscape
      {640, 780, {}, HudArrangement::Rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.tiles.size()) + " tiles");
    const PlayScreenFit f = FitPlayScreen(c.w, c.h, c.tiles);
    EXPECT_EQ(f.arrangement, c.expected);
    if (c.tiles.empty()) {
      EXPECT_EQ(f.cameraSize, 0) << "nothing to fit";
    }
  }
}

// On a window smaller than the HUD was drawn for, the buttons keep the touch minimum.
TEST(PlayFit, ButtonsKeepTheTouchMinimumOnATinyWindow) {
  for (const auto& [w, h] : {std::pair{300, 400}, std::pair{400, 300}}) {
    const PlayScreenFit f = FitPlayScreen(w, h, Block(6, 6));
    EXPECT_GT(f.itemScale, 1);
    for (HudItem item : kHudButtonItems) EXPECT_NEAR(f.WindowRect(item, w, h).width, MinTouchTarget(), 1e-3f);
  }
}

// The items with text grow until their smallest text reaches the minimum, and only where it
// would not: in a phone-sized window the notice and its button grow in their row, apart from each
// other and from the buttons; in a large window every item keeps the item scale.
TEST(PlayFit, ItemsWithTextGrowToTheMinimumTextSize) {
  const std::pair<HudItem, int> texts[] = {{HudItem::Timer, HudMetrics::kTimerFont},
                                           {HudItem::TilesLeft, HudMetrics::kCaptionFont},
                                           {HudItem::MovesLeft, HudMetrics::kCaptionFont},
                                           {HudItem::Notice, HudMetrics::kNoticeFont},
                                           {HudItem::Offer, HudMetrics::kOfferFont}};
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{640, 480}, std::pair{480, 800}, std::pair{1280, 800}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const PlayScreenFit f = FitPlayScreen(w, h, Block(6, 6));
    for (const auto& [item, font] : texts) {
      EXPECT_GE(static_cast<float>(font) * f.scale(item) * f.canvasScale, MinTextPixels() - 1e-3f);
      const bool small = static_cast<float>(font) * f.itemScale * f.canvasScale < MinTextPixels();
      EXPECT_EQ(f.scale(item) > f.itemScale, small);
    }
    for (int i = 0; i < kHudItemCount; ++i)
      for (int j = i + 1; j < kHudItemCount; ++j) {
        const auto a = static_cast<HudItem>(i), b = static_cast<HudItem>(j);
        // The notice's button (and in rows the notice) lie over the box, which they hide, and in
        // rows over the small help button too.
        const bool under = a == HudItem::BoxSlot || b == HudItem::BoxSlot ||
                           (f.arrangement == HudArrangement::Rows && (a == HudItem::Help || b == HudItem::Help));
        const bool overBox = under &&
                             (a == HudItem::Notice || a == HudItem::Offer || b == HudItem::Notice || b == HudItem::Offer);
        if (!overBox) {
          EXPECT_FALSE(Overlap(f.WindowRect(a, w, h), f.WindowRect(b, w, h))) << i << " and " << j;
        }
      }
  }
}

}  // namespace
}  // namespace jade
