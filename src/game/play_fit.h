#pragma once
#include <array>
#include <vector>

#include "engine/math.h"
#include "ui/ui.h"

namespace jade {

// How the play screen shares its window between the HUD along the edges and the board in the
// middle. Pure geometry, so that the play screen and the layout checker fit a board alike.

enum class HudArrangement { Columns, Rows };
// TilesLeft and MovesLeft are the two counters; Notice and Offer the message that the board can no
// longer be cleared and its button, which take their room whether they show or not.
enum class HudItem {
  Main, Pause, Sound, Fog, Hint, Shuffle, ZoomIn, ZoomOut, Timer, BoxSlot,
  Undo, TilesLeft, MovesLeft, Notice, Offer, Redo, Help
};
inline constexpr int kHudItemCount = 17;
inline constexpr std::array<HudItem, 11> kHudButtonItems = {
    HudItem::Main, HudItem::Pause,  HudItem::Sound,   HudItem::Fog,  HudItem::Hint, HudItem::Shuffle,
    HudItem::ZoomIn, HudItem::ZoomOut, HudItem::Undo, HudItem::Redo, HudItem::Help};

// The HUD's sizes in canvas units at item scale 1.
struct HudMetrics {
  static constexpr float kMargin = 20;     // from the window's edge, for the HUD and the board
  static constexpr float kClearance = 8;   // between a HUD item and the board
  static constexpr float kButton = 84;
  // The help button is smaller than the others, though never under the touch minimum.
  static constexpr float kSmallButton = 60;
  static constexpr float kGap = 14;
  static constexpr Vec2 kBoxSlot{144, 89};  // the box image's aspect
  static constexpr Vec2 kTimer{120, 48};
  static constexpr int kTimerFont = 34;
  // A counter: its caption over its number.
  static constexpr Vec2 kCounter{110, 58};
  static constexpr int kCaptionFont = 18;
  static constexpr int kCountFont = 28;
  // The notice's text beside its button in rows, over it in columns.
  // The notice and its button. The button lies over the box and hides it while it shows, so the
  // two share the box's room; in rows the text does too, beside the button.
  static constexpr Vec2 kNoticeColumn{144, 100};
  static constexpr Vec2 kOfferColumn = kBoxSlot;
  static constexpr Vec2 kNoticeRow{126, kBoxSlot.y};
  static constexpr Vec2 kOfferRow{130, kBoxSlot.y};
  static constexpr int kNoticeFont = 16;
  static constexpr int kOfferFont = 18;
};

// A tile at rest as the fit sees it: its face, and the slab the tile art draws right of and below
// it, in world units.
inline constexpr Vec2 kTileFace{0.82f, 1.0f};
inline constexpr float kTileSlab = 0.06f;
Bounds TileFootprint(Vec3 centre, Vec2 face = kTileFace, float slab = kTileSlab);
// The footprints of the tiles at their rest positions, relative to the point the camera looks at.
std::vector<Bounds> TileFootprints(const std::vector<Vec3>& rests, Vec2 viewCentre);

// One HUD item's place on the canvas: the anchor point, the size, and the offset of the item's
// centre from the anchor, in canvas units.
struct HudPlace {
  Vec2 anchor;
  Vec2 size;
  Vec2 position;
};

struct PlayScreenFit {
  HudArrangement arrangement = HudArrangement::Columns;
  Vec2 referenceResolution;  // of the HUD canvas
  float canvasScale = 1;     // window pixels per canvas unit
  float itemScale = 1;       // of the HUD items against their sizes in HudMetrics
  // Of each item: the item scale, or more for an item with text, whose smallest text would
  // otherwise be drawn below MinTextPixels(); such an item grows with its text, away from the
  // window's edge and from its neighbours, so its text keeps the lines it has at scale 1.
  std::array<float, kHudItemCount> scales{};
  std::array<HudPlace, kHudItemCount> items{};
  // The camera's orthographic size that shows the board largest; 0 when there is no board.
  float cameraSize = 0;

  const HudPlace& place(HudItem item) const { return items[static_cast<size_t>(item)]; }
  float scale(HudItem item) const { return scales[static_cast<size_t>(item)]; }
  // In window pixels, origin bottom-left.
  Rect WindowRect(HudItem item, int windowWidth, int windowHeight) const;
};

// Lays the HUD out for the window and fits the camera, which looks at the window's centre, so that
// the board, given by its tiles' footprints relative to the camera, is as large as it can be while
// every tile stays inside the window and clear of every HUD item (with the margins of HudMetrics).
// Of the two arrangements it takes the one that lets the tiles be larger, on a tie the window's
// own: columns at the sides of a landscape or square window, rows at the top and bottom of a
// portrait one. HUD items keep their size unless the window's edge cannot hold them; buttons never
// get smaller than MinTouchTarget(), texts never smaller than MinTextPixels().
PlayScreenFit FitPlayScreen(int windowWidth, int windowHeight, const std::vector<Bounds>& footprints);

}  // namespace jade
