#include "layouts/layout_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "board/board_state.h"
#include "board/free_rule.h"

namespace jade {

namespace {

constexpr float kOverlapTolerance = 1e-3f;  // tiles that exactly touch do not overlap

// to_chars writes no terminator, so the string is cut at the returned end. A value too long for
// the buffer gives "?".
std::string Num(float v, int decimals = 2) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Keeps a report readable when one fault repeats over a whole board.
class FailureList {
 public:
  explicit FailureList(std::vector<std::string>& out) : out_(out) {}
  // Counts by kind, not by text: five overlaps give three messages and later one line "... and 2
  // more".
  void Add(const std::string& kind, std::string text) {
    int& n = counts_[kind];
    if (n++ < 3) out_.push_back(std::move(text));
  }
  // The totals are known only after the last Add, so the summary lines are written here, sorted by
  // kind as the map is. The vector must outlive this object and is incomplete until it is
  // destroyed.
  ~FailureList() {
    for (auto& [kind, n] : counts_)
      if (n > 3) out_.push_back("... and " + std::to_string(n - 3) + " more: " + kind);
  }

 private:
  std::vector<std::string>& out_;
  std::map<std::string, int> counts_;
};

Bounds Union(const Bounds& a, const Bounds& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), 0},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), 0}};
}

// A tile record of the file, in document order.
struct Placed {
  Vec3 rest;
  int layer = 0;
  int s = 0;
  std::string face;
};

std::string TileName(int i, const Placed& p) {
  return "tile " + std::to_string(i) + " (" + Num(p.rest.x) + ", " + Num(p.rest.y) + ", layer " +
         std::to_string(p.layer) + ")";
}

std::string ShapeKey(const std::vector<Placed>& tiles) {
  float minX = 0, minY = 0;
  bool first = true;
  for (const Placed& p : tiles) {
    Vec3 v = p.rest;
    minX = first ? v.x : std::min(minX, v.x);
    minY = first ? v.y : std::min(minY, v.y);
    first = false;
  }
  std::vector<std::string> parts;
  for (const Placed& p : tiles) {
    Vec3 v = p.rest;
    parts.push_back(std::to_string(p.layer) + ":" + Num(v.x - minX) + ":" + Num(v.y - minY));
  }
  std::sort(parts.begin(), parts.end());
  std::string key;
  for (auto& s : parts) key += s + ";";
  return key;
}

