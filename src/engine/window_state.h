#pragma once

namespace jade {

// A desktop window's place and size as the player left it: the windowed geometry in window
// coordinates (kept while full screen, so leaving full screen restores it) and the full-screen
// flag.
struct WindowState {
  int x = 0, y = 0;
  bool hasPosition = false;  // false: let the system place it (centred)
  int width = 1280, height = 800;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

}  // namespace jade
