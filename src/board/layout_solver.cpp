#include "board/layout_solver.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_set>

#include "board/free_rules.h"

namespace jade {

namespace {

using Key = std::vector<uint64_t>;

struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint64_t w : k) h = (h ^ w) * 0x100000001b3ull + (h >> 29);
    return static_cast<size_t>(h);
  }
};

// Depth-first search over free identical pairs.
//
// Three facts keep it small. Taking tiles off never closes a tile, so a face whose remaining tiles
// are all free can be paired off at once without losing any answer: those moves are made without
// branching. Stacks and rows force orders on what may go when (see Dead), so a position whose
// forced orders contradict each other is dropped without search. And a position that failed once
// fails again, so failed positions are remembered by the set of tiles taken off.
class Solver {
 public:
  Solver(const TileList& tiles, Vec2 tileSize, long maxStates, const std::atomic<bool>* cancel = nullptr)
      : tileSize_(tileSize), maxStates_(maxStates), cancel_(cancel) {
    board_ = tiles;
    SortBoardOrder(board_);
    const int n = static_cast<int>(board_.size());
    std::map<const Tile*, int> index;
    for (int j = 0; j < n; ++j) index[tiles[j].get()] = j;
    for (const TilePtr& t : board_) inputIndex_.push_back(index[t.get()]);

    std::map<std::string, int> faces;
    for (const TilePtr& t : board_) {
      auto [it, added] = faces.emplace(t->type, static_cast<int>(faces.size()));
      face_.push_back(it->second);
    }
    faceTiles_.resize(faces.size());
    for (int i = 0; i < n; ++i) faceTiles_[face_[i]].push_back(i);

    // What each tile's verdict can depend on, asked of the rule code one tile at a time: the
    // tiles whose box it counts as lying on it, and the same-layer tiles its side probes meet.
    // This only decides which verdicts to ask for again after a removal; the verdicts come from
    // the rule code's free test on the whole remaining board, and the order found is replayed
    // without any shortcut before it is trusted.
    coveredBy_.resize(n);
    sideLeft_.resize(n);
    sideRight_.resize(n);
    affected_.resize(n);
    const float d = rules::kSideProbe * tileSize.x;
    for (int t = 0; t < n; ++t) {
      if (Cancelled()) return;
      const Tile& me = *board_[t];
      const Vec3 p = me.normal_position;
      for (int a = 0; a < n; ++a) {
        if (a == t) continue;
        const TileList one{board_[a]};
        bool matters = false;
        if (board_[a]->layer == me.layer + 1 && !rules::IsOpenAbove(me, one)) {
          coveredBy_[t].push_back(a);
          matters = true;
        }
        if (board_[a]->layer == me.layer)
          for (float dx : {-d, d})
            for (float dy : {rules::kVerticalProbe, -rules::kVerticalProbe})
              if (rules::GetTileAtPosition(p + Vec3(dx, dy, 0), me, one) != nullptr) {
                std::vector<int>& side = dx < 0 ? sideLeft_[t] : sideRight_[t];
                if (side.empty() || side.back() != a) side.push_back(a);
                matters = true;
              }
        if (matters) affected_[a].push_back(t);
      }
    }
    // Move order: tiles higher up, and tiles that hold more of the board under them, first.
    weight_.assign(n, 0);
    for (int a = 0; a < n; ++a) weight_[a] = 4 * board_[a]->layer + static_cast<int>(affected_[a].size());

    removed_.assign((n + 63) / 64, 0);
    tilesLeft_ = n;
    remaining_.Rebuild(board_, tileSize_);
    free_.resize(n);
    for (int i = 0; i < n; ++i) free_[i] = remaining_.IsOpen(*board_[i]);
  }

  SolveResult Run() {
    SolveResult r;
    if (!gaveUp_ && board_.size() % 2 == 0 && Search()) {
      for (const Move& m : moves_) r.order.emplace_back(inputIndex_[m.a], inputIndex_[m.b]);
      r.cleared = true;
    }
    r.gaveUp = gaveUp_;
    r.states = states_;
    return r;
  }

