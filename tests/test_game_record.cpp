#include <gtest/gtest.h>

#include <functional>

#include "board/tile.h"
#include "game/game_record.h"

namespace jade {
namespace {

// Six tiles on two layers: two dot_1, two dot_2, a flower and a season.
LayoutData SmallLayout() {
  LayoutData d;
  d.layers = 2;
  d.layerElements.push_back({"0", 0, {{0, 0, 1, "dot_1"}, {1, 0, 2, "dot_2"}, {2, 0, 3, "dot_2"}, {3, 0, 4, "dot_1"}}});
  d.layerElements.push_back({"1", 1, {{1.5f, 0, 10, "flower_1"}, {5, 0, 11, "season_2"}}});
  return d;
}

GameRecord SmallRecord(const LayoutPlaces& places) {
  GameRecord r;
  r.layout = "Small";
  r.fingerprint = places.fingerprint;
  for (size_t k = 0; k < 42; ++k) r.relabel[k] = static_cast<std::uint8_t>(k);  // faces as written
  r.first = {4, 5, 0, 1, 2, 3};                                                   // layer 1 first
  return r;
}

GameStep Pair(std::uint16_t a, std::uint16_t b) {
  GameStep s;
  s.a = a;
  s.b = b;
  return s;
}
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
  const auto shown = ShownFaces(r, places);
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

}  // namespace
}  // namespace jade
