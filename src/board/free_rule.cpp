#include "board/free_rule.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/log.h"

namespace jade::rules {

namespace {

// The free test itself, whatever finds the candidates: `covered(box)` tells whether a tile of the
// layer above overlaps the box, `beside(point)` whether a tile of the tile's own layer other than
// itself holds the point.
template <class Covered, class Beside>
Verdict JudgeWith(Vec3 rest, const Bounds& box, Covered covered, Beside beside) {
  if (covered(box)) return Verdict::ClosedAbove;
  const std::array<Vec3, 4> probe = SideProbes(rest);
  // The right side is probed only when the left one is blocked.
  const bool left = beside(probe[0]) || beside(probe[1]);
  return !left || !(beside(probe[2]) || beside(probe[3])) ? Verdict::Open : Verdict::ClosedSide;
}

// A cell about as large as the largest box; a size with no usable inverse falls back.
float CellSize(float widest, float tile) {
  if (widest > 0 && std::isfinite(1 / widest)) return widest;
  if (tile > 0 && std::isfinite(1 / tile)) return tile;
  return 1;
}

bool Fileable(const Bounds& b) {
  const bool finite =
      std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
  return finite && b.min.x <= b.max.x && b.min.y <= b.max.y;
}

size_t LayerSlot(const std::vector<int>& layers, int layer) {
  return static_cast<size_t>(std::lower_bound(layers.begin(), layers.end(), layer) - layers.begin());
}

// Two tiles match when they share a face, or are both flowers, or both seasons: so a list holds a
// matching pair when a face comes twice or two flowers or two seasons are in it.
class PairFinder {
 public:
  explicit PairFinder(size_t faces) : seen_(faces, 0) {}
  void Reset() {
    ++stamp_;
    flowers_ = seasons_ = 0;
  }
  // True when this face matches one added since the last Reset.
  bool Add(Face face) {
    if (seen_[face] == stamp_) return true;
    seen_[face] = stamp_;
    return (IsFlower(face) && ++flowers_ == 2) || (IsSeason(face) && ++seasons_ == 2);
  }

 private:
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
  int flowers_ = 0, seasons_ = 0;
};

size_t FaceCount(const BoardState& s) {
  Face top = 0;
  for (const BoardEntry& e : s.board) top = std::max(top, s.faces[e.tile]);
  return static_cast<size_t>(top) + 1;
}

bool HoldsMatchingPair(const BoardState& s, const std::vector<size_t>* only) {
  PairFinder pairs(FaceCount(s));
  pairs.Reset();
  const size_t count = only ? only->size() : s.size();
  for (size_t i = 0; i < count; ++i)
    if (pairs.Add(s.FaceAt(only ? (*only)[i] : i))) return true;
  return false;
}

}  // namespace

bool LogEnabled() { return Log::Enabled(); }

void LogVerdict(Verdict v) {
  if (v == Verdict::ClosedAbove)
    Log::Write("Closed above");
  else if (v == Verdict::ClosedSide)
    Log::Write("Closed at side");
}

// ---- The plain walks ----

bool IsOpenAbove(const BoardState& s, size_t k) {
  const Bounds mine = s.BoxAt(k);
  const int above = s.LayerAt(k) + 1;
  for (size_t j = 0; j < s.size(); ++j)
    if (s.LayerAt(j) == above && Covers(s.BoxAt(j), mine)) return false;
  return true;
}

bool EndsStacked(const BoardState& s) { return s.size() == 2 && (!IsOpenAbove(s, 0) || !IsOpenAbove(s, 1)); }

std::optional<size_t> TileAtPosition(const BoardState& s, Vec3 point, int layer) {
  for (size_t j = 0; j < s.size(); ++j)
    if (s.LayerAt(j) == layer && Holds(s.BoxAt(j), point)) return j;
  return std::nullopt;
}

Verdict Judge(const BoardState& s, size_t k) {
  const int layer = s.LayerAt(k);
  return JudgeWith(
      s.RestAt(k), s.BoxAt(k), [&](const Bounds&) { return !IsOpenAbove(s, k); },
      [&](Vec3 q) {
        for (size_t j = 0; j < s.size(); ++j)
          if (j != k && s.LayerAt(j) == layer && Holds(s.BoxAt(j), q)) return true;
        return false;
      });
}

bool IsOpen(const BoardState& s, size_t k) {
  const Verdict v = Judge(s, k);
  LogVerdict(v);
  return v == Verdict::Open;
}

// ---- The index ----

void BoardIndex::Rebuild(const BoardState& s) {
  entries_.clear();
  grids_.clear();
  entries_.reserve(s.size());

  float cellW = 0, cellH = 0;
  std::vector<int> layers;
  Face topFace = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    const Face f = s.FaceAt(k);
    const Bounds box = s.BoxAt(k);
    entries_.push_back({box, s.RestAt(k), s.LayerAt(k), f, s.board[k].tile, IsFlower(f), IsSeason(f), true});
    topFace = std::max(topFace, f);
    if (Fileable(box)) {
      cellW = std::max(cellW, box.max.x - box.min.x);
      cellH = std::max(cellH, box.max.y - box.min.y);
    }
    if (layers.empty() || layers.back() != s.LayerAt(k)) layers.push_back(s.LayerAt(k));
  }
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  // A cell about one box across, so a box meets at most four cells and a point one.
  cellW = CellSize(cellW, kTileSize.x);
  cellH = CellSize(cellH, kTileSize.y);

