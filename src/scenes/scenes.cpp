#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene_builder.h"
#include "scenes/tile_template.h"

namespace jade {

void RegisterScenes(Engine& engine) {
  RegisterTileTemplate(engine);
  engine.RegisterScene("GameScene", BuildGameScene);
}

// The play screen until the menus exist.
const char* FirstScene() { return "GameScene"; }

}  // namespace jade
