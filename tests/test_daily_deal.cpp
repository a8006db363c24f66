// The deal of the day: the same deal from the same date forever (golden fingerprints), every deal
// clearable, a new pairing most days, every layout over a year, and the daily shuffle's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "board/layout_solver.h"
#include "board/board_verdict.h"
#include "support/deal_pairing.h"

namespace jade {
namespace {

const std::vector<LayoutData>& Layouts() {
  static const std::vector<LayoutData> layouts = [] {
    DailyLayouts r = LoadDailyLayouts(JADE_SOURCE_ASSETS);
    EXPECT_TRUE(r) << r.error;
    return r.layouts;
  }();
  return layouts;
}

DailyDeal DealOn(DailyDate date) {
  DailyDealResult r = MakeDailyDeal(Layouts(), date);
  EXPECT_TRUE(r) << r.error;
  return r ? *r.deal : DailyDeal{};
}

using testing::Pairing;
using testing::WrittenFaces;

TEST(DailyDate, ParsesFormatsAndCountsDays) {
  struct Case {
    const char* text;
    std::int64_t days;
  };
  for (const Case& c : {Case{"1970-01-01", 0}, Case{"1970-03-01", 59}, Case{"2000-02-29", 11016},
                        Case{"2027-01-03", 20821}, Case{"9999-12-31", 2932896}}) {
    SCOPED_TRACE(c.text);
    const std::optional<DailyDate> d = ParseDailyDate(c.text);
    ASSERT_TRUE(d);
    EXPECT_EQ(DaysSinceEpoch(*d), c.days);
    EXPECT_EQ(DateOfDays(c.days), d);
    EXPECT_EQ(FormatDailyDate(*d), c.text);
  }
  for (const char* bad : {"", "2027-1-03", "2027-01-3 ", "2027/01/03", "2027-13-01", "2027-00-10", "2027-02-29",
                          "1900-02-29", "1969-12-31", "+027-01-03", "2027-01-32", "２027-01-03"})
    EXPECT_FALSE(ParseDailyDate(bad)) << bad;
  EXPECT_TRUE(ParseDailyDate("2024-02-29"));
  EXPECT_EQ(DateOfUnixTime(1799020799), (DailyDate{2027, 1, 3}));  // 23:59:59 UTC
  EXPECT_EQ(DateOfUnixTime(1799020800), (DailyDate{2027, 1, 4}));
  EXPECT_FALSE(DateOfUnixTime(-1));
  EXPECT_FALSE(DateOfDays(2932897));
}

TEST(DailyRng, BelowIsUnbiasedAndFixed) {
  // The generator is part of the rule: its first outputs are fixed forever.
  DailyRng rng(0);
  EXPECT_EQ(rng.Next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(rng.Next(), 0x6e789e6aa1b965f4ULL);
  // Every value of a small range comes up about as often.
  DailyRng r(12345);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) ++counts[r.Below(6)];
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
  // A range just above half of 2^64 rejects almost half the draws and still answers within it.
  const std::uint64_t big = (std::uint64_t{1} << 63) + 1;
  for (int i = 0; i < 100; ++i) EXPECT_LT(r.Below(big), big);
}

// A layout from records: layer, x, y and face of each tile.
struct Rec {
  int layer;
  float x, y;
  const char* face;
};
LayoutData LayoutOf(std::initializer_list<Rec> recs) {
  LayoutData d;
  for (const Rec& r : recs) {
    while (d.layerElements.size() <= static_cast<size_t>(r.layer))
      d.layerElements.push_back({std::to_string(d.layerElements.size()), static_cast<int>(d.layerElements.size()), {}});
    d.layerElements[static_cast<size_t>(r.layer)].tiles.push_back({r.x, r.y, 0, r.face});
  }
  d.layers = static_cast<int>(d.layerElements.size());
  return d;
}

// A tile under another and two loose ones: taking the loose pair first leaves a dead end, so
// about one seed in three does not deal it.
LayoutData Stacked() {
  return LayoutOf({{0, 0, 0, "dot_1"}, {1, 0, 0, "dot_1"}, {0, 3, 0, "dot_2"}, {0, 6, 0, "dot_2"}});
}

TEST(DailyDeal, GoldenDeals) {
  // Fixed forever under version 1: a change of the rule that moves any of these needs a new
  // kDailyRuleVersion (and new figures here).
  // The shuffle of each deal as dealt, as a hash of the tiles by place, is part of the rule too.
  struct Golden {
    const char* date;
    int layout, seedIndex;
    std::uint64_t seed, fingerprint, shuffle;
  };
  for (const Golden& g : {
           Golden{"1970-01-01", 1, 0, 0x48430cea834bba1eULL, 0x87625a1493fc7c0cULL, 0xf54cefdf7d06d7d2ULL},
           Golden{"2024-02-29", 25, 0, 0xab212be0f6bd5b79ULL, 0xa1105373f23083caULL, 0x5b0be62580526837ULL},
           Golden{"2024-10-28", 33, 1, 0xb20d9390cfee053aULL, 0x547f71d1b73e0f4aULL, 0x6f70477027eef0d8ULL},  // a dead end first
           Golden{"2027-01-03", 18, 0, 0x47026db63f679a4fULL, 0xf3453c8dc6ef3227ULL, 0xacd55129a6ab2a6cULL},
           Golden{"2099-12-31", 10, 0, 0xc532cb6dcd65871eULL, 0xf507ebf6b503ddf3ULL, 0x3f3a3b607ef994a0ULL},
       }) {
    SCOPED_TRACE(g.date);
    const DailyDeal d = DealOn(*ParseDailyDate(g.date));
    EXPECT_EQ(d.layout, g.layout);
    EXPECT_EQ(d.seedIndex, g.seedIndex);
    EXPECT_EQ(d.seed, g.seed);
    EXPECT_EQ(DailyFingerprint(d), g.fingerprint);
    EXPECT_EQ(d.ruleVersion, kDailyRuleVersion);
    BoardState b = d.board;
    DailyShuffle(b, d.seed);
    std::uint64_t h = 0;
    for (std::uint16_t t : TilesByPlace(b)) h = Mix64(h ^ t);
    EXPECT_EQ(h, g.shuffle);
  }
}

TEST(DailyDeal, FourHundredDaysAreClearableAndNew) {
  const std::int64_t first = DaysSinceEpoch({2027, 1, 1});
  std::set<std::uint64_t> fingerprints;
  std::set<int> layoutsInAYear;
  int samePairing = 0;
  for (std::int64_t day = first; day < first + 400; ++day) {
    const DailyDate date = *DateOfDays(day);
    SCOPED_TRACE(FormatDailyDate(date));
    const DailyDeal d = DealOn(date);
    ASSERT_EQ(d.layout, DailyLayoutOf(day));
    ASSERT_EQ(d.layoutName, "Shape" + std::to_string(d.layout));
    const LayoutData& layout = Layouts()[static_cast<size_t>(d.layout)];
    // The layout's own places and faces, dealt anew.
    BoardState file = DealOf(layout);
    SortFileOrder(file);
    ASSERT_EQ(d.board.places, file.places);
    std::vector<std::string> faces = d.faces, written = WrittenFaces(layout);
    std::sort(faces.begin(), faces.end());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(faces, written);
    for (size_t t = 0; t < d.faces.size(); ++t) ASSERT_EQ(FaceOf(d.faces[t]), d.board.faces[t]);

    // Its construction clears it, tile by tile as the game takes them, and the solver agrees.
    ClearingOrder order;
    for (auto [a, b] : d.construction) order.emplace_back(a, b);
    std::string why;
    ASSERT_TRUE(ReplayClears(d.board, order, &why)) << why;
    ASSERT_EQ(JudgeClearable(d.board, kVerdictStates), Clearable::Yes);

    fingerprints.insert(DailyFingerprint(d));
    if (day < first + 365) layoutsInAYear.insert(d.layout);
    samePairing += Pairing(d.faces) == Pairing(WrittenFaces(layout));
  }
  EXPECT_EQ(fingerprints.size(), 400u);
  EXPECT_EQ(layoutsInAYear.size(), static_cast<size_t>(kDailyLayoutCount));
  EXPECT_EQ(samePairing, 0);
}

TEST(DailyDeal, DeadEndsTakeTheNextSeedOfTheChain) {
  // Every layout the same small one, so each date deals it.
  const std::vector<LayoutData> layouts(kDailyLayoutCount, Stacked());
  int moved = 0;
  for (std::int64_t day = 20000; day < 20060; ++day) {
    const DailyDealResult r = MakeDailyDeal(layouts, *DateOfDays(day));
    ASSERT_TRUE(r) << r.error;
    std::uint64_t seed = DailyBaseSeed(day);
    for (int j = 0; j < r.deal->seedIndex; ++j, seed = Mix64(seed + kSeedStep))
      EXPECT_FALSE(DealOfSeed(layouts[0], seed));  // each seed before it came to a dead end
    EXPECT_EQ(r.deal->seed, seed);
    ASSERT_TRUE(ProveDeal(*r.deal));
    moved += r.deal->seedIndex > 0;
  }
  EXPECT_GT(moved, 5);  // about a third of the dates
}

TEST(DailyDeal, RefusesWhatItCannotDeal) {
  EXPECT_FALSE(MakeDailyDeal(std::vector<LayoutData>(35, Stacked()), {2027, 1, 3}));
  EXPECT_FALSE(MakeDailyDeal(std::vector<LayoutData>(kDailyLayoutCount, Stacked()), {2027, 2, 29}));
  const LayoutData odd = LayoutOf({{0, 0, 0, "dot_1"}, {0, 3, 0, "dot_2"}});
  const DailyDealResult r = MakeDailyDeal(std::vector<LayoutData>(kDailyLayoutCount, odd), {2027, 1, 3});
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("do not pair"), std::string::npos) << r.error;
  EXPECT_FALSE(DealOfSeed(LayoutData{}, 1));
  // Flowers and seasons written once each pair within their family, as the game matches them.
  const LayoutData families = LayoutOf({{0, 0, 0, "flower_1"}, {0, 3, 0, "flower_2"}, {0, 6, 0, "season_3"},
                                        {0, 9, 0, "season_4"}, {0, 12, 0, "dot_5"}, {0, 15, 0, "dot_5"}});
  const std::optional<DailyDeal> d = DealOfSeed(families, 7);
  ASSERT_TRUE(d);
  EXPECT_TRUE(ProveDeal(*d));
  for (auto [a, b] : d->construction) EXPECT_TRUE(FacesMatch(d->faces[a], d->faces[b]));
  // A deal whose construction leaves a covered tile for its turn is not proven.
  std::optional<DailyDeal> bad = DealOfSeed(Stacked(), 1);
  for (std::uint64_t s = 2; !bad; ++s) bad = DealOfSeed(Stacked(), s);
  std::swap(bad->construction[0], bad->construction[1]);
  std::string why;
  EXPECT_FALSE(ProveDeal(*bad, &why));
  EXPECT_NE(why.find("not free"), std::string::npos) << why;
}

TEST(DailyDeal, DealtLayoutCarriesTheFaces) {
  const DailyDeal d = DealOn({2027, 1, 3});
  BoardState dealt = DealOf(DealtLayout(Layouts()[static_cast<size_t>(d.layout)], d));
  SortFileOrder(dealt);
  EXPECT_EQ(dealt, d.board);
}

// The board after the first `pairs` pairs of the deal's construction.
BoardState After(const DailyDeal& d, size_t pairs) {
  BoardState b = d.board;
  for (size_t k = 0; k < pairs; ++k) {
    const auto [x, y] = d.construction[k];
    b.RemoveAt(*b.Find(x), *b.Find(y));
  }
  SortBoardOrder(b);
  return b;
}

TEST(DailyShuffle, FollowsFromThePositionAndTheSeedAlone) {
  const DailyDeal d = DealOn({2027, 1, 3});
  const BoardState before = After(d, 10);
  BoardState once = before, again = before, reordered = before, otherSeed = before;
  DailyShuffle(once, d.seed);
  DailyShuffle(again, d.seed);
  EXPECT_EQ(once, again);
  // The places stay in their positions, and the same tiles are dealt over them.
  std::vector<std::uint16_t> was, now;
  for (size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(once.board[k].place, before.board[k].place);
    was.push_back(before.board[k].tile);
    now.push_back(once.board[k].tile);
  }
  EXPECT_NE(was, now);
  std::sort(was.begin(), was.end());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(was, now);
  // A board list in another order gets the same tiles on the same places.
  std::reverse(reordered.board.begin(), reordered.board.end());
  DailyShuffle(reordered, d.seed);
  EXPECT_EQ(TilesByPlace(reordered), TilesByPlace(once));
  DailyShuffle(otherSeed, d.seed + 1);
  EXPECT_NE(TilesByPlace(otherSeed), TilesByPlace(once));
  // Another position (one more pair off) is drawn anew.
  BoardState next = After(d, 11);
  DailyShuffle(next, d.seed);
  EXPECT_NE(TilesByPlace(next), TilesByPlace(After(d, 11)));
}

TEST(DailyShuffle, LeavesClearableBoardsWhenThePlacesAllowIt) {
  for (DailyDate date : {DailyDate{2027, 1, 3}, DailyDate{2027, 5, 17}, DailyDate{2028, 2, 29}}) {
    const DailyDeal d = DealOn(date);
    for (size_t pairs : {size_t{0}, d.construction.size() / 3, d.construction.size() - 3}) {
      SCOPED_TRACE(FormatDailyDate(date) + " after " + std::to_string(pairs) + " pairs");
      BoardState b = After(d, pairs);
      DailyShuffle(b, d.seed);
      EXPECT_TRUE(rules::SearchOpenPair(b));
      EXPECT_EQ(JudgeClearable(b, kVerdictStates), Clearable::Yes);
    }
  }
}

TEST(DailyShuffle, PlacesNoDealCanClearStillGetADraw) {
  // Two tiles stacked on one place: no dealing takes them off, so the plain draws decide, and
  // the draw still follows from the position.
  BoardState b = DealOf(LayoutOf({{0, 0, 0, "dot_1"}, {1, 0, 0, "dot_1"}, {2, 0, 0, "dot_2"}, {3, 0, 0, "dot_2"}}));
  BoardState again = b;
  DailyShuffle(b, 42);
  DailyShuffle(again, 42);
  EXPECT_EQ(b, again);
  std::vector<std::uint16_t> tiles = TilesByPlace(b);
  std::sort(tiles.begin(), tiles.end());
  EXPECT_EQ(tiles, (std::vector<std::uint16_t>{0, 1, 2, 3}));
  BoardState empty;
  DailyShuffle(empty, 42);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace jade
