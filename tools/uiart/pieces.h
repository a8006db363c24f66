#pragma once
// The groups of outputs. Each Write* draws its files under the asset folder `out`.
#include <filesystem>
#include <string>
#include <vector>

#include "art.h"

namespace uiart {

constexpr int kThemeCount = 5;
constexpr int kThemeTileSize = 256;

// One repeating background tile; throws if its edges do not meet.
Canvas ThemeTile(int theme);
// Throws when the left/right or top/bottom edges of an opaque tile differ more than its
// neighbouring interior rows and columns do.
void CheckSeamless(const Canvas& tile, const std::string& name);

// Returns the theme tiles so later pictures can paint with them without drawing them again.
std::vector<Canvas> WriteBackgrounds(const std::filesystem::path& out);
void WriteMenuPictures(const std::filesystem::path& out, const std::vector<Canvas>& themeTiles);
void WriteControls(const std::filesystem::path& out);
// The app's icon, UI/Icon/icon_<size>.png, at the hicolor theme's usual sizes.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
void WriteAppIcon(const std::filesystem::path& out);
// The web page's icons (installable page, home screen, browser tab) as PNGs in `dir`.
void WriteWebIcons(const std::filesystem::path& dir);
// One thumbnail per ShapeK.xml in `layouts`; removes thumbnails whose layout is gone.
void WriteShapeThumbs(const std::filesystem::path& layouts, const std::filesystem::path& out);
void WriteContactSheet(const std::filesystem::path& assets, const std::filesystem::path& sheet);

}  // namespace uiart
