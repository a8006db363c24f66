// Draws the backgrounds, thumbnails and UI art of the game.
//   jade_uiart art <asset dir>                 backgrounds, theme thumbnails, menu and play UI
//   jade_uiart shapes <layout dir> <asset dir> one thumbnail per layout file
//   jade_uiart sheet <asset dir> <png>         a preview sheet of all of the above
//   jade_uiart web <dir>                       the web page's icons
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "pieces.h"

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "art" && argc == 3) {
      std::vector<uiart::Canvas> themeTiles = uiart::WriteBackgrounds(argv[2]);
      uiart::WriteMenuPictures(argv[2], themeTiles);
      uiart::WriteControls(argv[2]);
      uiart::WriteAppIcon(argv[2]);
    } else if (mode == "shapes" && argc == 4) {
      uiart::WriteShapeThumbs(argv[2], argv[3]);
    } else if (mode == "web" && argc == 3) {
      uiart::WriteWebIcons(argv[2]);
    } else if (mode == "sheet" && argc == 4) {
      uiart::WriteContactSheet(argv[2], argv[3]);
    } else {
      std::fprintf(stderr,
                   "usage: jade_uiart art <asset dir>\n"
                   "       jade_uiart shapes <layout dir> <asset dir>\n"
                   "       jade_uiart sheet <asset dir> <sheet.png>\n"
                   "       jade_uiart web <dir>\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jade_uiart: %s\n", e.what());
    return 1;
  }
  // Drops cairo's and fontconfig's caches so leak checkers see a clean exit.
  cairo_debug_reset_static_data();
  FcFini();
  return 0;
}
