// The generated tile sets: every set holds exactly the 42 faces at tile size, and no image is
// a copy of another (a motif routine falling through to a shared default would show up here);
// every face carries a corner index of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/image_check.h"
#include "tileart/faces.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = JADE_TEST_ASSETS;

std::set<std::string> FaceFileNames() {
  std::set<std::string> names;
  const std::array<std::pair<const char*, int>, 7> groups = {{{"bamboo", 9},
                                                               {"dot", 9},
                                                               {"simbol", 9},
                                                               {"wind", 4},
                                                               {"dragon", 3},
                                                               {"flower", 4},
                                                               {"season", 4}}};
  for (const auto& [prefix, count] : groups) {
    for (int n = 1; n <= count; ++n) {
      names.insert(std::string(prefix) + "_" + std::to_string(n) + ".png");
    }
  }
  return names;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from the IHDR chunk, which a valid PNG carries first.
std::optional<std::pair<int, int>> PngSize(const std::string& bytes) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  const auto be32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int>(v);
  };
  return std::pair{be32(16), be32(20)};
}

fs::path SetFolder(int set) { return kAssets / "Sprites" / ("Tileset" + std::to_string(set)); }

// The engine draws a sprite centred on its tile, so the 164 x 200 face sits in the middle with an
// equal margin on every side; the slab and the drop shadow fill the right and bottom margins.
constexpr int kFaceWidth = 164, kFaceHeight = 200, kMargin = 38;

class TileSetTest : public testing::TestWithParam<int> {};

TEST_P(TileSetTest, HoldsExactlyTheFacesAtTileSize) {
  const fs::path dir = SetFolder(GetParam());
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    found.insert(name);
    const auto size = PngSize(ReadAll(entry.path()));
    ASSERT_TRUE(size.has_value()) << name << " is no PNG";
    EXPECT_EQ(*size, std::pair(kFaceWidth + 2 * kMargin, kFaceHeight + 2 * kMargin)) << name;
  }
  EXPECT_EQ(found, FaceFileNames());
}

// The ink of the index in the face's corner, above the motif: one character a pixel, dark or
// not (the face's own shading and colours do not count).
std::string IndexInk(const fs::path& file) {
  const std::string bytes = ReadAll(file);
  const jade::SpritePtr picture = jade::DecodeImageWhole(std::vector<unsigned char>(bytes.begin(), bytes.end()));
  if (!picture) return {};
  constexpr int kLeft = kMargin + 4, kTop = kMargin + 4, kWidth = 80, kHeight = 34;
  std::string ink;
  for (int y = kTop; y < kTop + kHeight; ++y)
    for (int x = kLeft; x < kLeft + kWidth; ++x) {
      const unsigned char* p = picture->rgba->data() + (static_cast<size_t>(y) * static_cast<size_t>(picture->width) + x) * 4;
      ink += p[3] > 128 && p[0] + p[1] + p[2] < 3 * 128 ? '#' : '.';
    }
  return ink;
}

// West and the white dragon, the three suits' same numbers, a flower and a season of one number:
// no two faces of a set show the same corner.
TEST_P(TileSetTest, EveryFaceShowsACornerIndexOfItsOwn) {
  std::map<std::string, std::string> faceOf;
  for (const tileart::Face& face : tileart::AllFaces()) {
    const std::string corner = IndexInk(SetFolder(GetParam()) / (face.name + ".png"));
    ASSERT_FALSE(corner.empty()) << face.name;
    const auto [it, fresh] = faceOf.emplace(corner, face.name);
    EXPECT_TRUE(fresh) << face.name << " shows the corner of " << it->second;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSets, TileSetTest, testing::Values(0, 1, 2));

// Every set draws its indices from one table: 42 faces, 42 different indices.
TEST(TileFaces, EveryFaceHasAnIndexOfItsOwn) {
  std::map<std::string, std::string> faceOf;
  for (const tileart::Face& face : tileart::AllFaces()) {
    const std::string index = tileart::IndexLabel(face);
    EXPECT_FALSE(index.empty()) << face.name;
    const auto [it, fresh] = faceOf.emplace(index, face.name);
    EXPECT_TRUE(fresh) << face.name << " and " << it->second << " are both \"" << index << "\"";
  }
  EXPECT_EQ(faceOf.size(), 42u);
  const std::pair<const char*, const char*> some[] = {{"wind_3", "W"}, {"dragon_3", "Wh"}, {"dragon_1", "R"},
                                                      {"wind_1", "E"}, {"bamboo_7", "7B"}, {"dot_7", "7D"},
                                                      {"simbol_7", "7C"}, {"flower_2", "2F"}, {"season_2", "2S"}};
  for (const auto& face : some) {
    const auto it = std::find_if(faceOf.begin(), faceOf.end(), [&](const auto& e) { return e.second == face.first; });
    ASSERT_NE(it, faceOf.end()) << face.first;
    EXPECT_EQ(it->first, face.second) << face.first;
  }
}

// Across all three sets at once: also catches two sets that came out the same.
TEST(TileSets, NoTwoImagesAreIdentical) {
  std::map<std::string, std::string> ownerOf;
  for (int set = 0; set < 3; ++set) {
    for (const std::string& name : FaceFileNames()) {
      const fs::path file = SetFolder(set) / name;
      const std::string bytes = ReadAll(file);
      ASSERT_FALSE(bytes.empty()) << file;
      const auto [it, fresh] = ownerOf.emplace(bytes, file.string());
      EXPECT_TRUE(fresh) << file << " is identical to " << it->second;
    }
  }
}

TEST(TileSets, EachSetHasAPickerThumbnail) {
  for (int set = 0; set < 3; ++set) {
    const fs::path file = kAssets / "TilesThumbs" / ("TilesThumb" + std::to_string(set) + ".png");
    EXPECT_EQ(PngSize(ReadAll(file)), std::optional(std::pair(360, 300))) << file;
  }
}

}  // namespace
