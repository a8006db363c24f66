// The check of a posted replay of the day's deal: honest games accepted, with the time of their
// last pair; every kind of cheat refused with its reason, at the event that breaks the rules.
#include <gtest/gtest.h>

#include <functional>

#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "board/layout_solver.h"
#include "board/replay_check.h"
#include "support/stacked_ending.h"

namespace jade {
namespace {

using Kind = ReplayEvent::Kind;
using Events = std::vector<ReplayEvent>;

const std::vector<LayoutData>& Layouts() {
  static const std::vector<LayoutData> layouts = LoadDailyLayouts(JADE_SOURCE_ASSETS).layouts;
  return layouts;
}

const DailyDeal& Today() {
  static const DailyDeal deal = *MakeDailyDeal(Layouts(), {2027, 1, 3}).deal;
  return deal;
}

// Events are timed a second apart unless a test says otherwise.
ReplayEvent Pair(TilePair p) { return {Kind::Pair, 0, p.first, p.second, {}}; }
ReplayEvent Just(Kind k) { return {k, 0, 0, 0, {}}; }
Events Timed(Events e) {
  for (size_t i = 0; i < e.size(); ++i) e[i].timeMs = 1000 * static_cast<std::int64_t>(i + 1);
  return e;
}
Events Construction(const DailyDeal& d, size_t from = 0, size_t to = SIZE_MAX) {
  Events e;
  for (size_t k = from; k < std::min(to, d.construction.size()); ++k) e.push_back(Pair(d.construction[k]));
  return e;
}
Events Join(std::initializer_list<Events> parts) {
  Events out;
  for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The board as the deal stands after the given pairs of its construction.
BoardState After(const DailyDeal& d, const Events& pairs) {
  BoardState b = d.board;
  for (const ReplayEvent& e : pairs) b.RemoveAt(*b.Find(e.a), *b.Find(e.b));
  return b;
}

// A shuffle event claiming what the rule deals on `board`, and the board it leaves.
ReplayEvent ShuffleOf(BoardState& board, std::uint64_t seed) {
  DailyShuffle(board, seed);
  return {Kind::Shuffle, 0, 0, 0, TilesByPlace(board)};
}

// Pairs that clear `board` under the game's matching, found by the solver.
Events Clearing(const BoardState& board) {
  const SolveResult r = SolveBoard(ByMatchFaces(board));
  EXPECT_TRUE(r.cleared);
  Events e;
  for (auto [a, b] : r.order) e.push_back(Pair({board.board[static_cast<size_t>(a)].tile, board.board[static_cast<size_t>(b)].tile}));
  return e;
}

// Tiles of the deal as dealt, found by what the rule says of them.
std::uint16_t CoveredTile(const DailyDeal& d) {
  for (size_t k = 0; k < d.board.size(); ++k)
    if (!rules::IsOpen(d.board, k)) return d.board.board[k].tile;
  return 0;
}
TilePair FreeUnmatched(const DailyDeal& d) {
  const std::vector<size_t> free = rules::FreeIndices(d.board);
  for (size_t i : free)
    for (size_t j : free)
      if (!FacesMatch(d.board.FaceAt(i), d.board.FaceAt(j))) return {d.board.board[i].tile, d.board.board[j].tile};
  return {0, 0};
}
std::uint16_t MatchOf(const DailyDeal& d, std::uint16_t tile) {
  for (std::uint16_t t = 0; t < d.faces.size(); ++t)
    if (t != tile && FacesMatch(d.board.faces[t], d.board.faces[tile])) return t;
  return tile;
}

TEST(ReplayCheck, HonestGamesAreAccepted) {
  const DailyDeal& d = Today();
  const size_t half = d.construction.size() / 2;
  const Events opening = Construction(d, 0, half);
  BoardState shuffled = After(d, opening);
  const ReplayEvent shuffle = ShuffleOf(shuffled, d.seed);
  const Events afterShuffle = Clearing(shuffled);
  struct Case {
    const char* name;
    Events events;
    size_t pairs;
  };
  const size_t n = d.construction.size();
  for (const Case& c : {
           Case{"the construction", Construction(d), n},
           Case{"undo and redo", Join({Construction(d, 0, 3), {Just(Kind::Undo), Just(Kind::Undo), Just(Kind::Redo)},
                                       Construction(d, 2)}),
                n + 1},
           Case{"a new pair after an undo", Join({Construction(d, 0, 3), {Just(Kind::Undo)}, Construction(d, 2)}), n + 1},
           Case{"a restart, then all over", Join({Construction(d, 0, 5), {Just(Kind::Restart)}, Construction(d)}), n + 5},
           Case{"a restart taken back", Join({Construction(d, 0, 5), {Just(Kind::Restart), Just(Kind::Undo)},
                                              Construction(d, 5)}),
                n},
           Case{"a shuffle", Join({opening, {shuffle}, afterShuffle}), n},
           Case{"a shuffle undone and drawn again", Join({opening, {shuffle, Just(Kind::Undo), shuffle}, afterShuffle}), n},
           Case{"a shuffle undone and redone", Join({opening, {shuffle, Just(Kind::Undo), Just(Kind::Redo)}, afterShuffle}),
                n},
       }) {
    SCOPED_TRACE(c.name);
    const Events events = Timed(c.events);
    const ReplayVerdict v = CheckReplay(d, events);
    EXPECT_TRUE(v.cleared()) << RefusalName(v.refusal) << " at event " << v.event;
    EXPECT_EQ(v.finalMs, events.back().timeMs);
    EXPECT_EQ(v.pairs, c.pairs);
  }
}

TEST(ReplayCheck, TimesMayRepeatButNotGoBack) {
  const DailyDeal& d = Today();
  Events e = Construction(d);
  for (ReplayEvent& ev : e) ev.timeMs = 500;
  EXPECT_TRUE(CheckReplay(d, e).cleared());
  e = Timed(e);
  e[7].timeMs = e[6].timeMs - 1;
  ReplayVerdict v = CheckReplay(d, e);
  EXPECT_EQ(v.refusal, ReplayRefusal::TimeBackwards);
  EXPECT_EQ(v.event, 7u);
  e = Timed(Construction(d));
  e[0].timeMs = -1;
  EXPECT_EQ(CheckReplay(d, e).refusal, ReplayRefusal::TimeBackwards);
}

TEST(ReplayCheck, CheatsAreRefusedWithTheirReason) {
  const DailyDeal& d = Today();
  const std::uint16_t covered = CoveredTile(d);
  const TilePair unmatched = FreeUnmatched(d);
  const TilePair first = d.construction[0];
  BoardState shuffled = After(d, Construction(d, 0, 4));
  ReplayEvent shuffle = ShuffleOf(shuffled, d.seed);
  ReplayEvent wrongShuffle = shuffle;
  std::swap(wrongShuffle.order[0], wrongShuffle.order[1]);
  ReplayEvent shortShuffle = shuffle;
  shortShuffle.order.pop_back();
  const DailyDeal other = *MakeDailyDeal(Layouts(), {2027, 1, 2}).deal;
  BoardState otherSeed = After(d, Construction(d, 0, 4));
  const ReplayEvent otherSeedShuffle = ShuffleOf(otherSeed, other.seed);

  struct Case {
    const char* name;
    Events events;
    ReplayRefusal why;
    size_t at;
  };
  const size_t n = d.construction.size();
  for (const Case& c : {
           Case{"no events", {}, ReplayRefusal::NotCleared, 0},
           Case{"a pair short", Construction(d, 0, n - 1), ReplayRefusal::NotCleared, n - 1},
           Case{"a covered tile", {Pair({covered, MatchOf(d, covered)})}, ReplayRefusal::TileCovered, 0},
           Case{"a pair that does not match", {Pair(unmatched)}, ReplayRefusal::FacesDiffer, 0},
           Case{"a tile taken twice", {Pair(first), Pair(first)}, ReplayRefusal::TileOffBoard, 1},
           Case{"a tile of the pair before", {Pair(first), Pair({first.second, MatchOf(d, first.second)})},
                ReplayRefusal::TileOffBoard, 1},
           Case{"a tile the deal has not", {Pair({first.first, static_cast<std::uint16_t>(d.faces.size())})},
                ReplayRefusal::NotATile, 0},
           Case{"a tile with itself", {Pair({first.first, first.first})}, ReplayRefusal::SameTile, 0},
           Case{"undo with nothing to undo", {Just(Kind::Undo)}, ReplayRefusal::NothingToUndo, 0},
           Case{"undo past the first step", {Pair(first), Just(Kind::Undo), Just(Kind::Undo)},
                ReplayRefusal::NothingToUndo, 2},
           Case{"redo with nothing undone", {Pair(first), Just(Kind::Redo)}, ReplayRefusal::NothingToRedo, 1},
           Case{"redo after a new step", Join({Construction(d, 0, 2), {Just(Kind::Undo)}, Construction(d, 1, 2), {Just(Kind::Redo)}}),
                ReplayRefusal::NothingToRedo, 4},
           Case{"undo into a dropped redo list",
                Join({Construction(d, 0, 2), {Just(Kind::Undo)}, Construction(d, 1, 2),
                      {Just(Kind::Undo), Just(Kind::Undo), Just(Kind::Undo)}}),
                ReplayRefusal::NothingToUndo, 6},
           Case{"a restart on the deal", {Just(Kind::Restart)}, ReplayRefusal::RestartAtDeal, 0},
           Case{"a restart once all is undone", {Pair(first), Just(Kind::Undo), Just(Kind::Restart)},
                ReplayRefusal::RestartAtDeal, 2},
           Case{"a shuffle of its own", Join({Construction(d, 0, 4), {wrongShuffle}}), ReplayRefusal::ShuffleDiffers, 4},
           Case{"a shuffle of other tiles", Join({Construction(d, 0, 4), {shortShuffle}}), ReplayRefusal::ShuffleDiffers, 4},
           Case{"another deal's shuffle", Join({Construction(d, 0, 4), {otherSeedShuffle}}), ReplayRefusal::ShuffleDiffers, 4},
           Case{"a shuffle of the position before", Join({Construction(d, 0, 5), {shuffle}}), ReplayRefusal::ShuffleDiffers, 5},
           Case{"a shuffle on the cleared board", Join({Construction(d), {ShuffleOf(shuffled, d.seed)}}),
                ReplayRefusal::AfterCleared, n},
           Case{"an undo once cleared", Join({Construction(d), {Just(Kind::Undo)}}), ReplayRefusal::AfterCleared, n},
           Case{"a pair once cleared", Join({Construction(d), {Pair(first)}}), ReplayRefusal::AfterCleared, n},
       }) {
    SCOPED_TRACE(c.name);
    const ReplayVerdict v = CheckReplay(d, Timed(c.events));
    EXPECT_EQ(v.refusal, c.why) << RefusalName(v.refusal);
    EXPECT_EQ(v.event, c.at);
    EXPECT_FALSE(v.cleared());
  }

  // Another date's game does not clear this date's deal.
  EXPECT_FALSE(CheckReplay(d, Timed(Construction(other))).cleared());
  EXPECT_FALSE(CheckReplay(DailyDeal{}, {}).cleared());  // an empty deal clears nothing
}

// Four tiles of one face: tile 0 on layer 0, tile 1 lying on it (stacked) or beside it on layer 0
// (apart), tiles 2 and 3 alone on layer 0. Taking 2 and 3 leaves the first two.
DailyDeal FourTiles(bool stacked) {
  DailyDeal d;
  const Face dot = *FaceOf("dot_1");
  const BoardPlace second = stacked ? BoardPlace{1, -0.06f, 0.06f, 1} : BoardPlace{0, 0.82f, 0, 1};
  d.board.places = {{0, 0, 0, 0}, second, {0, 3, 0, 2}, {0, 6, 0, 3}};
  d.board.faces.assign(4, dot);
  d.faces.assign(4, "dot_1");
  for (std::uint16_t t = 0; t < 4; ++t) d.board.board.push_back({t, t});
  return d;
}

TEST(ReplayCheck, AGameEndsWhenTheLastTwoTilesLieOneOnTheOther) {
  const DailyDeal stacked = FourTiles(true), apart = FourTiles(false);
  const ReplayEvent others = Pair({2, 3});
  struct Case {
    const char* name;
    const DailyDeal& deal;
    Events events;
    ReplayRefusal why;
    size_t at;
  };
  for (const Case& c : {
           Case{"the last pair leaves two stacked", stacked, {others}, ReplayRefusal::None, 0},
           Case{"an undo once ended", stacked, {others, Just(Kind::Undo)}, ReplayRefusal::AfterCleared, 1},
           Case{"a pair once ended", stacked, {others, Pair({0, 1})}, ReplayRefusal::AfterCleared, 1},
           Case{"two left side by side", apart, {others}, ReplayRefusal::NotCleared, 1},
           Case{"side by side, then taken", apart, {others, Pair({0, 1})}, ReplayRefusal::None, 0},
       }) {
    SCOPED_TRACE(c.name);
    const Events events = Timed(c.events);
    const ReplayVerdict v = CheckReplay(c.deal, events);
    EXPECT_EQ(v.refusal, c.why) << RefusalName(v.refusal);
    if (c.why == ReplayRefusal::None) {
      EXPECT_EQ(v.finalMs, events.back().timeMs);
    } else {
      EXPECT_EQ(v.event, c.at);
    }
  }
}

TEST(ReplayCheck, ARealDealPlayedToAStackedEndIsFinished) {
  // Many layouts cannot end so (each upper tile lies on two or more): the first date from this
  // one whose deal can.
  DailyDeal d;
  std::optional<testing::StackedEnding> found;
  for (int day = 3; day <= 31 && !found; ++day) {
    d = *MakeDailyDeal(Layouts(), {2027, 1, day}).deal;
    found = testing::FindStackedEnding(d);
  }
  ASSERT_TRUE(found);
  Events e = Construction(d, 0, found->opening);
  if (found->shuffle) e.push_back({Kind::Shuffle, 0, 0, 0, *found->shuffle});
  for (const TilePair& p : found->pairs) e.push_back(Pair(p));
  e = Timed(e);
  const ReplayVerdict v = CheckReplay(d, e);
  EXPECT_TRUE(v.cleared()) << RefusalName(v.refusal) << " at event " << v.event << " of " << e.size();
  EXPECT_EQ(v.finalMs, e.back().timeMs);
  // Without its last pair the game is not over.
  e.pop_back();
  EXPECT_EQ(CheckReplay(d, e).refusal, ReplayRefusal::NotCleared);
}

TEST(ReplayCheck, TooManyEventsAreRefusedBeforeAnyIsPlayed) {
  const DailyDeal& d = Today();
  // Were any played, the first undo would be the reason.
  Events undos(kMaxReplayEvents + 1, Just(Kind::Undo));
  ReplayVerdict v = CheckReplay(d, undos);
  EXPECT_EQ(v.refusal, ReplayRefusal::TooManyEvents);
  EXPECT_EQ(v.event, kMaxReplayEvents);
  Events shuffles(kMaxReplayShuffles + 1, ReplayEvent{Kind::Shuffle, 0, 0, 0, {}});
  v = CheckReplay(d, shuffles);
  EXPECT_EQ(v.refusal, ReplayRefusal::TooManyEvents);
  EXPECT_EQ(v.event, kMaxReplayShuffles);
  // At the bound, a game is played: a long honest one is still accepted.
  Events longGame;
  for (size_t k = 0; longGame.size() + 2 + d.construction.size() <= kMaxReplayEvents; ++k)
    longGame.insert(longGame.end(), {Pair(d.construction[0]), Just(Kind::Undo)});
  longGame = Join({longGame, Construction(d)});
  EXPECT_TRUE(CheckReplay(d, longGame).cleared());
}

}  // namespace
}  // namespace jade
