#include "menus/tiles_scene.h"

#include <string>

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "services/analytics.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "text/pref_keys.h"

namespace jade {

// Drops of 0.5 seconds start 0.25 apart, so the third lands after about 1 second.
TilesScene::TilesScene() : RowPicker(3, 0.5f, 0.25f) {}

std::string_view TilesScene::choiceKey() const { return PrefKeys::TILES; }

void TilesScene::OnThumb(int i) {
  if (!IsThumb(i)) return;
  EventManager::Sound("touch");
  // Stored before any animation, so a tap during the fade-out still counts.
  Preferences::SetInt(PrefKeys::TILES, i);
  Preferences::Save();
  StartTask(UIHelpers::ThumbJumpEffect(this, ThumbRect(i)));
  if (border)
    if (auto* image = border->GetComponent<Image>()) StartTask(UIHelpers::FadeTo(image, 0, 1, 0.15f));
  MoveBorderTo(i);
  // Fetched now, in the background (the web build), for the next game.
  Resources::Fetch("Sprites/Tileset" + std::to_string(i));
  Analytics::Send("TILES_SELECT", {{"id", std::to_string(i)}});
}

}  // namespace jade
