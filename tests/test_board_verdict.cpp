// Whether a board can still be cleared: the verdict the play screen gets from its worker (a copy
// of the board value, flowers and seasons by family, the budgeted solver) against an exhaustive search that
// asks only the game's own free test and matching rule, on small boards and on positions played
// from the shipped layouts. Then the worker's hand-over and the record of verdicts by move.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/board_verdict.h"
#include "board/free_rule.h"
#include "board/layout_file.h"
#include "support/board_fixture.h"
#include "support/random_play.h"

namespace jade {
namespace {

using testing::BoardFixture;
using testing::TileSpec;

constexpr float W = 0.82f;  // a tile's width: neighbours in a row stand this far apart

// Tries every order of removals: any two free tiles that match (the game's rule), on the board
// that remains. Positions that failed are remembered. nullopt when the budget of positions ran
// out before an answer.
class Exhaustive {
 public:
  explicit Exhaustive(const BoardState& board, long budget = 40'000) : tiles_(board), budget_(budget) {}

  std::optional<bool> Clears() {
    if (tiles_.size() > 64) return std::nullopt;
    const std::optional<bool> r = From(0);
    if (exhausted_) return std::nullopt;
    return r;
  }

 private:
  std::optional<bool> From(uint64_t removed) {
    const uint64_t all = tiles_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << tiles_.size()) - 1;
    if (removed == all) return true;
    if (failed_.count(removed)) return false;
    if (--budget_ < 0) {
      exhausted_ = true;
      return std::nullopt;
    }
    BoardState left = tiles_;
    left.board.clear();
    std::vector<size_t> index;
    for (size_t i = 0; i < tiles_.size(); ++i)
      if (!(removed >> i & 1)) left.board.push_back(tiles_.board[i]), index.push_back(i);
    std::vector<size_t> free;
    for (size_t k = 0; k < left.size(); ++k)
      if (rules::IsOpen(left, k)) free.push_back(k);
    for (size_t a = 0; a < free.size(); ++a)
      for (size_t b = a + 1; b < free.size(); ++b) {
        if (!FacesMatch(left.FaceAt(free[a]), left.FaceAt(free[b]))) continue;
        const std::optional<bool> r = From(removed | uint64_t{1} << index[free[a]] | uint64_t{1} << index[free[b]]);
        if (!r) return std::nullopt;
        if (*r) return true;
      }
    failed_.insert(removed);
    return false;
  }

