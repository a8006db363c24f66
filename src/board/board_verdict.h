#pragma once
// Whether the tiles left can still all be taken off: a search over copies of the board's pure
// data on a thread of its own, so that no frame waits for it, and the verdicts of this game's
// positions by the number of moves made.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "board/board_state.h"
#include "board/layout_solver.h"

namespace jade {

// A shuffle's draws over the board's own places (rules::DrawShuffle) preferring, of those that
// pass, the first the solver finds can still be cleared, within `solverStates` positions of the
// solver over all the draws; when it finds none, the first draw that passed stands. Returns the
// draws made.
int DrawClearableShuffle(BoardState& board, const std::vector<size_t>& freePlaces, int maxDraws, long solverStates);

// The free matching pairs on the board: a family of k free tiles that all match one another
// gives k (k - 1) / 2 of them. `isFree(k)` judges the tile at position k.
int FreePairs(const BoardState& board, const std::function<bool(size_t)>& isFree);

// The budget of one verdict in positions of the search: on the shipped boards a verdict needs far
// fewer (none of 48 000 positions of random games needed more), and one that needs more says
// nothing.
inline constexpr long kVerdictStates = 20'000;

// One search at a time on a thread of its own, started with the first job. A new job cancels the
// one running and replaces any still waiting; only the newest job's result is handed out.
class VerdictWorker {
 public:
  struct Job {
    uint64_t version = 0;  // of the board the copy was taken from
    size_t moves = 0;      // moves made when it was taken
    BoardState board;      // a copy: nothing of the scene reaches the worker
    long maxStates = 0;
  };
  struct Result {
    uint64_t version = 0;
    size_t moves = 0;
    Clearable verdict = Clearable::Unknown;
    // On Yes: board positions of a free pair whose removal keeps the board clearable.
    std::optional<std::pair<size_t, size_t>> keepsClearable;
    double seconds = 0;  // of the worker's time
  };

  // `onResult` is called on the worker's thread each time a result is ready to be taken (the
  // play screen wakes its resting frame loop with it).
  explicit VerdictWorker(void (*onResult)() = nullptr) : onResult_(onResult) {}
  ~VerdictWorker();
  VerdictWorker(const VerdictWorker&) = delete;
  VerdictWorker& operator=(const VerdictWorker&) = delete;

  void Submit(Job job);
  // The result of the newest job, once, when it has ended; a cancelled job gives none.
  std::optional<Result> Take();
  // No job waits or runs, and no result waits to be taken.
  bool Idle() const;
  // Take has something to do now: a result waits (or, without threads, a job waits to run in
  // Take). A result of the thread calls `onResult`, so a loop resting meanwhile needs no frames
  // until then.
  bool TakeDue() const;
  // Blocks until no job waits or runs.
  void Wait();

 private:
  void Run();
  void RunPendingHere();

  void (*const onResult_)();
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::optional<Job> pending_;
  std::optional<Result> result_;
  bool busy_ = false;
  bool quit_ = false;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

// What is known of the positions of this game's line of play, by the number of moves made to
// reach each. A position behind the current one is an earlier board of this line; one at or after
// it is gone or changed once the board changes.
class VerdictTrail {
 public:
  void Forget(size_t fromMoves) { verdicts_.erase(verdicts_.lower_bound(fromMoves), verdicts_.end()); }
  void Record(size_t moves, Clearable verdict) { verdicts_[moves] = verdict; }
  std::optional<Clearable> At(size_t moves) const;
  // The latest position before `moves` that can be cleared, once that is known: every position
  // between it and `moves` judged (and found not clearable, or left unknown). Nothing while one
  // of those is not judged yet, or when none before is known to be clearable.
  std::optional<size_t> LastClearableBefore(size_t moves) const;
  // The position to judge next on the way to it: the latest one before `moves` not judged yet,
  // if none after it is known to be clearable.
  std::optional<size_t> NextToJudgeBefore(size_t moves) const;

 private:
  std::map<size_t, Clearable> verdicts_;
};

}  // namespace jade
