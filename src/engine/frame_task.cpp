#include "engine/frame_task.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "engine/log.h"
#include "engine/time.h"

namespace jade {

namespace {
// Time waits compare against a clock summed from float deltas; allow for the rounding.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

bool TaskHandle::Done() const { return state_ && (state_->done || state_->stopped); }
bool TaskHandle::Stopped() const { return state_ && state_->stopped; }

void TaskHandle::SuspendOn(TaskState* waiter) const noexcept {
  waiter->wait = WaitKind::Task;
  waiter->waitingOn = state_;
  waiter->waitFrame = TaskScheduler::Frame();
}

FrameTask& FrameTask::operator=(FrameTask&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(o.handle_, {});
  }
  return *this;
}

FrameTask::~FrameTask() {
  if (handle_) handle_.destroy();
}

void FrameTask::FinalAwaiter::await_suspend(Handle h) const noexcept {
  if (TaskState* s = h.promise().state) {
    s->done = true;
    s->wait = WaitKind::None;
    s->waitingOn.reset();
  }
}

void FrameTask::promise_type::unhandled_exception() const noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Write(std::string("Task failed: ") + e.what());
  } catch (...) {
    Log::Write("Task failed");
  }
}

TaskState::~TaskState() { DestroyFrame(); }

void TaskState::DestroyFrame() {
  if (handle) {
    auto h = std::exchange(handle, {});
    h.destroy();
  }
  condition = nullptr;
  waitingOn.reset();
}

void NextFrame::await_suspend(FrameTask::Handle h) const noexcept {
  TaskState* s = h.promise().state;
  s->wait = WaitKind::EndOfFrame;
  s->waitFrame = TaskScheduler::Frame();
}

void WaitSeconds::await_suspend(FrameTask::Handle h) const noexcept {
  TaskState* s = h.promise().state;
  s->wait = WaitKind::Seconds;
  s->wakeTime = TaskScheduler::Now() + seconds;
  s->waitFrame = TaskScheduler::Frame();
}

void WaitUntil::await_suspend(FrameTask::Handle h) noexcept {
  TaskState* s = h.promise().state;
  s->wait = WaitKind::Condition;
  s->condition = std::move(predicate);
  s->waitFrame = TaskScheduler::Frame();
}

TaskRunner::~TaskRunner() { StopAll(); }

TaskHandle TaskRunner::Start(FrameTask task) {
  auto state = std::make_shared<TaskState>();
  state->runner = this;
  state->handle = task.Release();
  if (!state->handle) {
    state->done = true;
    return TaskHandle(state);
  }
  state->handle.promise().state = state.get();
  // Compact the weak list now and then so long games do not grow it without bound.
  if (tasks_.size() > 64 && tasks_.size() % 64 == 0)
    std::erase_if(tasks_, [](const std::weak_ptr<TaskState>& w) {
      auto s = w.lock();
      return !s || s->done || s->stopped;
    });
  tasks_.push_back(state);
  TaskScheduler::Instance().Add(state);
  // The first step runs inside this call.
  state->running++;
  state->handle.resume();
  state->running--;
  if (state->stopped && state->running == 0) state->DestroyFrame();
  return TaskHandle(state);
}

void TaskRunner::Stop(const TaskHandle& handle) {
  const auto& s = handle.State();
  if (!s || s->done || s->stopped) return;
  s->stopped = true;
  s->wait = WaitKind::None;
  // A task on the call stack (stopping itself, or the task that started the caller) is destroyed
  // once it next suspends.
  if (s->running == 0) s->DestroyFrame();
}

void TaskRunner::StopAll() {
  auto tasks = std::move(tasks_);
  tasks_.clear();
  for (auto& w : tasks)
    if (auto s = w.lock()) Stop(TaskHandle(s));
}

int TaskRunner::ActiveCount() const {
  int n = 0;
  for (auto& w : tasks_)
    if (auto s = w.lock(); s && !s->done && !s->stopped) ++n;
  return n;
}

TaskScheduler& TaskScheduler::Instance() {
  static TaskScheduler scheduler;
  return scheduler;
}

double TaskScheduler::Now() { return Time::timeExact(); }
long TaskScheduler::Frame() { return Time::frameCount(); }

void TaskScheduler::Add(std::shared_ptr<TaskState> state) { tasks_.push_back(std::move(state)); }

void TaskScheduler::Resume(TaskState& s) {
  s.wait = WaitKind::None;
  s.waitingOn.reset();
  s.condition = nullptr;
  s.running++;
  s.handle.resume();
  s.running--;
  if (s.stopped && s.running == 0) s.DestroyFrame();
}

void TaskScheduler::RunTimedPhase(double now, long frame) {
  for (int pass = 0; pass < 64; ++pass) {
    bool progressed = false;
    for (size_t i = 0; i < tasks_.size(); ++i) {
      std::shared_ptr<TaskState> s = tasks_[i];
      if (s->done || s->stopped || s->running) continue;
      bool ready = false;
      switch (s->wait) {
        case WaitKind::Seconds:
          ready = s->waitFrame < frame && now + kTimeEpsilon >= s->wakeTime;
          break;
        case WaitKind::Task:
          ready = !s->waitingOn || s->waitingOn->done || s->waitingOn->stopped;
          break;
        case WaitKind::Condition:
          ready = s->waitFrame < frame && (!s->condition || s->condition());
          break;
        default:
          break;
      }
      if (ready) {
        Resume(*s);
        progressed = true;
      }
    }
    if (!progressed) break;
  }
}

void TaskScheduler::RunEndOfFramePhase(long frame) {
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<TaskState> s = tasks_[i];
    if (s->done || s->stopped || s->running) continue;
    if (s->wait == WaitKind::EndOfFrame && s->waitFrame <= frame) Resume(*s);
  }
  // A task that ended here hands over to its waiters now, so the next step of a chain starts
  // in the frame the previous one ended.
  ResumeTaskWaiters();
}

void TaskScheduler::ResumeTaskWaiters() {
  for (int pass = 0; pass < 64; ++pass) {
    bool progressed = false;
    for (size_t i = 0; i < tasks_.size(); ++i) {
      std::shared_ptr<TaskState> s = tasks_[i];
      if (s->done || s->stopped || s->running || s->wait != WaitKind::Task) continue;
      if (!s->waitingOn || s->waitingOn->done || s->waitingOn->stopped) {
        Resume(*s);
        progressed = true;
      }
    }
    if (!progressed) break;
  }
}

double TaskScheduler::EarliestWake(double now) const {
  double earliest = std::numeric_limits<double>::infinity();
  for (const auto& s : tasks_) {
    if (s->done || s->stopped) continue;
    switch (s->wait) {
      case WaitKind::Seconds:
        earliest = std::min(earliest, s->wakeTime - kTimeEpsilon);
        break;
      case WaitKind::Task:
        if (!s->waitingOn || s->waitingOn->done || s->waitingOn->stopped) return now;
        break;
      default:
        return now;
    }
  }
  return earliest;
}

void TaskScheduler::Sweep() {
  std::erase_if(tasks_, [](const std::shared_ptr<TaskState>& s) {
    if (s->done || s->stopped) {
      s->DestroyFrame();
      return true;
    }
    return false;
  });
}

void TaskScheduler::Clear() {
  auto tasks = std::move(tasks_);
  tasks_.clear();
  for (auto& s : tasks) {
    s->stopped = true;
    if (s->running == 0) s->DestroyFrame();
  }
}

}  // namespace jade
