// What the back key closes on the play screen, and in which order they lie over each other: the
// question before N or R over the card over the sound panel (the house advert, over everything, is the advert's own layer).
// With none of them up the back key leaves the screen (Update).
#include "engine/back_layer.h"
#include "game/game_scene.h"

namespace jade {

void GameScene::AddBackLayers() {
  auto add = [this](int order, std::function<bool()> up, std::function<void()> close) {
    auto* layer = node().AddComponent<BackLayer>();
    layer->order = order;
    layer->up = std::move(up);
    layer->close = std::move(close);
  };
  add(kSoundPanelLayer, [this] { return soundPanelOpened; }, [this] { OnSound(); });
  add(kHelpLayer, [this] { return helpOpen; }, [this] { CloseHelp(); });
  add(kConfirmLayer, [this] { return confirmShown(); }, [this] { OnConfirmNo(); });
}

}  // namespace jade
