#include "board/layout_solver.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "board/free_rule.h"

namespace jade {

namespace {

// Tile sets as bit sets over the solver's tile numbers.
using Word = uint64_t;

// Sets of tiles, exactly: a hash finds the slot, the whole set decides, so no two positions are
// ever taken for one another.
class PositionSet {
 public:
  void Reset(int words) {
    words_ = words;
    slots_.assign(256, kEmpty);
    hashes_.clear();
    keys_.clear();
  }
  bool Contains(const Word* set) const {
    const uint64_t hash = Hash(set);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == kEmpty) return false;
      if (hashes_[slots_[i]] == hash && std::equal(set, set + words_, &keys_[slots_[i] * static_cast<size_t>(words_)]))
        return true;
    }
  }
  void Insert(const Word* set) {
    if ((hashes_.size() + 1) * 2 > slots_.size()) {
      slots_.assign(slots_.size() * 2, kEmpty);
      for (uint32_t e = 0; e < hashes_.size(); ++e) Place(e);
    }
    keys_.insert(keys_.end(), set, set + words_);
    hashes_.push_back(Hash(set));
    Place(static_cast<uint32_t>(hashes_.size() - 1));
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  uint64_t Hash(const Word* set) const {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (int w = 0; w < words_; ++w) {
      h ^= set[w] + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdull;
    }
    return h ^ (h >> 29);
  }
  void Place(uint32_t entry) {
    size_t i = hashes_[entry] & (slots_.size() - 1);
    while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = entry;
  }

  int words_ = 1;
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> hashes_;
  std::vector<Word> keys_;
};

enum : int { kOn = 0, kLeft = 1, kRight = 2 };
// How many tiles are left of those lying on a tile and of those its left and right probes meet.
struct Count {
  uint16_t on = 0, left = 0, right = 0;
  bool Free() const { return on == 0 && (left == 0 || right == 0); }
  // Takes one off the count `kind`; true when that makes the tile free.
  bool Drop(int kind) {
    uint16_t& c = kind == kOn ? on : kind == kLeft ? left : right;
    return --c == 0 && Free();
  }
  void Raise(int kind) { ++(kind == kOn ? on : kind == kLeft ? left : right); }
};

}  // namespace

// The places of a board, each against the others, as the solver needs them; the faces dealt
// to them are not part of it.
struct SolverPlaces {
  int n = 0;
  std::vector<int> inputIndex;  // the solver's tile numbers (board order) to the list's indices
  std::vector<int> layer;
  // What goes down when a tile goes: entries firstAffected[t] to firstAffected[t + 1] of
  // affected, each a tile times 4 plus the kind of its count (kOn, kLeft, kRight).
  std::vector<int> firstAffected, affected;
  std::vector<Count> count;  // with every tile on the board
  bool cancelled = false;

  SolverPlaces(const BoardState& board, const std::atomic<bool>* cancel) {
    n = static_cast<int>(board.size());
    // The solver's tile numbers are the board order of the positions, as SortBoardOrder makes it.
    std::vector<int> order(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) order[static_cast<size_t>(j)] = j;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return board.LayerAt(static_cast<size_t>(a)) > board.LayerAt(static_cast<size_t>(b));
    });
    std::vector<Bounds> boxes;
    std::vector<Vec3> rests;
    for (int j : order) {
      inputIndex.push_back(j);
      layer.push_back(board.LayerAt(static_cast<size_t>(j)));
      boxes.push_back(board.BoxAt(static_cast<size_t>(j)));
      rests.push_back(board.RestAt(static_cast<size_t>(j)));
    }
    // For each tile, the cover count of the tiles it lies on and the side counts of the tiles
    // whose probes meet it.
    std::vector<std::vector<int>> affects(n);
    count.assign(n, {});
    const float d = rules::kSideProbe * kTileSize.x;
    for (int t = 0; t < n; ++t) {
      if ((t & 15) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
        cancelled = true;
        return;
      }
      const Vec3 p = rests[t];
      const std::array<Vec3, 4> probe = rules::SideProbes(p);
      // Whatever can meet the tile's box or its probe points meets this hull.
      Bounds hull = boxes[t];
      hull.min.x = std::min(hull.min.x, p.x - d);
      hull.max.x = std::max(hull.max.x, p.x + d);
      hull.min.y = std::min(hull.min.y, p.y - rules::kVerticalProbe);
      hull.max.y = std::max(hull.max.y, p.y + rules::kVerticalProbe);
      const bool screen =
          std::isfinite(hull.min.x) && std::isfinite(hull.max.x) && std::isfinite(hull.min.y) && std::isfinite(hull.max.y);
      for (int a = 0; a < n; ++a) {
        const int above = layer[a];
        if (a == t || (above != layer[t] && above != layer[t] + 1)) continue;
        if (screen && !boxes[a].Intersects(hull)) continue;
        if (above == layer[t] + 1 && rules::Covers(boxes[a], boxes[t])) {
          affects[a].push_back(t * 4 + kOn);
          ++count[t].on;
        }
        if (above != layer[t]) continue;
        for (int side : {kLeft, kRight}) {
          const size_t first = side == kLeft ? 0 : 2;
          if (rules::Holds(boxes[a], probe[first]) || rules::Holds(boxes[a], probe[first + 1])) {
            affects[a].push_back(t * 4 + side);
            ++(side == kLeft ? count[t].left : count[t].right);
          }
        }
      }
    }
    firstAffected.push_back(0);
    for (const std::vector<int>& a : affects) {
      affected.insert(affected.end(), a.begin(), a.end());
      firstAffected.push_back(static_cast<int>(affected.size()));
    }
  }
};

