// The SDL backend's desktop side on the dummy video driver: keys and typed text as real SDL events,
// the window's place, size and full screen as a listener sees them, and a place that is on no
// display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/input.h"
#include "backends/sdl/sdl_backend.h"

namespace jade {
namespace {

void DefaultDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
}

SdlOptions Windowed(int w, int h) {
  SdlOptions o;
  o.width = w;
  o.height = h;
  o.frameCap = 0;
  o.audio = false;
  return o;
}

void PushKey(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  SDL_PushEvent(&e);
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

TEST(DesktopWindow, KeysArriveByNameWithTheirModifiersAndTextAsTyped) {
  DefaultDrivers();
  SdlBackend backend(Windowed(320, 200));
  ASSERT_TRUE(backend.ok()) << backend.error();
  Input::Reset();
  PushKey(SDLK_h, SDL_SCANCODE_H);
  PushKey(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_RSHIFT);
  PushKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);   // a modifier alone is no key
  PushKey(SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT);     // the '?' key: a key without a name
  PushText("?");
  PushKey(SDLK_s, SDL_SCANCODE_S, KMOD_NONE, 1);            // held down: not a new press
  PushKey(0x0440, SDL_SCANCODE_H);                          // 'р' on a Cyrillic layout, the H key
  PushKey(SDLK_F1, SDL_SCANCODE_F1, KMOD_NUM);              // Num Lock is no modifier of a key
  PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  backend.PollInput();
  const std::vector<KeyPress> want = {{Key::H, kModNone},   {Key::Z, kModCtrl | kModShift}, {Key::Other, kModShift},
                                      {Key::H, kModNone},   {Key::F1, kModNone},            {Key::Escape, kModNone}};
  ASSERT_EQ(Input::keysDown().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Input::keysDown()[i].key, want[i].key) << i;
    EXPECT_EQ(Input::keysDown()[i].mods, want[i].mods) << i;
  }
  EXPECT_EQ(Input::textInput(), "?");
  EXPECT_TRUE(Input::GetBackKeyDown());
  EXPECT_TRUE(Input::GetKeyDown(Key::Z, kModCtrl | kModShift));
  EXPECT_FALSE(Input::GetKeyDown(Key::Z, kModCtrl));
  Input::EndFrame();
  EXPECT_TRUE(Input::keysDown().empty());
  EXPECT_TRUE(Input::textInput().empty());
}

// F11 toggles full screen; the listener hears every change, and the windowed place and size are
// kept while full screen, so the way back (and the next start) restores them.
TEST(DesktopWindow, FullScreenKeepsTheWindowedGeometryAndTellsTheListener) {
  DefaultDrivers();
  SdlOptions o = Windowed(640, 400);
  o.hasPosition = true;
  o.x = 40;
  o.y = 30;
  SdlBackend backend(o);
  ASSERT_TRUE(backend.ok()) << backend.error();
  const WindowState start = backend.windowState();
  EXPECT_EQ(start, (WindowState{40, 30, true, 640, 400, false}));
  std::vector<WindowState> heard;
  backend.SetWindowStateListener([&](const WindowState& s) { heard.push_back(s); });

  PushKey(SDLK_F11, SDL_SCANCODE_F11);
  backend.PollInput();
  EXPECT_TRUE(backend.fullscreen());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), (WindowState{40, 30, true, 640, 400, true}));
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  EXPECT_EQ(backend.drawableWidth(), mode.w) << "full screen covers the display";
  Input::EndFrame();

  PushKey(SDLK_F11, SDL_SCANCODE_F11);
  backend.PollInput();
  EXPECT_FALSE(backend.fullscreen());
  EXPECT_EQ(backend.windowState(), start);
  EXPECT_EQ(heard.back(), start);
  int w = 0, h = 0;
  SDL_GetWindowSize(backend.window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  Input::EndFrame();

  // A resize by the player is heard too.
  SDL_SetWindowSize(backend.window(), 500, 300);
  backend.PollInput();
  EXPECT_EQ(heard.back(), (WindowState{40, 30, true, 500, 300, false}));
  Input::EndFrame();
}

TEST(DesktopWindow, StartsFullScreenOrCentredWhenTheStoredPlaceIsOnNoDisplay) {
  DefaultDrivers();
  {
    SdlOptions o = Windowed(640, 400);
    o.fullscreen = true;
    SdlBackend backend(o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    EXPECT_TRUE(backend.fullscreen());
    EXPECT_TRUE(backend.windowState().fullscreen);
    EXPECT_EQ(backend.windowState().width, 640) << "the windowed size is kept for the way back";
    backend.SetFullscreen(false);
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.window(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
  }
  {
    SdlOptions o = Windowed(640, 400);
    o.hasPosition = true;
    o.x = 50000;
    o.y = -50000;
    SdlBackend backend(o);
    ASSERT_TRUE(backend.ok()) << backend.error();
    int x = 0, y = 0;
    SDL_GetWindowPosition(backend.window(), &x, &y);
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    EXPECT_EQ(x, display.x + (display.w - 640) / 2);
    EXPECT_EQ(y, display.y + (display.h - 400) / 2);
  }
}

}  // namespace
}  // namespace jade