  const BoardState& tiles_;
  long budget_;
  bool exhausted_ = false;
  std::unordered_set<uint64_t> failed_;
};

Clearable Verdict(const BoardState& board, long budget = 1'000'000) { return JudgeClearable(board, budget); }

// The board with only these tiles on it, in its order.
BoardState Only(const BoardState& board, std::initializer_list<std::uint16_t> tiles) {
  BoardState out = board;
  std::erase_if(out.board, [&](const BoardEntry& e) { return std::find(tiles.begin(), tiles.end(), e.tile) == tiles.end(); });
  return out;
}

const char* Name(Clearable c) { return c == Clearable::Yes ? "yes" : c == Clearable::No ? "no" : "unknown"; }

struct SmallBoard {
  const char* name;
  std::vector<TileSpec> tiles;
  bool clears;
};

// Up to a dozen tiles: rows whose ends are the only free tiles, stacks, half-offset covers, the
// flower and season families, and a board whose only way out needs the right first move.
const SmallBoard kSmallBoards[] = {
    {"a pair side by side", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_1"}}, true},
    {"a pair one on the other", {{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}}, false},
    {"row A B B A", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_2"}, {3 * W, 0, 0, "dot_1"}}, true},
    {"row A B A B", {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {2 * W, 0, 0, "dot_1"}, {3 * W, 0, 0, "dot_2"}}, false},
    {"two flowers of different faces", {{0, 0, 0, "flower_1"}, {3, 0, 0, "flower_3"}}, true},
    {"a flower and a season", {{0, 0, 0, "flower_1"}, {3, 0, 0, "season_1"}}, false},
    {"seasons in a row that pair off only from its ends",
     {{0, 0, 0, "season_1"}, {W, 0, 0, "season_2"}, {2 * W, 0, 0, "season_3"}, {3 * W, 0, 0, "season_4"}},
     true},
    // B lies on A; the other A and B stand apart: B goes first, then the As.
    {"a cover that must go first",
     {{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_2"}, {3, 0, 0, "dot_1"}, {-3, 0, 0, "dot_2"}},
     true},
    // One tile bridging two at a half offset: both below wait for it, and its partner lies under it.
    {"a bridge over its own partner",
     {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_2"}, {0.5f * W, 0, 1, "dot_2"}, {3, 0, 0, "dot_1"}},
     false},
    {"a bridge whose partner stands apart",
     {{0, 0, 0, "dot_1"}, {W, 0, 0, "dot_1"}, {0.5f * W, 0, 1, "dot_2"}, {3, 0, 0, "dot_2"}},
     true},
    // A2 lies on A1 and A3, A4 stand free: taking A3 and A4 first leaves the stacked pair.
    {"a dead end after the wrong first move",
     {{0, 0, 0, "dot_1"}, {0, 0, 1, "dot_1"}, {3, 0, 0, "dot_1"}, {-3, 0, 0, "dot_1"}},
     true},
    // Two rows of three under a crossing pair, twelve tiles: the ends pair across the rows.
    {"two rows under a stack",
     {{0, 0, 0, "bamboo_1"}, {W, 0, 0, "bamboo_2"}, {2 * W, 0, 0, "bamboo_3"},
      {0, 1, 0, "bamboo_3"}, {W, 1, 0, "bamboo_2"}, {2 * W, 1, 0, "bamboo_1"},
      {W, 0, 1, "wind_1"}, {W, 1, 1, "wind_2"}, {W, 0.5f, 2, "wind_1"},
      {4, 0, 0, "wind_2"}, {4, 1, 0, "dragon_1"}, {5, 1, 0, "dragon_1"}},
     false},
    {"two rows under a stack, its top paired off elsewhere",
     {{0, 0, 0, "bamboo_1"}, {W, 0, 0, "bamboo_2"}, {2 * W, 0, 0, "bamboo_3"},
      {0, 1, 0, "bamboo_3"}, {W, 1, 0, "bamboo_2"}, {2 * W, 1, 0, "bamboo_1"},
      {W, 0, 1, "wind_1"}, {W, 1, 1, "wind_2"}, {W, 0.5f, 2, "dragon_1"},
      {4, 0, 0, "wind_2"}, {4, 1, 0, "wind_1"}, {6, 1, 0, "dragon_1"}},
     true},
};

TEST(BoardVerdict, SmallBoardsAgreeWithTheExhaustiveSearch) {
  for (const SmallBoard& b : kSmallBoards) {
    SCOPED_TRACE(b.name);
    BoardFixture f;
    for (const TileSpec& s : b.tiles) f.Add(s);
    SortBoardOrder(f.board);
    const std::optional<bool> truth = Exhaustive(f.board).Clears();
    ASSERT_TRUE(truth.has_value());
    EXPECT_EQ(*truth, b.clears) << "the table itself";
    EXPECT_STREQ(Name(Verdict(f.board)), Name(b.clears ? Clearable::Yes : Clearable::No));
  }
}

// The wrong first move turns a board that can be cleared into one that cannot; the right one keeps
// it clearable.
TEST(BoardVerdict, TheWrongMoveLeadsToADeadEnd) {
  BoardFixture f;
  const auto low = f.Add({0, 0, 0, "dot_1"}), high = f.Add({0, 0, 1, "dot_1"});
  f.Add({-3, 0, 0, "dot_1"});
  const auto right = f.Add({3, 0, 0, "dot_1"});
  SortBoardOrder(f.board);
  EXPECT_EQ(Verdict(f.board), Clearable::Yes);
  EXPECT_EQ(Verdict(Only(f.board, {low, high})), Clearable::No) << "the two free ones went first";
  EXPECT_EQ(Verdict(Only(f.board, {low, right})), Clearable::Yes) << "the top one went with one of them";
  EXPECT_EQ(Verdict(Only(f.board, {})), Clearable::Yes) << "nothing left";
}

// Positions reached by random play from the shipped deals: where the exhaustive search answers,
// the verdict agrees; where it only finds a way out, the verdict never says there is none. The
// worker's budget answers nearly all of them.
TEST(BoardVerdict, PositionsFromTheShippedLayoutsAgreeWithTheExhaustiveSearch) {
  const char* const layouts[] = {"Shape0", "Shape13", "Shape4", "Shape17", "Shape28"};
  std::mt19937 rng(20240611);
  int compared = 0, dead = 0, unknown = 0, positions = 0;
  for (const char* name : layouts) {
    LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/" + name + ".xml");
    ASSERT_TRUE(read) << name;
    for (int game = 0; game < 6; ++game) {
      BoardState board = DealOf(*read.layout);
      // Random free pairs, identical or of one family, until the board is small or stuck.
      const size_t stopAt = 12 + 4 * static_cast<size_t>(game);
      while (board.size() > stopAt) {
        if (!testing::TakeRandomFreePair(board, rng)) break;
        ++positions;
        if (board.size() % 8 != 0 && board.size() > stopAt) continue;
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(board.size()) + " tiles left");
        const Clearable verdict = JudgeClearable(board, kVerdictStates);
        unknown += verdict == Clearable::Unknown;
        const std::optional<bool> truth = Exhaustive(board).Clears();
        if (truth) {
          ++compared;
          dead += !*truth;
          if (verdict != Clearable::Unknown) {
            EXPECT_STREQ(Name(verdict), Name(*truth ? Clearable::Yes : Clearable::No));
          }
        }
        if (verdict == Clearable::No) {
          EXPECT_FALSE(truth.value_or(false)) << "said to be dead, yet it clears";
        }
      }
    }
  }
  EXPECT_GT(compared, 40) << "too few positions small enough to search through";
  EXPECT_LE(unknown, compared / 20) << "the worker's budget leaves too many positions unanswered";
  RecordProperty("compared", compared);
  RecordProperty("dead", dead);
}

// Random small boards in which faces come back often: pairs dealt from a few faces and from the
// flowers and seasons, so that a face may have six or eight tiles and the families many more,
// on stacks, rows and half offsets. Every verdict the budget allows agrees with the exhaustive
// search, and neither answer is left out.
TEST(BoardVerdict, RandomBoardsWithFamiliesAgreeWithTheExhaustiveSearch) {
  std::mt19937 rng(20270102);
  const char* faces[] = {"dot_1", "dot_2", "dot_3", "wind_1", "flower_1", "flower_2", "flower_3", "season_1", "season_4"};
  int yes = 0, no = 0;
  for (int board = 0; board < 800; ++board) {
    BoardFixture f;
    std::uniform_int_distribution<int> col(0, 5), row(0, 3), layer(0, 2), face(0, 8), coin(0, 3);
    std::set<std::tuple<int, int, int>> used;
    const int pairs = 4 + board % 9;
    std::vector<std::string> dealt;
    for (int p = 0; p < pairs; ++p) {
      // Small boards repeat a face more often than a layout does.
      const char* name = faces[face(rng) % (board % 3 == 0 ? 4 : 9)];
      dealt.insert(dealt.end(), {name, name});
    }
    std::shuffle(dealt.begin(), dealt.end(), rng);
    for (const std::string& name : dealt) {
      for (;;) {
        const int c = col(rng), r = row(rng), l = layer(rng);
        if (!used.insert({c, r, l}).second) continue;
        const float half = coin(rng) == 0 ? 0.5f : 0.0f;  // now and then half a tile over
        f.Add({c * W + half * W + 0.06f * l * -1, r * 1.0f + half + 0.06f * l, l, name});
        break;
      }
    }
    SortBoardOrder(f.board);
    SCOPED_TRACE("board " + std::to_string(board));
    const std::optional<bool> truth = Exhaustive(f.board, 200'000).Clears();
    if (!truth) continue;
    const Clearable verdict = Verdict(f.board, kVerdictStates);
    ASSERT_NE(verdict, Clearable::Unknown) << f.board.size() << " tiles";
    EXPECT_STREQ(Name(verdict), Name(*truth ? Clearable::Yes : Clearable::No));
    (*truth ? yes : no)++;
  }
  EXPECT_GT(yes, 100);
  EXPECT_GT(no, 40);
  RecordProperty("clearable", yes);
  RecordProperty("dead", no);
}

// Positions of random games on the shipped layouts dealt as the game deals them, the faces
// relabelled: the relabelling turns four faces into flowers and four into seasons, so the two
// families there can have up to sixteen tiles each. Small positions are checked against the
// exhaustive search; on all of them the budget answers.
TEST(BoardVerdict, RelabelledPositionsOfEveryShippedLayoutAgreeWithTheExhaustiveSearch) {
  std::mt19937 rng(20270103);
  int compared = 0, positions = 0;
  for (int k = 0; k < 36; ++k) {
    LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape" + std::to_string(k) + ".xml");
    ASSERT_TRUE(read) << k;
    const std::vector<BoardState> played = testing::PlayedPositions(*read.layout, 1, rng);
    for (const BoardState& board : played) {
      if (board.size() % 6 != 0 && board.size() > 40) continue;  // a sample of the long games
      ++positions;
      SCOPED_TRACE("Shape" + std::to_string(k) + ", " + std::to_string(board.size()) + " tiles left");
      const Clearable verdict = JudgeClearable(board, kVerdictStates);
      EXPECT_NE(verdict, Clearable::Unknown);
      if (board.size() > 40) continue;
      const std::optional<bool> truth = Exhaustive(board).Clears();
      if (!truth) continue;
      ++compared;
      EXPECT_STREQ(Name(verdict), Name(*truth ? Clearable::Yes : Clearable::No));
    }
  }
  EXPECT_GT(compared, 200);
  RecordProperty("positions", positions);
  RecordProperty("compared", compared);
}

// The staircase (Shape13: long rows under stacks of five) dealt and played at random: every
// position gets an answer within the worker's budget, the deal included. (Five of these positions
// used to run out of it.)
TEST(BoardVerdict, TheBudgetAnswersEveryPositionOfRandomGamesOnTheStaircase) {
  LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape13.xml");
  ASSERT_TRUE(read);
  std::mt19937 rng(2);
  const std::vector<BoardState> positions = testing::PlayedPositions(*read.layout, 5, rng);
  ASSERT_GT(positions.size(), 200u);
  int unknown = 0;
  for (const BoardState& board : positions) {
    const Clearable verdict = JudgeClearable(board, kVerdictStates);
    unknown += verdict == Clearable::Unknown;
  }
  EXPECT_EQ(unknown, 0) << "of " << positions.size() << " positions";
}

// Deals that can be won by construction (the board taken apart at random, a face to each pair),
// with fewer faces than the game's 42 so that a face comes six, eight or more times, and with
// the game's relabelling on top, which makes families of the flowers and the seasons: whatever
// the budget allows, such a board is never said to be dead.
TEST(BoardVerdict, WinnableDealsWithFacesComingBackOftenAreNeverSaidToBeDead) {
  int yes = 0, deals = 0;
  for (size_t faces : {8, 20}) {
    for (int k = 0; k < 36; ++k) {
      LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape" + std::to_string(k) + ".xml");
      ASSERT_TRUE(read) << k;
      BoardState board = DealOf(*read.layout);
      std::mt19937 rng(static_cast<uint32_t>(555 + k));
      if (!testing::DealWinnable(board, rng, faces)) continue;
      SCOPED_TRACE("Shape" + std::to_string(k) + " dealt with " + std::to_string(faces) + " faces");
      const std::map<std::string, std::string> relabel = testing::RandomRelabel(rng);
      BoardState relabelled = board;
      for (Face& f : relabelled.faces) f = FaceOf(relabel.at(FaceName(f))).value();
      for (const BoardState& judged : {board, relabelled}) {
        const Clearable verdict = JudgeClearable(judged, 1000);
        EXPECT_NE(verdict, Clearable::No);
        yes += verdict == Clearable::Yes;
        ++deals;
      }
    }
  }
  EXPECT_GE(yes * 10, deals * 9) << yes << " of " << deals;
}

// The worker hands out the newest job's answer only: one it was asked before is cancelled or
// replaced, whichever it had reached.
TEST(BoardVerdict, TheWorkerAnswersTheNewestBoardOnly) {
  LayoutReadResult read = ReadLayoutFile(std::string(JADE_TEST_ASSETS) + "/Shapes/Shape0.xml");
  ASSERT_TRUE(read);
  const BoardState deal = DealOf(*read.layout);
  BoardFixture f;
  f.Add({0, 0, 0, "dot_1"});
  f.Add({0, 0, 1, "dot_1"});

  VerdictWorker worker;
  EXPECT_FALSE(worker.Take().has_value()) << "nothing asked yet";
  for (int round = 0; round < 20; ++round) {
    worker.Submit({1, 0, deal, 100'000'000});
    worker.Submit({2, 5, f.board, 100});
    worker.Wait();
    const std::optional<VerdictWorker::Result> r = worker.Take();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->version, 2u);
    EXPECT_EQ(r->moves, 5u);
    EXPECT_EQ(r->verdict, Clearable::No);
    EXPECT_FALSE(worker.Take().has_value()) << "handed out once";
  }
  // A budget too small for the search says nothing either way.
  worker.Submit({3, 0, deal, 0});
  worker.Wait();
  EXPECT_EQ(worker.Take()->verdict, Clearable::Unknown);
  // Nor does a search called off, whether it can be cleared or not.
  const std::atomic<bool> cancelled{true};
  EXPECT_EQ(JudgeClearable(deal, 100'000, &cancelled), Clearable::Unknown);
  EXPECT_EQ(JudgeClearable(f.board, 100'000, &cancelled), Clearable::Unknown);
}

TEST(BoardVerdict, TheTrailKnowsTheLastClearablePositionBehind) {
  VerdictTrail trail;
  EXPECT_FALSE(trail.LastClearableBefore(3).has_value());
  for (auto [moves, c] : {std::pair{0, Clearable::Yes}, {1, Clearable::Yes}, {2, Clearable::Unknown},
                          {3, Clearable::Yes}, {4, Clearable::No}, {5, Clearable::No}})
    trail.Record(moves, c);
  struct Case {
    size_t at;
    std::optional<size_t> back;
  } cases[] = {{6, 3}, {5, 3}, {4, 3}, {3, 1}, {2, 1}, {1, 0}, {0, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(trail.LastClearableBefore(c.at), c.back) << c.at;
  for (const Case& c : cases) EXPECT_FALSE(trail.NextToJudgeBefore(c.at).has_value()) << c.at;
  // Taken back to two moves: what was known of the second position and after no longer holds.
  trail.Forget(2);
  EXPECT_FALSE(trail.At(3).has_value());
  EXPECT_EQ(trail.At(1), Clearable::Yes);
  EXPECT_EQ(trail.LastClearableBefore(2), 1u);
  // Moves made since that nobody judged: a clearable position behind them is not the last one
  // until they are judged, newest first.
  trail.Record(4, Clearable::No);
  EXPECT_FALSE(trail.LastClearableBefore(5).has_value());
  EXPECT_EQ(trail.NextToJudgeBefore(5), 3u);
  trail.Record(3, Clearable::No);
  EXPECT_EQ(trail.NextToJudgeBefore(5), 2u);
  trail.Record(2, Clearable::Unknown);
  EXPECT_EQ(trail.LastClearableBefore(5), 1u);
  EXPECT_FALSE(trail.NextToJudgeBefore(5).has_value());
  trail.Forget(3);
  trail.Record(3, Clearable::Yes);
  trail.Record(4, Clearable::No);
  EXPECT_EQ(trail.LastClearableBefore(5), 3u);
}

}  // namespace
}  // namespace jade