namespace {

// The search.
//
// It is made of two parts, taken in turn with growing budgets (kSchedule). The first plays the
// game itself pair by pair (PlayFamilies with every face a family): its positions are cheap and
// it settles most boards within a few hundred. The second chooses partners:
//
// A board can be cleared exactly when its tiles can be split into pairs of one face and those
// pairs ordered so that each goes when both its tiles are free. Once every tile's partner is
// chosen, the order needs no search: taking off a chosen pair as soon as both its tiles are free
// never hurts, since taking tiles off never closes a tile. So the search chooses partners, and
// plays the chosen pairs off as they come free between choices. The last two tiles of a face are
// partners without a choice, and a face whose remaining tiles are all free goes at once.
//
// What rules a choice out early, each a necessary condition of an order existing:
// - The relaxation: tiles without a partner yet may go alone as soon as they are free, chosen
//   pairs together. Taking off whatever may go never hurts there either, so one greedy run tells
//   whether it clears; any real order is an order of the relaxation, so if it does not, no order
//   exists. A pairing that makes the relaxation stick is dropped, and a tile left with one
//   possible partner gets it.
// - The families (flowers, seasons, a face dealt more than four times) pair any two of their
//   tiles. Their play is tried as such (see PlayFamilies), the other tiles relaxed.
// A failure says which choices it rests on; when it does not rest on the last one, the other
// partners of that choice are not tried either (the failure would come again).
//
// What each tile's freedom depends on is asked of the rule code pair by pair: the tiles of the
// layer above whose box meets its box (rules::IsOpenAbove), and the tiles of its own layer that
// its side probes meet (rules::GetTileAtPosition). Both tests look at each tile on its own, so a
// tile is free exactly when none of the first kind is left and one of its sides has none left.
// The order found is replayed on the board list with rules::IsOpen before it is trusted.
class Solver {
 public:
  // faces[i]: the face of the i-th position of the board the places were made from.
  Solver(const SolverPlaces& places, const std::vector<Face>& faces, long maxStates,
         const std::atomic<bool>* cancel)
      : maxStates_(maxStates),
        cancel_(cancel),
        inputIndex_(places.inputIndex),
        layer_(places.layer),
        firstAffected_(places.firstAffected),
        affected_(places.affected),
        count_(places.count) {
    gaveUp_ = places.cancelled;
    n_ = places.n;
    words_ = std::max(1, (n_ + 63) / 64);
    std::map<Face, int> faceNumbers;
    for (int t = 0; t < n_; ++t) {
      auto [it, added] = faceNumbers.emplace(faces[inputIndex_[t]], static_cast<int>(faceNumbers.size()));
      face_.push_back(it->second);
    }
    faceTiles_.resize(faceNumbers.size());
    for (int i = 0; i < n_; ++i) faceTiles_[face_[i]].push_back(i);
    for (const std::vector<int>& group : faceTiles_) family_.push_back(group.size() > 4);

    present_.assign(words_, 0);
    for (int i = 0; i < n_; ++i) present_[i >> 6] |= Word{1} << (i & 63);
    free_.assign(words_, 0);
    tilesLeft_ = n_;
    partner_.assign(n_, -1);
    decisionOf_.assign(n_, -1);
    levelWords_ = n_ / 128 + 1;  // a choice pairs two tiles: at most n / 2 of them on one way down
    for (Levels& l : scratch_) l.assign(static_cast<size_t>(levelWords_), 0);
    queue_.assign(static_cast<size_t>(4 * n_ + 4), 0);
    round_.assign(n_, 0);
    ways_.assign(faceTiles_.size(), 0);
    ruledOut_.assign(static_cast<size_t>(n_) * static_cast<size_t>(n_) / 64 + 1, 0);
  }

  SolveResult Run() {
    SolveResult r;
    bool settled = n_ % 2 != 0;  // an odd count cannot be cleared
    for (auto [kind, budget] : kSchedule) {
      if (settled || gaveUp_ || states_ >= maxStates_) break;
      stopped_ = false;
      limit_ = budget > 0 ? std::min(maxStates_, states_ + budget) : maxStates_;
      if (kind == Part::Play) {
        const Families f = PlayWhole();
        r.cleared = f == Families::Clear;
        settled = f != Families::Unknown;
      } else {
        familyPlayed_ = false;
        Levels why(static_cast<size_t>(levelWords_), 0);
        r.cleared = Search(why);
        settled = r.cleared || (!stopped_ && !gaveUp_);
      }
    }
    if (r.cleared)
      for (auto [a, b] : moves_) r.order.emplace_back(inputIndex_[a], inputIndex_[b]);
    r.gaveUp = !settled;  // also when called off (gaveUp_)
    r.states = states_;
    return r;
  }

 private:
  // Conflict sets: which choices of the search a failure rests on, as bits by choice depth.
  using Levels = std::vector<Word>;

  // Positions of a families' play that only rules out.
  static constexpr long kFamilyProbe = 64;
  // The parts of the search, each with the positions it may reach (0: what is left), in turn
  // until one settles the board: the whole game played pair by pair, whose positions are cheap
  // and which settles most boards at once, and the choice of partners, which settles the hard
  // ones; each is tried again, longer, when the other has not settled it.
  enum class Part { Play, Choose };
  static constexpr std::pair<Part, long> kSchedule[] = {
      {Part::Play, 300}, {Part::Choose, 500}, {Part::Play, 5000}, {Part::Choose, 0}};

