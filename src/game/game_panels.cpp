#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "game/game_scene.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/time.h"
#include "text/pref_keys.h"
#include "text/settings.h"
#include "text/strings.h"

namespace jade {

namespace {
// Alpha of the fade image while the board is held; closing the sound panel fades from this same
// value, so the two ends meet.
constexpr float kDim = 0.65f;

// A missing panel or rect counts as height 0, so callers can compute with the result unchecked.
float PanelHeight(Node* panel) {
  auto* rt = panel ? panel->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->rect().height : 0.0f;
}

void SetLabel(Engine& e, std::string_view node, const std::string& text) {
  if (Node* n = e.Find(node))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = text;
}

// The rate prompt's dimming goes when it is answered, unless a pause (or the sound panel) was on
// before it came: that pause is still on, so its dimming stays and keeps catching presses.
void EndRateDim(Component& owner, Image* fade, bool paused) {
  if (!fade) return;
  fade->raycastTarget = paused;
  // Starts from the present alpha, as the answer may come while the prompt's own fade is still
  // running.
  owner.StartTask(UIHelpers::FadeTo(fade, fade->color.a, paused ? kDim : 0, 0.14f));
}

// A missing node or slider reads as 0, the same as a slider pulled fully down.
float SliderValue(Engine& e, std::string_view node) {
  if (Node* n = e.Find(node))
    if (auto* s = n->GetComponent<Slider>()) return s->value();
  return 0;
}
}  // namespace

// Toggles the pause by flag alone and leaves the time scale as it is. Update calls this too, when
// a press with nothing selected ends a pause.
void GameScene::OnPause() {
  if (Time::timeScale() == 0) return;
  const Engine& e = node().engine();
  if (pause) {
    pause = false;
    if (fade) {
      fade->raycastTarget = false;
      StartTask(UIHelpers::FadeTo(fade, 0.06f, 0, 0.14f));
    }
    if (pauseLabel) pauseLabel->SetActive(false);
  } else {
    pause = true;
    if (fade) {
      fade->raycastTarget = true;
      StartTask(UIHelpers::FadeTo(fade, 0, kDim, 0.14f));
    }
    if (pauseLabel) {
      // Placed anew at each pause, since Start parks the label off screen and the window may have
      // been resized. The halving is in whole numbers: a width of 1081 gives 540.
      pauseLabel->SetPosition({static_cast<float>(e.screenWidth() / 2), static_cast<float>(e.screenHeight() / 2), 0});
      pauseLabel->SetActive(true);
    }
  }
  EventManager::Sound("enable");
}

void GameScene::OnSound() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  auto* rect = soundPanel ? soundPanel->GetComponent<RectTransform>() : nullptr;
  // Both flags go down together, so a pause that was on before the panel opened ends with it.
  if (soundPanelOpened) {
    soundPanelOpened = pause = false;
    if (fade) {
      fade->raycastTarget = false;
      StartTask(UIHelpers::FadeTo(fade, kDim, 0, 0.3f));
    }
    if (rect)
      StartTask(UIHelpers::MoveTo(rect, Vec3(rect->anchoredPosition().x, -1 - PanelHeight(soundPanel), 0), 0.35f));
  } else {
    soundPanelOpened = pause = true;
    if (fade) {
      fade->raycastTarget = true;
      StartTask(UIHelpers::FadeTo(fade, 0, kDim, 0.3f));
    }
    if (rect) StartTask(UIHelpers::MoveTo(rect, Vec3(rect->anchoredPosition().x, 0, 0), 0.35f));
  }
}

void GameScene::OnFogging() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  // Flipped first, because the Fogging task reads the flag to decide what to draw.
  fogging = !fogging;
  StartTask(Fogging());
  SaveGame();
}

void GameScene::OnSoundSlider() {
  float v = SliderValue(node().engine(), "SoundSlider");
  Log::Write("Sound volume: " + std::to_string(v));
  Preferences::SetFloat(PrefKeys::SOUND_VOLUME, v);
  Preferences::Save();
  EventManager::SoundVolume(v);
}

void GameScene::OnMusicSlider() {
  float v = SliderValue(node().engine(), "MusicSlider");
  Log::Write("Music volume: " + std::to_string(v));
  Preferences::SetFloat(PrefKeys::MUSIC_VOLUME, v);
  Preferences::Save();
  EventManager::MusicVolume(v);
}

void GameScene::LeaveTo(const char* scene, float fadeFrom) {
  StartTask(UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, fadeFrom, 1, 0.2f), UIHelpers::RunSceneWithDelay(scene, 0))));
}

void GameScene::OnMain() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  // Must come before LeaveTo, or it would stop the exit's own task as well.
  tasks().StopAll();
  LeaveTo("MainScene", 0);
}

void GameScene::OnContinue() {
  EventManager::Sound("touch");
  if (finishDialog) finishDialog->SetActive(false);
  // A daily deal came from the main menu, where the next one is offered.
  LeaveTo(daily_ ? "MainScene" : "ShapesScene", fade ? fade->color.a : 0);
}