void CheckPlaces(const std::vector<Placed>& tiles, const LayoutCheckSettings& st, FailureList& fail) {
  const float w = st.tileSize.x, h = st.tileSize.y;
  const int n = static_cast<int>(tiles.size());
  std::vector<char> supported(n, 0);
  for (int i = 0; i < n; ++i) {
    const Placed& a = tiles[i];
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const Placed& b = tiles[j];
      const float dx = std::fabs(a.rest.x - b.rest.x);
      const float dy = std::fabs(a.rest.y - b.rest.y);
      const float overlapX = w - dx, overlapY = h - dy;
      const bool facesOverlap = overlapX > kOverlapTolerance && overlapY > kOverlapTolerance;
      if (a.layer == b.layer && i < j && facesOverlap)
        fail.Add("overlapping tiles of one layer",
                 TileName(i, tiles[i]) + " and " + TileName(j, tiles[j]) + " overlap on their layer");
      if (a.layer > b.layer && facesOverlap && tiles[i].s <= tiles[j].s)
        fail.Add("upper tiles drawn under lower ones",
                 TileName(i, tiles[i]) + " is drawn under " + TileName(j, tiles[j]) + " below it");
      if (a.layer == b.layer + 1) {
        // The game's own cover test decides what counts as lying on a tile.
        const bool covers = rules::Covers(TileBox(a.rest), TileBox(b.rest));
        if (covers) supported[i] = 1;
        if (covers && std::min(overlapX, overlapY) < st.borderOverlap)
          fail.Add("bordering tiles that count as covering",
                   TileName(i, tiles[i]) + " only borders " + TileName(j, tiles[j]) +
                       " but its box counts as covering it");
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (tiles[i].layer > 0 && !supported[i])
      fail.Add("floating tiles", TileName(i, tiles[i]) + " lies on nothing of the layer below");
}

}  // namespace

LayoutCheckReport CheckLayout(std::string name, std::string_view xmlText, const LayoutCheckSettings& st) {
  LayoutCheckReport report;
  report.name = std::move(name);
  LayoutReadResult read = ParseLayout(xmlText);
  if (!read) {
    report.failures.push_back(read.error);
    return report;
  }
  const LayoutData& data = *read.layout;
  report.layers = data.layers;
  report.tiles = data.TileCount();
  if (data.layerElements.empty()) report.failures.push_back("no <layer> element");
  if (report.tiles == 0) report.failures.push_back("no <tile> element");
  if (!report.failures.empty()) return report;

  std::vector<Placed> tiles;
  for (const LayoutLayerRecord& layer : data.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) tiles.push_back({{rec.x, rec.y, 0}, layer.id, rec.s, rec.type});

  {
    FailureList fail(report.failures);
    std::map<std::string, int> faceCounts;
    for (const Placed& p : tiles) ++faceCounts[p.face];
    for (auto& [face, count] : faceCounts)
      if (count % 2 != 0)
        fail.Add("faces with an odd count", "face " + face + " appears " + std::to_string(count) + " times");
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
      if (tiles[i].s >= st.orderLimit)
        fail.Add("drawing orders too high", TileName(i, tiles[i]) + ": s " + std::to_string(tiles[i].s) +
                                                " is not below " + std::to_string(st.orderLimit));
    CheckPlaces(tiles, st, fail);

    std::vector<Bounds> footprints;
    for (const Placed& p : tiles) {
      const Vec3 v = p.rest;
      footprints.push_back(TileFootprint(v, st.tileSize, st.slab));
      report.centres = footprints.size() == 1 ? Bounds{v, v} : Union(report.centres, {v, v});
      report.faces = footprints.size() == 1 ? footprints.back() : Union(report.faces, footprints.back());
    }
    for (const LayoutCheckSettings::Screen& screen : st.screens) {
      const PlayScreenFit fit = FitPlayScreen(screen.width, screen.height, footprints);
      report.fits.push_back({screen, fit.cameraSize});
      const std::string on = std::to_string(screen.width) + "x" + std::to_string(screen.height);
      if (fit.cameraSize <= 0) {
        fail.Add("board outside the view", "the board cannot be fitted on " + on);
        continue;
      }
      if (fit.cameraSize > st.maxFittedSize)
        fail.Add("fit too large", "fitted camera size " + Num(fit.cameraSize) + " on " + on + " is above " +
                                      Num(st.maxFittedSize) + ": the tiles get too small");
      // The fit's own promise, in window pixels: every tile inside the window, none under the HUD.
      const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
      const float ppu = h / (2 * fit.cameraSize);
      // The camera looks at the window's centre.
      const auto inWindow = [&](const Bounds& b) {
        return Bounds{{0.5f * w + b.min.x * ppu, 0.5f * h + b.min.y * ppu, 0},
                      {0.5f * w + b.max.x * ppu, 0.5f * h + b.max.y * ppu, 0}};
      };
      const Bounds f = inWindow(report.faces);
      if (f.min.x < 0 || f.max.x > w || f.min.y < 0 || f.max.y > h)
        fail.Add("board outside the view", "the board does not fit on " + on + ": faces x " + Num(f.min.x, 0) +
                                               ".." + Num(f.max.x, 0) + " y " + Num(f.min.y, 0) + ".." +
                                               Num(f.max.y, 0) + " px");
      for (int i = 0; i < kHudItemCount; ++i) {
        const Rect r = fit.WindowRect(static_cast<HudItem>(i), screen.width, screen.height);
        for (const Bounds& footprint : footprints) {
          const Bounds t = inWindow(footprint);
          if (t.min.x < r.x + r.width && r.x < t.max.x && t.min.y < r.y + r.height && r.y < t.max.y) {
            fail.Add("board under the HUD", "on " + on + " HUD item " + std::to_string(i) + " lies over a tile");
            break;
          }
        }
      }
    }

    // In document order, so that the clearing order names the tiles by their records.
    BoardState board = DealOf(data);
    SortFileOrder(board);
    report.solve = SolveBoard(board, st.maxSolverStates);
    if (report.solve.gaveUp)
      fail.Add("not cleared", "not proven clearable: the search stopped after " +
                                  std::to_string(report.solve.states) + " positions");
    else if (!report.solve.cleared)
      fail.Add("not cleared", "cannot be cleared in pairs of identical faces (" +
                                  std::to_string(report.solve.states) + " positions searched)");
  }
  report.shapeKey = ShapeKey(tiles);
  return report;
}

std::string FormatReport(const LayoutCheckReport& r, bool withOrder) {
  std::string out = r.name + ": " + std::to_string(r.tiles) + " tiles, " + std::to_string(r.layers) + " layers";
  // A failed build leaves a tile count but no fits and no centres, so both conditions are needed.
  if (r.tiles > 0 && !r.fits.empty()) {
    out += ", centres x " + Num(r.centres.min.x) + ".." + Num(r.centres.max.x) + " y " + Num(r.centres.min.y) +
           ".." + Num(r.centres.max.y) + ", fit";
    for (const LayoutFit& f : r.fits)
      out += " " + Num(f.size) + " (" + std::to_string(f.screen.width) + "x" + std::to_string(f.screen.height) + ")";
  }
  out += r.ok() ? ": OK" : ": FAIL";
  if (r.solve.cleared) out += " (cleared, " + std::to_string(r.solve.states) + " positions searched)";
  out += "\n";
  for (const std::string& f : r.failures) out += "  " + f + "\n";
  // The order is printed even when another check failed, as pairs such as 3+17.
  if (withOrder && r.solve.cleared) {
    out += "  order:";
    for (auto [a, b] : r.solve.order) out += " " + std::to_string(a) + "+" + std::to_string(b);
    out += "\n";
  }
  return out;
}

}  // namespace jade
