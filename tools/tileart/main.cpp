// Draws the three tile sets, their picker thumbnails and review contact sheets.
//   jade_tileart --assets DIR [--sheets DIR]
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "faces.h"
#include "sheets.h"
#include "tile_painter.h"
#include "tile_style.h"

namespace fs = std::filesystem;
using namespace tileart;

namespace {

// The set folders belong to this tool alone: drop PNGs no face is named after any more, so the
// folder always holds exactly the current faces.
void RemoveStale(const fs::path& dir) {
  std::set<std::string> wanted;
  for (const Face& face : AllFaces()) wanted.insert(face.name + ".png");
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && !wanted.contains(name)) fs::remove(entry.path());
  }
}

int Run(const fs::path& assets, const fs::path& sheets) {
  fs::create_directories(assets / "TilesThumbs");
  if (!sheets.empty()) fs::create_directories(sheets);
  int written = 0;
  for (int set = 0; set < kSetCount; ++set) {
    const std::string setName = "Tileset" + std::to_string(set);
    const fs::path dir = assets / "Sprites" / setName;
    fs::create_directories(dir);
    RemoveStale(dir);
    const TileStyle& style = StyleForSet(set);
    std::vector<Surface> tiles;
    for (const Face& face : AllFaces()) {
      tiles.push_back(PaintTile(style, face));
      WritePng(tiles.back().get(), (dir / (face.name + ".png")).string());
      ++written;
    }
    Surface thumb = MakeThumbnail(tiles);
    WritePng(thumb.get(),
             (assets / "TilesThumbs" / ("TilesThumb" + std::to_string(set) + ".png")).string());
    if (!sheets.empty()) {
      WritePng(MakeContactSheet(tiles, 1.0).get(), (sheets / (setName + ".png")).string());
      // The size a tile has on a small phone screen (what shows of it, face, slab and shadow,
      // 60 px wide): every face must still read here.
      WritePng(MakeContactSheet(tiles, 60.0 / (kTileWidth - kMargin)).get(),
               (sheets / (setName + "_60px.png")).string());
    }
  }
  std::printf("tileart: %d tiles in %d sets\n", written, kSetCount);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path assets;
  fs::path sheets;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--assets") {
      assets = argv[i + 1];
    } else if (flag == "--sheets") {
      sheets = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  if (assets.empty()) {
    std::fprintf(stderr, "usage: jade_tileart --assets DIR [--sheets DIR]\n");
    return 2;
  }
  int status = 1;
  try {
    status = Run(assets, sheets);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tileart: %s\n", e.what());
  }
  // Drop cairo's and fontconfig's caches so leak checkers in sanitizer builds see a clean exit.
  cairo_debug_reset_static_data();
  FcFini();
  return status;
}