  static bool Has(const Word* set, int tile) { return (set[tile >> 6] >> (tile & 63)) & 1; }
  static void Clear(Word* set, int tile) { set[tile >> 6] &= ~(Word{1} << (tile & 63)); }
  static void Put(Word* set, int tile) { set[tile >> 6] |= Word{1} << (tile & 63); }
  bool Left(int tile) const { return Has(present_.data(), tile); }
  bool IsFree(int tile) const { return Has(free_.data(), tile); }

  bool Cancelled() {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) gaveUp_ = true;
    return gaveUp_;
  }

  // Takes a tile off (or puts it back) in `counts`.
  void Lower(std::vector<Count>& counts, int t) const {
    for (int k = firstAffected_[t]; k < firstAffected_[t + 1]; ++k) counts[affected_[k] >> 2].Drop(affected_[k] & 3);
  }
  void Raise(std::vector<Count>& counts, int t) const {
    for (int k = firstAffected_[t]; k < firstAffected_[t + 1]; ++k) counts[affected_[k] >> 2].Raise(affected_[k] & 3);
  }

  void Apply(int a, int b) {
    roundsKnown_ = false;
    moves_.emplace_back(a, b);
    for (int t : {a, b}) {
      Clear(present_.data(), t);
      Lower(count_, t);
    }
    tilesLeft_ -= 2;
  }
  void UndoTo(size_t mark) {
    while (moves_.size() > mark) {
      for (int t : {moves_.back().first, moves_.back().second}) {
        Put(present_.data(), t);
        Raise(count_, t);
      }
      tilesLeft_ += 2;
      moves_.pop_back();
    }
  }
  void FindFree() {
    for (int w = 0; w < words_; ++w) {
      Word f = 0;
      for (Word rest = present_[w]; rest; rest &= rest - 1) {
        const int t = w * 64 + std::countr_zero(rest);
        if (count_[t].Free()) f |= Word{1} << (t & 63);
      }
      free_[w] = f;
    }
  }

  void Merge(Levels& into, const Word* from) const {
    for (int w = 0; w < levelWords_; ++w) into[w] |= from[w];
  }
  const Word* Why(int decision) const { return &why_[static_cast<size_t>(decision) * static_cast<size_t>(levelWords_)]; }

  // Partners chosen, with what the choice rests on: a choice of the search on itself, a partner
  // that was the only one left on what ruled out the others.
  void Decide(int a, int b, const Levels& why) {
    roundsKnown_ = false;
    partner_[a] = b;
    partner_[b] = a;
    decisionOf_[a] = decisionOf_[b] = static_cast<int>(decisions_.size());
    decisions_.emplace_back(a, b);
    why_.insert(why_.end(), why.begin(), why.end());
  }
  void UndoDecisionsTo(size_t mark) {
    while (decisions_.size() > mark) {
      const auto [a, b] = decisions_.back();
      partner_[a] = partner_[b] = decisionOf_[a] = decisionOf_[b] = -1;
      decisions_.pop_back();
    }
    why_.resize(decisions_.size() * static_cast<size_t>(levelWords_));
  }
  // What the partners chosen within a face rest on, also of pairs taken off since: which
  // partners a tile has left depends on them.
  void GroupWhy(const std::vector<int>& group, Levels& out) const {
    for (int t : group)
      if (decisionOf_[t] >= 0) Merge(out, Why(decisionOf_[t]));
  }
  // The face's remaining tiles without a partner yet.
  void Undecided(const std::vector<int>& group, std::vector<int>& out) const {
    out.clear();
    for (int t : group)
      if (Left(t) && partner_[t] < 0) out.push_back(t);
  }

  // Takes off every chosen pair whose two tiles are free, and every face whose remaining tiles
  // are all free, until nothing more goes; free_ then holds the free tiles of the position reached.
  void Simulate() {
    for (;;) {
      FindFree();
      bool applied = false;
      for (int w = 0; w < words_; ++w)
        for (Word f = free_[w]; f; f &= f - 1) {
          const int t = w * 64 + std::countr_zero(f);
          const int p = partner_[t];
          if (p > t && Left(t) && Left(p) && count_[p].Free()) {
            Apply(t, p);
            applied = true;
          }
        }
      for (const std::vector<int>& group : faceTiles_) {
        bool allFree = true, any = false;
        for (int t : group)
          if (Left(t)) {
            any = true;
            if (!count_[t].Free()) {
              allFree = false;
              break;
            }
          }
        if (!allFree || !any) continue;
        int first = -1;
        for (int t : group) {
          if (!Left(t)) continue;
          if (partner_[t] >= 0) {  // free, and so is its partner
            Apply(t, partner_[t]);
            applied = true;
          } else if (first < 0) {
            first = t;
          } else {
            Apply(first, t);
            first = -1;
            applied = true;
          }
        }
      }
      if (!applied) return;
    }
  }

