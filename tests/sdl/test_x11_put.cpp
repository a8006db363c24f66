// The still play screen under a real X server (Xvfb): a frame that changes a small part of the
// window (the clock's tick) reaches the window whole and right without the loop waiting for the
// server's reply, so a tick wakes the process once, not twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "backends/sdl/sdl_backend.h"
#include "engine/engine.h"
#include "scenes/scenes.h"
#include "software_play_screen.h"

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifdef __SANITIZE_ADDRESS__
// SDL's X11 video opens D-Bus, whose library keeps a buffer to the process's end (SDL leaves
// dbus_shutdown to the app, which cannot know of D-Bus's other users).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace jade {
namespace {

class X11StillScreen : public testing::SoftwarePlayScreenTest {
 protected:
  void SetUp() override {
    SoftwarePlayScreenTest::SetUp();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = fork();
    ASSERT_GE(xvfb_, 0);
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb (scripts/packages.txt: xvfb) gave no display";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    SoftwarePlayScreenTest::TearDown();
  }
  pid_t xvfb_ = -1;
};

TEST_F(X11StillScreen, TheClocksTickIsPutWithoutWaitingForTheServer) {
  SdlBackend backend(WindowOptions());
  ASSERT_TRUE(backend.ok()) << backend.error();
  ASSERT_EQ(backend.rendererName(), "software");
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(backend.window(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* display = info.info.x11.display;
  Engine engine(&backend);
  RegisterScenes(engine);
  engine.LoadSceneNow("GameScene");
  for (int i = 0; i < 180; ++i) engine.Frame(1.0f / 60);  // dealt and settled

  int ticks = 0;
  for (int i = 0; i < 8 && ticks < 2; ++i) {
    const long before = backend.regionFrames();
    const unsigned long sent = XNextRequest(display);
    backend.CaptureNextFrame();
    engine.Frame(0.25f);
    if (backend.regionFrames() == before || XNextRequest(display) == sent) continue;  // nothing put
    ++ticks;
    // Every request up to the last one answered means the put ended with a round trip.
    EXPECT_LT(LastKnownRequestProcessed(display), XNextRequest(display) - 1) << "tick " << ticks;

    // What the server holds is the frame drawn.
    const std::vector<std::uint32_t>& drawn = backend.capturedPixels();
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.window(), &w, &h);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
    XImage* shown = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    long differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differ += (XGetPixel(shown, x, y) & 0xFFFFFF) != (drawn[static_cast<size_t>(y) * static_cast<size_t>(w) +
                                                                static_cast<size_t>(x)] & 0xFFFFFF);
    XDestroyImage(shown);
    EXPECT_EQ(differ, 0) << "tick " << ticks;
  }
  EXPECT_GE(ticks, 1) << "the clock's change is drawn by region";
}

}  // namespace
}  // namespace jade
