// jade_layout_gen: turns the shape drawings in tools/layouts/shapes/ into the layout files
// assets/Shapes/ShapeN.xml, dealing the faces so that every board can be cleared.
//
//   jade_layout_gen <shapes folder> <output folder> [NN ...]
//
// A drawing "NN-name.txt" becomes "ShapeNN.xml" (leading zeros dropped). Optional numbers limit
// the run to those shapes. The output depends only on the drawings: same bytes on every run.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "board/faces.h"
#include "board/free_rule.h"

namespace fs = std::filesystem;
using namespace jade;

namespace {

// Half a tile across and half a tile down, in thousandths of a world unit.
constexpr int kHalfWidth = 410;
constexpr int kHalfHeight = 500;
// Each layer up is drawn this far up and left, so the slab of the tile below shows.
constexpr int kStackX = -60;
constexpr int kStackY = 60;
constexpr int kMaxDealAttempts = 200;

// A small generator of our own: the deal must not change with the standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in 0..n-1 (rejection keeps it unbiased).
  size_t Below(size_t n) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t v;
    do v = Next();
    while (v >= limit);
    return static_cast<size_t>(v % n);
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(i)]);
  }

 private:
  uint64_t state_;
};

struct GridTile {
  int layer;
  int col, row;  // top-left cell of the tile's 2x2 block; a cell is half a tile
};

struct Shape {
  int number = -1;
  std::string name;
  fs::path source;
  uint64_t seed = 1;
  std::vector<GridTile> tiles;
  int layers = 0;
};

[[noreturn]] void Fail(const fs::path& file, int line, const std::string& what) {
  throw std::runtime_error(file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
}

// Every tile is a 2x2 block of '#'. Blocks never overlap, so the first unclaimed '#' in reading
// order is always the top-left corner of a block.
void TakeTiles(const std::vector<std::string>& grid, const std::vector<int>& lineNumbers, int layer,
               const fs::path& file, std::vector<GridTile>& out) {
  std::vector<std::string> g = grid;
  auto filled = [&](size_t r, size_t c) { return r < g.size() && c < g[r].size() && g[r][c] == '#'; };
  for (size_t r = 0; r < g.size(); ++r)
    for (size_t c = 0; c < g[r].size(); ++c) {
      if (g[r][c] != '#') continue;
      if (!filled(r, c + 1) || !filled(r + 1, c) || !filled(r + 1, c + 1))
        Fail(file, lineNumbers[r], "column " + std::to_string(c + 1) + ": a tile is a 2x2 block of '#'");
      g[r][c] = g[r][c + 1] = g[r + 1][c] = g[r + 1][c + 1] = '.';
      out.push_back({layer, static_cast<int>(c), static_cast<int>(r)});
    }
}

Shape ReadShape(const fs::path& file) {
  Shape shape;
  shape.source = file;
  const std::string stem = file.stem().string();
  auto dash = stem.find('-');
  int number = -1;
  auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), number);
  if (ec != std::errc() || dash == std::string::npos || end != stem.data() + dash || number < 0)
    Fail(file, 0, "the file name must be NN-name.txt");
  shape.number = number;
  shape.name = stem.substr(dash + 1);

  std::ifstream in(file);
  if (!in) Fail(file, 0, "cannot read");
  std::vector<std::string> grid;
  std::vector<int> lineNumbers;
  int layer = -1, lineNo = 0;
  auto flush = [&] {
    if (layer >= 0) TakeTiles(grid, lineNumbers, layer, file, shape.tiles);
    grid.clear();
    lineNumbers.clear();
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    if (line.rfind("seed ", 0) == 0) {
      std::string v = line.substr(5);
      auto [e, err] = std::from_chars(v.data(), v.data() + v.size(), shape.seed);
      if (err != std::errc() || e != v.data() + v.size()) Fail(file, lineNo, "bad seed");
      continue;
    }
    if (line == "layer") {
      flush();
      ++layer;
      continue;
    }
    if (layer < 0) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      Fail(file, lineNo, "expected \"seed N\", \"layer\" or a ';' comment");
    }
    if (line.find_first_not_of(" .#") != std::string::npos) Fail(file, lineNo, "a drawing holds only ' ', '.' and '#'");
    grid.push_back(line);
    lineNumbers.push_back(lineNo);
  }
  flush();
  shape.layers = layer + 1;
  if (shape.tiles.empty()) Fail(file, 0, "no tiles");
  return shape;
}

// Thousandths of a world unit as the shortest exact decimal text ("-1.025", "0.5", "3").
std::string Milli(int v) {
  std::string sign = v < 0 ? "-" : "";
  int a = v < 0 ? -v : v;
  std::string text = sign + std::to_string(a / 1000);
  int frac = a % 1000;
  if (frac != 0) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%03d", frac);
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text == "-0" ? "0" : text;
}

struct PlacedTile {
  GridTile grid;
  int x = 0, y = 0;  // thousandths
  int s = 0;
  std::string type;
};