  // Runs the relaxation on relaxed_, relaxedCount_ and relaxedPartner_ from the tiles queued
  // (queue_ up to queued_) until it stops; returns how many of `left` tiles are still on. With
  // `rounds`, notes in round_ the round of the run in which each tile goes; with `taken`, the
  // tiles taken off.
  int Relax(int left, bool rounds, std::vector<int>* taken = nullptr) {
    int round = 0;
    int roundEnd = queued_;
    auto take = [&](int t) {
      Clear(relaxed_.data(), t);
      --left;
      if (rounds) round_[t] = round;
      if (taken) taken->push_back(t);
      for (int k = firstAffected_[t]; k < firstAffected_[t + 1]; ++k) {
        const int u = affected_[k] >> 2;
        if (relaxedCount_[u].Drop(affected_[k] & 3)) queue_[queued_++] = u;
      }
    };
    for (int k = 0; k < queued_; ++k) {
      if (k == roundEnd) {
        ++round;
        roundEnd = queued_;
      }
      const int t = queue_[k];
      if (!Has(relaxed_.data(), t)) continue;
      const int p = relaxedPartner_[t];
      if (p < 0) {
        take(t);
      } else if (Has(relaxed_.data(), p) && relaxedCount_[p].Free()) {
        take(t);
        take(p);
      }
    }
    return left;
  }
  // Queues the free tiles of relaxed_.
  void QueueFree() {
    queued_ = 0;
    for (int w = 0; w < words_; ++w)
      for (Word r = relaxed_[w]; r; r &= r - 1) {
        const int t = w * 64 + std::countr_zero(r);
        if (relaxedCount_[t].Free()) queue_[queued_++] = t;
      }
  }

  // Whether the relaxation gets stuck before the board is clear. When it does, adds to `why` what
  // that rests on: the chosen partners among the tiles it is stuck with, less every one without
  // which it still gets stuck. (Choices among the tiles it takes off do not matter: without them
  // it takes those tiles off all the same.)
  bool RelaxationStuck(Levels* why, bool rounds = false) {
    relaxed_ = present_;
    relaxedCount_ = count_;
    relaxedPartner_ = partner_;
    queued_ = 0;
    for (int w = 0; w < words_; ++w)
      for (Word f = free_[w]; f; f &= f - 1) queue_[queued_++] = w * 64 + std::countr_zero(f);
    int left = Relax(tilesLeft_, rounds);
    if (left == 0) return false;
    if (!why) return true;
    stuckPairs_.clear();
    for (int w = 0; w < words_; ++w)
      for (Word r = relaxed_[w]; r; r &= r - 1) {
        const int t = w * 64 + std::countr_zero(r);
        if (decisionOf_[t] >= 0 && relaxedPartner_[t] > t) stuckPairs_.push_back(t);
      }
    for (int t : stuckPairs_) {
      // A pair gone meanwhile went as a pair, the relaxation still sticking afterwards.
      if (!Has(relaxed_.data(), t)) continue;
      const int p = relaxedPartner_[t];
      relaxedPartner_[t] = relaxedPartner_[p] = -1;
      // Without the pair only its own tiles may go next, and only a free one.
      queued_ = 0;
      for (int u : {t, p})
        if (relaxedCount_[u].Free()) queue_[queued_++] = u;
      if (queued_ == 0) continue;
      taken_.clear();
      const int without = Relax(left, false, &taken_);
      if (without > 0) {  // stuck without it too: it is not part of the reason
        left = without;
        continue;
      }
      for (auto u = taken_.rbegin(); u != taken_.rend(); ++u) {
        Put(relaxed_.data(), *u);
        Raise(relaxedCount_, *u);
      }
      relaxedPartner_[t] = p;
      relaxedPartner_[p] = t;
      Merge(*why, Why(decisionOf_[t]));
    }
    return true;
  }

  // Whether the relaxation still clears the board with these pairs chosen as well (c < 0: one
  // pair); when not, adds to `why` what that rests on besides them.
  bool Probe(Levels* why, int a, int b, int c = -1, int d = -1) {
    // A pair changes nothing in the relaxation when its tiles went in one round of it without the
    // choice, or when waiting for the later one holds up nothing that went meanwhile: no tile the
    // earlier one has a part in went before the round after the later one's. (A probe let
    // through wrongly only rules out less.)
    auto together = [&](int p, int q) {
      if (IsFree(p) && IsFree(q)) return true;
      if (!roundsKnown_) return false;
      if (round_[p] > round_[q]) std::swap(p, q);
      for (int k = firstAffected_[p]; k < firstAffected_[p + 1]; ++k) {
        const int u = affected_[k] >> 2;
        if (u != q && Left(u) && round_[u] <= round_[q]) return false;
      }
      return true;
    };
    if (c >= 0 && together(c, d)) c = d = -1;
    if (together(a, b)) {
      if (c < 0) return true;
      a = c, b = d, c = d = -1;
    }
    partner_[a] = b;
    partner_[b] = a;
    if (c >= 0) partner_[c] = d, partner_[d] = c;
    const bool ok = !RelaxationStuck(why);
    partner_[a] = partner_[b] = -1;
    if (c >= 0) partner_[c] = partner_[d] = -1;
    return ok;
  }
  // What the pairings of a face of four that the last Dead ruled out rest on, with the face's own
  // choices, into `out`.
  void WaysWhy(size_t g, const std::vector<int>& u, Levels& out) {
    std::fill(out.begin(), out.end(), 0);
    GroupWhy(faceTiles_[g], out);
    for (int k = 1; k < 4; ++k)
      if (!(ways_[g] >> k & 1)) Probe(&out, u[0], u[k], u[Other(k, 0)], u[Other(k, 1)]);
  }
  // Pairs the relaxation rules out stay ruled out further down the search (with more partners
  // chosen and fewer tiles left it only gets stuck sooner), so they are not asked again there.
  size_t PairBit(int a, int b) const {
    return static_cast<size_t>(std::min(a, b)) * static_cast<size_t>(n_) + static_cast<size_t>(std::max(a, b));
  }
  bool RuledOut(int a, int b) const {
    const size_t bit = PairBit(a, b);
    return (ruledOut_[bit >> 6] >> (bit & 63)) & 1;
  }
  void RuleOut(int a, int b) {
    const size_t bit = PairBit(a, b);
    ruledOut_[bit >> 6] |= Word{1} << (bit & 63);
    ruledLog_.push_back(bit);
  }
  void UndoRuledOutTo(size_t mark) {
    for (; ruledLog_.size() > mark; ruledLog_.pop_back())
      ruledOut_[ruledLog_.back() >> 6] &= ~(Word{1} << (ruledLog_.back() & 63));
  }
  static int Other(int k, int which) {  // the other pair when u[0] pairs with u[k], k = 1..3
    return which == 0 ? (k == 1 ? 2 : 1) : (k == 3 ? 2 : 3);
  }

