#include "game/game_scene.h"

#include "platform/engine.h"

namespace jade {

GameScene::GameScene()
    : screenWidth(Engine::Exists() ? static_cast<float>(Engine::Current().screenWidth()) : 0.0f) {}

}  // namespace jade
