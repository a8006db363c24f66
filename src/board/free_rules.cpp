#include "board/free_rules.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "platform/log.h"

namespace jade::rules {

namespace {

// The free test itself, whatever finds the candidates: `covered(box)` tells whether a tile of the
// layer above overlaps the box, `beside(point)` whether a tile of the tile's own layer other than
// itself contains the point.
template <class Covered, class Beside>
Verdict JudgeWith(const Tile& tile, const Bounds& box, Vec2 tileSize, Covered covered, Beside beside) {
  if (covered(box)) return Verdict::ClosedAbove;
  const Vec3 p = tile.normal_position;
  const float d = kSideProbe * tileSize.x;
  auto blocked = [&](float dx) {
    return beside(p + Vec3(dx, kVerticalProbe, 0)) || beside(p + Vec3(dx, -kVerticalProbe, 0));
  };
  // The right side is probed only when the left one is blocked.
  return !blocked(-d) || !blocked(d) ? Verdict::Open : Verdict::ClosedSide;
}

bool IsFlower(const Tile& t) { return t.group && *t.group == "flower"; }
bool IsSeason(const Tile& t) { return t.group && *t.group == "season"; }

// A cell about as large as the largest box; a size with no usable inverse falls back.
float CellSize(float widest, float tile) {
  if (widest > 0 && std::isfinite(1 / widest)) return widest;
  if (tile > 0 && std::isfinite(1 / tile)) return tile;
  return 1;
}

// Whether a box can be filed in cells: finite, and not inside out (a collider of negative size),
// which would meet boxes outside its own cells.
bool Fileable(const Bounds& b) {
  const bool finite =
      std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
  return finite && b.min.x <= b.max.x && b.min.y <= b.max.y;
}

size_t LayerAt(const std::vector<int>& layers, int layer) {
  return static_cast<size_t>(std::lower_bound(layers.begin(), layers.end(), layer) - layers.begin());
}

// Numbers for face names, equal for equal names.
class FaceNumbers {
 public:
  explicit FaceNumbers(size_t expected) { numbers_.reserve(expected); }
  uint32_t operator()(std::string_view face) {
    return numbers_.try_emplace(face, static_cast<uint32_t>(numbers_.size())).first->second;
  }
  size_t size() const { return numbers_.size(); }

 private:
  std::unordered_map<std::string_view, uint32_t> numbers_;
};

// Two tiles match when they share a face number, or are both flowers, or both seasons: so a list
// holds a matching pair when a number comes twice or two flowers or two seasons are in it.
class PairFinder {
 public:
  explicit PairFinder(size_t faces) : seen_(faces, 0) {}
  void Reset() {
    ++stamp_;
    flowers_ = seasons_ = 0;
  }
  // True when this tile matches one added since the last Reset.
  bool Add(uint32_t face, bool flower, bool season) {
    if (seen_[face] == stamp_) return true;
    seen_[face] = stamp_;
    return (flower && ++flowers_ == 2) || (season && ++seasons_ == 2);
  }

