#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/tile.h"

namespace jade {

// Indices into the tile list handed to the solver, in removal order.
using ClearingOrder = std::vector<std::pair<int, int>>;

struct SolveResult {
  bool cleared = false;    // an order was found and replayed successfully
  bool gaveUp = false;     // the state limit was reached before an answer
  ClearingOrder order;
  long states = 0;         // positions the search looked at
};

// Looks for an order that takes every tile off in pairs of identical face names, each tile free
// by rules::IsOpen on the board that remains at its turn. Pairs of identical names only, so the
// answer holds under every relabelling of the faces. The tiles are judged where they lie on the
// board (Tile::restBox), wherever their nodes are drawn; nothing is moved or changed.
SolveResult SolveBoard(const TileList& tiles, Vec2 tileSize, long maxStates = 1'000'000);

// Whether the tiles can all still be taken off, as SolveBoard decides it, within `maxStates`
// positions of the search. Unknown when the budget ran out first, or when `cancel` (read as the
// search goes, from any thread) was set. Nothing is shared between calls, so a thread may judge a
// board of its own (DetachedCopy) while another plays.
enum class Clearable { Yes, No, Unknown };
Clearable JudgeClearable(const TileList& tiles, Vec2 tileSize, long maxStates,
                         const std::atomic<bool>* cancel = nullptr);

// Many deals over one set of places, such as the draws of a shuffle: what the free test says of
// each place against the others is worked out once. The places are tiles as SolveBoard takes
// them; their faces do not count.
struct SolverPlaces;
class DealSolver {
 public:
  DealSolver(const TileList& places, Vec2 tileSize);
  ~DealSolver();
  DealSolver(const DealSolver&) = delete;
  DealSolver& operator=(const DealSolver&) = delete;
  // As SolveBoard, with faces[k] dealt to place k (pairs of identical names match); the order
  // is by place.
  SolveResult Solve(const std::vector<std::string>& faces, long maxStates) const;

 private:
  std::unique_ptr<SolverPlaces> places_;
  TileList tiles_;
  Vec2 tileSize_;
};

// Plays an order on a copy of the board list with the plain free test and nothing cached; true
// when every pair is identical, free at its turn, and the board ends empty. `why` says what broke.
bool ReplayClears(const TileList& tiles, const ClearingOrder& order, Vec2 tileSize, std::string* why = nullptr);

}  // namespace jade