  // True when no order can exist, `why` then saying what that rests on. Chooses the partners
  // that are the only ones left; notes in ways_ which pairings of each face of four are left.
  bool Dead(Levels& why) {
    std::fill(why.begin(), why.end(), 0);
    familiesCleared_ = false;
    for (const std::vector<int>& group : faceTiles_) {
      Undecided(group, undecided_);
      if (undecided_.size() % 2 != 0) {
        GroupWhy(group, why);
        return true;
      }
      if (undecided_.size() == 2) {
        Levels& because = scratch_[0];
        std::fill(because.begin(), because.end(), 0);
        GroupWhy(group, because);
        Decide(undecided_[0], undecided_[1], because);
      }
    }
    if (RelaxationStuck(&why, true)) return true;
    roundsKnown_ = true;
    bool familiesOpen = false, othersOpen = false;
    for (size_t g = 0; g < faceTiles_.size(); ++g) {
      const std::vector<int>& group = faceTiles_[g];
      Undecided(group, undecided_);
      const std::vector<int>& u = undecided_;
      (family_[g] ? familiesOpen : othersOpen) |= !u.empty();
      if (u.size() < 4) continue;
      Levels& because = scratch_[0];
      std::fill(because.begin(), because.end(), 0);
      GroupWhy(group, because);
      if (u.size() == 4) {
        // Three ways to pair four tiles; choosing one partner chooses the other pair. What
        // rules a pairing out is asked only when it is needed.
        int ways = 0, way = -1;
        ways_[g] = 0;
        for (int k = 1; k < 4; ++k)
          if (Probe(nullptr, u[0], u[k], u[Other(k, 0)], u[Other(k, 1)])) {
            ++ways;
            way = k;
            ways_[g] |= 1 << k;
          }
        if (ways > 1) continue;
        WaysWhy(g, u, because);
        if (ways == 0) {
          Merge(why, because.data());
          return true;
        }
        const int c = u[Other(way, 0)], d = u[Other(way, 1)];
        Decide(u[0], u[way], because);
        Decide(c, d, because);
        continue;
      }
      // More than four: a tile with one possible partner left gets it.
      for (int x : u) {
        if (partner_[x] >= 0) continue;
        int options = 0, only = -1;
        for (int y : u) {
          if (y == x || partner_[y] >= 0 || RuledOut(x, y)) continue;
          if (!Probe(nullptr, x, y)) {
            RuleOut(x, y);
            continue;
          }
          only = y;
          if (++options == 2) break;
        }
        if (options == 2) continue;
        // Partners chosen in this loop count too.
        Levels& mine = scratch_[1];
        std::fill(mine.begin(), mine.end(), 0);
        GroupWhy(group, mine);
        for (int y : u)
          if (y != x && y != only && partner_[y] < 0) Probe(&mine, x, y);
        if (options == 0) {
          Merge(why, mine.data());
          return true;
        }
        Decide(x, only, mine);
      }
    }
    if (familiesOpen) {
      // With every other tile paired, the families' play is the game itself: once per search it
      // may settle the board with what is left of the budget (its positions are cheap; when it
      // runs out, the search is over). Otherwise a short play only rules out.
      const bool decisive = !othersOpen && !familyPlayed_;
      familyPlayed_ |= decisive;
      const Families r = PlayFamilies(decisive ? limit_ - states_ : kFamilyProbe, decisive);
      if (r == Families::Stuck) {
        for (int l = 0; l < depth_; ++l) Put(why.data(), l);  // rests on every choice so far
        return true;
      }
      familiesCleared_ = decisive && r == Families::Clear;
    }
    return false;
  }

  // The families' play. Two free tiles of a family go at a time; the other tiles without a
  // partner go alone as soon as they are free, chosen pairs together, as in the relaxation.
  // What never hurts is done without branching: taking off what may go alone or as a chosen
  // pair, and a family whose remaining tiles are all free. Two idle tiles of a family (free, and
  // no closed tile depends on them) can wait for the end, so they are never paired; and they are
  // interchangeable, so only the first is tried as a partner. A position whose relaxation (with
  // a family's last two tiles paired) gets stuck is dropped, and failed positions are
  // remembered. With every tile outside the families paired, this is the game itself.
  enum class Families { Clear, Stuck, Unknown };

