#pragma once
#include <string_view>

namespace jade {

// Where the start-up's time goes: "Startup: <milestone> <ms> ms" lines in the debug log, counted
// from the process's start, until the first frame is on screen. Later marks write nothing; marks
// made before the log has a sink are written with the first mark after it has one.
class StartupTrace {
 public:
  // Milliseconds since the process began; negative where unknown. The kernel keeps the start in
  // clock ticks (10 ms), so every time reads up to a tick high; the steps between marks are exact.
  static double MsSinceProcessStart();
  static void Mark(std::string_view milestone);
  // A first frame is on screen: writes "First frame on screen N ms after the process started
  // (scene)" (each backend's first frame does) and ends the trace.
  static void FirstFrame(std::string_view scene);
  static bool Done();
};

}  // namespace jade
