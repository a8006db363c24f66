#include "game/game_scene.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "engine/engine.h"
#include "game/daily_play.h"
#include "engine/input.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace jade {

// Without an engine both sizes are 0, so a scene can be built with none running.
GameScene::GameScene()
    : screenWidth(Engine::Exists() ? static_cast<float>(Engine::Current().screenWidth()) : 0.0f),
      screenHeight(Engine::Exists() ? static_cast<float>(Engine::Current().screenHeight()) : 0.0f) {}

Camera* GameScene::camera() const { return node().engine().mainCamera(); }

Node* GameScene::FindSceneNode(std::string_view name) const { return node().engine().Find(name); }

namespace {
float ImageRectHeight(Node* n) {
  auto* rt = n ? n->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->rect().height : 0.0f;
}

// The same height in screen pixels, as the pointer's position is: canvas units times the scale.
float ImageRectScreenHeight(Node* n) {
  auto* rt = n ? n->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->WorldRect().height : 0.0f;
}
}  // namespace

void GameScene::Start() {
  Engine& e = node().engine();
  if (!attractMode) daily_ = DailyPlay::Get();
  const int w = e.screenWidth(), h = e.screenHeight();
  if (Camera* cam = camera()) {
    cameraHome = cam->node().position();
    cameraHomeSet = true;
  }
  if (helpOverlay) helpOverlay->SetActive(false);
  AddBackLayers();

  if (starsParticles) starsParticles->SetActive(false);
  for (Node* n : {rateDialog, finishDialog, pauseLabel, confirmDialog}) {
    if (!n) continue;
    n->SetPosition({static_cast<float>(w / 2), static_cast<float>(w + h), 0});
    n->SetActive(false);
  }
  if (soundPanel)
    if (auto* rt = soundPanel->GetComponent<RectTransform>())
      rt->SetAnchoredPosition({rt->anchoredPosition().x, -1 - ImageRectHeight(soundPanel)});

  LoadSprites();
  UpdateCameraSize();
  StartTask(LoadXML());

  if (background)
    if (auto* img = background->GetComponent<Image>())
      img->sprite = Resources::LoadSprite("UI/Backgrounds/theme" +
                                          std::to_string(Preferences::GetInt(PrefKeys::BACKGROUND, 0)));

  // Setting the sliders sends nothing: the volumes reach the sound manager from the main menu.
  if (Node* n = FindSceneNode("SoundSlider"))
    if (auto* s = n->GetComponent<Slider>())
      s->SetValueWithoutNotify(Preferences::GetFloat(PrefKeys::SOUND_VOLUME, PrefKeys::SOUND_VOLUME_GAME_DEFAULT));
  if (Node* n = FindSceneNode("MusicSlider"))
    if (auto* s = n->GetComponent<Slider>())
      s->SetValueWithoutNotify(Preferences::GetFloat(PrefKeys::MUSIC_VOLUME, PrefKeys::MUSIC_VOLUME_DEFAULT));
  if (Node* n = FindSceneNode("SoundLabel"))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = Strings::Get("sound_volume");
  if (Node* n = FindSceneNode("MusicLabel"))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = Strings::Get("music_volume");

  if (fade) StartTask(UIHelpers::FadeTo(fade, 1, 0, 0.2f));
  PrepareHelp();

  if (!attractMode) {
    if (ADSManager* ads = ADSManager::GetInstance()) ads->Show();
    if (!ADSManager::advertisementTime) StartTask(Rate());
  }
}

