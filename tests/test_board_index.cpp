// The free rule against a plain brute-force reading of it: every verdict, the first free pair,
// the fog and the free places, with their log lines, from the plain walks and from the index, on
// the shipped layouts played down and re-dealt, and on random stacked and half-offset boards as
// tiles leave and come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>

#include "board/free_rule.h"
#include "board/layout_file.h"
#include "support/board_fixture.h"
#include "engine/log.h"

using namespace jade;
using jade::testing::BoardFixture;

namespace {

// The rule as written: every question walks the whole board, every box made anew.
namespace plain {

Bounds Box(Vec3 c) { return {{c.x - 0.37f, c.y - 0.46f, 0}, {c.x + 0.37f, c.y + 0.46f, 0}}; }

// The tile on `layer` at `rest`; `self` is its position on the board, if it is there.
bool IsOpen(const BoardState& s, int layer, Vec3 rest, std::optional<size_t> self) {
  const Bounds mine = Box(rest);
  for (size_t j = 0; j < s.size(); ++j)
    if (s.PlaceAt(j).layer == layer + 1 && Box(s.PlaceAt(j).rest()).Intersects(mine)) {
      Log::Write("Closed above");
      return false;
    }
  auto hit = [&](Vec3 q) {
    for (size_t j = 0; j < s.size(); ++j)
      if (s.PlaceAt(j).layer == layer && j != self && Box(s.PlaceAt(j).rest()).Contains(q)) return true;
    return false;
  };
  const float d = 0.6f * 0.82f;
  if (!hit(rest + Vec3(-d, 0.3f, 0)) && !hit(rest + Vec3(-d, -0.3f, 0))) return true;
  if (hit(rest + Vec3(d, 0.3f, 0)) || hit(rest + Vec3(d, -0.3f, 0))) {
    Log::Write("Closed at side");
    return false;
  }
  return true;
}
bool IsOpen(const BoardState& s, size_t k) { return IsOpen(s, s.LayerAt(k), s.RestAt(k), k); }

bool Match(const std::string& a, const std::string& b) {
  return a == b || (GroupOf(a) == GroupOf(b) && (GroupOf(a) == "flower" || GroupOf(a) == "season"));
}

std::optional<std::pair<size_t, size_t>> SearchOpenPair(const BoardState& s) {
  for (size_t a = 0; a < s.size(); ++a) {
    if (!IsOpen(s, a)) continue;
    for (size_t b = 0; b < s.size(); ++b)
      if (b != a && Match(FaceName(s.FaceAt(b)), FaceName(s.FaceAt(a))) && IsOpen(s, b))
        return std::pair<size_t, size_t>{a, b};
  }
  return std::nullopt;
}

std::vector<size_t> FreeIndices(const BoardState& s) {
  std::vector<size_t> free;
  for (size_t k = 0; k < s.size(); ++k)
    if (IsOpen(s, k)) free.push_back(k);
  return free;
}

void Fog(const BoardState& s, std::vector<Color>& colour, Color sel, Color hint) {
  for (size_t k = 0; k < s.size(); ++k)
    if (!IsOpen(s, k)) colour[s.board[k].tile] = rules::kFogColor;
  for (size_t k = 0; k < s.size(); ++k) {
    if (!IsOpen(s, k)) continue;
    Color& c = colour[s.board[k].tile];
    if (!Color::Near(c, Color::White()) && !Color::Near(c, sel) && !Color::Near(c, hint)) c = Color::White();
  }
}

}  // namespace plain

const Color kSel{0.7f, 0.85f, 0.7f, 1}, kHint{0.6f, 0.8f, 0.9f, 1};

template <class F>
std::vector<std::string> Logged(F f) {
  CapturingLogSink log;
  f();
  return log.Lines();
}

// Compares every answer of the plain rule, the rule's own walks and the index over `board`; the
// index was built from `filed` (the board plus the tiles that left it since, which are judged
// against it too).
void ExpectSame(const rules::BoardIndex& index, const BoardState& filed, const BoardState& board,
                const std::string& where) {
  SCOPED_TRACE(where);
  for (size_t e = 0; e < filed.size(); ++e) {
    const std::optional<size_t> k = board.Find(filed.board[e].tile);
    bool want = false, got = false;
    const auto wantLog = Logged([&] { want = plain::IsOpen(board, filed.LayerAt(e), filed.RestAt(e), k); });
    const auto gotLog = Logged([&] { got = index.IsOpen(e); });
    ASSERT_EQ(got, want) << "tile " << filed.board[e].tile << " at " << filed.RestAt(e).x << ", " << filed.RestAt(e).y
                         << " layer " << filed.LayerAt(e);
    ASSERT_EQ(gotLog, wantLog);
    if (!k) continue;
    bool walked = false;
    ASSERT_EQ(Logged([&] { walked = rules::IsOpen(board, *k); }), wantLog);
    ASSERT_EQ(walked, want) << "the plain walk";
    ASSERT_EQ(rules::IsOpenAbove(board, *k), wantLog != std::vector<std::string>{"Closed above"});
  }

  // The index answers by entries of the filed board, the walks by positions of this one.
  std::optional<std::pair<size_t, size_t>> want, got, walked;
  const auto wantLog = Logged([&] { want = plain::SearchOpenPair(board); });
  const auto gotLog = Logged([&] { got = index.SearchOpenPair(); });
  auto tiles = [](const BoardState& s, std::optional<std::pair<size_t, size_t>> p) {
    return p ? std::pair<int, int>{s.board[p->first].tile, s.board[p->second].tile} : std::pair<int, int>{-1, -1};
  };
  ASSERT_EQ(tiles(filed, got), tiles(board, want));
  ASSERT_EQ(gotLog, wantLog);
  ASSERT_EQ(Logged([&] { walked = rules::SearchOpenPair(board); }), wantLog);
  ASSERT_EQ(walked, want);
  ASSERT_EQ(tiles(filed, index.SearchOpenPair()), tiles(board, want)) << "with no sink";

  std::vector<size_t> wantFree, gotFree;
  const auto wantFreeLog = Logged([&] { wantFree = plain::FreeIndices(board); });
  const auto gotFreeLog = Logged([&] { gotFree = index.FreeIndices(); });
  ASSERT_EQ(gotFree, wantFree);
  ASSERT_EQ(gotFreeLog, wantFreeLog);
  ASSERT_EQ(rules::FreeIndices(board), wantFree);

  // Fog from a mix of tints, the same start for both.
  const Color tints[] = {Color::White(), kSel, kHint, rules::kFogColor, {0.2f, 0.3f, 0.4f, 1}};
  std::vector<Color> start;
  for (size_t t = 0; t < board.faces.size(); ++t) start.push_back(tints[(t * 7 + board.size()) % 5]);
  std::vector<Color> wantColours = start, gotColours = start;
  const auto wantFogLog = Logged([&] { plain::Fog(board, wantColours, kSel, kHint); });
  const auto gotFogLog = Logged([&] {
    index.Fog(
        true, kSel, kHint, [&](size_t e) { return gotColours[index.TileOf(e)]; },
        [&](size_t e, Color c) { gotColours[index.TileOf(e)] = c; });
  });
  ASSERT_EQ(gotColours, wantColours);
  ASSERT_EQ(gotFogLog, wantFogLog);
}

// Plays a board down: takes a random free pair off (whatever its faces: the free rule does not
// look at them), and re-deals the places now and then, as the shuffle does; the index is built
// once per deal and told of the tiles that leave.
void PlayDown(BoardState board, std::mt19937& rng, const std::string& name) {
  BoardState filed = board;
  rules::BoardIndex index(filed);
  for (int move = 0; !board.empty() && move < 400; ++move) {
    // Checking every position of every layout costs seconds; every third one finds the same.
    if (move % 3 == 0 || board.size() <= 4) ExpectSame(index, filed, board, name + " move " + std::to_string(move));
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<size_t> free;
    {
      const Log::Quiet quiet;
      free = plain::FreeIndices(board);
    }
    if (free.size() < 2 || rng() % 5 == 0) {
      std::vector<std::uint16_t> tiles;
      for (const BoardEntry& e : board.board) tiles.push_back(e.tile);
      std::shuffle(tiles.begin(), tiles.end(), rng);
      for (size_t k = 0; k < tiles.size(); ++k) board.board[k].tile = tiles[k];
      filed = board;
      index.Rebuild(filed);
      continue;
    }
    std::shuffle(free.begin(), free.end(), rng);
    index.Remove(board.board[free[0]].tile);
    index.Remove(board.board[free[1]].tile);
    board.RemoveAt(free[0], free[1]);
  }
}

TEST(BoardIndex, AnswersAsThePlainRuleOnTheShippedLayoutsPlayedDown) {
  std::mt19937 rng(7);
  for (int k = 0; k < 36; ++k) {
    const auto file = std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes" / ("Shape" + std::to_string(k) + ".xml");
    LayoutReadResult read = ReadLayoutFile(file);
    ASSERT_TRUE(read) << file << ": " << read.error;
    PlayDown(DealOf(*read.layout), rng, file.string());
    if (HasFatalFailure()) return;
  }
}

// Random boards: places on a grid whose step is a tile, half a tile or exactly a box, so boxes
// touch and probes fall on box edges; layers stacked with the usual offset or half a tile over;
// flowers and seasons; one far away, some at places that are not finite; and tiles scattered
// anywhere.
TEST(BoardIndex, AnswersAsThePlainRuleOnRandomBoardsAsTilesLeaveAndComeBack) {
  std::mt19937 rng(20240611);
  const char* faces[] = {"dot_1", "dot_2", "dot_3", "flower_1", "flower_4", "season_2", "season_3", "wind_1"};
  for (int round = 0; round < 120; ++round) {
    BoardFixture b;
    const float boxW = kTileBox.x;
    const float stepsX[] = {0.82f, 0.41f, boxW, boxW * 0.5f};
    const float stepsY[] = {1.0f, 0.5f, kTileBox.y};
    const float stepX = stepsX[round % 4], stepY = stepsY[(round / 4) % 3];
    const bool halfOver = round % 3 == 0;
    const bool scattered = round % 4 == 1;
    std::uniform_real_distribution<float> anywhereX(-1, 5), anywhereY(-1, 3);
    std::uniform_int_distribution<int> col(0, 7), row(0, 4), layer(round % 5 == 0 ? -1 : 0, 3), face(0, 7);
    const int count = 4 + static_cast<int>(rng() % 60);
    for (int k = 0; k < count; ++k) {
      const int l = layer(rng);
      const float up = static_cast<float>(l);
      float x = static_cast<float>(col(rng)) * stepX + (halfOver ? 0.41f * static_cast<float>(l & 1) : -0.06f * up);
      float y = static_cast<float>(row(rng)) * stepY + (halfOver ? 0.5f * static_cast<float>(l & 1) : 0.06f * up);
      if (scattered) {
        x = anywhereX(rng);
        y = anywhereY(rng);
      }
      b.Add({x, y, l, faces[face(rng)]});
    }
    if (round % 11 == 0) b.Add({1e6f, -3e5f, 0, "dot_2"});
    if (round % 13 == 0) {
      // Places no layout has: where boxes are not finite, two tiles at infinity still block each
      // other and a place that is not a number blocks nothing.
      const float inf = std::numeric_limits<float>::infinity();
      b.Add({inf, 0, 1, "dot_3"});
      b.Add({inf, 0, 1, "dot_3"});
      b.Add({std::numeric_limits<float>::quiet_NaN(), 0, 1, "dot_3"});
    }
    SortBoardOrder(b.board);

    const BoardState all = b.board;
    rules::BoardIndex index(all);
    const std::string name = "round " + std::to_string(round);
    ExpectSame(index, all, all, name);
    if (HasFatalFailure()) return;
    // Tiles leave one by one; now and then one comes back to its place in the order.
    std::vector<bool> on(all.size(), true);
    for (int step = 0; step < 12; ++step) {
      const size_t k = rng() % all.size();
      on[k] = !on[k];
      on[k] ? index.Restore(all.board[k].tile) : index.Remove(all.board[k].tile);
      BoardState board = all;
      board.board.clear();
      for (size_t i = 0; i < all.size(); ++i)
        if (on[i]) board.board.push_back(all.board[i]);
      ExpectSame(index, all, board, name + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ShuffleDraw, TheMatchingTestsAgreeWithComparingEveryPair) {
  std::mt19937 rng(99);
  const char* faces[] = {"dot_1", "dot_2", "flower_1", "flower_2", "season_1", "season_4", "wind_3", "bamboo_9"};
  for (int round = 0; round < 400; ++round) {
    BoardFixture b;
    const int n = static_cast<int>(rng() % 7);
    for (int k = 0; k < n; ++k) b.Add({static_cast<float>(k) * 3, 0, 0, faces[rng() % 8]});
    std::vector<size_t> some;
    for (size_t k = 0; k < b.board.size(); ++k)
      if (rng() % 3) some.push_back(k);
    auto match = [&](size_t i, size_t j) { return plain::Match(FaceName(b.board.FaceAt(i)), FaceName(b.board.FaceAt(j))); };
    bool anyPair = false, somePair = false;
    for (size_t i = 0; i < b.board.size(); ++i)
      for (size_t j = i + 1; j < b.board.size(); ++j) anyPair |= match(i, j);
    for (size_t i = 0; i < some.size(); ++i)
      for (size_t j = i + 1; j < some.size(); ++j) somePair |= match(some[i], some[j]);
    EXPECT_EQ(rules::DrawPasses(b.board, some), somePair) << round;
    EXPECT_EQ(rules::DrawCanPass(b.board, some), anyPair && some.size() >= 2) << round;
  }
}

}  // namespace
