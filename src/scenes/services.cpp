#include "scenes/services.h"

#include "ads/ads_manager.h"
#include "game/script_lines.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "ui/ui.h"
#include "text/strings.h"

namespace jade {

void SaveNotice::Awake() {
  if (instance && instance != this) {
    node().Destroy();
    return;
  }
  instance = this;
  node().DontDestroyOnLoad();
}

// Only the holder clears the pointer; a removed copy must leave the first notice registered.
void SaveNotice::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SaveNotice::Update() {
  if (instance != this || !panel) return;
  if (!told_ && Preferences::FailedSaves() > 0) {
    told_ = true;
    if (label) label->text = Strings::Get("save_failed");
    left_ = kShownSeconds;
    panel->SetActive(true);
    if (ScriptLinesWanted()) Log::Write("Notice on screen: save_failed");
    return;
  }
  if (!panel->activeSelf()) return;
  // Real time: the notice also goes while the game's clock stands still.
  left_ -= Time::unscaledDeltaTime();
  if (left_ <= 0) panel->SetActive(false);
}

// Gives 0 while the notice is counting down or a failure is still untold, and kNever when Update
// has nothing to do.
double SaveNotice::QuietUntil() const {
  if (instance != this || !panel) return kNever;
  if (panel->activeSelf() || (!told_ && Preferences::FailedSaves() > 0)) return 0;
  return kNever;
}

namespace {

void CreateSaveNotice(Engine& engine) {
  NodePtr root = engine.CreateNode("SaveNotice");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortOrder = SaveNotice::kSortOrder;
  canvas->referenceResolution = {1280, 800};
  auto* notice = root->AddComponent<SaveNotice>();
  // Relies on Awake having already run inside AddComponent.
  if (root->destroyed()) return;  // a copy: the first notice stays

  // A dark strip near the top edge, clear of the menus' headings and the play screen's buttons.
  NodePtr panel = engine.CreateNode("SaveNoticePanel", root.get());
  panel->AddComponent<RectTransform>()->Anchor({0.5f, 1}, {0.5f, 1}, {880, 64});
  panel->GetComponent<RectTransform>()->SetAnchoredPosition({0, -150});
  auto* strip = panel->AddComponent<Image>();
  strip->sprite = Resources::LoadSprite("UI/fade");
  strip->color = {0, 0, 0, 0.78f};
  strip->raycastTarget = false;

  NodePtr text = engine.CreateNode("SaveNoticeLabel", panel.get());
  text->AddComponent<RectTransform>()->Stretch(16, 0, 16, 0);
  auto* label = text->AddComponent<TextLabel>();
  label->fontSize = 28;
  label->color = {1.0f, 0.97f, 0.88f, 1};
  label->raycastTarget = false;

  panel->SetActive(false);
  notice->panel = panel.get();
  notice->label = label;
}

}  // namespace

void CreateSurvivingServices(Engine& engine) {
  // The template outlasts the scene, so a repeated call must not register it again.
  if (!engine.HasTemplate(kCrossPromoTemplate)) RegisterCrossPromoTemplate(engine);
  NodePtr node = engine.CreateNode("ADSManager");
  node->AddComponent<ADSManager>()->promoTemplate = kCrossPromoTemplate;
  CreateSaveNotice(engine);
}

}  // namespace jade
