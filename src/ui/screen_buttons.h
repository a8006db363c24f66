#pragma once
#include <vector>

#include "engine/backend.h"

namespace jade {

class Engine;

// The interactable buttons with a visible part, in drawing order: what a player could press now.
std::vector<ScreenButton> PressableButtons(Engine& engine);

}  // namespace jade
