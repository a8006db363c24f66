#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "board/layout_file.h"
#include "board/layout_solver.h"
#include "game/play_fit.h"

namespace jade {

struct LayoutCheckSettings {
  Vec2 tileSize = kTileFace;
  // An upper tile whose faces overlap a lower one by less than this on an axis only borders it;
  // its box must then not count as covering.
  float borderOverlap = 0.2f;
  int orderLimit = 900;  // flying and boxed tiles are drawn at 900 and above
  // The play screen's fit is checked on these screens, with the camera at the origin.
  struct Screen {
    int width, height;
  };
  std::vector<Screen> screens{{480, 800}, {1280, 800}};
  float maxFittedSize = 7.5f;  // above this the tiles get too small to read, and zoom caps here
  float slab = kTileSlab;  // the tile art's thickness on the right and bottom
  long maxSolverStates = 1'000'000;
};

struct LayoutFit {
  LayoutCheckSettings::Screen screen;
  float size = 0;  // the fitted orthographic size (half the visible height)
};

struct LayoutCheckReport {
  std::string name;
  std::vector<std::string> failures;  // empty: the layout passes
  int tiles = 0;
  int layers = 0;
  // Tile centres (rest positions), and the faces with their slab.
  Bounds centres;
  Bounds faces;
  std::vector<LayoutFit> fits;
  SolveResult solve;
  // The places of all tiles, independent of faces, order and translation: equal keys, same shape.
  std::string shapeKey;

  bool ok() const { return failures.empty(); }
};

// Reads the layout as the board value the game deals from it and runs every check: file format,
// pairs, drawing order, overlaps, covering, the play screen's fit, and a clearing order found with
// the game's free rule.
LayoutCheckReport CheckLayout(std::string name, std::string_view xmlText, const LayoutCheckSettings& settings = {});

// One report as text: a summary line, the failures, and the clearing order when there is one.
std::string FormatReport(const LayoutCheckReport& report, bool withOrder);

}  // namespace jade
