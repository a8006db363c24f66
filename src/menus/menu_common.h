#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/resources.h"
#include "ui/ui.h"

namespace jade::menus {

// The background picture of theme `number`; theme 0's when that number has no picture.
SpritePtr ThemeSprite(int number);
// Shows the stored theme ("Background") on the background node's image.
void ShowStoredTheme(Node* background);
// Scale factor of the scene's "Canvas" (1 when the scene has none).
float CanvasScale(const Engine& engine);
// Sets the text of the label on the named node, when the scene has it.
void SetLabel(const Engine& engine, std::string_view node, const std::string& text);
// Size of a node's UI rectangle in canvas units (zero without one).
Vec2 RectSize(const Node* node);
// The menus' row: centred on the screen, one thumbnail width plus 40 canvas units apart, every
// thumbnail at height y (screen pixels). The width is the first thumbnail's.
void PlaceRow(const Engine& engine, const std::vector<Node*>& thumbs, float y);
// Puts the back button just below the bottom edge, at its current x.
void HideBelowScreen(const Engine& engine, Node* backButton);

// How the menus follow a turn of the screen. Turned is true once for each change of the reported
// orientation (face up and down included) and then holds the new one in `seen`.
bool Turned(Orientation& seen);
// Stops the intro tasks a turn cuts short and forgets them; the moves they started carry on.
void StopIntro(TaskRunner& tasks, std::initializer_list<TaskHandle*> intro);
// The back button's scale for the screen's shape: a little smaller in landscape.
void ScaleBackButton(const Engine& engine, Node* backButton);
// Puts the back button where a turn leaves it: half the screen width across, on the bottom edge.
void PlaceBackButton(const Engine& engine, Node* backButton);

}  // namespace jade::menus
