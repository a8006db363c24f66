// The help card: the rules and the keys in the player's language, over the board dimmed as for
// the pause. While it is up the timer stands still and the board takes no presses; any key or
// press closes it.
#include <algorithm>
#include <cmath>

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "game/game_scene.h"
#include "game/help_layout.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "text/strings.h"
#include "ui/ui.h"

namespace jade {

namespace {
constexpr float kDim = 0.65f;
constexpr float kHelpFade = 0.14f;
constexpr float kWindowShare = 0.96f;  // of the window the card may cover at most

// The card's scale in a window, as FitHelp gives it.
float HelpScale(const HelpArrangement& a, int width, int height) {
  return std::min({1.0f, kWindowShare * static_cast<float>(width) / a.size.x,
                   kWindowShare * static_cast<float>(height) / a.size.y});
}

// The tall card, unless the window is too short for its text to be readable and the wide one
// shows it larger.
const HelpArrangement& HelpFor(int width, int height) {
  constexpr float kBodyFont = 18;
  const float tall = HelpScale(kTallHelp, width, height), wide = HelpScale(kWideHelp, width, height);
  return kBodyFont * tall < MinTextPixels() && wide > tall ? kWideHelp : kTallHelp;
}

void Arrange(Node& card, const HelpArrangement& a) {
  auto* rt = card.GetComponent<RectTransform>();
  if (rt->sizeDelta == a.size) return;
  rt->sizeDelta = a.size;
  for (const HelpPlace& p : a.places)
    if (Node* n = card.FindChild(p.name))
      if (auto* child = n->GetComponent<RectTransform>()) {
        child->sizeDelta = p.size;
        child->SetAnchoredPosition(p.at);
      }
}

void SetText(Node* root, std::string_view name, const char* id) {
  if (Node* n = root->FindChild(name))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = Strings::Get(id);
}
}  // namespace

void GameScene::SetHelpTexts() {
  SetText(helpOverlay, "HelpTitle", "help_title");
  SetText(helpOverlay, "HelpRules", "help_rules");
  SetText(helpOverlay, "HelpKeys", "help_keys");
  SetText(helpOverlay, "HelpActions", "help_actions");
  SetText(helpOverlay, "HelpClose", "help_close");
}

// Reading the card's picture and rendering its long texts took most of the frame that answered
// the first F1: they are made ready once the screen is at rest, at the size the card will have in
// this window.
void GameScene::PrepareHelp() {
  if (!helpOverlay || helpOpen) return;
  SetHelpTexts();
  FitHelp();
  node().engine().PrepareAtRest({helpOverlay});
}

void GameScene::OnHelp() {
  if (helpOpen) {
    CloseHelp();
    return;
  }
  if (Time::timeScale() == 0 || !helpOverlay) return;
  EventManager::Sound("touch");
  helpOpen = true;
  SetHelpTexts();
  if (fade) {
    fade->raycastTarget = true;
    if (!pause) StartTask(UIHelpers::FadeTo(fade, fade->color.a, kDim, kHelpFade));
  }
  helpOverlay->SetActive(true);
  FitHelp();
}

void GameScene::CloseHelp() {
  helpOpen = false;
  if (helpOverlay) helpOverlay->SetActive(false);
  EventManager::Sound("touch");
  // A pause or a dialog that was up before (or came meanwhile) keeps its dimming.
  if (fade && !pause && !finish) {
    fade->raycastTarget = false;
    StartTask(UIHelpers::FadeTo(fade, fade->color.a, 0, kHelpFade));
  }
}

// The card takes its design size in window pixels where the window has room (whatever the HUD's
// scale, which is small in a phone-shaped window) and shrinks, text and all, where it has not,
// so it always lies wholly inside the window.
void GameScene::FitHelp() {
  auto* rt = helpOverlay ? helpOverlay->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  const Engine& e = node().engine();
  Arrange(*helpOverlay, HelpFor(e.screenWidth(), e.screenHeight()));
  const float current = helpOverlay->localScale().x;
  const Rect r = rt->WorldRect();
  const Vec2 design = rt->size();
  if (r.width <= 0 || r.height <= 0 || current <= 0 || design.x <= 0 || design.y <= 0) return;
  const float pixels = std::min({1.0f, kWindowShare * static_cast<float>(e.screenWidth()) / design.x,
                                 kWindowShare * static_cast<float>(e.screenHeight()) / design.y});
  const float s = current * pixels * design.x / r.width;
  if (std::fabs(s - current) > 1e-4f) helpOverlay->SetLocalScale({s, s, 1});
}

}  // namespace jade