 private:
  struct Move {
    int a, b;
    std::vector<char> freeBefore;
  };

  // Marks the search as given up once the flag is seen.
  bool Cancelled() {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) gaveUp_ = true;
    return gaveUp_;
  }

  bool Removed(int i) const { return (removed_[i >> 6] >> (i & 63)) & 1; }
  void SetRemoved(int i, bool on) {
    if (on)
      removed_[i >> 6] |= uint64_t{1} << (i & 63);
    else
      removed_[i >> 6] &= ~(uint64_t{1} << (i & 63));
  }

  void Apply(int a, int b) {
    moves_.push_back({a, b, free_});
    SetRemoved(a, true);
    SetRemoved(b, true);
    remaining_.RemoveAt(static_cast<size_t>(a));
    remaining_.RemoveAt(static_cast<size_t>(b));
    tilesLeft_ -= 2;
    // A free tile stays free when tiles go, so only closed neighbours need asking again.
    for (int src : {a, b})
      for (int t : affected_[src])
        if (!Removed(t) && !free_[t]) free_[t] = remaining_.IsOpen(*board_[t]);
  }

  void UndoTo(size_t mark) {
    if (moves_.size() == mark) return;
    while (moves_.size() > mark) {
      Move& m = moves_.back();
      SetRemoved(m.a, false);
      SetRemoved(m.b, false);
      remaining_.RestoreAt(static_cast<size_t>(m.a));
      remaining_.RestoreAt(static_cast<size_t>(m.b));
      tilesLeft_ += 2;
      free_ = std::move(m.freeBefore);
      moves_.pop_back();
    }
  }

  // Pairs off every face whose remaining tiles are all free, until none is left.
  void ApplySafeMoves() {
    bool again = true;
    while (again) {
      again = false;
      for (const std::vector<int>& group : faceTiles_) {
        int first = -1, second = -1, count = 0;
        bool allFree = true;
        for (int t : group) {
          if (Removed(t)) continue;
          ++count;
          if (!free_[t]) {
            allFree = false;
            break;
          }
          if (first < 0)
            first = t;
          else if (second < 0)
            second = t;
        }
        if (allFree && count >= 2) {
          Apply(first, second);
          again = true;
        }
      }
    }
  }

  // True when tile `top` lies above tile `low` through a chain of remaining tiles.
  bool Above(int top, int low) const {
    for (int a : coveredBy_[low])
      if (!Removed(a) && (a == top || Above(top, a))) return true;
    return false;
  }

  // Orders every solution must follow, as a graph between what goes at once: a face left with two
  // tiles loses them together (one node), other tiles are nodes of their own. A tile goes after
  // every tile lying on it, and after all of one of its sides: so after whatever its two sides
  // share, after the whole of one side when its partner is on the other, and after the whole of
  // one side when the other holds something that must go after it. A cycle, or a pair one of whose
  // tiles must wait for the other, means no order exists.
  bool Dead() {
    const int n = static_cast<int>(board_.size());
    rep_.resize(n);
    for (int i = 0; i < n; ++i) rep_[i] = i;
    for (const std::vector<int>& group : faceTiles_) {
      int live[4], count = 0;
      for (int t : group) {
        if (Removed(t)) continue;
        if (count < 4) live[count] = t;
        ++count;
      }
      if (count % 2 != 0) return true;
      auto apart = [&](int p, int q) { return !Above(p, q) && !Above(q, p); };
      if (count == 2) {
        if (!apart(live[0], live[1])) return true;
        rep_[live[1]] = live[0];
      } else if (count == 4) {
        if (!(apart(live[0], live[1]) && apart(live[2], live[3])) &&
            !(apart(live[0], live[2]) && apart(live[1], live[3])) &&
            !(apart(live[0], live[3]) && apart(live[1], live[2])))
          return true;
      }
    }
    edges_.clear();
    choices_.clear();
    for (int t = 0; t < n; ++t) {
      if (Removed(t)) continue;
      const int me = rep_[t];
      for (int a : coveredBy_[t])
        if (!Removed(a)) edges_.emplace_back(rep_[a], me);
      Choice c{me, {}, {}, false};
      Live(sideLeft_[t], c.left);
      Live(sideRight_[t], c.right);
      if (c.left.empty() || c.right.empty()) continue;
      const bool partnerLeft = std::binary_search(c.left.begin(), c.left.end(), me);
      const bool partnerRight = std::binary_search(c.right.begin(), c.right.end(), me);
      if (partnerLeft && partnerRight) return true;
      if (partnerLeft || partnerRight) {
        for (int q : partnerLeft ? c.right : c.left) edges_.emplace_back(q, me);
      } else {
        for (int q : c.left)
          if (std::binary_search(c.right.begin(), c.right.end(), q)) edges_.emplace_back(q, me);
        choices_.push_back(std::move(c));
      }
    }
    for (;;) {
      if (!Order(n)) return true;
      bool changed = false;
      for (Choice& c : choices_) {
        if (c.decided) continue;
        auto possible = [&](const std::vector<int>& side) {
          for (int q : side)
            if ((reach_[c.me * words_ + (q >> 6)] >> (q & 63)) & 1) return false;
          return true;
        };
        const bool left = possible(c.left), right = possible(c.right);
        if (!left && !right) return true;
        if (left != right) {
          for (int q : left ? c.left : c.right) edges_.emplace_back(q, c.me);
          c.decided = true;
          changed = true;
        }
      }
      if (!changed) return false;
    }
  }

  // Sorts the nodes by edges_ (false on a cycle) and fills reach_: what must go after each node.
  bool Order(int n) {
    indegree_.assign(n, 0);
    firstEdge_.assign(n + 1, 0);
    for (auto [from, to] : edges_) {
      if (from == to) return false;
      ++indegree_[to];
      ++firstEdge_[from + 1];
    }
    for (int i = 0; i < n; ++i) firstEdge_[i + 1] += firstEdge_[i];
    edgeTo_.resize(edges_.size());
    fill_ = firstEdge_;
    for (auto [from, to] : edges_) edgeTo_[fill_[from]++] = to;
    order_.clear();
    int nodes = 0;
    for (int t = 0; t < n; ++t)
      if (!Removed(t) && rep_[t] == t) {
        ++nodes;
        if (indegree_[t] == 0) order_.push_back(t);
      }
    for (size_t k = 0; k < order_.size(); ++k) {
      const int r = order_[k];
      for (int e = firstEdge_[r]; e < firstEdge_[r + 1]; ++e)
        if (--indegree_[edgeTo_[e]] == 0) order_.push_back(edgeTo_[e]);
    }
    if (static_cast<int>(order_.size()) != nodes) return false;
    words_ = (n + 63) / 64;
    reach_.assign(static_cast<size_t>(n) * words_, 0);
    for (size_t k = order_.size(); k-- > 0;) {
      const int r = order_[k];
      uint64_t* mine = &reach_[r * words_];
      for (int e = firstEdge_[r]; e < firstEdge_[r + 1]; ++e) {
        const int to = edgeTo_[e];
        mine[to >> 6] |= uint64_t{1} << (to & 63);
        const uint64_t* theirs = &reach_[to * words_];
        for (int w = 0; w < words_; ++w) mine[w] |= theirs[w];
      }
    }
    return true;
  }

  // The nodes of the remaining tiles among `tiles`, sorted, each once.
  void Live(const std::vector<int>& tiles, std::vector<int>& out) const {
    out.clear();
    for (int u : tiles)
      if (!Removed(u)) out.push_back(rep_[u]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  bool Search() {
    const size_t mark = moves_.size();
    ApplySafeMoves();
    const size_t base = moves_.size();
    if (tilesLeft_ == 0) return true;
    if (gaveUp_ || dead_.count(removed_) || Dead()) {
      UndoTo(mark);
      return false;
    }
    if (++states_ > maxStates_ || Cancelled()) {
      gaveUp_ = true;
      UndoTo(mark);
      return false;
    }
    struct Candidate {
      int a, b, weight;
    };
    std::vector<Candidate> candidates;
    for (const std::vector<int>& group : faceTiles_)
      for (size_t i = 0; i < group.size(); ++i) {
        if (Removed(group[i]) || !free_[group[i]]) continue;
        for (size_t j = i + 1; j < group.size(); ++j)
          if (!Removed(group[j]) && free_[group[j]])
            candidates.push_back({group[i], group[j], weight_[group[i]] + weight_[group[j]]});
      }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& p, const Candidate& q) { return p.weight > q.weight; });
    for (const Candidate& c : candidates) {
      Apply(c.a, c.b);
      if (Search()) return true;
      UndoTo(base);
      if (gaveUp_) break;
    }
    if (!gaveUp_) dead_.insert(removed_);
    UndoTo(mark);
    return false;
  }

  Vec2 tileSize_;
  long maxStates_;
  const std::atomic<bool>* cancel_;
  TileList board_;
  std::vector<int> inputIndex_;
  std::vector<int> face_;
  std::vector<std::vector<int>> faceTiles_;
  std::vector<std::vector<int>> coveredBy_;  // the tiles lying directly on each tile
  std::vector<std::vector<int>> sideLeft_;   // the tiles its left probes meet
  std::vector<std::vector<int>> sideRight_;
  std::vector<std::vector<int>> affected_;   // the tiles whose verdict each tile can change
  std::vector<int> weight_;
  Key removed_;
  std::vector<char> free_;
  rules::BoardIndex remaining_;  // board_ with the tiles taken off marked gone
  int tilesLeft_ = 0;
  std::vector<Move> moves_;
  std::unordered_set<Key, KeyHash> dead_;
  // Dead's scratch: a tile's two sides, as nodes, when neither is known to have to go first.
  struct Choice {
    int me;
    std::vector<int> left, right;
    bool decided;
  };
  std::vector<int> rep_, indegree_, order_, firstEdge_, fill_, edgeTo_;
  std::vector<std::pair<int, int>> edges_;
  std::vector<Choice> choices_;
  std::vector<uint64_t> reach_;
  int words_ = 0;
  long states_ = 0;
  bool gaveUp_ = false;
};

}  // namespace