void GameScene::Update() {
  Engine& e = node().engine();
  // A window resized by hand may change its height alone.
  if (screenWidth != static_cast<float>(e.screenWidth()) || screenHeight != static_cast<float>(e.screenHeight())) {
    CameraAutoSize();
    screenWidth = static_cast<float>(e.screenWidth());
    screenHeight = static_cast<float>(e.screenHeight());
    PrepareHelp();  // the card fits the new window at another size
  }
  ClampPan();
  TrackDrag();
  ReportView();
  // Only a back press that nothing on top took (see AddBackLayers) reaches here. A daily deal goes
  // back to the main menu, where it was offered.
  if (Input::GetBackKeyDown()) {
    StartTask(UIHelpers::Sequence(
        this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f),
                                 UIHelpers::RunSceneWithDelay(daily_ ? "MainScene" : "ShapesScene", 0))));
  }
  if (helpOpen) {
    if (Input::GetMouseButtonDown() || !Input::keysDown().empty() || Input::GetBackKeyDown())
      CloseHelp();
    else
      FitHelp();  // the canvas may have been laid out anew for a resized window
    return;
  }
  if (finish) return;
  // A phone pauses the app behind a full-window advert; here the game waits for it instead.
  if (ADSManager* ads = ADSManager::GetInstance(); ads && ads->InterstitialOnScreen()) return;
  HandleKeys();
  if (helpOpen) return;
  const bool pressed = Input::GetMouseButtonDown();
  // The question holds the board and the clock; a press beside its buttons cancels it.
  if (confirmShown()) {
    if (pressed && !e.selected()) OnConfirmNo();
    return;
  }
  if (pause && !soundPanelOpened && pressed && !e.selected()) OnPause();
  if (soundPanelOpened && pressed && !e.selected() &&
      Input::mousePosition().y > 1.5f * ImageRectScreenHeight(soundPanel))
    OnSound();
  if (pause) return;
  Timer();
  // A press that a widget took is the widget's alone: zoomed in, a tile may lie under a HUD button.
  if (pressed && !e.selected()) {
    Camera* cam = camera();
    // A finger's press waits for its release, as every press does when zoomed in: it may still
    // become a drag or a pinch.
    if (cam && (ZoomedIn() || Input::pointerIsTouch()))
      press_ = {true, false, Input::mousePosition(), Input::mousePosition(),
                cam->ScreenToWorldPoint(Input::mousePosition())};
    else if (cam)
      OnTouch(cam->ScreenToWorldPoint(Input::mousePosition()));
  }
  if (std::optional<Vec3> at = EndPress()) OnTouch(*at);
  if (float wheel = Input::scrollDelta(); wheel != 0) ZoomAbout(Input::mousePosition(), wheel);
  PinchZoom();
}

void GameScene::OnDisable() {
  SaveGame();  // the time played since the last move
  if (ADSManager* ads = ADSManager::GetInstance()) ads->Clean();
}

// The point takes each tile's own depth, so only x and y decide. The first hit in `tiles` wins, so
// the list order settles which of two overlapping tiles is touched. A closed tile shakes and
// leaves the selection as it is.
void GameScene::OnTouch(Vec3 position) {
  TilePtr touched;
  for (const TilePtr& t : tiles)
    if (t->box().Contains({position.x, position.y, t->node->position().z})) {
      touched = t;
      break;
    }
  if (!touched) return;
  const bool open = IsOpen(*touched);
  if (first) {
    if (open)
      IsTilesPair(touched);
    else
      StartTask(ShakeEffect(touched));
    return;
  }
  if (open) {
    first = touched;
    first->SetColor(selectedColor);
  } else {
    StartTask(ShakeEffect(touched));
  }
}

void GameScene::IsTilesPair(const TilePtr& second) {
  if (second == first) {
    first->SetColor(Color::White());
    first.reset();
    return;
  }
  if (IsOpen(*second) && TilesMatch(*second, *first)) {
    // A hint that loses a tile to this pair is over: its other tile, still tinted and swaying,
    // would look selected with nothing to pair it with.
    const bool hinted = std::any_of(hintTiles.begin(), hintTiles.end(),
                                    [&](const TilePtr& t) { return t && (t == first || t == second); });
    if (hinted)
      for (int slot = 0; slot < 2; ++slot) ClearHintSlot(slot, true);
    first->SetColor(Color::White());
    second->SetColor(Color::White());
    EventManager::Sound("shuh");
    TilePtr a = first;
    StartCollect(a, second);
    collected_tiles.push_back(a);
    collected_tiles.push_back(second);
    BoardState next = board_;
    next.RemoveAt(*PositionOf(*a), *PositionOf(*second));
    ApplyBoard(std::move(next));
    first.reset();
    RecordPair(a, second);
    return;
  }
  first->SetColor(Color::White());
  first.reset();
}

}  // namespace jade
