#include "menus/main_scene.h"

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "menus/menu_common.h"
#include "engine/engine.h"
#include "game/daily_post.h"
#include "services/os.h"
#include "services/preferences.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace jade {

MainScene::MainScene() : scenes{"ShapesScene", "TilesScene", "ThemesScene"} {}

void MainScene::Awake() { orientation = Input::deviceOrientation(); }

void MainScene::PlaceThumbs(float y) {
  menus::PlaceRow(node().engine(), {thumbs.begin(), thumbs.end()}, y);
}

void MainScene::Start() {
  Engine& engine = node().engine();
  Strings::Init();
  // Back on the main menu: a good moment to try the results that are waiting.
  if (DailyPoster* poster = DailyPoster::Get()) poster->Kick();
  PlaceThumbs(2.0f * static_cast<float>(engine.screenHeight()));
  menus::SetLabel(engine, "Title1", Strings::Get("play"));
  menus::SetLabel(engine, "Title2", Strings::Get("tiles"));
  menus::SetLabel(engine, "Title3", Strings::Get("themes"));
  menus::ShowStoredTheme(background);
  EventManager::Sound("shuh");
  showCorotine = StartTask(Show());
  StartTask(UIHelpers::FadeTo(fade, 1, 0, 0.2f));
  EventManager::SoundVolume(Preferences::GetFloat(PrefKeys::SOUND_VOLUME, PrefKeys::SOUND_VOLUME_MENU_DEFAULT));
  EventManager::MusicVolume(Preferences::GetFloat(PrefKeys::MUSIC_VOLUME, PrefKeys::MUSIC_VOLUME_DEFAULT));
}

FrameTask MainScene::Show() {
  // One height for every drop, read as the intro begins.
  const float y = static_cast<float>(node().engine().screenHeight() / 2);
  for (Node* thumb : thumbs) {
    if (thumb) {
      Vec3 p = thumb->position();
      StartTask(UIHelpers::MoveTo(thumb, Vec3(p.x, y, p.z), 0.5f));
    }
    co_await WaitSeconds(0.25f);
  }
}

void MainScene::Update() {
  if (Input::GetBackKeyDown()) Os::Quit();
  if (menus::Turned(orientation)) {
    menus::StopIntro(tasks(), {&showCorotine});
    PlaceThumbs(static_cast<float>(node().engine().screenHeight()) * 0.5f);
  }
}

void MainScene::OnThumb(int i) {
  if (i < 0 || i >= static_cast<int>(thumbs.size()) || !thumbs[static_cast<size_t>(i)]) return;
  const auto k = static_cast<size_t>(i);
  EventManager::Sound("shuh");
  EventManager::Sound("touch");
  auto* rect = thumbs[k]->GetComponent<RectTransform>();
  FrameTask sequence = UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::ThumbJumpEffect(this, rect), UIHelpers::FadeTo(fade, 0, 1, 0.2f),
                               UIHelpers::RunSceneWithDelay(scenes[k], 0)));
  StartTask(std::move(sequence));
}

}  // namespace jade
