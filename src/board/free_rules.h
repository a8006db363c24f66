#pragma once
#include "board/tile.h"

namespace jade {

// The free-tile rules over the tiles' boxes where they lie on the board (Tile::restBox), not
// where a flight or sway draws them this frame. The play screen and the layout checker both call
// these, so a layout is proven winnable by the rules the game uses.
namespace rules {

inline constexpr float kSideProbe = 0.6f;       // times the tile width
inline constexpr float kVerticalProbe = 0.3f;   // above and below the centre
inline constexpr Color kFogColor{0.7f, 0.7f, 0.7f, 1};

// True when no tile of m_tiles on the layer directly above m_tile overlaps it (touching counts).
bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles);
// The first tile of m_tiles on m_tile's layer whose box contains the point, or null.
Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles);
// The free test against the board list; logs "Closed above" / "Closed at side".
bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize);
// The first free tile with a free match, and its first free match; empty when none.
TileList SearchOpenPair(const TileList& tiles, Vec2 tileSize);
// Greys closed tiles, whitens free ones that carry no selection or hint tint; with fog off
// whitens everything.
void Fog(const TileList& tiles, bool fogging, Color selectedColor, Color hintColor, Vec2 tileSize);

// Indices of the free tiles of the board list.
std::vector<size_t> FreeIndices(const TileList& tiles, Vec2 tileSize);
// Whether a re-deal over fixed places leaves a removable pair: the places listed in freePlaces
// stay free whatever tile lands on them, so it is enough that two of them get matching tiles.
bool DrawPasses(const TileList& draw, const std::vector<size_t>& freePlaces);
// Whether any re-deal over these places can pass: two free places and two matching tiles.
bool DrawCanPass(const TileList& tiles, const std::vector<size_t>& freePlaces);
// Re-deals `tiles` over its own places at most `maxDraws` times, stopping at the first draw
// that passes; the last draw stands. Returns the number of draws made.
int DrawShuffle(TileList& tiles, const std::vector<size_t>& freePlaces, int maxDraws);

}  // namespace rules
}  // namespace jade
