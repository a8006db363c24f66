#include "menus/themes_scene.h"

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "menus/menu_common.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "text/pref_keys.h"

namespace jade {

ThemesScene::ThemesScene() : RowPicker(5, 0.45f, 0.15f) {}

std::string_view ThemesScene::choiceKey() const { return PrefKeys::BACKGROUND; }

void ThemesScene::OnThumb(int i) {
  if (!IsThumb(i)) return;
  EventManager::Sound("touch");
  StartTask(UIHelpers::ThumbJumpEffect(this, ThumbRect(i)));
  if (border)
    if (auto* image = border->GetComponent<Image>()) StartTask(UIHelpers::FadeTo(image, 0, 1, 0.15f));
  Preferences::SetInt(PrefKeys::BACKGROUND, i);
  Preferences::Save();
  MoveBorderTo(i);
  // The latest pick wins when an earlier one is still being fetched.
  if (showTheme_) tasks().Stop(showTheme_);
  showTheme_ = StartTask(ShowTheme(i));
}

FrameTask ThemesScene::ShowTheme(int i) {
  const std::string path = "UI/Backgrounds/theme" + std::to_string(i);
  // Named: GCC 12 destroys a temporary awaitable twice when it is ready at once.
  WaitUntil fetched([&path] { return Resources::Fetch(path) != Resources::AssetState::Fetching; });
  co_await fetched;
  if (background)
    if (auto* image = background->GetComponent<Image>()) image->sprite = menus::ThemeSprite(i);
}

}  // namespace jade
