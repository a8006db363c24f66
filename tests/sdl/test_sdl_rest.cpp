// The SDL backend waits for input while nothing can change, and only then: input already read but
// held over for the next frame is not waited for, and a frame the engine asks for is never held back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/loop_wake.h"
#include "backends/sdl/sdl_backend.h"
#include "services/os.h"

namespace jade {
namespace {

void PushButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

SdlOptions Windowed() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  SdlOptions options;
  options.width = 200;
  options.height = 200;
  options.audio = false;
  return options;
}

TEST(SdlRest, ASecondClickHeldForTheNextFrameIsNotWaitedFor) {
  SdlOptions options = Windowed();
  ASSERT_TRUE(options.rest && options.frameCap > 0);
  SdlBackend backend(options);
  ASSERT_TRUE(backend.ok()) << backend.error();
  Engine engine(&backend);
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WakeLoop();
  });
  engine.Frame(1.0f / 60);
  waker.join();
  EXPECT_GT(backend.idleWaitSeconds(), 0) << "an empty scene waits for input";

  // Two quick clicks read together: the frame takes the first, the second waits in the backend.
  PushButton(SDL_MOUSEBUTTONDOWN, 10, 10);
  PushButton(SDL_MOUSEBUTTONUP, 10, 10);
  PushButton(SDL_MOUSEBUTTONDOWN, 50, 50);
  PushButton(SDL_MOUSEBUTTONUP, 50, 50);
  engine.Frame(1.0f / 60);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
      << "the frame after a wait reads the input that ended it";
  EXPECT_EQ(backend.idleWaitSeconds(), 0) << "the second click is input already there";
  backend.PollInput();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_EQ(Input::mousePosition(), Vec2(50, 200 - 1 - 50));
  Input::EndFrame();
}

// Steps every frame and draws nothing new: the picture stays, yet the component wants each frame.
struct Stepper : Component {
  int steps = 0;
  void Update() override { ++steps; }
};

TEST(SdlRest, AFrameTheEngineAsksForIsNeverSleptThroughOnAStillPicture) {
  SdlBackend backend(Windowed());
  ASSERT_TRUE(backend.ok()) << backend.error();
  Engine engine(&backend);
  auto* stepper = engine.CreateNode("stepper")->AddComponent<Stepper>();
  // Longer than any "nothing was drawn for a while" a backend might count on its own.
  const auto start = std::chrono::steady_clock::now();
  double longestWait = 0;
  int frames = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1800)) {
    engine.Frame(1.0f / 60);
    longestWait = std::max(longestWait, backend.idleWaitSeconds());
    ++frames;
  }
  EXPECT_EQ(longestWait, 0) << "the engine needed every frame";
  EXPECT_EQ(stepper->steps, frames);
  EXPECT_EQ(backend.presentedFrames(), 1) << "a still picture is drawn once";
}

// A screen only input or a worker's result can change: the rest has no length of its own, and the
// worker's wake ends it at once.
TEST(SdlRest, AScreenAtRestWaitsUntilAWorkerWakesIt) {
  SdlBackend backend(Windowed());
  ASSERT_TRUE(backend.ok()) << backend.error();
  Engine engine(&backend);
  using Clock = std::chrono::steady_clock;
  Clock::time_point woke;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    woke = Clock::now();
    WakeLoop();
  });
  engine.Frame(1.0f / 60);
  const Clock::time_point rested = Clock::now();
  worker.join();
  EXPECT_GE(backend.idleWaitSeconds(), 1.4) << "nothing but the wake may end the rest";
  // Far more than a wake takes, far less than a second.
  EXPECT_LT(std::chrono::duration<double>(rested - woke).count(), 0.4) << "the wake ends the rest";
  backend.PollInput();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
      << "the next frame reads the wake";
  Input::EndFrame();
}

// SIGTERM (a session ending) or SIGINT: SDL's own handler would only mark a quit for a poll that a
// rest without a timeout never reaches.
TEST(SdlRest, AQuitSignalEndsTheRest) {
  for (int sig : {SIGTERM, SIGINT}) {
    SdlBackend backend(Windowed());
    ASSERT_TRUE(backend.ok()) << backend.error();
    Engine engine(&backend);
    Os::ResetQuit();
    std::thread sender([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::raise(sig);
    });
    engine.Frame(1.0f / 60);
    sender.join();
    EXPECT_LT(backend.idleWaitSeconds(), 0.5) << "signal " << sig << " ends the rest";
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(Os::QuitRequested()) << "signal " << sig;
    Os::ResetQuit();
  }
}

}  // namespace
}  // namespace jade
