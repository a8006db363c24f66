// The filed board against the plain walk over the board list: every verdict, the first free
// pair, the fog and the free places, with their log lines, on the shipped layouts and on random
// stacked and half-offset boards, as tiles leave, come back and get new places.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "board/free_rules.h"
#include "board/layout_file.h"
#include "board_fixture.h"
#include "game/board_tiles.h"
#include "platform/log.h"

using namespace jade;
using jade::testing::BoardFixture;

namespace {

// The rules as written: every question walks the whole list.
namespace plain {

bool IsOpen(const Tile& tile, const TileList& tiles, Vec2 tileSize) {
  const Bounds mine = tile.restBox();
  for (const TilePtr& t : tiles)
    if (t->layer == tile.layer + 1 && t->restBox().Intersects(mine)) {
      Log::Write("Closed above");
      return false;
    }
  auto hit = [&](Vec3 q) {
    for (const TilePtr& t : tiles)
      if (t->layer == tile.layer && t.get() != &tile && t->restBox().Contains(q)) return true;
    return false;
  };
  const Vec3 p = tile.normal_position;
  const float d = 0.6f * tileSize.x;
  if (!hit(p + Vec3(-d, 0.3f, 0)) && !hit(p + Vec3(-d, -0.3f, 0))) return true;
  if (hit(p + Vec3(d, 0.3f, 0)) || hit(p + Vec3(d, -0.3f, 0))) {
    Log::Write("Closed at side");
    return false;
  }
  return true;
}

TileList SearchOpenPair(const TileList& tiles, Vec2 tileSize) {
  for (const TilePtr& a : tiles) {
    if (!IsOpen(*a, tiles, tileSize)) continue;
    for (const TilePtr& b : tiles)
      if (b != a && TilesMatch(*b, *a) && IsOpen(*b, tiles, tileSize)) return {a, b};
  }
  return {};
}

void Fog(const TileList& tiles, Color sel, Color hint, Vec2 tileSize) {
  for (const TilePtr& t : tiles)
    if (!IsOpen(*t, tiles, tileSize)) t->SetColor(rules::kFogColor);
  for (const TilePtr& t : tiles) {
    if (!IsOpen(*t, tiles, tileSize)) continue;
    Color c = t->color();
    if (!Color::Near(c, Color::White()) && !Color::Near(c, sel) && !Color::Near(c, hint)) t->SetColor(Color::White());
  }
}

std::vector<size_t> FreeIndices(const TileList& tiles, Vec2 tileSize) {
  std::vector<size_t> free;
  for (size_t k = 0; k < tiles.size(); ++k)
    if (IsOpen(*tiles[k], tiles, tileSize)) free.push_back(k);
  return free;
}

}  // namespace plain

const Color kSel{0.7f, 0.85f, 0.7f, 1}, kHint{0.6f, 0.8f, 0.9f, 1};

// Runs `f` with a capturing sink and returns what it logged.
template <class F>
std::vector<std::string> Logged(F f) {
  CapturingLogSink log;
  f();
  return log.Lines();
}

// Compares every answer of the index with the plain walk over `board`; `gone` are tiles that
// left the board, whose verdicts against it are asked too.
void ExpectSame(const rules::TileIndex& index, const TileList& board, const TileList& gone, Vec2 size,
                const std::string& where) {
  SCOPED_TRACE(where);
  for (const TileList* list : {&board, &gone})
    for (const TilePtr& t : *list) {
      bool want = false, got = false;
      const auto wantLog = Logged([&] { want = plain::IsOpen(*t, board, size); });
      const auto gotLog = Logged([&] { got = index.IsOpen(*t); });
      ASSERT_EQ(got, want) << "tile at " << t->normal_position.x << ", " << t->normal_position.y << " layer "
                           << t->layer;
      ASSERT_EQ(gotLog, wantLog);
      ASSERT_EQ(rules::IsOpen(*t, board, size), want) << "the one-question walk";
    }

  TileList want, got;
  const auto wantLog = Logged([&] { want = plain::SearchOpenPair(board, size); });
  const auto gotLog = Logged([&] { got = index.SearchOpenPair(); });
  ASSERT_EQ(got, want);
  ASSERT_EQ(gotLog, wantLog);
  ASSERT_EQ(index.SearchOpenPair(), want) << "with no sink";

  std::vector<size_t> wantFree, gotFree;
  const auto wantFreeLog = Logged([&] { wantFree = plain::FreeIndices(board, size); });
  const auto gotFreeLog = Logged([&] { gotFree = index.FreeIndices(); });
  ASSERT_EQ(gotFree, wantFree);
  ASSERT_EQ(gotFreeLog, wantFreeLog);

  // Fog from a mix of tints, the same start for both.
  const Color tints[] = {Color::White(), kSel, kHint, rules::kFogColor, {0.2f, 0.3f, 0.4f, 1}};
  std::vector<Color> start;
  for (size_t k = 0; k < board.size(); ++k) start.push_back(tints[(k * 7 + board.size()) % 5]);
  auto paint = [&] {
    for (size_t k = 0; k < board.size(); ++k) board[k]->SetColor(start[k]);
  };
  auto colours = [&] {
    std::vector<Color> c;
    for (const TilePtr& t : board) c.push_back(t->color());
    return c;
  };
  paint();
  const auto wantFogLog = Logged([&] { plain::Fog(board, kSel, kHint, size); });
  const std::vector<Color> wantColours = colours();
  paint();
  const auto gotFogLog = Logged([&] { index.Fog(true, kSel, kHint); });
  ASSERT_EQ(colours(), wantColours);
  ASSERT_EQ(gotFogLog, wantFogLog);
}

std::vector<std::string> ShippedLayoutFiles() {
  std::vector<std::string> files;
  for (int k = 0; k < 36; ++k)
    files.push_back(
        (std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes" / ("Shape" + std::to_string(k) + ".xml")).string());
  return files;
}

// Plays a board down: takes the first free pair off (list and index alike), and re-deals the
// places every few moves or when no pair is left, as the shuffle does.
void PlayDown(TileList board, Vec2 size, std::mt19937& rng, const std::string& name) {
  SortBoardOrder(board);
  rules::TileIndex index(board, size);
  TileList gone;
  for (int move = 0; !board.empty() && move < 400; ++move) {
    // Checking every position of every layout costs seconds; every third one finds the same.
    if (move % 3 == 0 || board.size() <= 4)
      ExpectSame(index, board, gone, size, name + " move " + std::to_string(move));
    if (::testing::Test::HasFatalFailure()) return;
    TileList pair = plain::SearchOpenPair(board, size);
    if (pair.empty() || rng() % 5 == 0) {
      struct Place {
        int layer;
        Vec3 at;
      };
      std::vector<Place> places;
      for (const TilePtr& t : board) places.push_back({t->layer, t->normal_position});
      board = ShuffleList(board);
      for (size_t k = 0; k < board.size(); ++k) {
        board[k]->layer = places[k].layer;
        board[k]->normal_position = places[k].at;
      }
      index.Invalidate();
      index.Sync(board, size);
      continue;
    }
    for (const TilePtr& t : pair) {
      std::erase(board, t);
      index.Remove(*t);
      gone.push_back(t);
    }
  }
}

TEST(BoardIndex, AnswersAsThePlainWalkOnTheShippedLayoutsPlayedDown) {
  HeadlessApp app;
  RegisterTileTemplate(app.engine());
  std::mt19937 rng(7);
  for (const std::string& file : ShippedLayoutFiles()) {
    LayoutReadResult read = ReadLayoutFile(file);
    ASSERT_TRUE(read) << file << ": " << read.error;
    BoardTiles made = BuildBoardTiles(app.engine(), *read.layout);
    ASSERT_TRUE(made) << made.problem;
    PlayDown(made.tiles, {0.82f, 1.0f}, rng, file);
    if (HasFatalFailure()) return;
  }
}

// Random boards: places on a grid whose step is a tile, half a tile or exactly a box, so boxes
// touch and probes fall on box edges; layers stacked with the usual offset or half a tile over;
// flowers, seasons, faces whose family is not set, a tile with no box at all, one far away,
// some at places that are not finite, one whose box is inside out; and tiles scattered anywhere.
TEST(BoardIndex, AnswersAsThePlainWalkOnRandomBoardsAsTilesLeaveAndComeBack) {
  std::mt19937 rng(20240611);
  const char* faces[] = {"dot_1", "dot_2", "dot_3", "flower_1", "flower_4", "season_2", "season_3", "wind_1"};
  for (int round = 0; round < 120; ++round) {
    BoardFixture b;
    const float boxW = [&] {
      TilePtr probe = b.Add({0, 0, 0});
      b.tiles.clear();
      return probe->restBox().Size().x;
    }();
    const float stepsX[] = {0.82f, 0.41f, boxW, boxW * 0.5f};
    const float stepsY[] = {1.0f, 0.5f};
    const float stepX = stepsX[round % 4], stepY = stepsY[(round / 4) % 2];
    const bool halfOver = round % 3 == 0;
    // Or anywhere, so that boxes and probes meet cell borders at every distance.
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
      TilePtr t = b.Add({x, y, l, faces[face(rng)]});
      if (rng() % 9 == 0) t->group.reset();
    }
    if (round % 7 == 0) {
      auto bare = std::make_shared<Tile>("dot_1", 1, nullptr);  // no node: a box of no size
      bare->normal_position = {stepX, stepY, 0};
      bare->group = "dot";
      b.tiles.push_back(bare);
    }
    if (round % 11 == 0) b.Add({1e6f, -3e5f, 0, "dot_2"});
    if (round % 6 == 5) {
      // A box inside out, in a stack of three on one place: it still meets the boxes that span
      // the gap between its edges, the one below and the one above.
      b.Add({2 * stepX, stepY, 0, "dot_1"});
      TilePtr t = b.Add({2 * stepX, stepY, 1, "dot_1"});
      t->collider->size.x = -t->collider->size.x;
      b.Add({2 * stepX, stepY, 2, "dot_2"});
    }
    if (round % 13 == 0) {
      // Places no layout has: where boxes are not finite, two tiles at infinity still block each
      // other and a place that is not a number blocks nothing.
      const float inf = std::numeric_limits<float>::infinity();
      b.Add({inf, 0, 1, "dot_3"});
      b.Add({inf, 0, 1, "dot_3"});
      b.Add({std::numeric_limits<float>::quiet_NaN(), 0, 1, "dot_3"});
    }
    SortBoardOrder(b.tiles);

    const TileList all = b.tiles;
    TileList board = all;
    rules::TileIndex index(board, b.tileSize);
    const std::string name = "round " + std::to_string(round);
    ExpectSame(index, board, {}, b.tileSize, name);
    if (HasFatalFailure()) return;
    // Tiles leave one by one; now and then one comes back to its place in the order.
    std::vector<bool> on(all.size(), true);
    for (int step = 0; step < 12 && !board.empty(); ++step) {
      const size_t k = rng() % all.size();
      on[k] = !on[k];
      on[k] ? index.Restore(*all[k]) : index.Remove(*all[k]);
      board.clear();
      TileList gone;
      for (size_t i = 0; i < all.size(); ++i) (on[i] ? board : gone).push_back(all[i]);
      ExpectSame(index, board, gone, b.tileSize, name + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(BoardIndex, FollowsItsListOnlyOnceToldOrSynced) {
  // Between two neighbours: closed. The right one goes away from the list.
  BoardFixture b;
  TilePtr me = b.Add({0, 0, 0});
  TilePtr right = b.Add({0.82f, 0, 0});
  b.Add({-0.82f, 0, 0});
  rules::TileIndex index(b.tiles, b.tileSize);
  EXPECT_FALSE(index.stale());
  EXPECT_FALSE(index.IsOpen(*me));
  index.Remove(*right);
  EXPECT_TRUE(index.IsOpen(*me));
  index.RestoreAt(1);
  EXPECT_FALSE(index.IsOpen(*me));
  // New places count from the next Sync on, not before.
  right->normal_position = {3, 0, 0};
  index.Sync(b.tiles, b.tileSize);
  EXPECT_FALSE(index.IsOpen(*me)) << "not told: still the old place";
  index.Invalidate();
  index.Sync(b.tiles, b.tileSize);
  EXPECT_TRUE(index.IsOpen(*me));
}

TEST(ShuffleDraw, TheMatchingTestsAgreeWithComparingEveryPair) {
  BoardFixture b;
  std::mt19937 rng(99);
  const char* faces[] = {"dot_1", "dot_2", "flower_1", "flower_2", "season_1", "season_4", "wind_3", "bamboo_9"};
  for (int round = 0; round < 400; ++round) {
    TileList tiles;
    const int n = static_cast<int>(rng() % 7);
    for (int k = 0; k < n; ++k) {
      tiles.push_back(b.Add({static_cast<float>(k) * 3, 0, 0, faces[rng() % 8]}));
      if (rng() % 6 == 0) tiles.back()->group.reset();
    }
    std::vector<size_t> some;
    for (size_t k = 0; k < tiles.size(); ++k)
      if (rng() % 3) some.push_back(k);
    bool anyPair = false, somePair = false;
    for (size_t i = 0; i < tiles.size(); ++i)
      for (size_t j = i + 1; j < tiles.size(); ++j) anyPair |= TilesMatch(*tiles[i], *tiles[j]);
    for (size_t i = 0; i < some.size(); ++i)
      for (size_t j = i + 1; j < some.size(); ++j) somePair |= TilesMatch(*tiles[some[i]], *tiles[some[j]]);
    EXPECT_EQ(rules::DrawPasses(tiles, some), somePair) << round;
    EXPECT_EQ(rules::DrawCanPass(tiles, some), anyPair && some.size() >= 2) << round;
  }
}

}  // namespace
