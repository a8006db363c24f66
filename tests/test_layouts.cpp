#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/layout_file.h"
#include "board/layout_solver.h"
#include "support/board_fixture.h"
#include "support/fresh_dir.h"

using namespace jade;
using jade::testing::BoardFixture;

namespace {

// ---- The reader -------------------------------------------------------------------------------

std::string OneTile(const std::string& attrs, const std::string& layers = "1", const std::string& id = "0") {
  // The attributes go in as raw text, so a case can drop or misspell one. A single tile is an odd
  // board, so a case built here passes only if its own fault is reported before the tile count.
  return "<set layers=\"" + layers + "\"><layer id=\"" + id + "\"><tile " + attrs + "/></layer></set>";
}
// Valid in each attribute, so a case that uses it can vary the layer count or the id alone.
const std::string kGoodTile = "x=\"0\" y=\"0\" s=\"0\" type=\"dot_1\"";

// `count` tiles of one face in a row on layer 0.
std::string Row(int count) {
  // A row of the grid holds 100 tiles and i / 100 is an integer division: tile 577 lands at x 77,
  // y 5. This keeps x inside the reader's range of -100 to 100.
  std::string xml = "<set layers=\"1\"><layer id=\"0\">";
  for (int i = 0; i < count; ++i)
    xml += "<tile x=\"" + std::to_string(i % 100) + "\" y=\"" + std::to_string(i / 100) + "\" s=\"" +
           std::to_string(i) + "\" type=\"dot_1\"/>";
  return xml + "</layer></set>";
}

// `layers` layers of `perLayer` tiles each, every layer in a grid of its own.
std::string Layers(int layers, int perLayer) {
  std::string xml = "<set layers=\"" + std::to_string(layers) + "\">";
  for (int l = 0; l < layers; ++l) {
    xml += "<layer id=\"" + std::to_string(l) + "\">";
    for (int i = 0; i < perLayer; ++i)
      xml += "<tile x=\"" + std::to_string(i % 20) + "\" y=\"" + std::to_string(i / 20) + "\" s=\"" +
             std::to_string(l * perLayer + i) + "\" type=\"dot_1\"/>";
    xml += "</layer>";
  }
  return xml + "</set>";
}

// Unknown elements nested `depth` deep inside the set.
std::string Nested(int depth) {
  std::string xml = "<set layers=\"1\">";
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml + "</set>";
}

// One text the reader must refuse; name becomes the test's name.
struct BadFile {
  const char* name;
  std::string text;
  const char* error;  // a part of the expected error text
};

class LayoutReaderRejects : public ::testing::TestWithParam<BadFile> {};

TEST_P(LayoutReaderRejects, WithTheFirstFault) {
  const BadFile& c = GetParam();
  LayoutReadResult r = ParseLayout(c.text);
  EXPECT_FALSE(r);
  // The result's truth value and its layout must agree: a refused file leaves no half-read layout
  // behind.
  EXPECT_FALSE(r.layout.has_value());
  EXPECT_NE(r.error.find(c.error), std::string::npos) << "error was: " << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutReaderRejects,
    ::testing::Values(
        BadFile{"empty", "", "not well-formed XML"},
        BadFile{"unclosed", "<set layers=\"1\"><layer id=\"0\">", "not well-formed XML"},
        BadFile{"two_roots", "<set layers=\"1\"/><set layers=\"1\"/>", "more than one root"},
        BadFile{"trailing_text", "<set layers=\"1\"/>tail", "text outside the root"},
        BadFile{"other_root", "<board layers=\"1\"/>", "root element is <board>, not <set>"},
        BadFile{"root_case", "<Set layers=\"1\"/>", "not <set>"},
        BadFile{"no_layers", "<set/>", "<set>: no layers attribute"},
        BadFile{"layers_word", "<set layers=\"two\"/>", "layers \"two\" is not an integer"},
        BadFile{"layers_float", "<set layers=\"1.5\"/>", "is not an integer"},
        BadFile{"layers_plus", "<set layers=\"+1\"/>", "is not an integer"},
        BadFile{"layers_negative", "<set layers=\"-1\"/>", "layers -1 is negative"},
        BadFile{"layers_absurd", "<set layers=\"100000\"/>", "is more than 64"},
        BadFile{"layers_overflow", "<set layers=\"99999999999\"/>", "out of range"},
        BadFile{"no_id", "<set layers=\"1\"><layer/></set>", "layer element 0: no id attribute"},
        BadFile{"id_leading_zero", OneTile(kGoodTile, "2", "01"), "id \"01\" is not a plain decimal"},
        BadFile{"id_plus", OneTile(kGoodTile, "2", "+1"), "not a plain decimal"},
        BadFile{"id_minus_zero", OneTile(kGoodTile, "2", "-0"), "not a plain decimal"},
        BadFile{"id_space", OneTile(kGoodTile, "2", " 1"), "not a plain decimal"},
        BadFile{"id_empty", OneTile(kGoodTile, "2", ""), "not a plain decimal"},
        BadFile{"id_too_big", OneTile(kGoodTile, "2", "2"), "id 2 is outside 0..1"},
        BadFile{"id_without_layers", OneTile(kGoodTile, "0", "0"), "the set has no layers"},
        BadFile{"no_x", OneTile("y=\"0\" s=\"0\" type=\"dot_1\""), "tile 0: no x attribute"},
        BadFile{"no_y", OneTile("x=\"0\" s=\"0\" type=\"dot_1\""), "no y attribute"},
        BadFile{"no_s", OneTile("x=\"0\" y=\"0\" type=\"dot_1\""), "no s attribute"},
        BadFile{"no_type", OneTile("x=\"0\" y=\"0\" s=\"0\""), "no type attribute"},
        BadFile{"x_decimal_comma", OneTile("x=\"1,5\" y=\"0\" s=\"0\" type=\"dot_1\""), "x \"1,5\" is not a finite number"},
        BadFile{"x_empty", OneTile("x=\"\" y=\"0\" s=\"0\" type=\"dot_1\""), "x \"\" is not a finite number"},
        BadFile{"x_trailing", OneTile("x=\"1.5a\" y=\"0\" s=\"0\" type=\"dot_1\""), "not a finite number"},
        BadFile{"y_nan", OneTile("x=\"0\" y=\"nan\" s=\"0\" type=\"dot_1\""), "y \"nan\" is not a finite number"},
        BadFile{"y_inf", OneTile("x=\"0\" y=\"inf\" s=\"0\" type=\"dot_1\""), "not a finite number"},
        BadFile{"y_overflow", OneTile("x=\"0\" y=\"1e999\" s=\"0\" type=\"dot_1\""), "not a finite number"},
        BadFile{"x_far", OneTile("x=\"1e30\" y=\"0\" s=\"0\" type=\"dot_1\""), "x \"1e30\" is outside -100..100"},
        BadFile{"y_far_below", OneTile("x=\"0\" y=\"-100.5\" s=\"0\" type=\"dot_1\""), "y \"-100.5\" is outside"},
        BadFile{"s_float", OneTile("x=\"0\" y=\"0\" s=\"2.5\" type=\"dot_1\""), "s \"2.5\" is not an integer"},
        BadFile{"type_unknown", OneTile("x=\"0\" y=\"0\" s=\"0\" type=\"dot_10\""), "type \"dot_10\" is not one of the 42"},
        BadFile{"type_case", OneTile("x=\"0\" y=\"0\" s=\"0\" type=\"Dot_1\""), "not one of the 42"},
        // Tiles go in pairs: an odd board can never be cleared.
        BadFile{"odd_count", OneTile(kGoodTile), "odd tile count 1"},
        BadFile{"odd_count_over_layers",
                "<set layers=\"2\"><layer id=\"0\"><tile " + kGoodTile + "/><tile " + kGoodTile +
                    "/></layer><layer id=\"1\"><tile " + kGoodTile + "/></layer></set>",
                "odd tile count 3"},
        BadFile{"too_many_tiles", Row(578), "more than 576 tiles"},
        // The cap is on the whole file: 120 tiles a layer are few, five such layers too many.
        BadFile{"too_many_tiles_over_layers", Layers(5, 120), "layer element 4 (id 4), tile 96: more than 576 tiles"},
        // A board with nothing to play is no layout, however it comes to be empty.
        BadFile{"no_layer_elements", "<set layers=\"0\"/>", "no tiles"},
        BadFile{"only_attributes", "<set layers=\"3\" name=\"x\" width=\"9\" tiles=\"144\"/>", "no tiles"},
        BadFile{"empty_layers", "<set layers=\"2\"><layer id=\"0\"/><layer id=\"1\"></layer></set>", "no tiles"},
        BadFile{"tiles_outside_layers",
                "<set layers=\"1\"><tile " + kGoodTile + "/><tile " + kGoodTile + "/><layer id=\"0\"/></set>",
                "no tiles"},
        // As deep as the size cap allows: nothing of the reader may recurse on the nesting.
        BadFile{"deeply_nested_unknown_elements", Nested(140000), "no tiles"},
        // Whatever the text, beyond the cap it is not parsed: a good layout padded with blanks.
        BadFile{"oversized", Row(2) + std::string(kMaxLayoutFileBytes, ' '), "too large"},
        // Two faults: the one met first in document order is named, with its place.
        BadFile{"first_fault_wins",
                "<set layers=\"2\"><layer id=\"0\"><tile x=\"0\" y=\"0\" s=\"0\" type=\"dot_1\"/>"
                "<tile x=\"q\" y=\"0\" s=\"0\" type=\"dot_1\"/></layer><layer id=\"5\"/></set>",
                "layer element 0 (id 0), tile 1: x \"q\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unknown attributes and elements are skipped: the name, the extra, the note and the whole other
// element, whose dot_9 is not counted. Layer 1 stands before layer 0 in the text and must stay
// first in the result, so an index into layerElements is not a layer id.
TEST(LayoutReader, ReadsEveryPartInDocumentOrder) {
  LayoutReadResult r = ParseLayout(
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n"
      "<set layers=\"3\" name=\"ignored\">"
      "<layer id=\"1\"><tile x=\"-1.025\" y=\"0.5\" s=\"12\" type=\"bamboo_3\" extra=\"1\"/><note/>"
      "<tile x=\"2\" y=\"-3.25\" s=\"-4\" type=\"season_4\"/></layer>"
      "<other><tile x=\"9\" y=\"9\" s=\"9\" type=\"dot_9\"/></other>"
      "<layer id=\"0\"><tile x=\"1e-1\" y=\".5\" s=\"899\" type=\"simbol_9\"/>"
      "<tile x=\"-100\" y=\"100\" s=\"0\" type=\"simbol_9\"/></layer>"
      "</set>");
  ASSERT_TRUE(r) << r.error;
  const LayoutData& d = *r.layout;
  // Taken from the attribute, not from the two layer elements found.
  EXPECT_EQ(d.layers, 3);
  ASSERT_EQ(d.layerElements.size(), 2u);  // <other> is not a layer
  // The spelling is kept beside the parsed number.
  EXPECT_EQ(d.layerElements[0].idText, "1");
  EXPECT_EQ(d.layerElements[0].id, 1);
  ASSERT_EQ(d.layerElements[0].tiles.size(), 2u);
  const LayoutTileRecord& t = d.layerElements[0].tiles[0];
  // Compared without tolerance: the text has to round to the same float as the literal.
  EXPECT_EQ(t.x, -1.025f);
  EXPECT_EQ(t.y, 0.5f);
  EXPECT_EQ(t.s, 12);
  EXPECT_EQ(t.type, "bamboo_3");
  // The reader takes a negative s; it asks only for an integer.
  EXPECT_EQ(d.layerElements[0].tiles[1].s, -4);
  EXPECT_EQ(d.layerElements[1].id, 0);
  // Exponents and a missing leading zero are accepted: 1e-1 is read as 0.1 and .5 as 0.5.
  EXPECT_EQ(d.layerElements[1].tiles[0].x, 0.1f);
  EXPECT_EQ(d.layerElements[1].tiles[0].y, 0.5f);
  EXPECT_EQ(d.layerElements[1].tiles[1].x, -100.0f) << "the edges of the range are inside it";
  EXPECT_EQ(d.layerElements[1].tiles[1].y, 100.0f);
  EXPECT_EQ(d.TileCount(), 4);
}

TEST(LayoutReader, MoreLayersThanLayerElementsAndRepeatedIdsAreFine) {
  LayoutReadResult r = ParseLayout(
      "<set layers=\"5\"><layer id=\"2\"><tile x=\"0\" y=\"0\" s=\"0\" type=\"dot_1\"/></layer>"
      "<layer id=\"2\"><tile x=\"1\" y=\"0\" s=\"1\" type=\"dot_1\"/></layer></set>");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.layout->layers, 5);
  ASSERT_EQ(r.layout->layerElements.size(), 2u);
  EXPECT_EQ(r.layout->layerElements[0].id, 2);
  EXPECT_EQ(r.layout->layerElements[1].id, 2);

  // Four times the largest shipped board still reads, in one layer or over many, and so does a
  // file at the size cap.
  for (const std::string& xml : {Row(576), Layers(4, 144), Layers(64, 9)}) {
    LayoutReadResult big = ParseLayout(xml);
    ASSERT_TRUE(big) << big.error;
    EXPECT_EQ(big.layout->TileCount(), 576);
  }
  const std::string row = Row(2);
  LayoutReadResult padded = ParseLayout(row + std::string(kMaxLayoutFileBytes - row.size(), '\n'));
  EXPECT_TRUE(padded) << padded.error;
}

// A German locale, built into a temporary folder when the machine has none (as Debian's slim
// images do not); false when neither works.
bool UseGermanLocale() {
  // An installed locale is used directly and leaves LOCPATH alone.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "jade-test-locale";
  // A locale built by an earlier run is used again, as building one is slow.
  if (!std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::filesystem::create_directories(dir);
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef can return non-zero for mere warnings and still write the locale, so it counts as
    // failed only when the folder is absent too.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  // glibc looks in LOCPATH for locales, so this second try can find the one just built. Success
  // switches the whole process, and the caller has to switch back.
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(LayoutReader, NumbersDoNotFollowTheLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!UseGermanLocale()) GTEST_SKIP() << "no German locale on this machine";
  // In a comma locale strtod stops at the point and returns 1, which proves that the switch took
  // effect.
  const double seenByC = std::strtod("1.5", nullptr);  // 1 under a comma locale
  const std::string tile = "<tile x=\"1.5\" y=\"-0.25\" s=\"3\" type=\"wind_4\"/>";
  // The tile is written twice to make the count even, since one alone would be refused.
  LayoutReadResult good = ParseLayout("<set layers=\"1\"><layer id=\"0\">" + tile + tile + "</layer></set>");
  LayoutReadResult bad = ParseLayout(OneTile("x=\"1,5\" y=\"0\" s=\"3\" type=\"wind_4\""));
  // Restored before the checks below: a failing ASSERT_TRUE leaves the test at once and would hand
  // the German locale on to later tests.
  std::setlocale(LC_ALL, old.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_EQ(seenByC, 1.0) << "the locale did not take effect";
  ASSERT_TRUE(good) << good.error;
  EXPECT_EQ(good.layout->layerElements[0].tiles[0].x, 1.5f);
  EXPECT_EQ(good.layout->layerElements[0].tiles[0].y, -0.25f);
  EXPECT_FALSE(bad);
}

// A file that cannot be opened comes back as an error in the result, just as a parse fault does.
TEST(LayoutReader, MissingFileIsAnError) {
  LayoutReadResult r = ReadLayoutFile("/nonexistent/Shape99.xml");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}

// Each case runs in a child with an alarm, so that a read that blocks or fills the memory fails
// the case instead of stopping the test program.
TEST(LayoutReader, OnlyASmallRegularFileIsOpened) {
  const std::filesystem::path dir = jade::testing::FreshTempDir("jade-layout-file");
  const std::filesystem::path good = dir / "good.xml";
  std::ofstream(good) << Row(2);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* error;  // empty: read
  };
  const std::vector<Case> cases = {
      {"sparse 1 GiB file",
       [&](const std::filesystem::path& f) {
         std::ofstream(f) << Row(2);
         std::filesystem::resize_file(f, std::uintmax_t{1} << 30);
       },
       "too large (1073741824 bytes"},
      {"one byte over the cap",
       [&](const std::filesystem::path& f) {
         const std::string row = Row(2);
         std::ofstream(f) << row << std::string(kMaxLayoutFileBytes + 1 - row.size(), ' ');
       },
       "too large (1048577 bytes"},
      {"FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is a FIFO"},
      {"folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }, "is a folder"},
      {"link to /dev/zero", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
       "is a character device"},
      {"link to a FIFO",
       [&](const std::filesystem::path& f) {
         ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
         std::filesystem::create_symlink(dir / "fifo", f);
       },
       "is a FIFO"},
      {"link to a layout", [&](const std::filesystem::path& f) { std::filesystem::create_symlink(good, f); }, ""},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir / ("Shape" + std::to_string(k) + ".xml");
    c.make(file);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(20);
      rusage before{}, after{};
      ::getrusage(RUSAGE_SELF, &before);
      LayoutReadResult r = ReadLayoutFile(file);
      ::getrusage(RUSAGE_SELF, &after);
      std::string report = r ? "read" : r.error;
      if (after.ru_maxrss - before.ru_maxrss > 16 * 1024) report = "read into memory: " + report;
      ssize_t ignored = ::write(pipeFds[1], report.data(), report.size());
      (void)ignored;
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the read hung or crashed (signal " << WTERMSIG(status) << ")";
    if (*c.error == 0) {
      EXPECT_EQ(report, "read");
    } else {
      EXPECT_NE(report.find(c.error), std::string::npos) << report;
      EXPECT_NE(report.find(file.string()), std::string::npos) << report;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// ---- The solver -------------------------------------------------------------------------------

constexpr float W = 0.82f;

TEST(LayoutSolver, ClearsInIdenticalPairsAndAvoidsTheStackTrap) {
  // Four dot_1: one lies on another, so pairing the two loose ones first strands the stack.
  BoardFixture b;
  b.Add({-3 * W, 0, 0, "dot_1"});
  b.Add({3 * W, 0, 0, "dot_1"});
  b.Add({0, 0, 0, "dot_1"});
  b.Add({-0.06f, 0.06f, 1, "dot_1"});
  b.Add({0, 3, 0, "flower_1"});
  b.Add({W, 3, 0, "flower_1"});
  SolveResult r = SolveBoard(b.board);
  ASSERT_TRUE(r.cleared);
  EXPECT_FALSE(r.gaveUp);
  ASSERT_EQ(r.order.size(), 3u);
  std::string why;
  EXPECT_TRUE(ReplayClears(b.board, r.order, &why)) << why;
  for (auto [a, c] : r.order) EXPECT_EQ(b.board.FaceAt(static_cast<size_t>(a)), b.board.FaceAt(static_cast<size_t>(c)));
}

TEST(LayoutSolver, HandlesAFaceGivenSixTimes) {
  BoardFixture b;
  for (int k = 0; k < 6; ++k) b.Add({k * W, 0, 0, "dot_1"});
  EXPECT_TRUE(SolveBoard(b.board).cleared);
}

TEST(LayoutSolver, ProvesBoardsThatCannotBeCleared) {
  {
    BoardFixture b;  // the pair lies on itself
    b.Add({0, 0, 0, "dot_1"});
    b.Add({-0.06f, 0.06f, 1, "dot_1"});
    SolveResult r = SolveBoard(b.board);
    EXPECT_FALSE(r.cleared);
    EXPECT_FALSE(r.gaveUp);
  }
  {
    BoardFixture b;  // each pair has a tile under a tile of the other pair
    b.Add({0, 0, 0, "dot_1"});
    b.Add({-0.06f, 0.06f, 1, "dot_2"});
    b.Add({4, 0, 0, "dot_2"});
    b.Add({4 - 0.06f, 0.06f, 1, "dot_1"});
    EXPECT_FALSE(SolveBoard(b.board).cleared);
  }
  {
    BoardFixture b;  // a flower pair of two names is no pair here
    b.Add({0, 0, 0, "flower_1"});
    b.Add({3, 0, 0, "flower_2"});
    EXPECT_FALSE(SolveBoard(b.board).cleared);
  }
}

TEST(LayoutSolver, FollowsChainsOfSideBlocking) {
  // dot_3 in the middle of its row waits for the dot_2 beside it, which waits in the middle of
  // the first row for the dot_1 pair.
  BoardFixture b;
  b.Add({-W, 0, 0, "dot_1"});
  b.Add({0, 0, 0, "dot_2"});
  b.Add({W, 0, 0, "dot_1"});
  b.Add({0, 3, 0, "dot_2"});
  b.Add({W, 3, 0, "dot_3"});
  b.Add({2 * W, 3, 0, "dot_3"});
  SolveResult r = SolveBoard(b.board);
  ASSERT_TRUE(r.cleared);
  EXPECT_EQ(FaceName(b.board.FaceAt(static_cast<size_t>(r.order[0].first))), "dot_1");
  EXPECT_EQ(FaceName(b.board.FaceAt(static_cast<size_t>(r.order[2].first))), "dot_3");
}

TEST(LayoutSolver, ReplayRejectsWrongOrders) {
  BoardFixture b;
  b.Add({-W, 0, 0, "dot_1"});
  b.Add({0, 0, 0, "dot_2"});
  b.Add({W, 0, 0, "dot_1"});
  b.Add({5, 0, 0, "dot_2"});
  std::string why;
  EXPECT_FALSE(ReplayClears(b.board, {{1, 3}, {0, 2}}, &why));
  EXPECT_NE(why.find("not free"), std::string::npos) << why;
  EXPECT_FALSE(ReplayClears(b.board, {{0, 1}}, &why));
  EXPECT_NE(why.find("faces differ"), std::string::npos) << why;
  EXPECT_FALSE(ReplayClears(b.board, {{0, 2}}, &why));
  EXPECT_NE(why.find("2 tiles left"), std::string::npos) << why;
  EXPECT_FALSE(ReplayClears(b.board, {{0, 2}, {0, 2}}, &why));
  EXPECT_TRUE(ReplayClears(b.board, {{0, 2}, {1, 3}}, &why)) << why;
}

// ---- The shipped layouts ----------------------------------------------------------------------

TEST(ShippedLayouts, NeighboursCoverTheSlabsOfTilesLeftAndAboveThem) {
  // The slab is drawn on a tile's right and bottom: a same-layer neighbour to the right (also
  // half a tile higher or lower) or below must be drawn over it.
  const std::filesystem::path dir = std::filesystem::path(JADE_SOURCE_ASSETS) / "Shapes";
  for (int k = 0; k < 36; ++k) {
    LayoutReadResult r = ReadLayoutFile(dir / ("Shape" + std::to_string(k) + ".xml"));
    ASSERT_TRUE(r) << r.error;
    struct P {
      float x, y;
      int layer, s;
    };
    // The layers are flattened into one list with their ids, so elements that repeat an id are
    // compared as one layer.
    std::vector<P> all;
    for (const LayoutLayerRecord& l : r.layout->layerElements)
      for (const LayoutTileRecord& t : l.tiles) all.push_back({t.x, t.y, l.id, t.s});
    // Each pair is met in both directions, so testing right and below also covers left and above.
    // A tile met with itself has dx and dy of 0 and fits neither test.
    for (const P& a : all)
      for (const P& b : all) {
        if (a.layer != b.layer) continue;
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Columns stand 0.82 apart, with 0.01 allowed for rounding. The bound on dy lets in a
        // shift of half a tile, 0.5, and keeps out the diagonal neighbour a full row away at 1.
        const bool rightOfA = std::fabs(dx - W) < 0.01f && std::fabs(dy) < 0.99f;
        // y grows upwards, so a tile below has dy of -1. The bound on dx lets in a half-column
        // shift of 0.41 and keeps out the next column at 0.82.
        const bool belowA = std::fabs(dy + 1) < 0.01f && std::fabs(dx) < 0.81f;
        if (rightOfA || belowA) {
          // The greater s is drawn later and so on top; equal values fail as well. EXPECT lets the
          // loops go on, so one run lists every bad pair of a layout.
          EXPECT_GT(b.s, a.s) << "Shape" << k << ": (" << b.x << ", " << b.y << ") should cover the slab of ("
                              << a.x << ", " << a.y << ")";
        }
      }
  }
}

}  // namespace
