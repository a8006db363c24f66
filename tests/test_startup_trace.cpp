// The start-up trace: a line per milestone, early ones kept until the log has a sink, none after
// the first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "services/startup_trace.h"

namespace jade {
namespace {

// Milestone names in the order their lines were written, and their times.
void ReadTrace(const std::vector<std::string>& lines, std::vector<std::string>& names, std::vector<double>& ms) {
  for (const std::string& line : lines) {
    if (line.rfind("Startup: ", 0) != 0) continue;
    const size_t unit = line.rfind(" ms");
    const size_t space = line.rfind(' ', unit - 1);
    ASSERT_NE(unit, std::string::npos) << line;
    names.push_back(line.substr(9, space - 9));
    ms.push_back(std::stod(line.substr(space + 1, unit - space - 1)));
  }
}

TEST(StartupTrace, MilestonesInOrderOnceEachUntilTheFirstFrame) {
  StartupTrace::Mark("before the log");
  CapturingLogSink log;
  StartupTrace::Mark("scene");
  StartupTrace::Mark("frame stepped");
  StartupTrace::Mark("frame stepped");  // every frame until one is on screen
  EXPECT_FALSE(StartupTrace::Done());
  StartupTrace::FirstFrame("MainScene");
  EXPECT_TRUE(StartupTrace::Done());
  StartupTrace::Mark("later");
  StartupTrace::FirstFrame("MainScene");  // another window's first frame still says so

  std::vector<std::string> names;
  std::vector<double> ms;
  ReadTrace(log.Lines(), names, ms);
  EXPECT_EQ(names, (std::vector<std::string>{"before the log", "scene", "frame stepped", "first frame on screen"}));
  for (size_t i = 0; i < ms.size(); ++i) {
    EXPECT_GT(ms[i], 0);
    if (i > 0) {
      EXPECT_GE(ms[i], ms[i - 1]);
    }
  }
  int firstFrameLines = 0;
  for (const std::string& line : log.Lines())
    if (line.rfind("First frame on screen ", 0) == 0) {
      ++firstFrameLines;
      EXPECT_NE(line.find(" ms after the process started (MainScene)"), std::string::npos) << line;
    }
  EXPECT_EQ(firstFrameLines, 2);
}

}  // namespace
}  // namespace jade
