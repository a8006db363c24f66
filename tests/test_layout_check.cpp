// The layout checker on small boards with one fault each, and on every shipped layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "layouts/layout_check.h"
#include "support/random_play.h"

using namespace jade;

namespace {

// One tile of a test board. The layer number decides under which layer element Layout writes it,
// and s and type go into the XML as given.
struct Tl {
  float x, y;
  int layer, s;
  const char* type;
};

// Tiles are written grouped by layer, so document order can differ from vector order. A tile whose
// layer is not below the layer count is left out without a word.
std::string Layout(std::vector<Tl> tiles, int layers = 2) {
  std::string text = "<set layers=\"" + std::to_string(layers) + "\">";
  for (int l = 0; l < layers; ++l) {
    text += "<layer id=\"" + std::to_string(l) + "\">";
    for (const Tl& t : tiles)
      if (t.layer == l)
        text += "<tile x=\"" + std::to_string(t.x) + "\" y=\"" + std::to_string(t.y) + "\" s=\"" +
                std::to_string(t.s) + "\" type=\"" + t.type + "\"/>";
    text += "</layer>";
  }
  return text + "</set>";
}

class CheckerFixture : public ::testing::Test {
 protected:
  LayoutCheckReport Check(const std::string& text) { return CheckLayout("test", text); }
};

// A row of two pairs with a tile on the middle two, and its partner above the row: a board that
// passes every check.
const std::vector<Tl> kGoodBoard = {{-1.23f, 0, 0, 0, "dot_1"},  {-0.41f, 0, 0, 1, "dot_2"},
                                    {0.41f, 0, 0, 2, "dot_2"},   {1.23f, 0, 0, 3, "dot_1"},
                                    {-0.06f, 0.06f, 1, 4, "wind_1"}, {0, 1.5f, 0, 5, "wind_1"}};

// Six tiles make three pairs. The dot_2 pair has to go last: each of its tiles lies under the
// upper wind_1 and between two neighbours until the other pairs have left.
TEST_F(CheckerFixture, PassesASoundBoardAndGivesAnOrderThatReplays) {
  LayoutCheckReport r = Check(Layout(kGoodBoard));
  EXPECT_TRUE(r.ok()) << FormatReport(r, true);
  EXPECT_EQ(r.tiles, 6);
  EXPECT_EQ(r.layers, 2);
  ASSERT_TRUE(r.solve.cleared);
  EXPECT_EQ(r.solve.order.size(), 3u);
  EXPECT_NE(FormatReport(r, true).find("order:"), std::string::npos);
}

// One broken variant of the good board, with a part of the failure text it must produce.
struct Fault {
  const char* name;
  std::vector<Tl> change;  // replaces tiles of the good board by index, or adds when past its end
  // Runs parallel to change: entry k gives the place for tile k, so both lists need the same
  // length.
  std::vector<size_t> at;
  const char* failure;
};

// WithParamInterface adds GetParam without a second Test base, which CheckerFixture already
// brings.
class CheckerFinds : public CheckerFixture, public ::testing::WithParamInterface<Fault> {};

TEST_P(CheckerFinds, TheFault) {
  const Fault& f = GetParam();
  std::vector<Tl> tiles = kGoodBoard;
  for (size_t k = 0; k < f.change.size(); ++k) {
    // The good board has indices 0 to 5, so the 99 of odd_count appends a seventh tile, while 5
    // swaps the last one.
    if (f.at[k] < tiles.size())
      tiles[f.at[k]] = f.change[k];
    else
      tiles.push_back(f.change[k]);
  }
  LayoutCheckReport r = Check(Layout(tiles, 3));
  EXPECT_FALSE(r.ok());
  // One change may trip several checks, so the failures are joined and searched for the expected
  // one.
  std::string all;
  for (const std::string& s : r.failures) all += s + "\n";
  EXPECT_NE(all.find(f.failure), std::string::npos) << all;
}

// In drawn_under the upper tile gets s 0 while the tiles below it carry 1 and 2. In unclearable
// tile 5 becomes dot_2, which keeps the face counts even, so the stacked pair is what fails. The
// names become test names and must be unique, of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CheckerFinds,
    ::testing::Values(
        Fault{"odd_count", {{0, -3, 0, 9, "dot_5"}}, {99}, "odd tile count 7"},
        Fault{"odd_face", {{0, 1.5f, 0, 5, "wind_2"}}, {5}, "face wind_1 appears 1 times"},
        Fault{"order_too_high", {{0, 1.5f, 0, 900, "wind_1"}}, {5}, "s 900 is not below 900"},
        Fault{"overlap_in_layer", {{-0.9f, 0.2f, 0, 0, "dot_1"}}, {0}, "overlap on their layer"},
        // 0.70 from the tile below: the faces share 0.12, yet the box (0.74 wide) reaches it.
        Fault{"only_borders", {{1.11f, 0.06f, 1, 4, "wind_1"}}, {4}, "only borders"},
        Fault{"floating", {{0, 1.5f, 1, 5, "wind_1"}}, {5}, "lies on nothing of the layer below"},
        Fault{"drawn_under", {{-0.06f, 0.06f, 1, 0, "wind_1"}}, {4}, "is drawn under"},
        Fault{"too_wide", {{-9, 1.5f, 0, 5, "wind_1"}}, {5}, "fitted camera size"},
        // The camera looks at the origin: a board far above it is fitted small.
        Fault{"far_off_centre", {{0, 9, 0, 5, "wind_1"}}, {5}, "on 1280x800 is above"},
        // One wind_1 lies on the other: no order exists.
        Fault{"unclearable", {{-0.41f, 0, 0, 1, "wind_1"}, {0, 1.5f, 0, 5, "dot_2"}}, {1, 5}, "cannot be cleared"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckerFixture, StopsAtAnUnreadableFileOrAnEmptyBoard) {
  LayoutCheckReport bad = Check("<set layers=\"1\"><layer id=\"0\"><tile x=\"0\"/></layer></set>");
  // Exactly one failure: the checks after reading add nothing, although a lone tile is also an odd
  // count.
  ASSERT_EQ(bad.failures.size(), 1u);
  EXPECT_NE(bad.failures[0].find("no y attribute"), std::string::npos);
  EXPECT_FALSE(Check("<set layers=\"3\"/>").ok());
  EXPECT_FALSE(Check("<set layers=\"1\"><layer id=\"0\"/></set>").ok());
}

std::string ReadText(const std::filesystem::path& p) {
  // A file that cannot be opened gives an empty string, so the caller asserts that it exists
  // first.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(CheckerFixture, EveryShippedLayoutPassesAndIsItsOwnShape) {
  const std::filesystem::path dir = std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes";
  std::set<std::string> shapes;
  for (int k = 0; k < 36; ++k) {
    const std::filesystem::path file = dir / ("Shape" + std::to_string(k) + ".xml");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    LayoutCheckReport r = Check(ReadText(file));
    EXPECT_TRUE(r.ok()) << FormatReport(r, false);
    EXPECT_GE(r.tiles, 60) << file;
    EXPECT_LE(r.tiles, 144) << file;
    // The insert reports false when the key is already in the set, which marks two files of the
    // same shape.
    EXPECT_TRUE(shapes.insert(r.shapeKey).second) << file << " repeats an earlier shape";
    for (const LayoutFit& fit : r.fits) EXPECT_LE(fit.size, 7.5f) << file;
  }
  // Counts the folder's entries, so an extra file such as Shape36.xml, which the loop would not
  // reach, fails here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 36);
}

// A deal that can be won, on the places of a shipped layout, that nobody here dealt: the board
// taken apart at random, 24 faces spread over its pairs, so that faces come four or six times.
// The checker proves it within its budget (it used to give up after its million positions).
TEST_F(CheckerFixture, ProvesAWinnableDealOfOtherFaces) {
  LayoutReadResult read = ParseLayout(ReadText(std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes" / "Shape20.xml"));
  ASSERT_TRUE(read);
  BoardState board = DealOf(*read.layout);  // tile numbers in document order
  std::mt19937 rng(575);
  for (int deal = 0; deal < 10; ++deal) ASSERT_TRUE(jade::testing::DealWinnable(board, rng, 24));
  LayoutData dealt = *read.layout;
  size_t next = 0;
  for (LayoutLayerRecord& layer : dealt.layerElements)
    for (LayoutTileRecord& t : layer.tiles) t.type = FaceName(board.faces[next++]);
  std::string text = "<set layers=\"" + std::to_string(dealt.layers) + "\">";
  for (const LayoutLayerRecord& layer : dealt.layerElements) {
    text += "<layer id=\"" + layer.idText + "\">";
    for (const LayoutTileRecord& t : layer.tiles)
      text += "<tile x=\"" + std::to_string(t.x) + "\" y=\"" + std::to_string(t.y) + "\" s=\"" + std::to_string(t.s) +
              "\" type=\"" + t.type + "\"/>";
    text += "</layer>";
  }
  LayoutCheckReport r = Check(text + "</set>");
  EXPECT_TRUE(r.ok()) << FormatReport(r, false);
  EXPECT_TRUE(r.solve.cleared);
}

}  // namespace