  void FamilyTake(int t) {
    Clear(famPresent_.data(), t);
    --famLeft_;
    Lower(famCount_, t);
    famTaken_.push_back(t);
  }
  void FamilyUndoTo(size_t taken, size_t moves) {
    while (famTaken_.size() > taken) {
      const int t = famTaken_.back();
      Put(famPresent_.data(), t);
      ++famLeft_;
      Raise(famCount_, t);
      famTaken_.pop_back();
    }
    famMoves_.resize(moves);
  }
  bool FamilyLeft(int t) const { return Has(famPresent_.data(), t); }
  bool FamilyIdle(int t) const {
    for (int k = firstAffected_[t]; k < firstAffected_[t + 1]; ++k) {
      const int u = affected_[k] >> 2;
      if (FamilyLeft(u) && !famCount_[u].Free()) return false;
    }
    return true;
  }
  // Takes off what may go without a choice, until nothing more does.
  void FamilyClose() {
    for (bool progress = true; progress;) {
      progress = false;
      for (int w = 0; w < words_; ++w)
        for (Word r = famPresent_[w]; r; r &= r - 1) {
          const int t = w * 64 + std::countr_zero(r);
          if (!FamilyLeft(t) || !famCount_[t].Free()) continue;
          const int p = partner_[t];
          if (p >= 0) {
            if (FamilyLeft(p) && famCount_[p].Free()) {
              FamilyTake(t);
              FamilyTake(p);
              famMoves_.emplace_back(t, p);
              progress = true;
            }
          } else if (!family_[face_[t]]) {
            FamilyTake(t);
            progress = true;
          }
        }
      for (size_t g = 0; g < faceTiles_.size(); ++g) {
        if (!family_[g]) continue;
        bool allFree = true;
        for (int t : faceTiles_[g])
          if (FamilyLeft(t) && partner_[t] < 0 && !famCount_[t].Free()) allFree = false;
        if (!allFree) continue;
        int first = -1;
        for (int t : faceTiles_[g]) {
          if (!FamilyLeft(t) || partner_[t] >= 0) continue;
          if (first < 0) {
            first = t;
            continue;
          }
          FamilyTake(first);
          FamilyTake(t);
          famMoves_.emplace_back(first, t);
          first = -1;
          progress = true;
        }
      }
    }
  }
  bool FamilyRelaxationStuck() {
    relaxed_ = famPresent_;
    relaxedCount_ = famCount_;
    relaxedPartner_ = partner_;
    for (size_t g = 0; g < faceTiles_.size(); ++g) {
      if (!family_[g]) continue;
      int last[2], count = 0;
      for (int t : faceTiles_[g])
        if (FamilyLeft(t) && partner_[t] < 0) {
          if (count < 2) last[count] = t;
          ++count;
        }
      if (count == 2) relaxedPartner_[last[0]] = last[1], relaxedPartner_[last[1]] = last[0];
    }
    QueueFree();
    return Relax(famLeft_, false) > 0;
  }
  Families FamilyNode() {
    const size_t taken = famTaken_.size(), moves = famMoves_.size();
    FamilyClose();
    if (famLeft_ == 0) return Families::Clear;
    if (famFailed_.Contains(famPresent_.data())) {
      FamilyUndoTo(taken, moves);
      return Families::Stuck;
    }
    auto stuck = [&] {
      famFailed_.Insert(famPresent_.data());
      FamilyUndoTo(taken, moves);
      return Families::Stuck;
    };
    if (FamilyRelaxationStuck()) return stuck();
    if (++famStates_ > famBudget_ || (famCounts_ && ++states_ > limit_) || Cancelled()) {
      if (states_ > limit_) stopped_ = true;
      FamilyUndoTo(taken, moves);
      return Families::Unknown;
    }
    // Pairs of a busy tile with another, or with the first idle one of its family; tiles higher
    // up and holding more of the board first.
    struct Move {
      int a, b, weight;
    };
    std::vector<Move> options;
    auto weight = [&](int t) { return 4 * layer_[t] + firstAffected_[t + 1] - firstAffected_[t]; };
    for (size_t g = 0; g < faceTiles_.size(); ++g) {
      if (!family_[g]) continue;
      int idle = -1;
      busy_.clear();
      for (int t : faceTiles_[g]) {
        if (!FamilyLeft(t) || partner_[t] >= 0 || !famCount_[t].Free()) continue;
        if (!FamilyIdle(t))
          busy_.push_back(t);
        else if (idle < 0)
          idle = t;
      }
      for (size_t i = 0; i < busy_.size(); ++i) {
        if (idle >= 0) options.push_back({idle, busy_[i], weight(idle) + weight(busy_[i])});
        for (size_t j = i + 1; j < busy_.size(); ++j)
          options.push_back({busy_[i], busy_[j], weight(busy_[i]) + weight(busy_[j])});
      }
    }
    std::stable_sort(options.begin(), options.end(), [](const Move& p, const Move& q) { return p.weight > q.weight; });
    const size_t taken2 = famTaken_.size(), moves2 = famMoves_.size();
    for (const Move& m : options) {
      FamilyTake(m.a);
      FamilyTake(m.b);
      famMoves_.emplace_back(m.a, m.b);
      const Families r = FamilyNode();
      if (r == Families::Clear) return r;
      FamilyUndoTo(taken2, moves2);
      if (r == Families::Unknown) {
        FamilyUndoTo(taken, moves);
        return r;
      }
    }
    return stuck();
  }
  // Plays the families on a copy of the position, within `budget` positions (counted as the
  // search's own when `counted`). Clear leaves the pairs taken off in famMoves_.
  Families PlayFamilies(long budget, bool counted) {
    famPresent_ = present_;
    famCount_ = count_;
    famLeft_ = tilesLeft_;
    famTaken_.clear();
    famMoves_.clear();
    famFailed_.Reset(words_);
    famStates_ = 0;
    famBudget_ = budget;
    famCounts_ = counted;
    return FamilyNode();
  }

