#include "ui/screen_buttons.h"

#include <algorithm>

#include "engine/engine.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

namespace jade {

std::vector<ScreenButton> PressableButtons(Engine& engine) {
  std::vector<ScreenButton> out;
  const Rect screen{0, 0, static_cast<float>(engine.screenWidth()), static_cast<float>(engine.screenHeight())};
  for (Node* n : UiDrawOrder(engine)) {
    auto* button = n->GetComponent<Button>();
    auto* rt = n->GetComponent<RectTransform>();
    if (!button || !rt || !button->enabled() || !button->interactable || !n->activeInHierarchy()) continue;
    Rect r = PressTarget(rt->WorldRect());
    Rect clip = UiClipRect(*n).value_or(screen);
    ScreenButton b;
    b.name = n->name;
    b.left = std::max({r.x, clip.x, screen.x});
    b.bottom = std::max({r.y, clip.y, screen.y});
    b.right = std::min({r.x + r.width, clip.x + clip.width, screen.x + screen.width});
    b.top = std::min({r.y + r.height, clip.y + clip.height, screen.y + screen.height});
    if (b.right - b.left < 1 || b.top - b.bottom < 1) continue;
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace jade
