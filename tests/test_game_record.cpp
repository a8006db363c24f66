#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "board/faces.h"
#include "board/game_record.h"
#include "board/saved_game.h"
#include "engine/log.h"
#include "support/fresh_dir.h"

namespace jade {
namespace {

// Six tiles on two layers: two dot_1, two dot_2, a flower and a season.
LayoutData SmallLayout() {
  LayoutData d;
  d.layers = 2;
  // Steps and deals name tiles by their index in this writing order across both layers, not by the
  // third number here: 0 to 3 are the dots, 4 the flower, 5 the season. So 0 pairs with 3, and 1
  // with 2.
  d.layerElements.push_back({"0", 0, {{0, 0, 1, "dot_1"}, {1, 0, 2, "dot_2"}, {2, 0, 3, "dot_2"}, {3, 0, 4, "dot_1"}}});
  d.layerElements.push_back({"1", 1, {{1.5f, 0, 10, "flower_1"}, {5, 0, 11, "season_2"}}});
  return d;
}

// Has no steps yet; callers set steps and done themselves.
GameRecord SmallRecord(const LayoutPlaces& places) {
  GameRecord r;
  r.layout = "Small";
  r.fingerprint = places.fingerprint;
  for (size_t k = 0; k < 42; ++k) r.relabel[k] = static_cast<std::uint8_t>(k);  // faces as written
  // Must hold each index once and in board order, or CheckRecord refuses the record.
  r.first = {4, 5, 0, 1, 2, 3};                                                   // layer 1 first
  return r;
}

// Leaves kind at its default, which replay takes as a pair.
GameStep Pair(std::uint16_t a, std::uint16_t b) {
  GameStep s;
  s.a = a;
  s.b = b;
  return s;
}
// The order lists the tiles still on the board: entry k is the tile that moves to the k-th place
// in board order.
GameStep Shuffle(std::vector<std::uint16_t> order) {
  GameStep s;
  s.kind = GameStep::Kind::Shuffle;
  s.order = std::move(order);
  return s;
}
GameStep Restart() {
  GameStep s;
  s.kind = GameStep::Kind::Restart;
  return s;
}

TEST(GameRecord, ReplayFollowsPairsShufflesAndRestarts) {
  const LayoutPlaces places = PlacesOf(SmallLayout());
  GameRecord r = SmallRecord(places);
  r.steps = {Pair(0, 3), Shuffle({5, 4, 2, 1}), Pair(2, 1), Restart(), Pair(1, 2)};
  r.done = r.steps.size();
  // Computed once for all replays, since steps change which tiles lie where but not the
  // relabelling.
  const auto shown = ShownFaces(r, places);
  // A board entry is {tile, place}. After 0 and 3 go, places 4, 5, 1, 2 remain; the shuffle {5, 4,
  // 2, 1} puts tile 5 on place 4, giving {5, 4}, and so on.
  struct Case {
    size_t n;
    std::vector<BoardEntry> board;
    size_t removed;
  } cases[] = {
      {0, {{4, 4}, {5, 5}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
      {1, {{4, 4}, {5, 5}, {1, 1}, {2, 2}}, 1},
      // Each index keeps its place; the tiles move.
      {2, {{5, 4}, {4, 5}, {2, 1}, {1, 2}}, 1},
      {3, {{5, 4}, {4, 5}}, 2},
      {4, {{4, 4}, {5, 5}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
      {5, {{4, 4}, {5, 5}, {0, 0}, {3, 3}}, 1},
  };
  for (const Case& c : cases) {
    ReplayResult at = Replay(r, c.n, shown);
    ASSERT_TRUE(at) << c.n << ": " << at.error;
    EXPECT_EQ(at.position.board, c.board) << c.n;
    EXPECT_EQ(at.position.removed.size(), c.removed) << c.n;
  }
  // The pair removed after the shuffle is remembered where it lay then.
  ReplayResult three = Replay(r, 3, shown);
  EXPECT_EQ(three.position.removed[1], (std::array<BoardEntry, 2>{BoardEntry{2, 1}, BoardEntry{1, 2}}));
  EXPECT_EQ(CheckRecord(r, places), std::nullopt);
}

TEST(GameRecord, TextRoundTripsExactlyAndAnyCutOrEditIsRefused) {
  const LayoutPlaces places = PlacesOf(SmallLayout());
  GameRecord r = SmallRecord(places);
  auto relabel = RelabelIndices(ChangeTypes());
  ASSERT_TRUE(relabel);
  r.relabel = *relabel;
  r.steps = {Pair(0, 3), Shuffle({5, 4, 2, 1}), Restart(), Pair(4, 5)};
  r.done = 3;
  r.timer = 83.123456f;
  r.fogging = false;
  const std::string text = SerializeRecord(r);
  std::string error;
  auto back = ParseRecord(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, r);
  EXPECT_EQ(RelabelMap(back->relabel), RelabelMap(*relabel));

  for (size_t cut = 0; cut < text.size(); ++cut)
    EXPECT_FALSE(ParseRecord(text.substr(0, cut), error)) << "cut at " << cut;
  for (size_t at = 0; at < text.size(); at += 7) {
    std::string edited = text;
    edited[at] = edited[at] == '1' ? '2' : '1';
    EXPECT_FALSE(ParseRecord(edited, error)) << "edited at " << at;
  }
  EXPECT_FALSE(ParseRecord(text + "p 1 2\n", error)) << "data after the end line";

  // With the oldest steps dropped: the position they led to, in the second version of the format.
  GameRecord trimmed = r;
  trimmed.start = HistoryStart{7, Replay(r, 2, ShownFaces(r, places)).position};
  trimmed.steps.erase(trimmed.steps.begin(), trimmed.steps.begin() + 2);
  trimmed.done = 1;
  ASSERT_EQ(trimmed.start->position.removed.size(), 1u);
  const std::string text2 = SerializeRecord(trimmed);
  EXPECT_EQ(text2.substr(0, 12), "jade-game 2\n");
  EXPECT_NE(text2.find("\nbase 7\nboard 5 4 4 5 2 1 1 2\nremoved 0 0 3 3\ntimer "), std::string::npos) << text2;
  back = ParseRecord(text2, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, trimmed);
  for (size_t cut = 0; cut < text2.size(); ++cut)
    EXPECT_FALSE(ParseRecord(text2.substr(0, cut), error)) << "cut at " << cut;
  // An empty board and no pairs off are written as bare names.
  trimmed.start->position = {};
  back = ParseRecord(SerializeRecord(trimmed), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, trimmed);
}

TEST(GameRecord, AFreshDealsNumberIsKeptInTheFourthVersionWhileOlderTextsStillRead) {
  const LayoutPlaces places = PlacesOf(SmallLayout());
  GameRecord plain = SmallRecord(places);
  plain.steps = {Pair(0, 3)};
  plain.done = 1;
  const std::string old = SerializeRecord(plain);
  ASSERT_EQ(old.substr(0, 12), "jade-game 1\n");
  EXPECT_EQ(old.find("deal"), std::string::npos);

  GameRecord fresh = plain;
  fresh.deal = 482113;
  std::string error;
  for (bool trimmed : {false, true}) {
    SCOPED_TRACE(trimmed ? "with a base" : "from the deal");
    GameRecord r = fresh;
    if (trimmed) r.start = HistoryStart{3, Replay(plain, 1, ShownFaces(plain, places)).position};
    const std::string text = SerializeRecord(r);
    EXPECT_EQ(text.substr(0, 37), "jade-game 4\nlayout Small\ndeal 482113\n");
    auto back = ParseRecord(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
    for (size_t cut = 0; cut < text.size(); ++cut)
      EXPECT_FALSE(ParseRecord(text.substr(0, cut), error)) << "cut at " << cut;
  }
  // Version 1 and 2 texts carry no number: the layout's own deal.
  auto back = ParseRecord(old, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->deal, 0u);

  // A number that is not one is refused whole.
  std::string zero = SerializeRecord(fresh);
  zero.replace(zero.find("deal 482113"), 11, "deal 0");
  EXPECT_FALSE(ParseRecord(zero, error));
}

TEST(GameRecord, ARecordThatDoesNotFitItsLayoutIsRefusedWithTheReason) {
  const LayoutData layout = SmallLayout();
  const LayoutPlaces places = PlacesOf(layout);
  LayoutData moved = layout;
  moved.layerElements[0].tiles[1].x += 0.5f;
  LayoutData refaced = layout;
  refaced.layerElements[1].tiles[0].type = "flower_2";
  EXPECT_NE(PlacesOf(moved).fingerprint, places.fingerprint);
  EXPECT_NE(PlacesOf(refaced).fingerprint, places.fingerprint);

  struct Case {
    const char* name;
    std::function<void(GameRecord&)> change;
    const char* reason;
  } cases[] = {
      {"layout changed", [](GameRecord& r) { r.fingerprint ^= 1; }, "changed"},
      {"a tile missing from the deal", [](GameRecord& r) { r.first.pop_back(); }, "deal"},
      {"a tile twice in the deal", [](GameRecord& r) { r.first[5] = r.first[4]; }, "deal"},
      {"deal out of board order", [](GameRecord& r) { std::swap(r.first[0], r.first[5]); }, "board order"},
      {"relabelling not one-to-one", [](GameRecord& r) { r.relabel[1] = r.relabel[0]; }, "one-to-one"},
      {"more made than recorded", [](GameRecord& r) { r.done = 5; }, "more steps"},
      {"faces that do not match", [](GameRecord& r) { r.steps = {Pair(0, 1)}; }, "do not match"},
      {"a tile already gone", [](GameRecord& r) { r.steps = {Pair(0, 3), Pair(0, 3)}; }, "not both"},
      {"a tile with itself", [](GameRecord& r) { r.steps = {Pair(0, 0)}; }, "not both"},
      {"a shuffle of the wrong tiles", [](GameRecord& r) { r.steps = {Pair(0, 3), Shuffle({5, 4, 2, 0})}; }, "other tiles"},
      {"a shuffle of too few", [](GameRecord& r) { r.steps = {Shuffle({5, 4})}; }, "number"},
      // The redo list must fit too: it can be made again.
      {"a bad step to redo", [](GameRecord& r) { r.steps = {Pair(0, 3), Pair(1, 4)}; r.done = 1; }, "step 2"},
      // Undo reaches back past a restart, so the steps before it must fit as well.
      {"a bad step before a restart",
       [](GameRecord& r) { r.steps = {Pair(0, 3), Pair(1, 4), Restart(), Pair(0, 3)}; r.done = 2; }, "step 2"},
      {"a bad step before the restart to redo",
       [](GameRecord& r) { r.steps = {Pair(0, 3), Pair(0, 3), Restart()}; r.done = 3; }, "step 2"},
      // Where the kept steps start must be a position the deal can come to.
      {"a start with a tile twice",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{4, 4}, {4, 5}, {1, 1}, {2, 2}}, {{BoardEntry{0, 0}, {3, 3}}}}}; },
       "tile or place twice"},
      {"a start with a tile missing",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{4, 4}, {5, 5}, {1, 1}}, {{BoardEntry{0, 0}, {3, 3}}}}}; },
       "not every tile"},
      {"a start with two tiles on one place",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{4, 4}, {5, 4}, {1, 1}, {2, 2}}, {{BoardEntry{0, 0}, {3, 3}}}}}; },
       "tile or place twice"},
      {"a start out of board order",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{1, 1}, {4, 4}, {5, 5}, {2, 2}}, {{BoardEntry{0, 0}, {3, 3}}}}}; },
       "board order"},
      {"a start with a tile both on the board and taken off",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{4, 4}, {5, 5}, {0, 0}, {3, 3}}, {{BoardEntry{1, 1}, {3, 2}}}}}; },
       "tile or place twice"},
      {"a start with a pair of other faces",
       [](GameRecord& r) { r.start = HistoryStart{1, {{{4, 4}, {5, 5}, {2, 2}, {3, 3}}, {{BoardEntry{0, 0}, {1, 1}}}}}; },
       "do not match"},
      {"a step that does not fit the start",
       [](GameRecord& r) {
         r.start = HistoryStart{1, {{{4, 4}, {5, 5}, {1, 1}, {2, 2}}, {{BoardEntry{0, 0}, {3, 3}}}}};
         r.steps = {Pair(0, 3)};
       },
       "step 1: a pair of tiles not both"},
  };
  for (const Case& c : cases) {
    GameRecord r = SmallRecord(places);
    c.change(r);
    auto problem = CheckRecord(r, places);
    ASSERT_TRUE(problem) << c.name;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << c.name << ": " << *problem;
  }
  // A flower matches any flower, a season any season, but not each other.
  GameRecord r = SmallRecord(places);
  r.relabel[21] = 22;  // flower_1 shows flower_2
  r.relabel[22] = 21;
  r.steps = {Pair(4, 5)};
  r.done = 1;
  EXPECT_TRUE(CheckRecord(r, places));
}

