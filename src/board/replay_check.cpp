#include "board/replay_check.h"

#include <algorithm>

#include "board/free_rule.h"
#include "engine/log.h"

namespace jade {

std::string_view RefusalName(ReplayRefusal why) {
  switch (why) {
    case ReplayRefusal::None: return "cleared";
    case ReplayRefusal::TooManyEvents: return "too_many_events";
    case ReplayRefusal::TimeBackwards: return "time_backwards";
    case ReplayRefusal::AfterCleared: return "event_after_cleared";
    case ReplayRefusal::NotATile: return "not_a_tile";
    case ReplayRefusal::SameTile: return "same_tile";
    case ReplayRefusal::TileOffBoard: return "tile_off_board";
    case ReplayRefusal::TileCovered: return "covered_tile";
    case ReplayRefusal::FacesDiffer: return "faces_differ";
    case ReplayRefusal::NothingToUndo: return "nothing_to_undo";
    case ReplayRefusal::NothingToRedo: return "nothing_to_redo";
    case ReplayRefusal::RestartAtDeal: return "restart_at_deal";
    case ReplayRefusal::ShuffleDiffers: return "shuffle_differs";
    case ReplayRefusal::NotCleared: return "not_cleared";
  }
  return "unknown";
}

namespace {

constexpr std::uint16_t kNone = 0xffff;

// The position as the tile on each place, and the steps of the game's history over it.
class Play {
 public:
  explicit Play(const DailyDeal& deal) : deal_(deal) {
    now_.places = deal.board.places;
    now_.faces = deal.board.faces;
    dealt_.assign(now_.places.size(), kNone);
    for (const BoardEntry& e : deal.board.board)
      if (e.place < dealt_.size()) dealt_[e.place] = e.tile;
    Set(dealt_);
  }

  size_t left() const { return left_; }
  // The game is over once the board is empty, or once two tiles are left one on the other.
  bool Over() {
    if (left_ == 0) return true;
    if (left_ != 2) return false;
    Board();
    return rules::EndsStacked(now_);
  }

  ReplayRefusal Pair(std::uint16_t a, std::uint16_t b) {
    const size_t tiles = now_.faces.size();
    if (a >= tiles || b >= tiles) return ReplayRefusal::NotATile;
    if (a == b) return ReplayRefusal::SameTile;
    if (placeOf_[a] == kNone || placeOf_[b] == kNone) return ReplayRefusal::TileOffBoard;
    Board();
    const Log::Quiet quiet;
    if (!rules::IsOpen(now_, *now_.Find(a)) || !rules::IsOpen(now_, *now_.Find(b))) return ReplayRefusal::TileCovered;
    if (!FacesMatch(now_.faces[a], now_.faces[b])) return ReplayRefusal::FacesDiffer;
    Step s;
    s.kind = ReplayEvent::Kind::Pair;
    s.a = a;
    s.b = b;
    s.pa = placeOf_[a];
    s.pb = placeOf_[b];
    Push(std::move(s));
    return ReplayRefusal::None;
  }

  ReplayRefusal Shuffle(const std::vector<std::uint16_t>& claimed) {
    if (claimed.size() != left_) return ReplayRefusal::ShuffleDiffers;
    Board();
    BoardState drawn = now_;
    DailyShuffle(drawn, deal_.seed);
    std::vector<std::uint16_t> order = TilesByPlace(drawn);
    if (order != claimed) return ReplayRefusal::ShuffleDiffers;
    Step s;
    s.kind = ReplayEvent::Kind::Shuffle;
    s.before = tileAt_;
    s.after = tileAt_;
    size_t k = 0;
    for (std::uint16_t& t : s.after)
      if (t != kNone) t = order[k++];
    Push(std::move(s));
    return ReplayRefusal::None;
  }

  ReplayRefusal Restart() {
    if (tileAt_ == dealt_) return ReplayRefusal::RestartAtDeal;  // the game makes no step for it
    Step s;
    s.kind = ReplayEvent::Kind::Restart;
    s.before = tileAt_;
    Push(std::move(s));
    return ReplayRefusal::None;
  }

  ReplayRefusal Undo() {
    if (done_ == 0) return ReplayRefusal::NothingToUndo;
    const Step& s = steps_[--done_];
    if (s.kind == ReplayEvent::Kind::Pair) {
      Put(s.a, s.pa);
      Put(s.b, s.pb);
      left_ += 2;
    } else {
      Set(s.before);
    }
    return ReplayRefusal::None;
  }

  ReplayRefusal Redo() {
    if (done_ == steps_.size()) return ReplayRefusal::NothingToRedo;
    Make(steps_[done_++]);
    return ReplayRefusal::None;
  }