  // First the game itself played pair by pair, every face as a family: its positions are cheap,
  // and on most boards a short play settles the question (settled_) either way.
  Families PlayWhole() {
    const std::vector<bool> family = family_;
    family_.assign(family.size(), true);
    FindFree();
    const Families r = PlayFamilies(limit_ - states_, true);
    family_ = family;
    if (r == Families::Clear)
      for (auto [a, b] : famMoves_) Apply(a, b);
    return r;
  }

  // Chooses the partner of one tile not paired yet: of a face with the fewest pairings left, the
  // tile whose turn comes latest in the relaxation; its partners whose turn comes about as late
  // first. A failure that does not rest on this choice ends the other partners here too.
  bool Search(Levels& why) {
    const size_t moveMark = moves_.size(), decisionMark = decisions_.size(), ruledMark = ruledLog_.size();
    auto fail = [&] {
      UndoTo(moveMark);
      UndoDecisionsTo(decisionMark);
      UndoRuledOutTo(ruledMark);
      return false;
    };
    if (++states_ > limit_) stopped_ = true;
    for (;;) {
      Simulate();
      if (tilesLeft_ == 0) return true;
      if (stopped_ || Cancelled()) return fail();
      const size_t known = decisions_.size();
      if (Dead(why)) return fail();
      if (familiesCleared_) {
        for (auto [a, b] : famMoves_) Apply(a, b);
        return true;
      }
      if (decisions_.size() == known) break;
    }
    int x = -1, best = INT_MAX;
    for (size_t g = 0; g < faceTiles_.size(); ++g) {
      Undecided(faceTiles_[g], undecided_);
      if (undecided_.size() < 4) continue;
      const int options = undecided_.size() == 4 ? std::popcount(static_cast<unsigned>(ways_[g]))
                                                 : static_cast<int>(undecided_.size()) - 1;
      for (int a : undecided_)
        if (const int key = options * 4096 - round_[a]; key < best) {
          best = key;
          x = a;
        }
    }
    if (x < 0) {  // not reached: once every tile is paired the relaxation is the game
      for (int l = 0; l < depth_; ++l) Put(why.data(), l);
      return fail();
    }
    const size_t g = static_cast<size_t>(face_[x]);
    Undecided(faceTiles_[g], undecided_);
    std::vector<int> options;
    for (int b : undecided_)
      if (b != x && (undecided_.size() != 4 || PairingLeft(g, x, b))) options.push_back(b);
    std::stable_sort(options.begin(), options.end(), [&](int p, int q) {
      return std::abs(round_[p] - round_[x]) < std::abs(round_[q] - round_[x]);
    });
    // A failure here rests on what left the tile the partners it has: the face's other choices,
    // and for a face of four what ruled out the pairings left out.
    std::fill(why.begin(), why.end(), 0);
    if (undecided_.size() == 4)
      WaysWhy(g, undecided_, why);
    else
      GroupWhy(faceTiles_[g], why);
    const size_t moves = moves_.size(), decisions = decisions_.size();
    const int level = depth_++;
    Levels mine(static_cast<size_t>(levelWords_), 0), child(static_cast<size_t>(levelWords_), 0);
    Put(mine.data(), level);
    for (int y : options) {
      Decide(x, y, mine);
      if (Search(child)) {
        --depth_;
        return true;
      }
      UndoTo(moves);
      UndoDecisionsTo(decisions);
      if (stopped_ || gaveUp_) break;
      if (!Has(child.data(), level)) {  // the failure does not rest on this choice
        why = child;
        break;
      }
      Clear(child.data(), level);
      Merge(why, child.data());
    }
    --depth_;
    return fail();
  }

  // Whether tiles x and b of the face of four g may still pair, by what Dead found.
  bool PairingLeft(size_t g, int x, int b) const {
    const std::vector<int>& u = undecided_;
    const int ix = static_cast<int>(std::find(u.begin(), u.end(), x) - u.begin());
    const int ib = static_cast<int>(std::find(u.begin(), u.end(), b) - u.begin());
    // The pairing of u[0] with u[k] pairs x with b when {x, b} is {0, k} or the other two.
    for (int k = 1; k < 4; ++k) {
      const int c = Other(k, 0), d = Other(k, 1);
      const bool first = (ix == 0 && ib == k) || (ib == 0 && ix == k);
      const bool second = (ix == c && ib == d) || (ix == d && ib == c);
      if ((first || second) && (ways_[g] >> k & 1)) return true;
    }
    return false;
  }

  long maxStates_;
  const std::atomic<bool>* cancel_;
  const std::vector<int>& inputIndex_;
  const std::vector<int>& layer_;
  const std::vector<int>& firstAffected_;  // see SolverPlaces
  const std::vector<int>& affected_;
  std::vector<Count> count_;
  int n_ = 0, words_ = 1;
  std::vector<int> face_;
  std::vector<std::vector<int>> faceTiles_;
  std::vector<bool> family_;  // faces of more than four tiles

