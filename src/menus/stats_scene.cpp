#include "menus/stats_scene.h"

#include <algorithm>

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "game/daily_play.h"
#include "game/game_scene.h"
#include "game/play_stats.h"
#include "menus/menu_common.h"
#include "text/pref_keys.h"
#include "text/settings.h"
#include "text/strings.h"

namespace jade {

namespace {
// A row is laid out at this size and scaled as a whole to its cell: the wider portrait cells
// make its texts larger rather than leaving gaps.
constexpr Vec2 kRowDesign{540, 238};  // as the row template is built
constexpr float kPortraitRowWidth = 800;

void SetChildLabel(Node* row, std::string_view name, const std::string& text) {
  Node* n = row->FindChild(name);
  if (auto* label = n ? n->GetComponent<TextLabel>() : nullptr) label->text = text;
}
}  // namespace

StatsScene::StatsScene() : SHAPES_COUNT(Settings::SHAPES_COUNT) {}

void StatsScene::Awake() { orientation = Input::deviceOrientation(); }

void StatsScene::Start() {
  Engine& engine = node().engine();
  menus::ShowStoredTheme(background);
  menus::SetLabel(engine, "BackLabel", Strings::Get("back"));
  menus::HideBelowScreen(engine, backButton);
  ShowSummary();
  CreateRows();
  UpdateControllsSize();
  StartTask(UIHelpers::FadeTo(fade, 1, 0, 0.2f));
  showCorotine = StartTask(ShowBack());
}

void StatsScene::ShowSummary() {
  const Engine& engine = node().engine();
  const DaysInARow days = PlayStats::Days(PlayStats::Today());
  menus::SetLabel(engine, "StatsDays", Strings::Get("stats_days") + " " + std::to_string(days.current));
  menus::SetLabel(engine, "StatsDaysBest", Strings::Get("stats_days_best") + " " + std::to_string(days.best));
  // The daily deal's results stay its own: its days in a row on a line of their own.
  menus::SetLabel(engine, "StatsDaily",
                  Strings::Get("daily_deal") + " \u00b7 " + Strings::Get("daily_streak") + " " +
                      std::to_string(DailyStreak(DailyToday())));
}

void StatsScene::CreateRows() {
  Engine& engine = node().engine();
  const std::string layoutWord = Strings::Get("stats_layout"), playedWord = Strings::Get("stats_played"),
                    clearedWord = Strings::Get("stats_cleared"), none = Strings::Get("stats_none");
  for (int k = 0; k < SHAPES_COUNT; ++k) {
    NodePtr row = engine.Instantiate(rowTemplate, {0, 0, 0}, 0);
    if (!row) continue;
    row->SetParent(content, true);
    row->SetLocalScale({1, 1, 1});
    row->name = std::to_string(k);
    const LayoutStats s = PlayStats::Of(PrefKeys::LayoutName(k));
    // Numbered from 1, as a player counts the picker's thumbnails.
    SetChildLabel(row.get(), "Title", layoutWord + " " + std::to_string(k + 1));
    if (Node* thumb = row->FindChild("Thumb"))
      if (auto* image = thumb->GetComponent<Image>())
        image->overrideSprite = Resources::LoadSprite("ShapesThumbs/ShapeThumb" + std::to_string(k));
    SetChildLabel(row.get(), "Played", playedWord + " " + std::to_string(s.played));
    SetChildLabel(row.get(), "Cleared", clearedWord + " " + std::to_string(s.cleared));
    SetChildLabel(row.get(), "BestHeader", Strings::Get("stats_best"));
    for (size_t i = 0; i < PlayStats::kBestKept; ++i) {
      std::string line;
      if (i < s.best.size())
        line = std::to_string(i + 1) + ".  " + GameScene::TimeText(s.best[i].seconds) + "   " +
               (s.best[i].day ? FormatDailyDate(*s.best[i].day) : std::string("\u2014"));
      else if (i == 0)
        line = none;
      SetChildLabel(row.get(), "Best" + std::to_string(i), line);
    }
  }
}

Node* StatsScene::Row(int number) const { return content ? content->FindChild(std::to_string(number)) : nullptr; }

void StatsScene::UpdateControllsSize() {
  Engine& engine = node().engine();
  const bool landscape = engine.screenWidth() > engine.screenHeight();
  menus::ScaleBackButton(engine, backButton);
  auto* grid = content ? content->GetComponent<GridLayout>() : nullptr;
  if (!grid) return;
  const float width = landscape ? kRowDesign.x : kPortraitRowWidth;
  const float scale = width / kRowDesign.x;
  grid->cellSize = kRowDesign * scale;
  for (auto& row : content->children())
    if (Node* body = row->FindChild("Body")) body->SetLocalScale({scale, scale, 1});
  grid->Layout();
}

FrameTask StatsScene::ShowBack() {
  co_await WaitSeconds(0.01f);
  if (scrollRect) scrollRect->SetVerticalNormalizedPosition(1);
  if (!backButton) co_return;
  Vec3 p = backButton->position();
  TaskHandle slide = StartTask(UIHelpers::MoveTo(backButton, Vec3(p.x, 0, p.z), 0.5f));
  co_await slide;
}

void StatsScene::Update() {
  if (Input::GetBackKeyDown()) OnBack();
  if (menus::Turned(orientation)) {
    menus::StopIntro(tasks(), {&showCorotine});
    UpdateControllsSize();
    menus::PlaceBackButton(node().engine(), backButton);
  }
}

void StatsScene::OnBack() {
  EventManager::Sound("touch");
  StartTask(UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("MainScene", 0))));
}

}  // namespace jade
