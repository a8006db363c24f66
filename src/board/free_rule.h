#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "board/board_state.h"

namespace jade {

// The free-tile rule over a board value: each tile judged by its box about its place
// (TileBox), not by where a flight or a sway draws it. The play screen, the solver and the
// layout checker all ask these, so a layout is proven winnable by the rule the game plays.
namespace rules {

inline constexpr float kSideProbe = 0.6f;       // times the tile width
inline constexpr float kVerticalProbe = 0.3f;   // above and below the centre
inline constexpr Color kFogColor{0.7f, 0.7f, 0.7f, 1};

// What the free test finds about a tile; each closed verdict has its log line.
enum class Verdict : uint8_t { Open, ClosedAbove, ClosedSide };
// "Closed above" or "Closed at side"; nothing for an open tile.
void LogVerdict(Verdict v);
// Whether the debug log has a listener: the lines of a whole pass are skipped when it has none.
bool LogEnabled();

// The rule's two questions of one tile about another, each on its own: whether an upper tile's
// box lies on a lower one's (touching counts), and whether a tile's box holds a probe point.
inline bool Covers(const Bounds& upper, const Bounds& lower) { return upper.Intersects(lower); }
inline bool Holds(const Bounds& box, Vec3 point) { return box.Contains(point); }
// The four side probes of a tile at rest: left above, left below, right above, right below.
inline std::array<Vec3, 4> SideProbes(Vec3 rest) {
  const float d = kSideProbe * kTileSize.x;
  return {rest + Vec3(-d, kVerticalProbe, 0), rest + Vec3(-d, -kVerticalProbe, 0),
          rest + Vec3(d, kVerticalProbe, 0), rest + Vec3(d, -kVerticalProbe, 0)};
}

// The plain walks over the board, one question each.
// True when no tile of the layer directly above the tile at position k overlaps it.
bool IsOpenAbove(const BoardState& board, size_t k);
// Two tiles left, one on the other (either lying under a tile of the layer above it): the lower
// can never be taken, so the game ends without them. Asked of the board after a pair is taken.
bool EndsStacked(const BoardState& board);
// The first tile in board order on `layer` whose box holds the point; none when there is none.
std::optional<size_t> TileAtPosition(const BoardState& board, Vec3 point, int layer);
Verdict Judge(const BoardState& board, size_t k);
// The free test of the tile at position k; logs "Closed above" / "Closed at side".
bool IsOpen(const BoardState& board, size_t k);

// The board filed by layer and grid cell, so that a free test looks at a tile's few neighbours
// instead of the whole board. It answers as the plain walks over the board it was built from,
// in its order, less the tiles taken off since (Remove; Restore puts one back where it was).
class BoardIndex {
 public:
  BoardIndex() = default;
  explicit BoardIndex(const BoardState& board) { Rebuild(board); }

  void Rebuild(const BoardState& board);
  // By tile number; a tile that was not filed is ignored.
  void Remove(std::uint16_t tile) { SetPresent(tile, false); }
  void Restore(std::uint16_t tile) { SetPresent(tile, true); }
  // Entries are the positions of the board it was built from.
  size_t entries() const { return entries_.size(); }
  std::uint16_t TileOf(size_t entry) const { return entries_[entry].tile; }

  // The free test of a filed tile, by its entry; logs as rules::IsOpen.
  bool IsOpen(size_t entry) const;
  // The free test of a tile at rest on `layer` at `rest` that is not filed.
  bool IsOpenAt(int layer, Vec3 rest) const;
  Verdict JudgeEntry(size_t entry) const;
  // The first free tile with a free match and its first free match, as entries; none when no
  // pair is free. Logs the free test's line for every closed tile it meets on the way.
  std::optional<std::pair<size_t, size_t>> SearchOpenPair() const;
  // Positions of the free tiles among the tiles still filed (the board as it is now); logs the
  // closed ones.
  std::vector<size_t> FreeIndices() const;
  // The fog marking's two passes over the tiles still filed, by entry: closed tiles are greyed,
  // free ones whitened unless they carry the selection or hint tint; with fog off everything is
  // whitened. Logs each pass's lines. The colours are the caller's.
  // colorOf(entry) gives a tile's colour, setColor(entry, colour) paints it.
  template <class ColorOf, class SetColor>
  void Fog(bool fogging, Color selectedColor, Color hintColor, ColorOf colorOf, SetColor setColor) const;

