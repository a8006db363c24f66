#include <algorithm>
#include <cmath>

#include "ads/ads_manager.h"
#include "anim/ui_helpers.h"
#include "game/daily_play.h"
#include "game/daily_results.h"
#include "game/daily_standing.h"
#include "game/game_scene.h"
#include "game/play_stats.h"
#include "engine/engine.h"
#include "services/preferences.h"
#include "engine/time.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace jade {

namespace {
constexpr float kRibbonAbove = 56;  // canvas units of the ribbon over the dialog's top edge
}  // namespace

std::string GameScene::TimeText(float seconds) {
  const long t = static_cast<long>(seconds);  // toward zero
  const long s = t % 60;
  return std::to_string(t / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void GameScene::Timer() {
  timer += Time::deltaTime();
  if (timerLabel) timerLabel->text = TimeText(timer);
}

double GameScene::QuietUntil() const {
  // A press or the help card is followed frame by frame; an advert over the board pumps its SDK.
  if (helpOpen || press_.active) return 0;
  if (ADSManager* ads = ADSManager::GetInstance(); ads && ads->InterstitialOnScreen()) return 0;
  if (finish || pause || confirmShown()) return kNever;
  const double next = std::floor(static_cast<double>(timer)) + 1.0;
  return Time::timeExact() + (next - static_cast<double>(timer));
}

// A daily deal's results are the date's own, apart from its layout's: the best time of that
// date, and the days in a row with a finished daily deal.
void GameScene::FinishDaily() {
  const std::string key = DailyBestTimeKey(*daily_);
  const bool first = !Preferences::HasKey(key);
  if (first || timer < Preferences::GetFloat(key, 0)) {
    Preferences::SetFloat(key, timer);
    if (finishDialogRibbon) finishDialogRibbon->SetActive(true);
  }
  Preferences::Save();
  auto setLine = [&](size_t i, const std::string& text) {
    if (finishDialogLabels[i]) finishDialogLabels[i]->text = text;
  };
  setLine(0, Strings::Get("congratulation"));
  setLine(1, Strings::Get("your_time") + " " + TimeText(timer));
  setLine(2, Strings::Get("daily_of") + " " + FormatDailyDate(*daily_));
  setLine(3, Strings::Get("daily_streak") + " " + std::to_string(DailyStreak(DailyToday())));
  DailyResults::Finished(*daily_, DailyReplay());
  // The day's rank and top ten come under the dialog's lines when the server answers.
  AddDailyStanding(node().engine(), finishDialog, *daily_);
}

void GameScene::ShowDealNumber() {
  const std::string text = Strings::Get("deal_number") + " " + std::to_string(dealNumber_);
  for (const char* name : {"DealNumber", "finishDialogDeal"})
    if (Node* n = FindSceneNode(name)) {
      if (auto* label = n->GetComponent<TextLabel>()) label->text = text;
      n->SetActive(dealNumber_ != 0);
    }
}

FrameTask GameScene::FinishCorotine() {
  GameOver();  // nothing left to undo or to resume
  if (finishDialog) finishDialog->SetActive(true);
  if (finishDialogRibbon) finishDialogRibbon->SetActive(false);
  if (Node* n = FindSceneNode("ButtonContinueLabel"))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = Strings::Get("continue");
  if (Node* n = FindSceneNode("ButtonReplayLabel"))
    if (auto* l = n->GetComponent<TextLabel>()) l->text = Strings::Get("replay");

  // Results are stored before anything is shown: leaving during the pop-in loses nothing. The
  // attract mode's game is shown the same way but stored nowhere: its times are not a player's.
  const bool store = !attractMode;
  float best_time = timer;
  if (daily_) {
    FinishDaily();
    best_time = Preferences::GetFloat(DailyBestTimeKey(*daily_), timer);
  } else {
    const std::string layout = Preferences::GetString(PrefKeys::SHAPE, PrefKeys::SHAPE_DEFAULT);
    // Before the best time below changes: the list takes a best time it lacks as one of unknown day.
    if (store) PlayStats::Cleared(layout, timer, PlayStats::Today());
    best_time = Preferences::GetFloat(PrefKeys::BestTimeKey(layout), 0);
    const int count = Preferences::GetInt(PrefKeys::PlayedKey(layout), 0) + 1;
    if (store) Preferences::SetInt(PrefKeys::PlayedKey(layout), count);
    if (timer < best_time || best_time == 0) {
      best_time = timer;
      if (finishDialogRibbon) finishDialogRibbon->SetActive(true);
      if (store) Preferences::SetFloat(PrefKeys::BestTimeKey(layout), timer);
    }
    if (store) Preferences::Save();

    auto setLine = [&](int i, const std::string& text) {
      if (finishDialogLabels[static_cast<size_t>(i)]) finishDialogLabels[static_cast<size_t>(i)]->text = text;
    };
    setLine(0, Strings::Get("congratulation"));
    setLine(1, Strings::Get("your_time") + " " + TimeText(timer));
    setLine(2, Strings::Get("best_time") + " " + TimeText(best_time));
    setLine(3, Strings::Get("games_played") + " " + std::to_string(count));
  }

  co_await WaitSeconds(0.5f);
  if (fade) {
    fade->raycastTarget = true;
    StartTask(UIHelpers::FadeTo(fade, 0, 0.65f, 0.14f));
  }
  if (finishDialog) {
    const Engine& e = node().engine();
    finishDialog->SetLocalScale({1, 1, 1});
    float y = static_cast<float>(e.screenHeight() / 2 + 50);
    // The day's standing hangs under the dialog: the dialog goes up as far as the list needs,
    // keeping its ribbon inside the window.
    if (finishDialog->FindChild("DailyStanding"))
      if (auto* rect = finishDialog->GetComponent<RectTransform>()) {
        const Rect box = rect->WorldRect();
        const float scale = rect->sizeDelta.y > 0 ? box.height / rect->sizeDelta.y : 1;
        const float half = box.height / 2;
        const float needed = DailyStandingLabel::FullHeight() * scale + half;
        const float highest = static_cast<float>(e.screenHeight()) - half - kRibbonAbove * scale;
        y = std::max(y, std::min(needed, highest));
      }
    finishDialog->SetPosition({static_cast<float>(e.screenWidth() / 2), y, 0});
    TaskHandle pop = StartTask(UIHelpers::ScaleDialogEffect(this, finishDialog));
    co_await pop;
  }
  if (best_time == timer && starsParticles) {
    starsParticles->SetActive(true);
    if (auto* ps = starsParticles->GetComponent<ParticleSystem>()) ps->Play();
  }
}

}  // namespace jade
