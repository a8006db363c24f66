#pragma once
#include <cstdint>
#include <functional>

#include "engine/node.h"

namespace jade {

class Engine;

// Something on screen that the back key (Escape, a phone's back key, the browser's back) closes
// before the screen under it: an advert, a panel, a card, a dialog. The engine hands each back
// press to the top-most layer that is up, before any frame step runs; only when none is up do
// the screens see the press and go back.
class BackLayer : public Component {
 public:
  // Higher lies on top; among equals the one enabled last.
  int order = 0;
  // Whether it is up now; unset, it is up while its node is active.
  std::function<bool()> up;
  std::function<void()> close;

  bool WantsUpdate() const override { return false; }
  void OnEnable() override { enabledAt_ = ++enables_; }

  // Closes the top-most layer that is up; false when none is.
  static bool CloseTopMost(const std::vector<Component*>& components);

 private:
  std::uint64_t enabledAt_ = 0;
  static inline std::uint64_t enables_ = 0;
};

}  // namespace jade