void GameScene::OnReplay() {
  EventManager::Sound("touch");
  if (finishDialog) finishDialog->SetActive(false);
  LeaveTo("GameScene", fade ? fade->color.a : 0);
}

FrameTask GameScene::Rate() {
  const int counter = Preferences::GetInt(PrefKeys::RATE, PrefKeys::RATE_DEFAULT);
  if (counter == PrefKeys::RATE_NEVER) co_return;
  // Counted before the wait, so a game left at once still counts. With a frequency of 5, a stored
  // 4 becomes 5 and brings up the prompt.
  Preferences::SetInt(PrefKeys::RATE, counter + 1);
  Preferences::Save();
  if ((counter + 1) % Settings::RATE_FREQUENCY != 0) co_return;
  // Start's fade from 1 to 0 takes 0.2 seconds, so it is over before the prompt dims the same
  // image.
  co_await WaitSeconds(0.5f);

  // From here Update stops before keys, timer and touches, until OnRateYes or OnRateNo clears the
  // flag.
  finish = true;
  Engine& e = node().engine();
  if (rateDialog) rateDialog->SetActive(true);
  SetLabel(e, "ButtonRateYesLabel", Strings::Get("rate"));
  SetLabel(e, "ButtonRateNoLabel", Strings::Get("not_now"));
  SetLabel(e, "RateMessageLabel",
           Strings::Get("rate_messge") + (Settings::AMAZON_VERSION ? "Amazon Appstore" : "Google Play"));
  if (fade) {
    fade->raycastTarget = true;
    StartTask(UIHelpers::FadeTo(fade, 0, kDim, 0.14f));
  }
  if (rateDialog) {
    rateDialog->SetLocalScale({1, 1, 1});
    rateDialog->SetPosition(
        {static_cast<float>(e.screenWidth() / 2), static_cast<float>(e.screenHeight() / 2 + 50), 0});
    TaskHandle pop = StartTask(UIHelpers::ScaleDialogEffect(this, rateDialog));
    co_await pop;
  }
}

void GameScene::OpenConfirm(Asking what) {
  asking_ = what;
  EventManager::Sound("touch");
  Engine& e = node().engine();
  SetLabel(e, "ConfirmMessageLabel", Strings::Get(what == Asking::NewDeal ? "confirm_new_deal" : "confirm_restart"));
  SetLabel(e, "ButtonConfirmYesLabel", Strings::Get("confirm_yes"));
  SetLabel(e, "ButtonConfirmNoLabel", Strings::Get("confirm_cancel"));
  if (fade) {
    // The dimming catches presses beside the dialog, which cancel it.
    fade->raycastTarget = true;
    confirmDim_ = StartTask(UIHelpers::FadeTo(fade, fade->color.a, kDim, 0.14f));
  }
  if (confirmDialog) {
    confirmDialog->SetActive(true);
    confirmDialog->SetLocalScale({1, 1, 1});
    confirmDialog->SetPosition({static_cast<float>(e.screenWidth() / 2), static_cast<float>(e.screenHeight() / 2), 0});
    StartTask(UIHelpers::ScaleDialogEffect(this, confirmDialog));
  }
}

void GameScene::CloseConfirm(bool undim) {
  asking_ = Asking::None;
  if (confirmDialog) confirmDialog->SetActive(false);
  if (confirmDim_) tasks().Stop(confirmDim_);
  confirmDim_ = TaskHandle();
  if (fade && undim) {
    fade->raycastTarget = false;
    StartTask(UIHelpers::FadeTo(fade, fade->color.a, 0, 0.14f));
  }
}

void GameScene::OnConfirmYes() {
  const Asking what = asking_;
  if (what == Asking::None) return;
  CloseConfirm(what != Asking::NewDeal);
  if (what == Asking::NewDeal)
    OnNewDeal();
  else
    OnRestart();
}

void GameScene::OnConfirmNo() {
  if (asking_ == Asking::None) return;
  EventManager::Sound("touch");
  CloseConfirm(true);
}

void GameScene::ConfirmKey(const KeyPress& k) {
  const bool bare = k.mods == kModNone || k.mods == kModShift;
  if (!bare) return;
  // N and R, the keys that ask, are no answer: a second press must not throw the game away.
  if (k.key == Key::Enter || k.key == Key::Y)
    OnConfirmYes();
  else if (k.key == Key::Escape)
    OnConfirmNo();
}

void GameScene::OnRateYes() {
  finish = false;
  EndRateDim(*this, fade, pause);
  // Saved before the store page opens, so the answer holds even if the app is closed while the
  // player is away.
  Preferences::SetInt(PrefKeys::RATE, PrefKeys::RATE_NEVER);
  Preferences::Save();
  if (rateDialog) rateDialog->SetActive(false);
  Os::OpenUrl(Settings::AMAZON_VERSION ? Settings::AMAZON_RATE_URL : Settings::GOOGLEPLAY_RATE_URL);
}

// Leaves the counter alone, so the prompt comes back after another RATE_FREQUENCY counted starts.
void GameScene::OnRateNo() {
  finish = false;
  EndRateDim(*this, fade, pause);
  if (rateDialog) rateDialog->SetActive(false);
}

}  // namespace jade
