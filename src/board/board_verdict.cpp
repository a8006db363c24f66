#include "board/board_verdict.h"

#include <chrono>
#include <optional>
#include <string>

#include "board/free_rule.h"
#include "engine/log.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define JADE_NO_THREADS 1
#endif

namespace jade {

int DrawClearableShuffle(BoardState& board, const std::vector<size_t>& freePlaces, int maxDraws, long solverStates) {
  const Log::Quiet quiet;  // the rule code's own lines belong to the game's questions, not these
  std::optional<DealSolver> solver;
  std::vector<Face> faces(board.size());
  long budget = solverStates;
  return rules::DrawShuffle(board, freePlaces, maxDraws, [&](const BoardState& draw) {
    if (budget <= 0) return rules::DrawChoice::Stop;
    if (!solver) solver.emplace(draw);  // the places, made once, when a draw passes
    for (size_t k = 0; k < draw.size(); ++k) faces[k] = MatchFace(draw.FaceAt(k));
    const SolveResult r = solver->Solve(faces, budget);
    budget -= r.states;
    return r.cleared ? rules::DrawChoice::Take : rules::DrawChoice::Next;
  });
}

int FreePairs(const BoardState& board, const std::function<bool(size_t)>& isFree) {
  std::map<Face, int> free;
  for (size_t k = 0; k < board.size(); ++k)
    if (isFree(k)) ++free[MatchFace(board.FaceAt(k))];
  int pairs = 0;
  for (const auto& [face, n] : free) pairs += n * (n - 1) / 2;
  return pairs;
}

VerdictWorker::~VerdictWorker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.reset();
    cancel_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void VerdictWorker::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(job);
    result_.reset();
    cancel_ = true;  // the running job, if any; the worker clears it when it takes the new one
#ifndef JADE_NO_THREADS
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
#endif
  }
  wake_.notify_all();
}

std::optional<VerdictWorker::Result> VerdictWorker::Take() {
#ifdef JADE_NO_THREADS
  RunPendingHere();
#endif
  std::lock_guard lock(mutex_);
  return std::exchange(result_, std::nullopt);
}

bool VerdictWorker::Idle() const {
  std::lock_guard lock(mutex_);
  return !busy_ && !pending_ && !result_;
}

bool VerdictWorker::TakeDue() const {
  std::lock_guard lock(mutex_);
#ifdef JADE_NO_THREADS
  if (pending_) return true;
#endif
  return result_.has_value();
}

void VerdictWorker::Wait() {
#ifdef JADE_NO_THREADS
  RunPendingHere();
#endif
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_ && !pending_; });
}

void VerdictWorker::Run() {
  const Log::Quiet quiet;  // the free test logs every closed tile it meets
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || pending_; });
    if (quit_) return;
    Job job = std::move(*pending_);
    pending_.reset();
    cancel_ = false;
    busy_ = true;
    lock.unlock();

    const auto start = std::chrono::steady_clock::now();
    std::optional<std::pair<size_t, size_t>> pair;
    const Clearable verdict = JudgeClearable(job.board, job.maxStates, &cancel_, &pair);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    job.board = {};

    lock.lock();
    busy_ = false;
    // A job cancelled by a newer one says nothing; a budget that ran out says Unknown.
    const bool answered = !cancel_ && !pending_;
    if (answered) result_ = Result{job.version, job.moves, verdict, pair, seconds};
    if (!pending_) idle_.notify_all();
    if (answered && onResult_) {
      lock.unlock();
      onResult_();
      lock.lock();
    }
  }
}

// Without threads (a browser page) the newest job runs on the caller's thread when its result is
// asked for: the frame after the board changed pays for it, within the job's state budget.
void VerdictWorker::RunPendingHere() {
  if (!pending_) return;
  const Log::Quiet quiet;
  Job job = std::move(*pending_);
  pending_.reset();
  cancel_ = false;
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::pair<size_t, size_t>> pair;
  const Clearable verdict = JudgeClearable(job.board, job.maxStates, &cancel_, &pair);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result_ = Result{job.version, job.moves, verdict, pair, seconds};
}

std::optional<Clearable> VerdictTrail::At(size_t moves) const {
  auto it = verdicts_.find(moves);
  if (it == verdicts_.end()) return std::nullopt;
  return it->second;
}

std::optional<size_t> VerdictTrail::LastClearableBefore(size_t moves) const {
  for (size_t m = moves; m-- > 0;) {
    const std::optional<Clearable> known = At(m);
    if (!known) return std::nullopt;
    if (*known == Clearable::Yes) return m;
  }
  return std::nullopt;
}

std::optional<size_t> VerdictTrail::NextToJudgeBefore(size_t moves) const {
  for (size_t m = moves; m-- > 0;) {
    const std::optional<Clearable> known = At(m);
    if (!known) return m;
    if (*known == Clearable::Yes) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace jade