 private:
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
  int flowers_ = 0, seasons_ = 0;
};

bool HoldsMatchingPair(const TileList& tiles, const std::vector<size_t>* only) {
  FaceNumbers faces(64);
  std::vector<uint32_t> number;
  const size_t count = only ? only->size() : tiles.size();
  number.reserve(count);
  for (size_t i = 0; i < count; ++i) number.push_back(faces(tiles[only ? (*only)[i] : i]->type));
  PairFinder pairs(faces.size());
  pairs.Reset();
  for (size_t i = 0; i < count; ++i) {
    const Tile& t = *tiles[only ? (*only)[i] : i];
    if (pairs.Add(number[i], IsFlower(t), IsSeason(t))) return true;
  }
  return false;
}

}  // namespace

// ---- The index ----

void TileIndex::Rebuild(const TileList& tiles, Vec2 tileSize) {
  tileSize_ = tileSize;
  stale_ = false;
  entries_.clear();
  grids_.clear();
  entries_.reserve(tiles.size());

  FaceNumbers faces(64);
  float cellW = 0, cellH = 0;
  std::vector<int> layers;
  for (const TilePtr& t : tiles) {
    const Bounds box = t->restBox();
    entries_.push_back({t, box, t->layer, faces(t->type), IsFlower(*t), IsSeason(*t), true});
    if (Fileable(box)) {
      cellW = std::max(cellW, box.max.x - box.min.x);
      cellH = std::max(cellH, box.max.y - box.min.y);
    }
    if (layers.empty() || layers.back() != t->layer) layers.push_back(t->layer);
  }
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  // A cell about one box across, so a box meets at most four cells and a point one.
  cellW = CellSize(cellW, tileSize.x);
  cellH = CellSize(cellH, tileSize.y);

  // Each layer's extent, then its cells.
  grids_.reserve(layers.size());
  std::vector<size_t> perLayer(layers.size(), 0);
  std::vector<Bounds> extent(layers.size());
  std::vector<bool> any(layers.size(), false);
  for (uint32_t e = 0; e < entries_.size(); ++e) {
    const Entry& en = entries_[e];
    const size_t l = LayerAt(layers, en.layer);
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
    Grid& g = grids_[LayerAt(layers, en.layer)];
    if (!Fileable(en.box)) return fn(g, nullptr);
    const int x0 = static_cast<int>((en.box.min.x - g.originX) * g.scaleX);
    const int x1 = static_cast<int>((en.box.max.x - g.originX) * g.scaleX);
    const int y0 = static_cast<int>((en.box.min.y - g.originY) * g.scaleY);
    const int y1 = static_cast<int>((en.box.max.y - g.originY) * g.scaleY);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        fn(g, &cellStart_[g.Cell(x, y)]);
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

  // The tiles of each face, and the flowers and the seasons, in list order.
  faceStart_.assign(faces.size() + 1, 0);
  for (const Entry& en : entries_) ++faceStart_[en.face + 1];
  for (size_t f = 0; f < faces.size(); ++f) faceStart_[f + 1] += faceStart_[f];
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

void TileIndex::SetPresent(const Tile& tile, bool present) {
  // Every copy: the list's erase takes every copy too.
  for (Entry& e : entries_)
    if (e.tile.get() == &tile) e.present = present;
}

const TileIndex::Grid* TileIndex::GridOf(int layer) const {
  auto it = std::lower_bound(grids_.begin(), grids_.end(), layer,
                             [](const Grid& g, int l) { return g.layer < l; });
  return it != grids_.end() && it->layer == layer ? &*it : nullptr;
}

// Calls visit(entry) for the present entries filed in the cells the box meets (a point is a box
// of no size) and for the layer's loose ones, until it returns true. An entry filed in several of
// those cells may be visited more than once.
template <class Visit>
bool TileIndex::AnyNear(const Grid& g, const Bounds& box, Visit visit) const {
  for (uint32_t e : g.loose)
    if (entries_[e].present && visit(entries_[e])) return true;
  // The same arithmetic that filed the boxes: it keeps order, so a box or point that meets a
  // filed box meets one of its cells. Everything outside the grid meets no filed box. A box
  // inside out meets only filed boxes that span the gap between its edges.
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

Verdict TileIndex::Judge(const Tile& tile, const Bounds& box) const {
  const Grid* above = GridOf(tile.layer + 1);
  const Grid* own = GridOf(tile.layer);
  return JudgeWith(
      tile, box, tileSize_,
      [&](const Bounds& mine) {
        return above && AnyNear(*above, mine, [&](const Entry& e) { return e.box.Intersects(mine); });
      },
      [&](Vec3 q) {
        return own && AnyNear(*own, Bounds{q, q},
                              [&](const Entry& e) { return e.tile.get() != &tile && e.box.Contains(q); });
      });
}

bool TileIndex::IsOpen(const Tile& tile) const {
  const Verdict v = Judge(tile, tile.restBox());
  LogVerdict(v);
  return v == Verdict::Open;
}

TileList TileIndex::SearchOpenPair() const {
  // Every tile is judged at most once; the log still gets a line each time the search meets a
  // closed tile, as often as the plain walk over the list would meet it.
  const bool logging = Log::Enabled();
  constexpr uint8_t kUnknown = 0xff;
  std::vector<uint8_t> known(entries_.size(), kUnknown);
  auto verdict = [&](uint32_t e) {
    if (known[e] == kUnknown) known[e] = static_cast<uint8_t>(Judge(*entries_[e].tile, entries_[e].box));
    return static_cast<Verdict>(known[e]);
  };
  for (uint32_t a = 0; a < entries_.size(); ++a) {
    const Entry& ea = entries_[a];
    if (!ea.present) continue;
    if (Verdict v = verdict(a); v != Verdict::Open) {
      if (logging) LogVerdict(v);
      continue;
    }
    // The tiles matching a in list order: its face's, merged with the flowers or the seasons.
    const uint32_t* same = faceEntries_.data() + faceStart_[ea.face];
    const uint32_t* sameEnd = faceEntries_.data() + faceStart_[ea.face + 1];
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
      if (!eb.present || eb.tile == ea.tile) continue;
      if (Verdict v = verdict(b); v != Verdict::Open) {
        if (logging) LogVerdict(v);
        continue;
      }
      return {ea.tile, eb.tile};
    }
  }
  return {};
}

void TileIndex::Fog(bool fogging, Color selectedColor, Color hintColor) const {
  if (!fogging) {
    for (const Entry& e : entries_)
      if (e.present) e.tile->SetColor(Color::White());
    return;
  }
  // The verdicts do not change between the two passes, which only paint; each pass logs its own.
  const bool logging = Log::Enabled();
  std::vector<Verdict> verdicts(entries_.size(), Verdict::Open);
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].present) continue;
    verdicts[e] = Judge(*entries_[e].tile, entries_[e].box);
    if (verdicts[e] == Verdict::Open) continue;
    if (logging) LogVerdict(verdicts[e]);
    entries_[e].tile->SetColor(kFogColor);
  }
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (!entries_[e].present) continue;
    if (verdicts[e] != Verdict::Open) {
      if (logging) LogVerdict(verdicts[e]);
      continue;
    }
    const Tile& t = *entries_[e].tile;
    Color c = t.color();
    if (!Color::Near(c, Color::White()) && !Color::Near(c, selectedColor) && !Color::Near(c, hintColor))
      t.SetColor(Color::White());
  }
}