std::vector<PlacedTile> Place(const Shape& shape) {
  int minC = INT32_MAX, maxC = INT32_MIN, minR = INT32_MAX, maxR = INT32_MIN;
  for (const GridTile& t : shape.tiles) {
    minC = std::min(minC, t.col), maxC = std::max(maxC, t.col);
    minR = std::min(minR, t.row), maxR = std::max(maxR, t.row);
  }
  std::vector<PlacedTile> placed;
  for (const GridTile& t : shape.tiles) {
    PlacedTile p;
    p.grid = t;
    // Centred on the origin: the camera fit measures the board from there.
    p.x = kHalfWidth * (2 * t.col - minC - maxC) / 2 + kStackX * t.layer;
    p.y = -kHalfHeight * (2 * t.row - minR - maxR) / 2 + kStackY * t.layer;
    placed.push_back(p);
  }
  // Drawing order: higher layers over lower ones. Within a layer a tile covers the slabs of its
  // neighbours to the left and above it. Sorting by row alone would draw a right-hand neighbour
  // half a tile higher under the left tile's slab; col + row orders both of those cases right.
  std::vector<size_t> order(placed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const GridTile &p = placed[a].grid, &q = placed[b].grid;
    if (p.layer != q.layer) return p.layer < q.layer;
    if (p.col + p.row != q.col + q.row) return p.col + p.row < q.col + q.row;
    if (p.row != q.row) return p.row < q.row;
    return p.col < q.col;
  });
  for (size_t k = 0; k < order.size(); ++k) placed[order[k]].s = static_cast<int>(k);
  return placed;
}

float ParseFloat(const std::string& text) {
  float v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Takes the board apart pair by pair with the game's free test, picking free tiles at random,
// and gives each pair one face name. Played forwards, that order clears the board, whatever
// names the game maps the faces to.
bool Deal(std::vector<PlacedTile>& placed, uint64_t seed) {
  BoardState board;
  for (const PlacedTile& p : placed) {
    // The same text the file will hold, read back the way the game reads it.
    const auto n = static_cast<std::uint16_t>(board.places.size());
    board.places.push_back({p.grid.layer, ParseFloat(Milli(p.x)), ParseFloat(Milli(p.y)), 0});
    board.faces.push_back(0);
    board.board.push_back({n, n});
  }
  SortBoardOrder(board);
  Rng rng(seed);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  bool stuck = false;
  while (!board.empty()) {
    std::vector<size_t> open;
    for (size_t k = 0; k < board.size(); ++k)
      if (rules::IsOpen(board, k)) open.push_back(k);
    if (open.size() < 2) {
      stuck = true;
      break;
    }
    size_t a = rng.Below(open.size());
    size_t b = rng.Below(open.size() - 1);
    if (b >= a) ++b;
    pairs.emplace_back(board.board[open[a]].tile, board.board[open[b]].tile);
    board.RemoveAt(open[a], open[b]);
  }
  if (!stuck) {
    // Spread the faces evenly: each face gets the same number of pairs, give or take one.
    std::vector<std::string> faces(kFaceNames.begin(), kFaceNames.end());
    rng.Shuffle(faces);
    std::vector<std::string> perPair;
    for (size_t k = 0; k < pairs.size(); ++k) perPair.push_back(faces[k % faces.size()]);
    rng.Shuffle(perPair);
    for (size_t k = 0; k < pairs.size(); ++k) placed[pairs[k].first].type = placed[pairs[k].second].type = perPair[k];
  }
  return !stuck;
}

std::string ToXml(const Shape& shape, const std::vector<PlacedTile>& placed) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out << "<!-- Made by jade_layout_gen from tools/layouts/shapes/" << shape.source.filename().string()
      << " (" << placed.size() << " tiles): edit the drawing and regenerate. -->\n";
  out << "<set layers=\"" << shape.layers << "\">\n";
  for (int layer = 0; layer < shape.layers; ++layer) {
    std::vector<const PlacedTile*> mine;
    for (const PlacedTile& p : placed)
      if (p.grid.layer == layer) mine.push_back(&p);
    std::sort(mine.begin(), mine.end(), [](const PlacedTile* a, const PlacedTile* b) { return a->s < b->s; });
    out << "  <layer id=\"" << layer << "\">\n";
    for (const PlacedTile* p : mine)
      out << "    <tile x=\"" << Milli(p->x) << "\" y=\"" << Milli(p->y) << "\" s=\"" << p->s << "\" type=\""
          << p->type << "\"/>\n";
    out << "  </layer>\n";
  }
  out << "</set>\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <shapes folder> <output folder> [NN ...]\n", argv[0]);
    return 2;
  }
  try {
    const fs::path shapesDir = argv[1], outDir = argv[2];
    std::set<int> only;
    for (int i = 3; i < argc; ++i) only.insert(std::atoi(argv[i]));
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(shapesDir))
      if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());

    fs::create_directories(outDir);
    std::set<int> seen;
    for (const fs::path& file : files) {
      Shape shape = ReadShape(file);
      if (!seen.insert(shape.number).second) Fail(file, 0, "a second drawing numbered " + std::to_string(shape.number));
      if (!only.empty() && !only.count(shape.number)) continue;
      if (shape.tiles.size() % 2 != 0) Fail(file, 0, std::to_string(shape.tiles.size()) + " tiles: the count must be even");
      std::vector<PlacedTile> placed = Place(shape);
      int attempt = 0;
      // The drawing's seed, the shape's number and the attempt: layouts with the same seed still
      // get different deals, and a stuck deal moves on to the next seed.
      auto dealSeed = [&] {
        return shape.seed * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(shape.number) * 1000003u +
               static_cast<uint64_t>(attempt);
      };
      while (!Deal(placed, dealSeed()))
        if (++attempt == kMaxDealAttempts) Fail(file, 0, "no deal found: the shape cannot be taken apart in pairs");
      const fs::path outFile = outDir / ("Shape" + std::to_string(shape.number) + ".xml");
      std::ofstream(outFile, std::ios::binary) << ToXml(shape, placed);
      std::printf("%-22s -> %s: %zu tiles, %d layers%s\n", file.filename().string().c_str(),
                  outFile.filename().string().c_str(), placed.size(), shape.layers,
                  attempt ? (", deal attempt " + std::to_string(attempt + 1)).c_str() : "");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jade_layout_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