 private:
  struct Entry {
    Bounds box;
    Vec3 rest;
    int layer;
    Face face;
    std::uint16_t tile;
    bool flower, season;
    bool present;
  };
  // One layer's cells: a grid over the boxes of that layer's tiles, each box filed in every cell
  // it meets. A box that cannot be filed (not finite) is kept aside and always looked at.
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

  void SetPresent(std::uint16_t tile, bool present);
  const Grid* GridOf(int layer) const;
  template <class Visit>
  bool AnyNear(const Grid& g, const Bounds& box, Visit visit) const;
  Verdict Judge(int layer, Vec3 rest, const Bounds& box, const Entry* self) const;

  std::vector<Entry> entries_;           // in board order
  std::vector<Grid> grids_;              // by layer, ascending
  std::vector<uint32_t> cellStart_;      // cells of all grids, then one past the last
  std::vector<uint32_t> cellEntries_;    // entry numbers, cell by cell, ascending in each cell
  std::vector<uint32_t> faceStart_;      // entries of each face, in board order
  std::vector<uint32_t> faceEntries_;
  std::vector<uint32_t> flowers_, seasons_;  // entries of those families, in board order
};

template <class ColorOf, class SetColor>
void BoardIndex::Fog(bool fogging, Color selectedColor, Color hintColor, ColorOf colorOf, SetColor setColor) const {
  if (!fogging) {
    for (size_t e = 0; e < entries_.size(); ++e)
      if (entries_[e].present) setColor(e, Color::White());
    return;
  }
  // The verdicts do not change between the two passes, which only paint; each pass logs its own.
  const bool logging = LogEnabled();
  std::vector<Verdict> verdicts(entries_.size(), Verdict::Open);
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].present) continue;
    verdicts[e] = JudgeEntry(e);
    if (verdicts[e] == Verdict::Open) continue;
    if (logging) LogVerdict(verdicts[e]);
    setColor(e, kFogColor);
  }
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].present) continue;
    if (verdicts[e] != Verdict::Open) {
      if (logging) LogVerdict(verdicts[e]);
      continue;
    }
    const Color c = colorOf(e);
    if (!Color::Near(c, Color::White()) && !Color::Near(c, selectedColor) && !Color::Near(c, hintColor))
      setColor(e, Color::White());
  }
}

// The first free tile with a free match and its first free match, as positions; logs as the
// index's search.
std::optional<std::pair<size_t, size_t>> SearchOpenPair(const BoardState& board);
// Positions of the free tiles.
std::vector<size_t> FreeIndices(const BoardState& board);

// Whether a re-deal over fixed places leaves a removable pair: the places listed in freePlaces
// stay free whatever tile lands on them, so it is enough that two of them get matching tiles.
bool DrawPasses(const BoardState& draw, const std::vector<size_t>& freePlaces);
// Whether any re-deal over these places can pass: two free places and two matching tiles.
bool DrawCanPass(const BoardState& board, const std::vector<size_t>& freePlaces);
// What a chooser of draws says of a draw that passes: it stands, the next one is asked, or no
// more are asked.
enum class DrawChoice { Take, Next, Stop };
// Re-deals the tiles of `board` over its own places at most `maxDraws` times and returns the
// number of draws made: each draw hands the board's places, in board order, to the tiles in a new
// order. Without `choose`, drawing stops at the first draw that passes; with it, every draw that
// passes is put to it until it takes one, and when it takes none, the first that passed stands.
// When none passes, the last draw stands.
int DrawShuffle(BoardState& board, const std::vector<size_t>& freePlaces, int maxDraws,
                const std::function<DrawChoice(const BoardState&)>& choose = {});

}  // namespace rules
}  // namespace jade
