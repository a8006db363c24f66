#pragma once

namespace jade {

class Engine;

// Registers the main menu ("MainScene"), the layout picker ("ShapesScene"), the tile-set picker
// ("TilesScene"), the theme picker ("ThemesScene"), the statistics ("StatsScene"), the layout
// thumbnail template ("Templates/ShapeThumb") and the statistics row ("Templates/StatsRow"). The main menu also makes the surviving sound and ads managers.
void RegisterMenuScenes(Engine& engine);

// The scene builders one by one (tests build a single screen).
void BuildMainScene(Engine& engine);
void BuildShapesScene(Engine& engine);
void BuildTilesScene(Engine& engine);
void BuildThemesScene(Engine& engine);
void BuildStatsScene(Engine& engine);

}  // namespace jade
