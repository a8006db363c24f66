#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/faces.h"
#include "engine/math.h"

namespace jade {

struct LayoutData;

// The tile's box in world units, about its place. A little smaller than the 0.82 x 1 face, so an
// upper tile that only borders a lower one (shifted by the stacking offset) does not count as
// lying on it, while a same-layer neighbour one width away, or half a tile higher, still covers
// the side probes (0.492 out, 0.3 up and down).
inline constexpr Vec2 kTileBox{0.74f, 0.92f};
// The tile's face; the side probes of the free rule are measured from its width.
inline constexpr Vec2 kTileSize{0.82f, 1.0f};

// A place on the board: one tile record of the layout file.
struct BoardPlace {
  int layer = 0;
  float x = 0, y = 0;
  int s = 0;  // drawing order

  Vec3 rest() const { return {x, y, 0}; }
  bool operator==(const BoardPlace&) const = default;
};

// A tile on the board and the place it lies on, both by number.
struct BoardEntry {
  std::uint16_t tile = 0;
  std::uint16_t place = 0;
  bool operator==(const BoardEntry&) const = default;
};

// Where a tile lies on the board: its box about its place.
inline Bounds TileBox(Vec3 rest) {
  const float hw = 0.5f * kTileBox.x, hh = 0.5f * kTileBox.y;
  return {{rest.x - hw, rest.y - hh, rest.z}, {rest.x + hw, rest.y + hh, rest.z}};
}

// A board as a value: the places of the layout, the face each tile shows, and which tiles lie on
// which places now. Tiles and places are numbered in the layout file's order (tile i is dealt on
// place i); the rules judge it, a move makes a new one, and a copy may go to another thread.
struct BoardState {
  std::vector<BoardPlace> places;  // by place number
  std::vector<Face> faces;         // by tile number
  std::vector<BoardEntry> board;   // the tiles on the board, in board order

  size_t size() const { return board.size(); }
  bool empty() const { return board.empty(); }
  const BoardPlace& PlaceAt(size_t k) const { return places[board[k].place]; }
  Face FaceAt(size_t k) const { return faces[board[k].tile]; }
  int LayerAt(size_t k) const { return PlaceAt(k).layer; }
  Vec3 RestAt(size_t k) const { return PlaceAt(k).rest(); }
  Bounds BoxAt(size_t k) const { return TileBox(RestAt(k)); }
  // The tile's position in `board`; none when it is not on the board.
  std::optional<size_t> Find(std::uint16_t tile) const;
  // Takes the tiles at these positions off the board.
  void RemoveAt(size_t a, size_t b);

  bool operator==(const BoardState&) const = default;
};

// The board with every face replaced by the face it matches under (flowers by the first flower,
// seasons by the first season), for what pairs identical faces only (the solver, ReplayClears):
// its pairs are then exactly the game's matches.
BoardState ByMatchFaces(BoardState board);

// Sorts the board into board order, highest layer first (not stable: the same as the play
// screen's list, so that both keep one order).
void SortBoardOrder(BoardState& state);

// Puts the board's tiles in the order of their numbers, the layout file's for a deal.
void SortFileOrder(BoardState& state);

// The deal of a layout: tile i with the face of record i (relabelled when a map is given) on place
// i, in board order. Faces that are not among the 42 names get numbers past them, one per name.
BoardState DealOf(const LayoutData& layout, const std::map<std::string, std::string>* relabel = nullptr);

}  // namespace jade
