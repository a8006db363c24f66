#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "board/free_rule.h"
#include "board/tile.h"

namespace jade {

// The free-tile rules over the tiles' boxes where they lie on the board (Tile::restBox), not
// where a flight or sway draws them this frame. The play screen and the layout checker both call
// these, so a layout is proven winnable by the rules the game uses.
namespace rules {

// A board list filed by layer and grid cell at the tiles' rest boxes, so that a free test looks
// at a tile's few neighbours instead of the whole list. It answers exactly as the board list it
// was built from would, in that list's order, as long as its owner keeps it in step: Remove when
// a tile leaves the list, Restore when it comes back to the place it was filed at (the rest of
// the list keeping its order), Invalidate when tiles get new places, layers or faces, or the list
// is replaced; Sync then rebuilds it before the next question.
class TileIndex {
 public:
  TileIndex() = default;
  TileIndex(const TileList& tiles, Vec2 tileSize) { Rebuild(tiles, tileSize); }

  void Rebuild(const TileList& tiles, Vec2 tileSize);
  void Invalidate() { stale_ = true; }
  bool stale() const { return stale_; }
  void Sync(const TileList& tiles, Vec2 tileSize) {
    if (stale_) Rebuild(tiles, tileSize);
  }
  // By the tile, or by its position in the list the index was built from. A tile that was not
  // filed is ignored.
  void Remove(const Tile& tile) { SetPresent(tile, false); }
  void Restore(const Tile& tile) { SetPresent(tile, true); }
  void RemoveAt(size_t filed) { entries_.at(filed).present = false; }
  void RestoreAt(size_t filed) { entries_.at(filed).present = true; }

  // As the functions of the same names below, on the tiles of the board; IsOpen takes any tile,
  // filed or not.
  bool IsOpen(const Tile& tile) const;
  TileList SearchOpenPair() const;
  void Fog(bool fogging, Color selectedColor, Color hintColor) const;
  std::vector<size_t> FreeIndices() const;

 private:
  struct Entry {
    TilePtr tile;
    Bounds box;
    int layer;
    uint32_t face;  // tiles of one face name share the number
    bool flower, season;
    bool present;
  };
  // One layer's cells: a grid over the rest boxes of that layer's tiles, each box filed in every
  // cell it meets. A box that cannot be filed (not finite, or inside out) is kept aside and
  // always looked at.
  struct Grid {
    int layer;
    float originX, originY, scaleX, scaleY;  // cell coordinate = (x - origin) * scale
    int columns, rows;
    size_t firstCell;  // into cellStart_
    std::vector<uint32_t> loose;

    size_t Cell(int x, int y) const {
      return firstCell + static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x);
    }
  };

  void SetPresent(const Tile& tile, bool present);
  const Grid* GridOf(int layer) const;
  template <class Visit>
  bool AnyNear(const Grid& g, const Bounds& box, Visit visit) const;
  Verdict Judge(const Tile& tile, const Bounds& box) const;

  Vec2 tileSize_{0.82f, 1.0f};
  bool stale_ = true;
  std::vector<Entry> entries_;           // in list order
  std::vector<Grid> grids_;              // by layer, ascending
  std::vector<uint32_t> cellStart_;      // cells of all grids, then one past the last
  std::vector<uint32_t> cellEntries_;    // entry numbers, cell by cell, ascending in each cell
  std::vector<uint32_t> faceStart_;      // entries of each face, in list order
  std::vector<uint32_t> faceEntries_;
  std::vector<uint32_t> flowers_, seasons_;  // entries of those groups, in list order
};

// True when no tile of m_tiles on the layer directly above m_tile overlaps it (touching counts).
bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles);
// The first tile of m_tiles on m_tile's layer whose box contains the point, or null.
Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles);
// The free test against the board list; logs "Closed above" / "Closed at side".
bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize);
// The first free tile with a free match, and its first free match; empty when none. Logs the
// free test's line for every closed tile it meets on the way.
TileList SearchOpenPair(const TileList& tiles, Vec2 tileSize);
// Greys closed tiles, whitens free ones that carry no selection or hint tint; with fog off
// whitens everything. Logs the free test's lines of both passes.
void Fog(const TileList& tiles, bool fogging, Color selectedColor, Color hintColor, Vec2 tileSize);

// Indices of the free tiles of the board list.
std::vector<size_t> FreeIndices(const TileList& tiles, Vec2 tileSize);
// Whether a re-deal over fixed places leaves a removable pair: the places listed in freePlaces
// stay free whatever tile lands on them, so it is enough that two of them get matching tiles.
bool DrawPasses(const TileList& draw, const std::vector<size_t>& freePlaces);
// Whether any re-deal over these places can pass: two free places and two matching tiles.
bool DrawCanPass(const TileList& tiles, const std::vector<size_t>& freePlaces);
// What a chooser of draws says of a draw that passes: it stands, the next one is asked, or no
// more are asked.
// Re-deals `tiles` over its own places at most `maxDraws` times and returns the number of draws
// made. Without `choose`, drawing stops at the first draw that passes; with it, every draw that
// passes is put to it (as the list the draw makes: tile k takes place k) until it takes one, and
// when it takes none, the first that passed stands. When none passes, the last draw stands.
int DrawShuffle(TileList& tiles, const std::vector<size_t>& freePlaces, int maxDraws,
                const std::function<DrawChoice(const TileList&)>& choose = {});

}  // namespace rules
}  // namespace jade