SolveResult SolveBoard(const TileList& tiles, Vec2 tileSize, long maxStates) {
  SolveResult r = Solver(tiles, tileSize, maxStates).Run();
  if (r.cleared && !ReplayClears(tiles, r.order, tileSize)) {
    r.cleared = false;
    r.order.clear();
  }
  return r;
}

Clearable JudgeClearable(const TileList& tiles, Vec2 tileSize, long maxStates, const std::atomic<bool>* cancel) {
  SolveResult r = Solver(tiles, tileSize, maxStates, cancel).Run();
  if (r.cleared) return ReplayClears(tiles, r.order, tileSize) ? Clearable::Yes : Clearable::Unknown;
  return r.gaveUp ? Clearable::Unknown : Clearable::No;
}

bool ReplayClears(const TileList& tiles, const ClearingOrder& order, Vec2 tileSize, std::string* why) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  TileList board = tiles;
  SortBoardOrder(board);
  const int n = static_cast<int>(tiles.size());
  int step = 0;
  for (auto [a, b] : order) {
    const std::string at = "pair " + std::to_string(step++) + " (" + std::to_string(a) + ", " + std::to_string(b) + ")";
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return fail(at + ": not two tiles of the board");
    auto ia = std::find(board.begin(), board.end(), tiles[a]);
    auto ib = std::find(board.begin(), board.end(), tiles[b]);
    if (ia == board.end() || ib == board.end()) return fail(at + ": a tile already taken off");
    if (tiles[a]->type != tiles[b]->type) return fail(at + ": faces differ");
    if (!rules::IsOpen(*tiles[a], board, tileSize) || !rules::IsOpen(*tiles[b], board, tileSize))
      return fail(at + ": not free");
    board.erase(std::find(board.begin(), board.end(), tiles[a]));
    board.erase(std::find(board.begin(), board.end(), tiles[b]));
  }
  if (!board.empty()) return fail(std::to_string(board.size()) + " tiles left");
  return true;
}

}  // namespace jade
