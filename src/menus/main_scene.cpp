#include "menus/main_scene.h"

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "board/saved_game.h"
#include "game/daily_play.h"
#include "menus/menu_common.h"
#include "menus/name_entry.h"
#include "engine/engine.h"
#include "game/daily_post.h"
#include "game/play_stats.h"
#include "services/os.h"
#include "services/player_identity.h"
#include "services/preferences.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace jade {

namespace {
constexpr float kEntryGap = 24;     // canvas units between two entries of the bottom line
constexpr float kEntryMargin = 16;  // kept free at either side of the line
}  // namespace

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
  ShowDaily();
  if (nameEntry) nameEntry->onKept = [this](const std::string&) { ShowName(); };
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
    // Empty slots wait too, so the rhythm does not depend on them. The gap is half a drop's
    // length, so drops overlap: they start at about 0, 0.25 and 0.5 seconds and the last lands
    // near 1.
    co_await WaitSeconds(0.25f);
  }
}

void MainScene::Update() {
  // A back press the name panel took (its back layer) never reaches here.
  if (Input::GetBackKeyDown()) Os::Quit();
  if (menus::Turned(orientation)) {
    menus::StopIntro(tasks(), {&showCorotine});
    PlaceThumbs(static_cast<float>(node().engine().screenHeight()) * 0.5f);
    PlaceEntries();
    ShowName();
  }
}

void MainScene::ShowDaily() {
  const Engine& engine = node().engine();
  const DailyDate today = DailyToday(), yesterday = DailyYesterday(today);
  const std::filesystem::path folder = Preferences::File().parent_path();
  const char* status = DailyFinished(today) ? "daily_done"
                       : HasSavedGame(folder, DailyGameName(today)) ? "daily_continue"
                                                                    : "daily_play";
  menus::SetLabel(engine, "DailyTitle", Strings::Get("daily_deal"));
  menus::SetLabel(engine, "DailyStatus", FormatDailyDate(today) + " \u00b7 " + Strings::Get(status));
  // Yesterday's still counts for its own date: offered while it is in progress and not finished.
  const bool late = !DailyFinished(yesterday) && HasSavedGame(folder, DailyGameName(yesterday));
  menus::SetLabel(engine, "DailyYesterdayTitle", Strings::Get("daily_yesterday"));
  menus::SetLabel(engine, "DailyYesterdayStatus",
                  FormatDailyDate(yesterday) + " \u00b7 " + Strings::Get("daily_continue"));
  if (dailyYesterday) dailyYesterday->SetActive(late);
  menus::SetLabel(engine, "StatsTitle", Strings::Get("stats"));
  menus::SetLabel(engine, "StatsStatus",
                  Strings::Get("stats_in_a_row") + " " + std::to_string(PlayStats::Days(PlayStats::Today()).current));
  PlaceEntries();
  ShowName();
}

void MainScene::ShowName() {
  // Only while results are sent: without a board the name is shown nowhere.
  if (!dailyName) return;
  dailyName->SetActive(DailyPoster::Get() != nullptr);
  menus::SetLabel(node().engine(), "DailyNameLabel", Strings::Get("daily_name") + " " + DisplayName());
  // Over today's entry, or over the statistics when they stand on a line of their own above it.
  auto* rt = dailyName->GetComponent<RectTransform>();
  auto* under = daily ? daily->GetComponent<RectTransform>() : nullptr;
  if (!rt || !under) return;
  float top = under->anchoredPosition().y + under->size().y;
  if (auto* s = stats ? stats->GetComponent<RectTransform>() : nullptr)
    if (s->anchoredPosition().y > under->anchoredPosition().y) top = s->anchoredPosition().y + s->size().y;
  rt->SetAnchoredPosition({under->anchoredPosition().x, top});
}

void MainScene::OnName() {
  if (nameEntry) nameEntry->Open();
}

void MainScene::PlaceEntries() {
  const Engine& engine = node().engine();
  auto* today = daily ? daily->GetComponent<RectTransform>() : nullptr;
  if (!today) return;
  std::vector<RectTransform*> line{today};
  if (auto* rt = dailyYesterday && dailyYesterday->activeSelf() ? dailyYesterday->GetComponent<RectTransform>() : nullptr)
    line.push_back(rt);
  auto width = [](const std::vector<RectTransform*>& entries) {
    float w = kEntryGap * static_cast<float>(entries.size() - 1);
    for (RectTransform* rt : entries) w += rt->size().x;
    return w;
  };
  // Side by side, centred: today's, yesterday's, the statistics. When the three do not fit the
  // width (a narrow screen with yesterday's offered), the statistics stand centred on a line of
  // their own above.
  const float y = today->anchoredPosition().y;
  if (auto* rt = stats ? stats->GetComponent<RectTransform>() : nullptr) {
    const float room = static_cast<float>(engine.screenWidth()) / menus::CanvasScale(engine) - 2 * kEntryMargin;
    line.push_back(rt);
    if (width(line) > room) {
      line.pop_back();
      rt->SetAnchoredPosition({0, y + today->size().y + kEntryMargin});
    }
  }
  float x = -width(line) * 0.5f;
  for (RectTransform* rt : line) {
    rt->SetAnchoredPosition({x + rt->size().x * 0.5f, y});
    x += rt->size().x + kEntryGap;
  }
}

void MainScene::OnStats() {
  EventManager::Sound("touch");
  StartTask(UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("StatsScene", 0))));
}

void MainScene::OnDaily(bool yesterday) {
  const DailyDate today = DailyToday();
  EventManager::Sound("touch");
  DailyPlay::Set(yesterday ? DailyYesterday(today) : today);
  StartTask(UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("GameScene", 0))));
}

void MainScene::OnThumb(int i) {
  // An index outside the row or an empty slot is ignored, which keeps the lookups in thumbs and
  // scenes below in range.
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
