// Fresh deals: one deal number gives one deal of a layout, every time, with a pairing of its own
// that the solver clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "board/board_verdict.h"
#include "board/fresh_deal.h"
#include "board/layout_solver.h"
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

using testing::Pairing;
using testing::WrittenFaces;

TEST(FreshDeal, EachLayoutDealsTheSameNewClearablePairingFromANumber) {
  ASSERT_EQ(Layouts().size(), static_cast<size_t>(kDailyLayoutCount));
  for (size_t k = 0; k < Layouts().size(); ++k) {
    const LayoutData& layout = Layouts()[k];
    const std::uint32_t number = 1000 + static_cast<std::uint32_t>(k) * 27449 % 900000;
    SCOPED_TRACE("Shape" + std::to_string(k) + " deal " + std::to_string(number));
    const FreshDealResult a = MakeFreshDeal(layout, number), b = MakeFreshDeal(layout, number);
    ASSERT_TRUE(a) << a.error;
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(DailyFingerprint(*a.deal), DailyFingerprint(*b.deal));
    EXPECT_EQ(a.deal->faces, b.deal->faces);

    // The layout's places and faces, paired anew.
    BoardState file = DealOf(layout);
    SortFileOrder(file);
    EXPECT_EQ(a.deal->board.places, file.places);
    std::vector<std::string> faces = a.deal->faces, written = WrittenFaces(layout);
    EXPECT_NE(Pairing(faces), Pairing(written));
    std::sort(faces.begin(), faces.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(faces, written);

    // Proven before it is dealt, and the solver finds a way through on its own.
    EXPECT_TRUE(ProveDeal(*a.deal));
    EXPECT_EQ(JudgeClearable(a.deal->board, kVerdictStates), Clearable::Yes);

    // Another number, another deal.
    const FreshDealResult other = MakeFreshDeal(layout, number + 1);
    ASSERT_TRUE(other) << other.error;
    EXPECT_NE(Pairing(other.deal->faces), Pairing(a.deal->faces));
  }
}

TEST(FreshDeal, NumbersOutOfRangeAreRefusedAndDrawnOnesAreInRange) {
  for (std::uint32_t bad : {0u, kLastDealNumber + 1, 4000000000u}) {
    const FreshDealResult r = MakeFreshDeal(Layouts()[0], bad);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("out of range"), std::string::npos);
  }
  EXPECT_TRUE(MakeFreshDeal(Layouts()[0], kFirstDealNumber));
  EXPECT_TRUE(MakeFreshDeal(Layouts()[0], kLastDealNumber));
  std::set<std::uint32_t> drawn;
  for (std::uint64_t e = 0; e < 200; ++e) {
    const std::uint32_t n = DealNumberOf(e * 0x9e3779b97f4a7c15);
    EXPECT_TRUE(IsDealNumber(n)) << n;
    drawn.insert(n);
  }
  EXPECT_GT(drawn.size(), 190u);
}

TEST(FreshDeal, ALayoutWhoseFacesDoNotPairIsRefused) {
  LayoutData odd = Layouts()[0];
  odd.layerElements.back().tiles.pop_back();
  EXPECT_FALSE(MakeFreshDeal(odd, 7));
}

}  // namespace
}  // namespace jade