std::vector<size_t> TileIndex::FreeIndices() const {
  const bool logging = Log::Enabled();
  std::vector<size_t> free;
  size_t k = 0;  // the position in the board list, which holds the present entries only
  for (const Entry& e : entries_) {
    if (!e.present) continue;
    const Verdict v = Judge(*e.tile, e.box);
    if (v == Verdict::Open)
      free.push_back(k);
    else if (logging)
      LogVerdict(v);
    ++k;
  }
  return free;
}

// ---- On a board list ----

bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles) {
  const Bounds mine = m_tile.restBox();
  const int above = m_tile.layer + 1;
  for (const TilePtr& t : m_tiles)
    if (t->layer == above && t->restBox().Intersects(mine)) return false;
  return true;
}

Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles) {
  for (const TilePtr& t : m_tiles) {
    if (t->layer != m_tile.layer) continue;
    if (t->restBox().Contains(m_position)) return t.get();
  }
  return nullptr;
}

bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize) {
  // One question: walking the list is cheaper than filing it. The boxes of the tile's own layer
  // are taken once, since up to four probes look at them.
  thread_local std::vector<Bounds> beside;
  beside.clear();
  bool gathered = false;
  const Verdict v = JudgeWith(
      tile, tile.restBox(), tileSize,
      [&](const Bounds& mine) {
        return std::any_of(tiles.begin(), tiles.end(), [&](const TilePtr& t) {
          return t->layer == tile.layer + 1 && t->restBox().Intersects(mine);
        });
      },
      [&](Vec3 q) {
        if (!gathered)
          for (const TilePtr& t : tiles)
            if (t->layer == tile.layer && t.get() != &tile) beside.push_back(t->restBox());
        gathered = true;
        return std::any_of(beside.begin(), beside.end(), [&](const Bounds& b) { return b.Contains(q); });
      });
  LogVerdict(v);
  return v == Verdict::Open;
}

TileList SearchOpenPair(const TileList& tiles, Vec2 tileSize) {
  return TileIndex(tiles, tileSize).SearchOpenPair();
}

void Fog(const TileList& tiles, bool fogging, Color selectedColor, Color hintColor, Vec2 tileSize) {
  if (!fogging) {
    for (const TilePtr& t : tiles) t->SetColor(Color::White());
    return;
  }
  TileIndex(tiles, tileSize).Fog(fogging, selectedColor, hintColor);
}

std::vector<size_t> FreeIndices(const TileList& tiles, Vec2 tileSize) {
  return TileIndex(tiles, tileSize).FreeIndices();
}

bool DrawPasses(const TileList& draw, const std::vector<size_t>& freePlaces) {
  return HoldsMatchingPair(draw, &freePlaces);
}

bool DrawCanPass(const TileList& tiles, const std::vector<size_t>& freePlaces) {
  return freePlaces.size() >= 2 && HoldsMatchingPair(tiles, nullptr);
}

int DrawShuffle(TileList& tiles, const std::vector<size_t>& freePlaces, int maxDraws,
                const std::function<DrawChoice(const TileList&)>& choose) {
  // The draws shuffle tile numbers, which are cheap to move, and look the faces up by number; the
  // list takes the draw that stands at the end, as if the tiles themselves had been shuffled.
  FaceNumbers faces(64);
  std::vector<uint32_t> face;
  std::vector<uint8_t> flower, season;
  face.reserve(tiles.size());
  for (const TilePtr& t : tiles) {
    face.push_back(faces(t->type));
    flower.push_back(IsFlower(*t));
    season.push_back(IsSeason(*t));
  }
  PairFinder pairs(faces.size());
  std::vector<uint32_t> order(tiles.size());
  std::iota(order.begin(), order.end(), 0u);
  std::vector<uint32_t> firstPassing;
  TileList draw;
  int draws = 0;
  while (draws < maxDraws) {
    order = ShuffleList(order);
    ++draws;
    pairs.Reset();
    bool passes = false;
    for (size_t k : freePlaces) {
      const uint32_t j = order[k];
      if (pairs.Add(face[j], flower[j], season[j])) {
        passes = true;
        break;
      }
    }
    if (!passes) continue;
    if (!choose) break;
    if (firstPassing.empty()) firstPassing = order;
    draw.clear();
    for (uint32_t j : order) draw.push_back(tiles[j]);
    const DrawChoice c = choose(draw);
    if (c == DrawChoice::Take) {
      firstPassing.clear();
      break;
    }
    if (c == DrawChoice::Stop) break;
  }
  if (!firstPassing.empty()) order = std::move(firstPassing);
  if (draws > 0) {
    TileList dealt;
    dealt.reserve(tiles.size());
    for (uint32_t j : order) dealt.push_back(std::move(tiles[j]));
    tiles = std::move(dealt);
  }
  return draws;
}

}  // namespace jade::rules
