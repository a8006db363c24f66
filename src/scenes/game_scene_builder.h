#pragma once

namespace jade {

class Engine;

// Makes the nodes of the scene "GameScene": the camera, the background, the HUD with its buttons
// and panels, the box the removed pairs fly into, and the controller wired to all of them.
void BuildGameScene(Engine& engine);

}  // namespace jade
