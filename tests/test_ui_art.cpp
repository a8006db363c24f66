// The generated UI art: every file the game loads exists at the size its rectangle expects, and
// the layout thumbnails match the layout files one for one. (The generator itself fails the build
// when a background tile does not repeat seamlessly.)
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/resources.h"

namespace {

namespace fs = std::filesystem;

// Images come from the generated folder, while the layout files are read from the source folder.
const fs::path kAssets = JADE_TEST_ASSETS;
const fs::path kSourceAssets = JADE_SOURCE_ASSETS;

// The path is relative to kAssets, and the size in pixels must match exactly.
struct ExpectedImage {
  const char* path;
  int width;
  int height;
};

const ExpectedImage kImages[] = {
    {"UI/Backgrounds/theme0.png", 256, 256},  {"UI/Backgrounds/theme1.png", 256, 256},
    {"UI/Backgrounds/theme2.png", 256, 256},  {"UI/Backgrounds/theme3.png", 256, 256},
    {"UI/Backgrounds/theme4.png", 256, 256},  {"ThemesThumbs/ThemeThumb0.png", 300, 300},
    {"ThemesThumbs/ThemeThumb1.png", 300, 300}, {"ThemesThumbs/ThemeThumb2.png", 300, 300},
    {"ThemesThumbs/ThemeThumb3.png", 300, 300}, {"ThemesThumbs/ThemeThumb4.png", 300, 300},
    {"UI/Menu/play.png", 400, 400},           {"UI/Menu/tiles.png", 400, 400},
    {"UI/Menu/themes.png", 400, 400},         {"UI/Buttons/hint.png", 128, 128},
    {"UI/Buttons/shuffle.png", 128, 128},     {"UI/Buttons/zoom_in.png", 128, 128},
    {"UI/Buttons/zoom_out.png", 128, 128},    {"UI/Buttons/fog.png", 128, 128},
    {"UI/Buttons/sound.png", 128, 128},       {"UI/Buttons/pause.png", 128, 128},
    {"UI/Buttons/main.png", 128, 128},        {"UI/Buttons/back.png", 128, 128},
    {"UI/Buttons/undo.png", 128, 128},
    {"UI/Buttons/redo.png", 128, 128},
    {"UI/Buttons/help.png", 128, 128},
    {"UI/Buttons/button.png", 400, 120},      {"UI/Panels/sound_panel.png", 1000, 360},
    {"UI/Panels/finish_dialog.png", 900, 700}, {"UI/Panels/ribbon.png", 500, 160},
    {"UI/Panels/rate_dialog.png", 900, 560},  {"UI/Panels/pause.png", 300, 300},
    {"UI/Slider/track.png", 600, 32},         {"UI/Slider/fill.png", 600, 32},
    {"UI/Slider/handle.png", 72, 72},         {"UI/Box/box.png", 520, 320},
    {"UI/Frame/selection.png", 400, 400},     {"UI/Badge/store.png", 300, 90},
    {"UI/Particles/puff.png", 64, 64},        {"UI/Particles/star.png", 64, 64},
    {"UI/fade.png", 8, 8},
};

// Without the UI folder both tests are skipped instead of failing. Once it exists, any single
// missing image is a failure.
bool UiArtGenerated() { return fs::is_directory(kAssets / "UI"); }

// K of "<prefix>K<suffix>", nullopt for any other name.
std::optional<int> NumberIn(std::string_view name, std::string_view prefix,
                            std::string_view suffix) {
  // The name must be longer than prefix and suffix together, which leaves at least one character
  // for the number and keeps the subtraction below from wrapping. "Shape.xml" has 9 characters, 5
  // + 4, and is refused.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  // For "Shape12.xml" this takes 11 - 5 - 4 = 2 characters from position 5, giving "12".
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  int k = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  // from_chars stops at the first character that is no digit and still reports success, so the end
  // has to be compared too: "12b" would otherwise pass as 12. A number too large for int is
  // refused through ec.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return k;
}

// Collects the numbers of the matching names directly in dir; other names are ignored.
std::set<int> Numbers(const fs::path& dir, std::string_view prefix, std::string_view suffix) {
  std::set<int> found;
  std::error_code ec;
  // A missing folder yields an empty set, where the directory iterator would throw.
  if (!fs::is_directory(dir, ec)) return found;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (auto k = NumberIn(e.path().filename().string(), prefix, suffix)) found.insert(*k);
  return found;
}

TEST(UiArt, EveryImageExistsAtItsSize) {
  if (!UiArtGenerated()) GTEST_SKIP() << "UI art is not generated in " << kAssets;
  for (const ExpectedImage& image : kImages) {
    SCOPED_TRACE(image.path);
    auto size = jade::Resources::PngSize(kAssets / image.path);
    // This check guards the dereferences below and ends the whole test at the first unreadable
    // image, whereas a wrong size is recorded and the loop goes on.
    ASSERT_TRUE(size.has_value()) << "missing or not a PNG";
    EXPECT_EQ(size->first, image.width);
    EXPECT_EQ(size->second, image.height);
  }
}

TEST(UiArt, OneLayoutThumbnailPerLayoutFile) {
  if (!UiArtGenerated()) GTEST_SKIP() << "UI art is not generated in " << kAssets;
  // Shape7.xml and ShapeThumb7.png both reduce to 7, so the two folders can be compared as plain
  // sets of numbers, and a difference on either side fails.
  const std::set<int> layouts = Numbers(kSourceAssets / "Shapes", "Shape", ".xml");
  const std::set<int> thumbs = Numbers(kAssets / "ShapesThumbs", "ShapeThumb", ".png");
  // A thumbnail left from a removed layout would offer a board that does not exist.
  EXPECT_EQ(thumbs, layouts);
  // Walks the layouts, not the thumbnails, so a layout without its image also stops at the check
  // below, with the file named in the trace.
  for (int k : layouts) {
    fs::path file = kAssets / "ShapesThumbs" / ("ShapeThumb" + std::to_string(k) + ".png");
    SCOPED_TRACE(file.string());
    auto size = jade::Resources::PngSize(file);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, std::make_pair(256, 256));
  }
}

}  // namespace