  // Each layer's extent, then its cells.
  grids_.reserve(layers.size());
  std::vector<size_t> perLayer(layers.size(), 0);
  std::vector<Bounds> extent(layers.size());
  std::vector<bool> any(layers.size(), false);
  for (const Entry& en : entries_) {
    const size_t l = LayerSlot(layers, en.layer);
    ++perLayer[l];
    if (!Fileable(en.box)) continue;
    Bounds& x = extent[l];
    if (!any[l]) {
      x = en.box;
      any[l] = true;
    } else {
      x.min.x = std::min(x.min.x, en.box.min.x);
      x.min.y = std::min(x.min.y, en.box.min.y);
      x.max.x = std::max(x.max.x, en.box.max.x);
      x.max.y = std::max(x.max.y, en.box.max.y);
    }
  }
  size_t cells = 0;
  for (size_t l = 0; l < layers.size(); ++l) {
    Grid g{layers[l], 0, 0, 1 / cellW, 1 / cellH, 1, 1, cells, {}};
    if (any[l]) {
      g.originX = extent[l].min.x;
      g.originY = extent[l].min.y;
      // Tiles far apart would make a sparse grid; coarser cells keep it near the tile count.
      const double limit = 4.0 * static_cast<double>(perLayer[l]) + 16;
      for (;;) {
        const float fx = (extent[l].max.x - g.originX) * g.scaleX;
        const float fy = (extent[l].max.y - g.originY) * g.scaleY;
        if ((static_cast<double>(fx) + 1) * (static_cast<double>(fy) + 1) <= limit) {
          g.columns = static_cast<int>(fx) + 1;
          g.rows = static_cast<int>(fy) + 1;
          break;
        }
        g.scaleX *= 0.5f;
        g.scaleY *= 0.5f;
      }
    }
    cells += static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
    grids_.push_back(std::move(g));
  }

  // Two passes over the entries: count per cell, then fill, so each cell lists ascending entries.
  cellStart_.assign(cells + 1, 0);
  auto forCells = [&](uint32_t e, auto fn) {
    const Entry& en = entries_[e];
    Grid& g = grids_[LayerSlot(layers, en.layer)];
    if (!Fileable(en.box)) return fn(g, nullptr);
    const int x0 = static_cast<int>((en.box.min.x - g.originX) * g.scaleX);
    const int x1 = static_cast<int>((en.box.max.x - g.originX) * g.scaleX);
    const int y0 = static_cast<int>((en.box.min.y - g.originY) * g.scaleY);
    const int y1 = static_cast<int>((en.box.max.y - g.originY) * g.scaleY);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) fn(g, &cellStart_[g.Cell(x, y)]);
  };
  for (uint32_t e = 0; e < entries_.size(); ++e)
    forCells(e, [&](Grid&, uint32_t* cell) {
      if (cell) ++cell[1];
    });
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellEntries_.resize(cellStart_[cells]);
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (uint32_t e = 0; e < entries_.size(); ++e)
    forCells(e, [&](Grid& g, uint32_t* cell) {
      if (cell)
        cellEntries_[fill[static_cast<size_t>(cell - cellStart_.data())]++] = e;
      else
        g.loose.push_back(e);
    });

  // The tiles of each face, and the flowers and the seasons, in board order.
  const size_t faces = entries_.empty() ? 0 : static_cast<size_t>(topFace) + 1;
  faceStart_.assign(faces + 1, 0);
  for (const Entry& en : entries_) ++faceStart_[en.face + 1u];
  for (size_t f = 0; f < faces; ++f) faceStart_[f + 1] += faceStart_[f];
  faceEntries_.resize(entries_.size());
  std::vector<uint32_t> next(faceStart_.begin(), faceStart_.end() - 1);
  flowers_.clear();
  seasons_.clear();
  for (uint32_t e = 0; e < entries_.size(); ++e) {
    faceEntries_[next[entries_[e].face]++] = e;
    if (entries_[e].flower) flowers_.push_back(e);
    if (entries_[e].season) seasons_.push_back(e);
  }
}