// As many tiles as a layout may have, on one layer; tiles 2k and 2k+1 match.
LayoutData LargestLayout() {
  LayoutData d;
  d.layers = 1;
  d.layerElements.push_back({"0", 0, {}});
  for (int i = 0; i < kMaxLayoutTiles; ++i)
    d.layerElements[0].tiles.push_back({static_cast<float>(i % 24), static_cast<float>(i / 24), i,
                                        std::string(kFaceNames[static_cast<size_t>(i / 2) % 34])});
  return d;
}

// The game's own way of making a step: the redo list goes, the step is made, the history trimmed.
void Make(GameRecord& r, GameStep step, const std::vector<std::string>* shown) {
  r.steps.resize(r.done);
  r.steps.push_back(std::move(step));
  r.done = r.steps.size();
  if (shown) TrimHistory(r, *shown);
}

// A player who shuffles, restarts, undoes and removes pairs on the largest board for far longer
// than the file can hold. The kept history is always one the reader takes, and each position it
// still reaches is the one the whole history gives at the same number of moves.
TEST(GameRecord, AHistoryTooLongForTheFileKeepsItsNewestStepsAndTheirPositions) {
  const LayoutPlaces places = PlacesOf(LargestLayout());
  GameRecord full;
  full.layout = "Largest";
  full.fingerprint = places.fingerprint;
  for (size_t k = 0; k < 42; ++k) full.relabel[k] = static_cast<std::uint8_t>(k);
  for (int i = kMaxLayoutTiles; i-- > 0;) full.first.push_back(static_cast<std::uint16_t>(i));
  const std::vector<std::string> shown = ShownFaces(full, places);
  GameRecord kept = full;
  std::mt19937 rng(5);

  auto check = [&](const std::string& where) {
    const size_t dropped = kept.start ? kept.start->steps : 0;
    ASSERT_EQ(dropped + kept.done, full.done) << where;
    ASSERT_EQ(dropped + kept.steps.size(), full.steps.size()) << where;
    const std::string text = SerializeRecord(kept);
    EXPECT_LE(text.size(), kMaxSavedGameBytes) << where;
    std::string error;
    auto back = ParseRecord(text, error);
    ASSERT_TRUE(back) << where << ": " << error;
    EXPECT_TRUE(*back == kept) << where;
    EXPECT_EQ(CheckRecord(kept, places), std::nullopt) << where;
    for (size_t k : {size_t{0}, kept.done / 2, kept.done, kept.steps.size()})
      EXPECT_TRUE(Replay(kept, k, shown).position == Replay(full, dropped + k, shown).position) << where << " at " << k;
  };

  bool trimmed = false;
  for (int move = 1; move <= 800; ++move) {
    const GamePosition at = Replay(full, full.done, shown).position;
    const unsigned roll = rng() % 100;
    GameStep step;
    if (roll < 8 && kept.done > 0) {  // an undo, the next step drops the step taken back
      --full.done;
      --kept.done;
      continue;
    }
    if (roll < 20) {
      // A pair of matching tiles still on the board, when there is one.
      std::vector<bool> on(places.places.size(), false);
      for (const BoardEntry& e : at.board) on[e.tile] = true;
      for (size_t t = rng() % on.size() & ~size_t{1}, n = 0; n < on.size(); t = (t + 2) % on.size(), n += 2)
        if (on[t] && on[t + 1]) {
          step = Pair(static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(t + 1));
          break;
        }
    } else if (roll < 25 && !at.removed.empty()) {
      step = Restart();
    }
    if (step.kind == GameStep::Kind::Pair && step.a == step.b) {
      for (const BoardEntry& e : at.board) step.order.push_back(e.tile);
      std::shuffle(step.order.begin(), step.order.end(), rng);
      step.kind = GameStep::Kind::Shuffle;
    }
    Make(full, step, nullptr);
    Make(kept, step, &shown);
    trimmed = trimmed || kept.start;
    if (move % 100 == 0) check("after " + std::to_string(move) + " moves");
  }
  EXPECT_TRUE(trimmed) << "the history outgrew the file";
  check("at the end");
}