 private:
  struct Step {
    ReplayEvent::Kind kind = ReplayEvent::Kind::Pair;
    std::uint16_t a = 0, b = 0, pa = 0, pb = 0;
    std::vector<std::uint16_t> before, after;  // the tile on each place; shuffles and restarts
  };

  void Push(Step s) {
    steps_.resize(done_);  // a new step drops the redo list
    steps_.push_back(std::move(s));
    Make(steps_[done_++]);
  }

  // Every step was checked on the position it is made on, and undo puts exactly that back.
  void Make(const Step& s) {
    switch (s.kind) {
      case ReplayEvent::Kind::Pair:
        Take(s.a);
        Take(s.b);
        left_ -= 2;
        break;
      case ReplayEvent::Kind::Shuffle: Set(s.after); break;
      case ReplayEvent::Kind::Restart: Set(dealt_); break;
      default: break;
    }
  }

  void Set(const std::vector<std::uint16_t>& tileAt) {
    tileAt_ = tileAt;
    placeOf_.assign(now_.faces.size(), kNone);
    left_ = 0;
    for (size_t p = 0; p < tileAt_.size(); ++p)
      if (tileAt_[p] != kNone && tileAt_[p] < placeOf_.size()) {
        placeOf_[tileAt_[p]] = static_cast<std::uint16_t>(p);
        ++left_;
      }
  }
  void Put(std::uint16_t tile, std::uint16_t place) {
    tileAt_[place] = tile;
    placeOf_[tile] = place;
  }
  void Take(std::uint16_t tile) {
    tileAt_[placeOf_[tile]] = kNone;
    placeOf_[tile] = kNone;
  }
  // The board value of the position, places in ascending number.
  void Board() {
    now_.board.clear();
    for (size_t p = 0; p < tileAt_.size(); ++p)
      if (tileAt_[p] != kNone) now_.board.push_back({tileAt_[p], static_cast<std::uint16_t>(p)});
  }

  const DailyDeal& deal_;
  BoardState now_;
  std::vector<std::uint16_t> dealt_, tileAt_, placeOf_;
  size_t left_ = 0;
  std::vector<Step> steps_;  // the steps made, then the redo list
  size_t done_ = 0;
};

}  // namespace

ReplayVerdict CheckReplay(const DailyDeal& deal, std::span<const ReplayEvent> events) {
  ReplayVerdict v;
  auto refuse = [&](ReplayRefusal why, size_t at) {
    v.refusal = why;
    v.event = at;
    return v;
  };
  if (events.size() > kMaxReplayEvents) return refuse(ReplayRefusal::TooManyEvents, kMaxReplayEvents);
  size_t shuffles = 0;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == ReplayEvent::Kind::Shuffle && ++shuffles > kMaxReplayShuffles)
      return refuse(ReplayRefusal::TooManyEvents, i);
  // A deal not made by the dealer, such as an empty one, clears nothing.
  const size_t n = deal.board.faces.size();
  bool whole = n > 0 && n < kNone && deal.board.places.size() == n && deal.board.board.size() == n;
  std::vector<bool> tileSeen(n, false), placeSeen(n, false);
  for (const BoardEntry& e : deal.board.board) {
    if (!whole || e.tile >= n || e.place >= n || tileSeen[e.tile] || placeSeen[e.place]) {
      whole = false;
      break;
    }
    tileSeen[e.tile] = placeSeen[e.place] = true;
  }
  if (!whole) return refuse(ReplayRefusal::NotCleared, 0);

  Play play(deal);
  std::int64_t last = 0;
  bool over = false;
  for (size_t i = 0; i < events.size(); ++i) {
    const ReplayEvent& e = events[i];
    if (over) return refuse(ReplayRefusal::AfterCleared, i);
    if (e.timeMs < last) return refuse(ReplayRefusal::TimeBackwards, i);
    last = e.timeMs;
    ReplayRefusal why = ReplayRefusal::None;
    switch (e.kind) {
      case ReplayEvent::Kind::Pair:
        why = play.Pair(e.a, e.b);
        if (why == ReplayRefusal::None) ++v.pairs;
        break;
      case ReplayEvent::Kind::Undo: why = play.Undo(); break;
      case ReplayEvent::Kind::Redo: why = play.Redo(); break;
      case ReplayEvent::Kind::Restart: why = play.Restart(); break;
      case ReplayEvent::Kind::Shuffle: why = play.Shuffle(e.order); break;
    }
    if (why != ReplayRefusal::None) return refuse(why, i);
    // Two left stacked come only from a pair taken off (made or redone), as in the game.
    over = play.Over();
    if (over) v.finalMs = e.timeMs;
  }
  if (!over) return refuse(ReplayRefusal::NotCleared, events.size());
  return v;
}

}  // namespace jade
