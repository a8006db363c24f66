#pragma once
#include <atomic>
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
  long states = 0;         // branching positions the search looked at
};

// Looks for an order that takes every tile off in pairs of identical face names, each tile free
// by rules::IsOpen on the board that remains at its turn. Pairs of identical names only, so the
// answer holds under every relabelling of the faces. The tiles' nodes must stand at their rest
// positions; nothing is moved or changed.
SolveResult SolveBoard(const TileList& tiles, Vec2 tileSize, long maxStates = 1'000'000);

// Whether the tiles can all still be taken off, as SolveBoard decides it, within `maxStates`
// branching positions. Unknown when the budget ran out first, or when `cancel` (read as the search
// goes, from any thread) was set. Nothing is shared between calls, so a thread may judge a board
// of its own (DetachedCopy) while another plays.
enum class Clearable { Yes, No, Unknown };
Clearable JudgeClearable(const TileList& tiles, Vec2 tileSize, long maxStates,
                         const std::atomic<bool>* cancel = nullptr);

// Plays an order on a copy of the board list with the plain free test and nothing cached; true
// when every pair is identical, free at its turn, and the board ends empty. `why` says what broke.
bool ReplayClears(const TileList& tiles, const ClearingOrder& order, Vec2 tileSize, std::string* why = nullptr);

}  // namespace jade
