#include <gtest/gtest.h>

#include "anim/bezier.h"
#include "anim/ui_helpers.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/time.h"

using namespace jade;

namespace {

// Has no behaviour of its own; it gives the tests a component to start and stop tasks on.
struct Host : Component {};

// A 1/64 s frame: the clock sums exactly, so "at or after 0.2 s" lands on a known frame.
constexpr float F = HeadlessApp::kFrame;

struct AnimTest : ::testing::Test {
  HeadlessApp app;
  NodePtr hostNode = app.engine().CreateNode("host");
  Host* host = hostNode->AddComponent<Host>();
  NodePtr target = app.engine().CreateNode("target");

  // Frames until the handle is done, at most `limit`.
  int FramesUntilDone(const TaskHandle& h, int limit = 1000) {
    int n = 0;
    while (!h.Done() && n < limit) {
      app.Step();
      ++n;
    }
    return n;
  }
};

TEST_F(AnimTest, FadeRisesLinearlyAndEndsOneFrameAfterReachingTheEnd) {
  auto* image = target->AddComponent<Image>();
  image->color = {0.2f, 0.4f, 0.6f, 0.5f};
  TaskHandle h = host->StartTask(UIHelpers::FadeTo(image, 0, 1, 0.25f));
  EXPECT_EQ(image->color.a, 0.0f) << "the start value is applied in the start call";
  EXPECT_EQ(image->color.r, 0.2f);
  app.Step();  // clock 1/64; the end-of-frame step sees it
  // One frame of 1/64 s out of 0.25 s gives an alpha of 0.0625.
  EXPECT_NEAR(image->color.a, F / 0.25f, 1e-6);
  app.RunFrames(15);  // clock 16/64 = 0.25 s: exactly 1
  EXPECT_EQ(image->color.a, 1.0f);
  // The frame that writes the end value does not finish the task; the handle turns done on the
  // next step.
  EXPECT_FALSE(h.Done());
  app.Step();
  EXPECT_TRUE(h.Done());
  EXPECT_EQ(image->color.g, 0.4f);
}

// The node starts with unequal x and y, and the start call evens them out before a frame passes.
// Half way from 1 to 3 is 2.
TEST_F(AnimTest, ThreeArgumentScaleMakesTheNodeUniformAtOnce) {
  target->SetLocalScale({1, 2, 1});
  host->StartTask(UIHelpers::ScaleTo(target.get(), 3, 0.5f));
  EXPECT_EQ(target->localScale(), Vec3(1, 1, 1));
  app.RunFrames(16);  // 0.25 s: half way
  EXPECT_NEAR(target->localScale().x, 2, 1e-5);
  EXPECT_EQ(target->localScale().x, target->localScale().y);
}

// The start scale of 0.5 must not be applied here: the node already has the end scale, so the task
// finishes inside the start call.
TEST_F(AnimTest, FourArgumentScaleLeavesANodeAlreadyAtTheEnd) {
  target->SetLocalScale({1, 1, 1});
  TaskHandle h = host->StartTask(UIHelpers::ScaleTo(target.get(), 0.5f, 1, 0.2f));
  EXPECT_TRUE(h.Done());
  EXPECT_EQ(target->localScale().x, 1);
}

TEST_F(AnimTest, MoveWithinToleranceSnapsAndEndsAtOnce) {
  // The tolerance applies to the distance, not to each axis. An offset of 0.006 on all three axes
  // is about 0.0104 long and still moves, while 0.0099 on one axis snaps.
  struct Case {
    Vec3 offset;
    bool endsAtOnce;
  } cases[] = {{{0.005f, 0, 0}, true}, {{0, 0.0099f, 0}, true}, {{0.006f, 0.006f, 0.006f}, false},
               {{0.02f, 0, 0}, false}};
  for (const Case& c : cases) {
    target->SetPosition({1, 1, 0});
    const Vec3 to = Vec3(1, 1, 0) + c.offset;
    TaskHandle h = host->StartTask(UIHelpers::MoveTo(target.get(), to, 1));
    EXPECT_EQ(h.Done(), c.endsAtOnce) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    EXPECT_EQ(target->position(), c.endsAtOnce ? to : Vec3(1, 1, 0)) << "snapped exactly, or not moved yet";
    // Ends the unfinished moves, so that no earlier case is still driving the target when the next
    // one resets it.
    host->tasks().Stop(h);
  }
}

TEST_F(AnimTest, MoveFollowsGameTimeNotFrames) {
  target->SetPosition({0, 0, 0});
  TaskHandle h1 = host->StartTask(UIHelpers::MoveTo(target.get(), Vec3(4, 0, 0), 1));
  // Eight frames of 4/64 s make 0.5 s, half of the move, so x is 2 out of 4. Counting frames
  // instead of time would give a much smaller value.
  app.RunFrames(8, F * 4);  // 0.5 s in 8 long frames
  EXPECT_NEAR(target->position().x, 2, 1e-4);
  host->tasks().Stop(h1);
  EXPECT_NEAR(target->position().x, 2, 1e-4) << "a stopped move leaves the last value";
  TaskHandle h2 = host->StartTask(UIHelpers::MoveTo(target.get(), Vec3(0, 0, 0), 0.0f));
  EXPECT_EQ(target->position(), Vec3()) << "a zero duration jumps to the end";
  app.Step();
  EXPECT_TRUE(h2.Done());
}

TEST_F(AnimTest, TaskOfAGoneTargetEnds) {
  TaskHandle h = host->StartTask(UIHelpers::MoveTo(target.get(), Vec3(9, 9, 0), 5));
  // The fixture still holds a pointer to the node, so the task has to notice that it was
  // destroyed, not that its memory went. It ends within two frames instead of running its 5 s.
  target->Destroy();
  app.RunFrames(2);
  EXPECT_TRUE(h.Done());
}

TEST_F(AnimTest, SequenceRequestsTheSceneOnlyAfterTheFade) {
  app.engine().RegisterScene("Next", [](Engine& e) { e.CreateNode("next"); });
  auto* image = target->AddComponent<Image>();
  auto actions = UIHelpers::Actions(UIHelpers::FadeTo(image, 0, 1, 0.25f), UIHelpers::RunSceneWithDelay("Next", 0));
  host->StartTask(UIHelpers::Sequence(host, std::move(actions)));
  int frames = 0;
  while (app.engine().activeScene() != "Next" && frames < 100) {
    ASSERT_TRUE(image->color.a < 1 || app.engine().pendingScene().empty() || frames >= 16);
    app.Step();
    ++frames;
  }
  EXPECT_EQ(app.engine().activeScene(), "Next");
  // The fade needs 16 frames of 1/64 s to reach 0.25 s and one more to end, so the scene cannot be
  // active before frame 17.
  EXPECT_GE(frames, 17);
}

TEST_F(AnimTest, EmptySequenceEndsAtOnce) {
  TaskHandle h = host->StartTask(UIHelpers::Sequence(host, {}));
  EXPECT_TRUE(h.Done());
}

TEST_F(AnimTest, StoppingASequenceLetsTheRunningActionFinishAndStartsNoMore) {
  target->SetPosition({0, 0, 0});
  auto actions = UIHelpers::Actions(UIHelpers::MoveTo(target.get(), Vec3(1, 0, 0), 0.25f),
                                    UIHelpers::MoveTo(target.get(), Vec3(5, 5, 0), 0.25f));
  TaskHandle seq = host->StartTask(UIHelpers::Sequence(host, std::move(actions)));
  // Four frames are a quarter of the first move. The 40 frames after the stop would be enough for
  // both moves, so resting at (1, 0, 0) shows that the second never started.
  app.RunFrames(4);
  host->tasks().Stop(seq);
  app.RunFrames(40);
  EXPECT_EQ(target->position(), Vec3(1, 0, 0));
}

TEST_F(AnimTest, ScaleDialogEffectPopsInAndCallsTheActionOnce) {
  target->SetLocalScale({1, 1, 1});
  int calls = 0;
  std::vector<std::pair<int, float>> seen;
  TaskHandle h = host->StartTask(UIHelpers::ScaleDialogEffect(host, target.get(), [&] { ++calls; }));
  EXPECT_EQ(target->localScale().x, 0.5f);
  float peak = 0, low = 2;
  int frames = 0;
  while (!h.Done() && frames < 200) {
    app.Step();
    ++frames;
    peak = std::max(peak, target->localScale().x);
    // The dip is measured only once the overshoot has passed 1.02; otherwise the starting scale of
    // 0.5 would count as the lowest value.
    if (peak > 1.02f) low = std::min(low, target->localScale().x);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(peak, 1.03f);
  EXPECT_FLOAT_EQ(low, 0.985f);
  EXPECT_EQ(target->localScale().x, 1.0f);
  // 0.2 s of steps, each stretched by up to a frame.
  EXPECT_GE(frames, 13);
  // At 1/64 s a frame, 0.2 s is 12.8 frames, so 13 is the least possible. The extra 6 allow for
  // steps that end part way through a frame.
  EXPECT_LE(frames, 13 + 6);
}

TEST_F(AnimTest, ThumbJumpReturnsExactly) {
  NodePtr canvas = app.engine().CreateNode("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  NodePtr thumb = app.engine().CreateNode("thumb", canvas.get());
  auto* rect = thumb->AddComponent<RectTransform>();
  // Fractional coordinates would show up any rounding drift if the hop came back by adding and
  // subtracting offsets.
  rect->SetAnchoredPosition({100.3f, 50.7f});
  TaskHandle h = host->StartTask(UIHelpers::ThumbJumpEffect(host, rect));
  float top = 0;
  for (int i = 0; i < 60 && !h.Done(); ++i) {
    app.Step();
    top = std::max(top, rect->anchoredPosition().y);
  }
  EXPECT_TRUE(h.Done());
  // The top of the hop is 12 above the starting 50.7.
  EXPECT_FLOAT_EQ(top, 62.7f);
  EXPECT_EQ(rect->anchoredPosition(), Vec2(100.3f, 50.7f));
}

TEST_F(AnimTest, ThumbJumpOfAGoneRectangleEndsAtOnce) {
  NodePtr canvas = app.engine().CreateNode("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  {
    TaskHandle h = host->StartTask(UIHelpers::ThumbJumpEffect(host, nullptr));
    EXPECT_TRUE(h.Done()) << "no rectangle";
  }
  // Made while the thumbnail exists, started after its node was destroyed and freed.
  NodePtr thumb = app.engine().CreateNode("thumb", canvas.get());
  // The effect is handed a raw pointer that is dead by the time the task starts, so whatever tells
  // it the rectangle is gone must be set up in this call.
  FrameTask hop = UIHelpers::ThumbJumpEffect(host, thumb->AddComponent<RectTransform>());
  NodeWeak gone = thumb;
  thumb->Destroy();
  thumb.reset();
  app.Step();
  // Makes sure the node has really been freed; a node merely marked as destroyed would be an
  // easier case.
  ASSERT_TRUE(gone.expired());
  TaskHandle h = host->StartTask(std::move(hop));
  EXPECT_TRUE(h.Done());
  app.RunFrames(20);
  EXPECT_EQ(host->tasks().ActiveCount(), 0);
}

TEST(Bezier, KnownCoefficientsAndPoints) {
  // The two middle arguments are offsets from their own end anchors, not positions. Here the
  // control points are at x 0, 1, 3 and 3, so the middle of the curve is (0 + 3 + 9 + 3) / 8 =
  // 1.875.
  Bezier b({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {3, 0, 0});
  EXPECT_FLOAT_EQ(b.GetPointAtTime(0.5f).x, 1.875f);
  EXPECT_FLOAT_EQ(b.GetPointAtTime(1).x, 3);
  b.p3 = {5, 0, 0};  // picked up by the next evaluation
  EXPECT_FLOAT_EQ(b.GetPointAtTime(1).x, 5);

  // With zero offsets the control points sit on the anchors and the curve is a straight line,
  // whose middle is the average of its ends.
  Bezier straight({1, 2, 0}, {0, 0, 0}, {0, 0, 0}, {3, 6, 0});
  EXPECT_NEAR(straight.GetPointAtTime(0.5f).x, 2, 1e-6);
  EXPECT_NEAR(straight.GetPointAtTime(0.5f).y, 4, 1e-6);

  // Arriving along +x, the curve runs on past its end anchor: t is not clamped.
  Bezier arriving({0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {3, 0, 0});
  // These control points are evenly spaced at 0, 1, 2 and 3, so x is 3t and t = 1.1 gives about
  // 3.3.
  EXPECT_GT(arriving.GetPointAtTime(1.1f).x, 3);

  Bezier zero({}, {}, {}, {});
  EXPECT_EQ(zero.GetPointAtTime(0.7f), Vec3());
}

}  // namespace
