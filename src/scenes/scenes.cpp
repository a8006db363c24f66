/*
 * Registers the tile template and the scenes by name; FirstScene must return one of the names
 * registered here.
 */
#include "scenes/scenes.h"

#include "platform/engine.h"
#include "scenes/game_scene_builder.h"
#include "scenes/menu_builders.h"
#include "scenes/tile_template.h"

namespace jade {

void RegisterScenes(Engine& engine) {
  RegisterTileTemplate(engine);
  engine.RegisterScene("GameScene", BuildGameScene);
  RegisterMenuScenes(engine);
}

const char* FirstScene() { return "MainScene"; }

}  // namespace jade
