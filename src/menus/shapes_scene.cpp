#include "menus/shapes_scene.h"

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "board/saved_game.h"
#include "board/fresh_deal.h"
#include "game/daily_play.h"
#include "game/deal_choice.h"
#include "menus/menu_common.h"
#include "services/analytics.h"
#include "engine/engine.h"
#include "services/preferences.h"
#include "services/text_prompt.h"
#include "text/pref_keys.h"
#include "text/settings.h"
#include "text/strings.h"

namespace jade {

namespace {
// Six digits hold every deal number; a leading zero is not typed.
constexpr size_t kDealNumberDigits = 6;
static_assert(kLastDealNumber == 999999);
}  // namespace

ShapesScene::ShapesScene() : SHAPES_COUNT(Settings::SHAPES_COUNT) {}

void ShapesScene::Awake() { orientation = Input::deviceOrientation(); }

void ShapesScene::Start() {
  Engine& engine = node().engine();
  menus::ShowStoredTheme(background);
  menus::SetLabel(engine, "BackLabel", Strings::Get("back"));
  menus::HideBelowScreen(engine, backButton);
  CreateThumbs();
  ShowDealChoice();
  UpdateControllsSize();
  StartTask(UIHelpers::FadeTo(fade, 1, 0, 0.2f));
  showCorotine2 = StartTask(ShowBack());
}

void ShapesScene::CreateThumbs() {
  Engine& engine = node().engine();
  const std::string gamesPlayed = Strings::Get("games_played");
  const bool portrait = engine.screenWidth() < engine.screenHeight();
  for (int k = 0; k < SHAPES_COUNT; ++k) {
    NodePtr thumb = engine.Instantiate(shapeThumbTemplate, {0, 0, 0}, 0);
    if (!thumb) continue;
    thumb->SetParent(content, true);
    thumb->SetLocalScale({1, 1, 1});
    const std::string number = std::to_string(k);
    if (auto* image = thumb->GetComponent<Image>())
      image->overrideSprite = Resources::LoadSprite("ShapesThumbs/ShapeThumb" + number);
    thumb->name = number;
    if (auto* button = thumb->GetComponent<Button>()) {
      Node* raw = thumb.get();  // the listener lives on the node's own button
      button->onClick.AddListener([this, raw] { OnThumbClickListener(raw->name); });
    }
    if (Node* mark = thumb->FindChild("ResumeMark"))
      mark->SetActive(HasSavedGame(Preferences::File().parent_path(), PrefKeys::LayoutName(k)));
    const int played = Preferences::GetInt(PrefKeys::PlayedKey(PrefKeys::LayoutName(k)), PrefKeys::PLAYED_DEFAULT);
    Node* count = thumb->FindChild("CountLabel");
    if (!count) continue;
    if (played == 0) {
      count->SetActive(false);
      continue;
    }
    if (auto* label = count->GetComponent<TextLabel>()) {
      label->text = gamesPlayed + " " + std::to_string(played);
      if (portrait) {
        label->fontSize = 18;
        if (auto* rt = count->GetComponent<RectTransform>()) rt->SetAnchoredPosition(rt->anchoredPosition() + Vec2{0, 4});
      }
    }
  }
}

void ShapesScene::UpdateControllsSize() {
  Engine& engine = node().engine();
  const bool landscape = engine.screenWidth() > engine.screenHeight();
  menus::ScaleBackButton(engine, backButton);
  // The test is for wider than high, so a square screen gets the 250 cells.
  if (auto* grid = content ? content->GetComponent<GridLayout>() : nullptr)
    grid->cellSize = landscape ? Vec2{185, 185} : Vec2{250, 250};
}

FrameTask ShapesScene::ShowBack() {
  // Puts the scroll restore after Start, which has by then filled the grid and set its cell size;
  // the position is a fraction of the content's height.
  co_await WaitSeconds(0.01f);
  if (scrollRect)
    scrollRect->SetVerticalNormalizedPosition(
        Preferences::GetFloat(PrefKeys::SCROLL_POSITION, PrefKeys::SCROLL_POSITION_DEFAULT));
  if (!backButton) co_return;
  Vec3 p = backButton->position();
  TaskHandle slide = StartTask(UIHelpers::MoveTo(backButton, Vec3(p.x, 0, p.z), 0.5f));
  // Waiting here keeps this task running until the slide is over, so showCorotine2 covers the
  // whole intro of the button.
  co_await slide;
}

void ShapesScene::ShowDealChoice() {
  if (dealKindLabel)
    dealKindLabel->text =
        Strings::Get(DealChoice::Kind() == DealKind::Fresh ? "deal_kind_fresh" : "deal_kind_layout");
  if (dealEntryLabel) {
    if (typed_.empty() && !entryFocused_)
      dealEntryLabel->text = Strings::Get("deal_entry_hint");
    else
      dealEntryLabel->text = typed_ + (entryFocused_ ? "_" : "");
  }
}

void ShapesScene::OnDealKind() {
  EventManager::Sound("touch");
  DealChoice::SetKind(DealChoice::Kind() == DealKind::Fresh ? DealKind::Layout : DealKind::Fresh);
  ShowDealChoice();
}

bool ShapesScene::TypeDigits(std::string_view text) {
  bool changed = false;
  for (char c : text)
    if (c >= '0' && c <= '9' && typed_.size() < kDealNumberDigits && !(typed_.empty() && c == '0')) {
      typed_ += c;
      changed = true;
    }
  return changed;
}

void ShapesScene::OnDealEntry() {
  EventManager::Sound("touch");
  if (HasSystemTextPrompt()) {
    // In a browser the page's prompt asks: a canvas cannot bring up a phone's keyboard.
    if (const auto answer = SystemTextPrompt(Strings::Get("deal_entry"), typed_)) {
      typed_.clear();
      TypeDigits(*answer);
    }
    ShowDealChoice();
    return;
  }
  entryFocused_ = true;
  Input::WantTextInput(true);
  ShowDealChoice();
}

void ShapesScene::Update() {
  // Digits are the field's wherever the focus is: nothing else on this screen takes typing.
  bool changed = TypeDigits(Input::textInput());
  if (Input::GetKeyDown(Key::Backspace) && !typed_.empty()) {
    typed_.pop_back();
    changed = true;
  }
  if (entryFocused_ && Input::GetKeyDown(Key::Enter)) {
    entryFocused_ = false;
    Input::WantTextInput(false);
    changed = true;
  }
  if (changed) ShowDealChoice();
  if (Input::GetBackKeyDown()) OnBack();
  if (menus::Turned(orientation)) {
    menus::StopIntro(tasks(), {&showCorotine2});
    UpdateControllsSize();
    menus::PlaceBackButton(node().engine(), backButton);
  }
}

void ShapesScene::OnBack() {
  EventManager::Sound("touch");
  FrameTask sequence = UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("MainScene", 0)));
  StartTask(std::move(sequence));
}

