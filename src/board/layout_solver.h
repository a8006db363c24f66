#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_state.h"

namespace jade {

// Positions in the board handed to the solver, in removal order.
using ClearingOrder = std::vector<std::pair<int, int>>;

struct SolveResult {
  bool cleared = false;    // an order was found and replayed successfully
  bool gaveUp = false;     // the state limit was reached before an answer
  ClearingOrder order;
  long states = 0;         // positions the search looked at
};

// Looks for an order that takes every tile off in pairs of identical face names, each tile free
// by rules::IsOpen on the board that remains at its turn. Pairs of identical faces only, so the
// answer holds under every relabelling of the faces.
SolveResult SolveBoard(const BoardState& board, long maxStates = 1'000'000);

// Whether the tiles can all still be taken off under the game's matching (flowers with flowers,
// seasons with seasons), within `maxStates` positions of the search. Unknown when the budget ran
// out first, or when `cancel` (read as the search goes, from any thread) was set. Nothing is
// shared between calls, so a thread may judge a copy of a board while another plays.
// On Yes, `firstPair` (when given) receives the positions of the first pair of the clearing order
// found: a free pair whose removal keeps the board clearable.
enum class Clearable { Yes, No, Unknown };
Clearable JudgeClearable(const BoardState& board, long maxStates, const std::atomic<bool>* cancel = nullptr,
                         std::optional<std::pair<size_t, size_t>>* firstPair = nullptr);

// Many deals over one set of places, such as the draws of a shuffle: what the free test says of
// each place against the others is worked out once. The places are the positions of a board;
// its faces do not count.
struct SolverPlaces;
class DealSolver {
 public:
  explicit DealSolver(const BoardState& places);
  ~DealSolver();
  DealSolver(const DealSolver&) = delete;
  DealSolver& operator=(const DealSolver&) = delete;
  // As SolveBoard, with faces[k] dealt to position k (pairs of identical faces match); the order
  // is by position.
  SolveResult Solve(const std::vector<Face>& faces, long maxStates) const;

 private:
  std::unique_ptr<SolverPlaces> places_;
  BoardState board_;
};

// Plays an order on a copy of the board with the plain free test and nothing cached; true when
// every pair is identical, free at its turn, and the board ends empty. `why` says what broke.
bool ReplayClears(const BoardState& board, const ClearingOrder& order, std::string* why = nullptr);

}  // namespace jade
