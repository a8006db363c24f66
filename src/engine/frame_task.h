#pragma once
#include <coroutine>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace jade {

class TaskRunner;
struct TaskState;

// A handle to a started task. Empty handles are "none". Holding a handle keeps nothing running:
// it only lets the holder stop the task or wait for it.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }
  bool operator==(const TaskHandle& o) const { return state_ == o.state_; }
  // Ended by itself or stopped.
  bool Done() const;
  bool Stopped() const;
  const std::shared_ptr<TaskState>& State() const { return state_; }

  // Lets a task wait for another: `co_await handle;` resumes once that task has ended.
  bool await_ready() const noexcept { return !state_ || Done(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const noexcept {
    SuspendOn(h.promise().state);
  }
  void await_resume() const noexcept {}

 private:
  void SuspendOn(TaskState* waiter) const noexcept;
  std::shared_ptr<TaskState> state_;
};

// A resumable routine advanced by the frame loop. Made (not started) by calling a coroutine
// function; started by TaskRunner::Start, which runs its first step inside the call.
class FrameTask {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) const noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    TaskState* state = nullptr;
    FrameTask get_return_object() noexcept { return FrameTask(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept;
  };

  FrameTask() = default;
  FrameTask(FrameTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameTask& operator=(FrameTask&& o) noexcept;
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask();
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit FrameTask(Handle h) : handle_(h) {}
  Handle handle_;
};

enum class WaitKind { None, EndOfFrame, Seconds, Task, Condition };

struct TaskState {
  FrameTask::Handle handle;
  TaskRunner* runner = nullptr;
  WaitKind wait = WaitKind::None;
  double wakeTime = 0;
  long waitFrame = 0;  // frame in which the wait began
  std::shared_ptr<TaskState> waitingOn;
  std::function<bool()> condition;
  bool done = false;
  bool stopped = false;
  int running = 0;  // > 0 while the coroutine executes (it may be on the stack several times)
  ~TaskState();
  void DestroyFrame();
};

// Awaitables usable inside a FrameTask.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits this many seconds of game time (following the time scale); at least until the next frame.
struct WaitSeconds {
  float seconds;
  explicit WaitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the predicate holds; checked once per frame after the frame steps (web requests
// are waited on this way, polled by the frame loop).
// Capture by reference what the predicate reads (the task's locals live on in its frame): GCC 12
// destroys a by-value capture of a lambda written in the co_await expression one time too many.
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(FrameTask::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// The per-component scheduler. Tasks are advanced by the engine's frame loop.
class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // Runs the task's first step now, up to its first wait, and returns its handle. An empty
  // FrameTask gives an already-ended handle.
  TaskHandle Start(FrameTask task);
  void Stop(const TaskHandle& handle);
  void StopAll();
  // Tasks of this runner that have neither ended nor been stopped.
  int ActiveCount() const;

 private:
  std::vector<std::weak_ptr<TaskState>> tasks_;
};

// The frame loop's side of the scheduler: one for the process, owning every live task in start
// order. The one engine of the moment drives it, and clears it when it goes.
class TaskScheduler {
 public:
  static TaskScheduler& Instance();
  void Add(std::shared_ptr<TaskState> state);
  // Resumes tasks waiting on time, other tasks or conditions; repeats while progress is made so
  // a task that waits on one ending in the same pass continues in this frame.
  void RunTimedPhase(double now, long frame);
  // Resumes tasks that waited for the end of the frame (began waiting before this call).
  void RunEndOfFramePhase(long frame);
  // Drops ended and stopped tasks.
  void Sweep();
  void Clear();
  size_t Size() const { return tasks_.size(); }
  // The earliest game time a live task waits for: at most `now` when one waits for the next
  // frame or polls a condition; infinite when all wait on other tasks or none is alive.
  double EarliestWake(double now) const;

  static double Now();
  static long Frame();

 private:
  void Resume(TaskState& state);
  void ResumeTaskWaiters();
  std::vector<std::shared_ptr<TaskState>> tasks_;
};

}  // namespace jade