void BoardIndex::SetPresent(std::uint16_t tile, bool present) {
  for (Entry& e : entries_)
    if (e.tile == tile) e.present = present;
}

const BoardIndex::Grid* BoardIndex::GridOf(int layer) const {
  auto it = std::lower_bound(grids_.begin(), grids_.end(), layer,
                             [](const Grid& g, int l) { return g.layer < l; });
  return it != grids_.end() && it->layer == layer ? &*it : nullptr;
}

// Calls visit(entry) for the present entries filed in the cells the box meets (a point is
// a box of no size) and for the layer's loose ones, until it returns true. An entry filed in
// several of those cells may be visited more than once.
template <class Visit>
bool BoardIndex::AnyNear(const Grid& g, const Bounds& box, Visit visit) const {
  for (uint32_t e : g.loose)
    if (entries_[e].present && visit(entries_[e])) return true;
  // The same arithmetic that filed the boxes: it keeps order, so a box or point that meets a
  // filed box meets one of its cells. Everything outside the grid meets no filed box.
  float fx0 = (box.min.x - g.originX) * g.scaleX, fx1 = (box.max.x - g.originX) * g.scaleX;
  float fy0 = (box.min.y - g.originY) * g.scaleY, fy1 = (box.max.y - g.originY) * g.scaleY;
  if (fx0 > fx1) std::swap(fx0, fx1);
  if (fy0 > fy1) std::swap(fy0, fy1);
  if (!(fx1 >= 0 && fx0 < static_cast<float>(g.columns) && fy1 >= 0 && fy0 < static_cast<float>(g.rows)))
    return false;
  const int x0 = fx0 > 0 ? static_cast<int>(fx0) : 0;
  const int y0 = fy0 > 0 ? static_cast<int>(fy0) : 0;
  const int x1 = fx1 < static_cast<float>(g.columns - 1) ? static_cast<int>(fx1) : g.columns - 1;
  const int y1 = fy1 < static_cast<float>(g.rows - 1) ? static_cast<int>(fy1) : g.rows - 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const size_t c = g.Cell(x, y);
      for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
        const Entry& en = entries_[cellEntries_[k]];
        if (en.present && visit(en)) return true;
      }
    }
  return false;
}

Verdict BoardIndex::Judge(int layer, Vec3 rest, const Bounds& box, const Entry* self) const {
  const Grid* above = GridOf(layer + 1);
  const Grid* own = GridOf(layer);
  return JudgeWith(
      rest, box,
      [&](const Bounds& mine) {
        return above && AnyNear(*above, mine, [&](const Entry& e) { return Covers(e.box, mine); });
      },
      [&](Vec3 q) {
        return own && AnyNear(*own, Bounds{q, q}, [&](const Entry& e) { return &e != self && Holds(e.box, q); });
      });
}

Verdict BoardIndex::JudgeEntry(size_t entry) const {
  const Entry& en = entries_[entry];
  return Judge(en.layer, en.rest, en.box, &en);
}

bool BoardIndex::IsOpen(size_t entry) const {
  const Verdict v = JudgeEntry(entry);
  LogVerdict(v);
  return v == Verdict::Open;
}

bool BoardIndex::IsOpenAt(int layer, Vec3 rest) const {
  const Verdict v = Judge(layer, rest, TileBox(rest), nullptr);
  LogVerdict(v);
  return v == Verdict::Open;
}

