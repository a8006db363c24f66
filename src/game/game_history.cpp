#include "game/game_scene.h"

namespace jade {

// The moves of a game are not recorded yet: nothing to take back or do again.

void GameScene::OnUndo() {}
void GameScene::OnRedo() {}
void GameScene::OnNewDeal() {}
void GameScene::OnRestart() {}
void GameScene::UndoTo(size_t) {}
size_t GameScene::MovesMade() const { return 0; }
bool GameScene::CanUndo() const { return false; }
bool GameScene::CanRedo() const { return false; }

}  // namespace jade
