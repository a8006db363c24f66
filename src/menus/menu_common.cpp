#include "menus/menu_common.h"

#include "engine/log.h"
#include "services/preferences.h"
#include "text/pref_keys.h"

namespace jade::menus {

SpritePtr ThemeSprite(int number) {
  SpritePtr s = Resources::LoadSprite("UI/Backgrounds/theme" + std::to_string(number));
  // Theme 0 is left out because the fallback would only ask for the same picture again. The result
  // can still be null.
  if (!s && number != 0) {
    Log::Write("No background picture for theme " + std::to_string(number) + "; showing theme 0");
    s = Resources::LoadSprite("UI/Backgrounds/theme0");
  }
  return s;
}

void ShowStoredTheme(Node* background) {
  if (!background) return;
  if (auto* image = background->GetComponent<Image>())
    image->sprite = ThemeSprite(Preferences::GetInt(PrefKeys::BACKGROUND, PrefKeys::BACKGROUND_DEFAULT));
}

float CanvasScale(const Engine& engine) {
  Node* n = engine.Find("Canvas");
  auto* c = n ? n->GetComponent<Canvas>() : nullptr;
  return c ? c->scaleFactor : 1.0f;
}

void SetLabel(const Engine& engine, std::string_view node, const std::string& text) {
  Node* n = engine.Find(node);
  if (auto* label = n ? n->GetComponent<TextLabel>() : nullptr) label->text = text;
}

Vec2 RectSize(const Node* node) {
  auto* rt = node ? node->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->size() : Vec2{};
}

void PlaceRow(const Engine& engine, const std::vector<Node*>& thumbs, float y) {
  if (thumbs.empty() || !thumbs[0]) return;
  const float s = CanvasScale(engine);
  const float w = RectSize(thumbs[0]).x;
  // At scale 1 a thumbnail 200 wide gives a step of 240. Three of them on a 1280-pixel-wide screen
  // sit at 640 - 240 = 400, then 640 and 880. Null entries keep their place in the row as a gap.
  const float step = s * (w + 40);
  const float n = static_cast<float>(thumbs.size());
  const float centre = static_cast<float>(engine.screenWidth() / 2);
  for (size_t i = 0; i < thumbs.size(); ++i)
    if (thumbs[i]) thumbs[i]->SetPosition({centre - step * (n - 1) * 0.5f + step * static_cast<float>(i), y, 0});
}

void HideBelowScreen(const Engine& engine, Node* backButton) {
  if (!backButton) return;
  const float h = RectSize(backButton).y;
  // The bottom edge is y 0, so a button 100 units high at scale 0.5 goes to -50.
  backButton->SetPosition({backButton->position().x, -(CanvasScale(engine) * h), 0});
}

// The caller should fill `seen` beforehand, as the scenes do in Awake; otherwise the first call
// can report a turn that never happened.
bool Turned(Orientation& seen) {
  if (Input::deviceOrientation() == seen) return false;
  seen = Input::deviceOrientation();
  return true;
}

void StopIntro(TaskRunner& tasks, std::initializer_list<TaskHandle*> intro) {
  for (TaskHandle* task : intro) {
    // Empty handles are skipped, and clearing each one afterwards makes a second turn harmless.
    if (*task) tasks.Stop(*task);
    *task = {};
  }
}

void ScaleBackButton(const Engine& engine, Node* backButton) {
  // A square screen counts as not landscape and gets 0.9.
  const float scale = engine.screenWidth() > engine.screenHeight() ? 0.8f : 0.9f;
  if (backButton) backButton->SetLocalScale({scale, scale, scale});
}

void PlaceBackButton(const Engine& engine, Node* backButton) {
  if (backButton) backButton->SetPosition({static_cast<float>(engine.screenWidth()) * 0.5f, 0, 0});
}

}  // namespace jade::menus