void ShapesScene::OnThumbClickListener(const std::string& name) {
  EventManager::Sound("touch");
  if (scrollRect) Preferences::SetFloat(PrefKeys::SCROLL_POSITION, scrollRect->verticalNormalizedPosition());
  Preferences::SetString(PrefKeys::SHAPE, std::string(PrefKeys::SHAPE_PREFIX) + name);
  Preferences::Save();
  DailyPlay::Set(std::nullopt);  // a layout picked is played, not a daily deal
  DealChoice::SetTyped(typed_.empty() ? std::nullopt : std::optional<std::uint32_t>(std::stoul(typed_)));
  Input::WantTextInput(false);
  Analytics::Send("SHAPE_SELECT", {{"id", name}});
  FrameTask sequence = UIHelpers::Sequence(
      this, UIHelpers::Actions(UIHelpers::FadeTo(fade, 0, 1, 0.2f), UIHelpers::RunSceneWithDelay("GameScene", 0)));
  StartTask(std::move(sequence));
}

void ShapesScene::OnDisable() {
  Input::WantTextInput(false);
  for (Node* thumb : node().engine().FindAllWithTag("Thumb"))
    if (auto* button = thumb->GetComponent<Button>()) button->onClick.RemoveAllListeners();
}

}  // namespace jade