  std::vector<Word> present_, free_;
  int tilesLeft_ = 0;
  std::vector<std::pair<int, int>> moves_;  // taken off, in order
  std::vector<int> partner_;                // chosen partners, -1 for none yet
  std::vector<int> decisionOf_;             // the entry of decisions_ that chose it, -1 for none
  std::vector<std::pair<int, int>> decisions_;
  std::vector<Word> why_;  // what each entry of decisions_ rests on, levelWords_ words each
  int levelWords_ = 1;
  int depth_ = 0;  // choices of the search made on the way here

  // Scratch of the relaxation, Dead and the choice.
  std::vector<Word> relaxed_;
  std::vector<Count> relaxedCount_;
  std::vector<Word> ruledOut_;     // a bit per pair of tiles
  std::vector<size_t> ruledLog_;   // the bits set, in order, to take back
  std::vector<int> relaxedPartner_, stuckPairs_, taken_, queue_, undecided_, round_, ways_;
  int queued_ = 0;
  bool roundsKnown_ = false;  // round_ holds the rounds of the relaxation of the position as it is
  Levels scratch_[2];

  // The families' play.
  std::vector<Word> famPresent_;
  std::vector<Count> famCount_;
  int famLeft_ = 0;
  std::vector<int> famTaken_, busy_;
  std::vector<std::pair<int, int>> famMoves_;
  PositionSet famFailed_;
  long famStates_ = 0, famBudget_ = 0;
  bool famCounts_ = false, familiesCleared_ = false, familyPlayed_ = false;

  long states_ = 0;
  bool gaveUp_ = false;   // cancelled
  long limit_ = 0;        // positions the current part of the search may reach
  bool stopped_ = false;  // it reached them
};

}  // namespace

namespace {
// Exactly the faces, or the faces as the game matches them (flowers and seasons by family).
std::vector<Face> FacesOf(const BoardState& board, bool byMatch) {
  std::vector<Face> faces;
  faces.reserve(board.size());
  for (size_t k = 0; k < board.size(); ++k) faces.push_back(byMatch ? MatchFace(board.FaceAt(k)) : board.FaceAt(k));
  return faces;
}

// As ReplayClears, a pair matching when its faces in `faces` (by position) are equal.
bool ReplayWith(const BoardState& board, const std::vector<Face>& faces, const ClearingOrder& order, std::string* why) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const int n = static_cast<int>(board.size());
  // Tile numbers stand for positions of the board handed in.
  BoardState left = board;
  for (size_t k = 0; k < left.board.size(); ++k) left.board[k].tile = static_cast<std::uint16_t>(k);
  SortBoardOrder(left);
  int step = 0;
  for (auto [a, b] : order) {
    const std::string at = "pair " + std::to_string(step++) + " (" + std::to_string(a) + ", " + std::to_string(b) + ")";
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return fail(at + ": not two tiles of the board");
    const std::optional<size_t> ia = left.Find(static_cast<std::uint16_t>(a));
    const std::optional<size_t> ib = left.Find(static_cast<std::uint16_t>(b));
    if (!ia || !ib) return fail(at + ": a tile already taken off");
    if (faces[static_cast<size_t>(a)] != faces[static_cast<size_t>(b)]) return fail(at + ": faces differ");
    if (!rules::IsOpen(left, *ia) || !rules::IsOpen(left, *ib)) return fail(at + ": not free");
    left.RemoveAt(*ia, *ib);
  }
  if (!left.empty()) return fail(std::to_string(left.size()) + " tiles left");
  return true;
}
}  // namespace

SolveResult SolveBoard(const BoardState& board, long maxStates) {
  const SolverPlaces places(board, nullptr);
  const std::vector<Face> faces = FacesOf(board, false);
  SolveResult r = Solver(places, faces, maxStates, nullptr).Run();
  if (r.cleared && !ReplayWith(board, faces, r.order, nullptr)) {
    r.cleared = false;
    r.order.clear();
  }
  return r;
}

Clearable JudgeClearable(const BoardState& board, long maxStates, const std::atomic<bool>* cancel,
                         std::optional<std::pair<size_t, size_t>>* firstPair) {
  const SolverPlaces places(board, cancel);
  const std::vector<Face> faces = FacesOf(board, true);
  SolveResult r = Solver(places, faces, maxStates, cancel).Run();
  if (r.cleared) {
    if (!ReplayWith(board, faces, r.order, nullptr)) return Clearable::Unknown;
    if (firstPair && !r.order.empty())
      *firstPair = std::pair{static_cast<size_t>(r.order[0].first), static_cast<size_t>(r.order[0].second)};
    return Clearable::Yes;
  }
  return r.gaveUp ? Clearable::Unknown : Clearable::No;
}

DealSolver::DealSolver(const BoardState& places)
    : places_(std::make_unique<SolverPlaces>(places, nullptr)), board_(places) {}

DealSolver::~DealSolver() = default;

SolveResult DealSolver::Solve(const std::vector<Face>& faces, long maxStates) const {
  if (faces.size() != board_.size()) return {};
  SolveResult r = Solver(*places_, faces, maxStates, nullptr).Run();
  if (r.cleared && !ReplayWith(board_, faces, r.order, nullptr)) {
    r.cleared = false;
    r.order.clear();
  }
  return r;
}

bool ReplayClears(const BoardState& board, const ClearingOrder& order, std::string* why) {
  return ReplayWith(board, FacesOf(board, false), order, why);
}

}  // namespace jade