std::optional<std::pair<size_t, size_t>> BoardIndex::SearchOpenPair() const {
  // Every tile is judged at most once; the log still gets a line each time the search meets a
  // closed tile, as often as the plain walk over the board would meet it.
  const bool logging = Log::Enabled();
  constexpr uint8_t kUnknown = 0xff;
  std::vector<uint8_t> known(entries_.size(), kUnknown);
  auto verdict = [&](uint32_t e) {
    if (known[e] == kUnknown) known[e] = static_cast<uint8_t>(JudgeEntry(e));
    return static_cast<Verdict>(known[e]);
  };
  for (uint32_t a = 0; a < entries_.size(); ++a) {
    const Entry& ea = entries_[a];
    if (!ea.present) continue;
    if (Verdict v = verdict(a); v != Verdict::Open) {
      if (logging) LogVerdict(v);
      continue;
    }
    // The tiles matching a in board order: its face's, merged with the flowers or the seasons.
    const uint32_t* same = faceEntries_.data() + faceStart_[ea.face];
    const uint32_t* sameEnd = faceEntries_.data() + faceStart_[ea.face + 1u];
    const std::vector<uint32_t>* family = ea.flower ? &flowers_ : ea.season ? &seasons_ : nullptr;
    const uint32_t* fam = family ? family->data() : nullptr;
    const uint32_t* famEnd = family ? family->data() + family->size() : nullptr;
    while (same != sameEnd || fam != famEnd) {
      uint32_t b;
      if (fam == famEnd || (same != sameEnd && *same < *fam)) {
        b = *same++;
      } else {
        if (same != sameEnd && *same == *fam) ++same;
        b = *fam++;
      }
      const Entry& eb = entries_[b];
      if (!eb.present || b == a) continue;
      if (Verdict v = verdict(b); v != Verdict::Open) {
        if (logging) LogVerdict(v);
        continue;
      }
      return std::pair<size_t, size_t>{a, b};
    }
  }
  return std::nullopt;
}

std::vector<size_t> BoardIndex::FreeIndices() const {
  const bool logging = Log::Enabled();
  std::vector<size_t> free;
  size_t k = 0;  // the position on the board, which holds the present entries only
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].present) continue;
    const Verdict v = JudgeEntry(e);
    if (v == Verdict::Open)
      free.push_back(k);
    else if (logging)
      LogVerdict(v);
    ++k;
  }
  return free;
}

// ---- On a board ----

std::optional<std::pair<size_t, size_t>> SearchOpenPair(const BoardState& board) {
  return BoardIndex(board).SearchOpenPair();
}

std::vector<size_t> FreeIndices(const BoardState& board) { return BoardIndex(board).FreeIndices(); }

bool DrawPasses(const BoardState& draw, const std::vector<size_t>& freePlaces) {
  return HoldsMatchingPair(draw, &freePlaces);
}

bool DrawCanPass(const BoardState& board, const std::vector<size_t>& freePlaces) {
  return freePlaces.size() >= 2 && HoldsMatchingPair(board, nullptr);
}

int DrawShuffle(BoardState& board, const std::vector<size_t>& freePlaces, int maxDraws,
                const std::function<DrawChoice(const BoardState&)>& choose) {
  // The draws shuffle positions, which are cheap to move, and look the faces up by position; the
  // board takes the draw that stands at the end.
  const size_t n = board.size();
  std::vector<Face> face(n);
  std::vector<std::uint16_t> tileAt(n);
  for (size_t k = 0; k < n; ++k) {
    face[k] = board.FaceAt(k);
    tileAt[k] = board.board[k].tile;
  }
  PairFinder pairs(FaceCount(board));
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<uint32_t> firstPassing;
  BoardState draw;
  int draws = 0;
  while (draws < maxDraws) {
    order = ShuffleList(order);
    ++draws;
    pairs.Reset();
    bool passes = false;
    for (size_t k : freePlaces)
      if (pairs.Add(face[order[k]])) {
        passes = true;
        break;
      }
    if (!passes) continue;
    if (!choose) break;
    if (firstPassing.empty()) firstPassing = order;
    if (draw.places.empty()) draw = board;
    for (size_t k = 0; k < n; ++k) draw.board[k].tile = tileAt[order[k]];
    const DrawChoice c = choose(draw);
    if (c == DrawChoice::Take) {
      firstPassing.clear();
      break;
    }
    if (c == DrawChoice::Stop) break;
  }
  if (!firstPassing.empty()) order = std::move(firstPassing);
  if (draws > 0)
    for (size_t k = 0; k < n; ++k) board.board[k].tile = tileAt[order[k]];
  return draws;
}

}  // namespace jade::rules