// Cheap steps run into the reader's step limit long before its byte limit; and a record read from
// an older file may sit at its first position with a redo list too long to keep.
TEST(GameRecord, ARecordOfTooManyStepsKeepsTheNewestMadeOrTheNearestToRedo) {
  const LayoutPlaces places = PlacesOf(SmallLayout());
  GameRecord r = SmallRecord(places);
  const auto shown = ShownFaces(r, places);
  for (size_t i = 0; r.steps.size() < kMaxSavedGameSteps + 500; ++i) r.steps.push_back(i % 2 ? Restart() : Pair(0, 3));
  std::string error;
  EXPECT_FALSE(ParseRecord(SerializeRecord(r), error)) << "more steps than the reader takes";

  for (const size_t done : {r.steps.size(), size_t{1001}, size_t{0}}) {
    SCOPED_TRACE(done);
    GameRecord kept = r;
    kept.done = done;
    TrimHistory(kept, shown);
    EXPECT_EQ(kept.steps.size(), kMaxSavedGameSteps);
    const size_t dropped = kept.start ? kept.start->steps : 0;
    EXPECT_EQ(dropped + kept.done, done) << "the position made stays";
    EXPECT_EQ(dropped, done <= 500 ? 0 : 500);
    EXPECT_TRUE(std::equal(kept.steps.begin(), kept.steps.end(), r.steps.begin() + static_cast<std::ptrdiff_t>(dropped)));
    auto back = ParseRecord(SerializeRecord(kept), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(CheckRecord(*back, places), std::nullopt);
    EXPECT_TRUE(Replay(kept, kept.done, shown).position == Replay(r, done, shown).position);
  }
}

// The reader's byte limit, at its edge: a saved game of exactly the limit is read, one a byte
// longer is set aside.
TEST(GameRecord, ASavedGameOfExactlyTheSizeLimitIsReadAndOneByteMoreIsNot) {
  const std::filesystem::path dir = testing::FreshTempDir("jade-record");
  const LayoutPlaces places = PlacesOf(SmallLayout());
  GameRecord r = SmallRecord(places);
  r.layout = "Edge";
  // Shuffles of the whole board and restarts up to just under the limit, then the timer's digits
  // to reach it exactly.
  const GameStep shuffle = Shuffle({5, 4, 1, 0, 3, 2});  // 14 bytes
  r.steps.assign((kMaxSavedGameBytes - SerializeRecord(r).size() - 40) / 14, shuffle);
  while (SerializeRecord(r).size() + 8 < kMaxSavedGameBytes) r.steps.push_back(Restart());
  r.done = r.steps.size();
  auto sized = [&](size_t bytes) {
    for (float timer = 1; timer < 1e8f; timer = timer * 10 + 1) {
      r.timer = timer;
      if (SerializeRecord(r).size() == bytes) return SerializeRecord(r);
    }
    ADD_FAILURE() << "no timer gives " << bytes << " bytes";
    return std::string();
  };
  const std::filesystem::path file = dir / "game-Edge.txt";
  {
    const std::string text = sized(kMaxSavedGameBytes);
    std::ofstream(file, std::ios::binary) << text;
    auto back = LoadSavedGame(dir, "Edge", places);
    ASSERT_TRUE(back) << "exactly the limit";
    EXPECT_EQ(back->steps.size(), r.steps.size());
  }
  {
    std::ofstream(file, std::ios::binary) << sized(kMaxSavedGameBytes + 1);
    CapturingLogSink log;
    EXPECT_FALSE(LoadSavedGame(dir, "Edge", places)) << "a byte over the limit";
    EXPECT_TRUE(log.ContainsSubstring("too large (" + std::to_string(kMaxSavedGameBytes + 1) + " bytes)"));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace jade
