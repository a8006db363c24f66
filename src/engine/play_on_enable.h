#pragma once
#include "engine/node.h"

namespace jade {

// Starts the node's particle system afresh whenever the node is shown.
class PlayOnEnable : public Component {
 public:
  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace jade
