#include "scenes/scenes.h"

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "services/preferences.h"
#include "scenes/game_scene_builder.h"
#include "scenes/menu_builders.h"
#include "scenes/tile_template.h"
#include "text/pref_keys.h"

namespace jade {

namespace {

// What each screen is built from beyond what every screen shares (the web build fetches these
// when first asked for): every screen shows the stored theme, a picker its thumbnails, the play
// screen its tile set and panels. The main menu asks for the stored tile set in the background,
// and the layout picker also for the play screen's panels, so that a game mostly finds them in.
Engine::SceneAssets AssetsOf(std::string_view scene) {
  const std::string theme =
      "UI/Backgrounds/theme" + std::to_string(Preferences::GetInt(PrefKeys::BACKGROUND, PrefKeys::BACKGROUND_DEFAULT));
  const std::string tiles =
      "Sprites/Tileset" + std::to_string(Preferences::GetInt(PrefKeys::TILES, PrefKeys::TILES_DEFAULT));
  if (scene == "GameScene") return {{theme, tiles, "UI/Panels"}, {}};
  if (scene == "ShapesScene") return {{theme, "ShapesThumbs"}, {tiles, "UI/Panels"}};
  if (scene == "StatsScene") return {{theme, "ShapesThumbs"}, {}};
  if (scene == "TilesScene") return {{theme, "TilesThumbs"}, {}};
  if (scene == "ThemesScene") return {{theme, "ThemesThumbs"}, {}};
  return {{theme}, {tiles}};
}

}  // namespace

void RegisterScenes(Engine& engine) {
  RegisterTileTemplate(engine);
  engine.RegisterScene("GameScene", BuildGameScene);
  RegisterMenuScenes(engine);
  engine.SetSceneAssets(AssetsOf);
}

const char* FirstScene() { return "MainScene"; }

}  // namespace jade
