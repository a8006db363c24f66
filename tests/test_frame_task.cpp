#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/time.h"

using namespace jade;

namespace {

struct Host : Component {};

struct TaskTest : ::testing::Test {
  // Members are initialised in this order: the node needs the app's engine and the host needs the
  // node.
  HeadlessApp app;
  NodePtr node = app.engine().CreateNode("host");
  Host* host = node->AddComponent<Host>();
  std::vector<std::string> trace;
};

// The trace is held by reference and must outlive the task. The name is taken by value, so the
// coroutine keeps its own copy across waits.
FrameTask Steps(std::vector<std::string>& trace, std::string name, int frames) {
  trace.push_back(name + ":begin");
  for (int i = 0; i < frames; ++i) {
    co_await NextFrame();
    trace.push_back(name + ":" + std::to_string(i));
  }
  // No wait separates this from the last numbered entry, so with frames = 2 the second frame adds
  // both "a:1" and "a:end".
  trace.push_back(name + ":end");
}

FrameTask Sleeper(std::vector<std::string>& trace, float seconds) {
  co_await WaitSeconds(seconds);
  trace.push_back("woke@" + std::to_string(Time::frameCount()));
}

FrameTask Waiter(std::vector<std::string>& trace, TaskRunner& runner, int childFrames) {
  // The child is a task of its own in the runner; the parent just holds a handle to it.
  TaskHandle child = runner.Start(Steps(trace, "child", childFrames));
  co_await child;
  trace.push_back("parent:after");
}

}  // namespace

TEST_F(TaskTest, FirstStepRunsInsideStart) {
  host->StartTask(Steps(trace, "a", 2));
  ASSERT_EQ(trace, std::vector<std::string>{"a:begin"});
  app.Step();  // end of this frame
  EXPECT_EQ(trace.back(), "a:0");
  app.Step();
  EXPECT_EQ(trace.back(), "a:end");
}

TEST_F(TaskTest, MakingATaskRunsNothing) {
  // Calling the coroutine only creates it. Its body, even the first push_back, waits until the
  // task is started.
  FrameTask t = Steps(trace, "a", 1);
  EXPECT_TRUE(trace.empty());
}

TEST_F(TaskTest, SecondsFollowTheTimeScale) {
  host->StartTask(Sleeper(trace, 0.5f));
  app.RunFrames(31);  // 31/64 s
  EXPECT_TRUE(trace.empty());
  app.Step();  // 32/64 = 0.5 s
  ASSERT_EQ(trace.size(), 1u);

  trace.clear();
  Time::SetTimeScale(0.5f);
  host->StartTask(Sleeper(trace, 0.5f));
  // At scale 0.5 a frame adds 1/128 s of game time, so 0.5 s takes 64 frames and 63 are one short.
  app.RunFrames(63);
  EXPECT_TRUE(trace.empty());
  app.Step();
  EXPECT_EQ(trace.size(), 1u);

  trace.clear();
  Time::SetTimeScale(0);
  host->StartTask(Sleeper(trace, 0.1f));
  app.RunFrames(200);
  EXPECT_TRUE(trace.empty()) << "no game time passes at time scale 0";
}

TEST_F(TaskTest, ZeroSecondWaitResumesNextFrame) {
  host->StartTask(Sleeper(trace, 0));
  // Even a wait of zero seconds suspends, so nothing is traced inside StartTask.
  EXPECT_TRUE(trace.empty());
  app.Step();
  EXPECT_EQ(trace.size(), 1u);
}

TEST_F(TaskTest, WaitingOnAnotherTask) {
  host->StartTask(Waiter(trace, host->tasks(), 2));
  EXPECT_EQ(trace, (std::vector<std::string>{"child:begin"}));
  app.Step();
  EXPECT_EQ(trace.back(), "child:0");
  app.Step();  // the child ends at the end of this frame and hands over to its waiter at once
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[trace.size() - 2], "child:end");
  EXPECT_EQ(trace.back(), "parent:after");
}

TEST_F(TaskTest, ChildEndingAtOnceDoesNotSuspendTheParent) {
  host->StartTask(Waiter(trace, host->tasks(), 0));
  // With no frames to wait for, the child has ended before Start returns, so co_await goes
  // straight on and all three entries are written inside StartTask.
  EXPECT_EQ(trace, (std::vector<std::string>{"child:begin", "child:end", "parent:after"}));
}

namespace {
FrameTask ManyInstantChildren(TaskRunner& runner, int n, int& finished) {
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> local;
    // The child finishes without suspending, so its reference to local is no longer used when this
    // pass ends.
    co_await runner.Start(Steps(local, "c", 0));
  }
  finished = 1;
}
}  // namespace

TEST_F(TaskTest, ManyInstantChildrenDoNotGrowTheStack) {
  int finished = 0;
  // If each finished child resumed its parent through a nested call, 100000 of them would pile up
  // on the stack.
  host->StartTask(ManyInstantChildren(host->tasks(), 100000, finished));
  EXPECT_EQ(finished, 1);
}

TEST_F(TaskTest, StoppingAParentLeavesItsChildRunning) {
  TaskHandle parent = host->StartTask(Waiter(trace, host->tasks(), 3));
  host->tasks().Stop(parent);
  // The child needs 3 frames, so 5 are enough for it to end and for a parent wrongly resumed to
  // show up.
  app.RunFrames(5);
  EXPECT_EQ(trace.back(), "child:end");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "parent:after"), 0);
}

