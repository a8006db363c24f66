#include "engine/back_layer.h"

namespace jade {

bool BackLayer::CloseTopMost(const std::vector<Component*>& components) {
  BackLayer* top = nullptr;
  for (Component* c : components) {
    auto* layer = dynamic_cast<BackLayer*>(c);
    if (!layer || !layer->IsActiveAndEnabled() || !layer->close || (layer->up && !layer->up())) continue;
    if (!top || layer->order > top->order || (layer->order == top->order && layer->enabledAt_ > top->enabledAt_))
      top = layer;
  }
  if (!top) return false;
  top->close();
  return true;
}

}  // namespace jade