TEST_F(TaskTest, StoppedTaskIsNeverResumed) {
  TaskHandle h = host->StartTask(Steps(trace, "a", 5));
  app.Step();
  host->tasks().Stop(h);
  size_t before = trace.size();
  app.RunFrames(10);
  EXPECT_EQ(trace.size(), before);
  EXPECT_TRUE(h.Done());
  EXPECT_TRUE(h.Stopped());
}

namespace {
FrameTask StopSelf(TaskRunner& runner, TaskHandle& self, std::vector<std::string>& trace) {
  // Puts off the use of self until the next frame: the caller assigns the handle only after
  // StartTask returns, and it is still empty during the first step.
  co_await NextFrame();
  runner.Stop(self);
  trace.push_back("after stop");  // the step runs on to its next wait
  co_await NextFrame();
  trace.push_back("never");
}
FrameTask StopWhatIWaitOn(TaskRunner& runner, std::vector<std::string>& trace) {
  TaskHandle child = runner.Start(Steps(trace, "child", 100));
  co_await NextFrame();
  runner.Stop(child);
  co_await child;  // already stopped: counts as ended
  trace.push_back("went on");
}
FrameTask ChildStopsParent(TaskRunner& runner, TaskHandle& parent, std::vector<std::string>& trace) {
  // Start runs this first step inside the parent's own step, so the task being stopped is the one
  // currently executing.
  runner.Stop(parent);
  trace.push_back("child stopped parent");
  co_await NextFrame();
  trace.push_back("child goes on");
}
FrameTask ParentOfStopper(TaskRunner& runner, TaskHandle& self, std::vector<std::string>& trace) {
  co_await NextFrame();
  runner.Start(ChildStopsParent(runner, self, trace));
  trace.push_back("parent step ends");
  co_await NextFrame();
  trace.push_back("parent never");
}
}  // namespace

TEST_F(TaskTest, TaskMayStopItselfOrTheTaskItWaitsOn) {
  TaskHandle self;
  self = host->StartTask(StopSelf(host->tasks(), self, trace));
  host->StartTask(StopWhatIWaitOn(host->tasks(), trace));
  TaskHandle parent;
  parent = host->StartTask(ParentOfStopper(host->tasks(), parent, trace));
  app.RunFrames(4);
  // Counts entries instead of comparing the whole trace, so the test does not depend on how the
  // tasks interleave.
  auto has = [&](const char* s) { return std::count(trace.begin(), trace.end(), s); };
  EXPECT_EQ(has("after stop"), 1);
  EXPECT_EQ(has("never"), 0);
  EXPECT_EQ(has("went on"), 1);
  EXPECT_EQ(has("child stopped parent"), 1);
  EXPECT_EQ(has("parent step ends"), 1);
  EXPECT_EQ(has("parent never"), 0);
  EXPECT_EQ(has("child goes on"), 1);
}

TEST_F(TaskTest, DestroyingTheNodeEndsItsTasks) {
  // 100 frames are far more than the test runs, so the task can only be done because its node
  // went.
  TaskHandle h = host->StartTask(Steps(trace, "a", 100));
  node->Destroy();
  EXPECT_FALSE(h.Done()) << "destroy is deferred to the end of the frame";
  app.Step();
  EXPECT_TRUE(h.Done());
  size_t before = trace.size();
  app.RunFrames(3);
  EXPECT_EQ(trace.size(), before);
}

TEST_F(TaskTest, LoadingASceneEndsTheTasksOfTheOldOne) {
  // Kept outside the scene, so the state of a task can still be asked for after its node is gone.
  std::vector<TaskHandle> handles;
  app.engine().RegisterScene("A", [&](Engine& e) {
    auto n = e.CreateNode("a");
    handles.push_back(n->AddComponent<Host>()->StartTask(Steps(trace, "a", 1000)));
  });
  app.engine().RegisterScene("B", [&](Engine& e) { e.CreateNode("b"); });
  // Builds the scene at once, so handles[0] exists below. LoadScene, in contrast, takes effect at
  // the end of the frame, which is why the task is still alive until the next Step.
  app.engine().LoadSceneNow("A");
  app.Step();
  app.engine().LoadScene("B");
  EXPECT_FALSE(handles[0].Done());
  app.Step();
  EXPECT_TRUE(handles[0].Done());
  EXPECT_EQ(app.engine().activeScene(), "B");
  EXPECT_EQ(app.engine().Find("a"), nullptr);
  EXPECT_NE(app.engine().Find("b"), nullptr);
}

TEST_F(TaskTest, WaitUntilIsCheckedOncePerFrame) {
  bool flag = false;
  // The flag and the trace are parameters, not captures: a coroutine keeps its parameters in its
  // own frame, while captures would stay in the lambda object.
  auto waitFlag = [](bool& f, std::vector<std::string>& tr) -> FrameTask {
    co_await WaitUntil([&f] { return f; });
    tr.push_back("flag");
  };
  host->StartTask(waitFlag(flag, trace));
  app.RunFrames(3);
  EXPECT_TRUE(trace.empty());
  // Changing the flag resumes nothing by itself; the condition is looked at again in the next
  // frame.
  flag = true;
  app.Step();
  EXPECT_EQ(trace.size(), 1u);
}
