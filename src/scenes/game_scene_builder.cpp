#include "scenes/game_scene_builder.h"

#include <functional>
#include <string>
#include <string_view>

#include "game/board_status.h"
#include "game/demo_driver.h"
#include "game/game_scene.h"
#include "game/help_layout.h"
#include "game/play_layout.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/play_on_enable.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "scenes/app_options.h"
#include "text/strings.h"

namespace jade {

namespace {

constexpr Color kCream{1.0f, 0.97f, 0.88f, 1};
constexpr Color kInk{0.11f, 0.31f, 0.24f, 1};  // headings on the cream panels
constexpr Color kBrown{0.33f, 0.23f, 0.12f, 1};  // body text on the cream panels
constexpr Color kNoticeBack{0.04f, 0.13f, 0.1f, 0.94f};  // covers the box where it lies over it

// Sizes in canvas units (the UI art is drawn at twice these).
constexpr Vec2 kPauseSize{150, 150};
constexpr Vec2 kSoundPanelSize{500, 180};
constexpr Vec2 kFinishSize{460, 360};
constexpr int kDealNumberFont = 16;
constexpr Vec2 kRateSize{450, 280};
constexpr Vec2 kConfirmSize{450, 220};
constexpr Vec2 kRibbonSize{300, 96};
constexpr Vec2 kLayoutErrorSize{600, 140};  // two lines at 480 px wide
// The caption of a text button keeps kCaptionInset from either end; the longest of the five
// languages (the Russian "continue") must still fit on one line.
constexpr Vec2 kTextButtonSize{196, 55};
constexpr float kCaptionInset = 6;
constexpr int kCaptionFont = 24;
constexpr Vec2 kSliderSize{240, 36};  // the hit area; the track is thinner
constexpr float kTrackHeight = 16;
constexpr float kHandleSize = 36;

// The box in its own units: a landed tile has local scale 84, so its face is 0.82 x 1 times 84.
// The box picture (520 x 320 px at 200 px a unit) at local scale 100 is 260 x 160 units, a little
// under twice the width of the pair, which stands on its green floor with faces touching.
constexpr float kBoxImageScale = 100;
constexpr float kBoxImageWidth = 520.0f / 200.0f * kBoxImageScale;
constexpr float kBoxTileScale = 84;
constexpr Vec3 kBoxPoint{0.41f * kBoxTileScale, 10, 0};
constexpr int kBoxSortingOrder = 850;  // under the landed pair (900, 901)
constexpr int kBoxParticlesOrder = 950;

Node* Widget(Engine& e, const char* name, Node* parent, Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 position = {}) {
  NodePtr n = e.CreateNode(name, parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->pivot = pivot;
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(position);
  return n.get();
}

Node* Stretched(Engine& e, const char* name, Node* parent) {
  NodePtr n = e.CreateNode(name, parent);
  n->AddComponent<RectTransform>()->Stretch();
  return n.get();
}

Image* AddImage(Node* n, std::string_view sprite, bool raycastTarget = true) {
  auto* img = n->AddComponent<Image>();
  if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
  img->raycastTarget = raycastTarget;
  return img;
}

TextLabel* AddLabel(Node* n, int fontSize, Color color, bool bold = false,
                    TextLabel::Align align = TextLabel::Align::Center) {
  auto* l = n->AddComponent<TextLabel>();
  l->fontSize = fontSize;
  l->color = color;
  l->bold = bold;
  l->align = align;
  return l;
}

// A round HUD button; the layout sizes and places it.
RectTransform* RoundButton(Engine& e, const char* name, Node* hud, std::string_view sprite, std::function<void()> onClick) {
  Node* n = Widget(e, name, hud, {0, 1}, {0.5f, 0.5f}, {HudMetrics::kButton, HudMetrics::kButton});
  AddImage(n, sprite)->preserveAspect = true;
  n->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
  return n->GetComponent<RectTransform>();
}

// A dialog button with its caption on a child the controller finds by name.
Node* TextButton(Engine& e, const char* name, const char* labelName, Node* dialog, Vec2 position,
                 std::function<void()> onClick) {
  Node* n = Widget(e, name, dialog, {0.5f, 0.5f}, {0.5f, 0.5f}, kTextButtonSize, position);
  AddImage(n, "UI/Buttons/button");
  n->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
  Node* label = Stretched(e, labelName, n);
  label->GetComponent<RectTransform>()->Stretch(kCaptionInset, 0, kCaptionInset, 0);
  AddLabel(label, kCaptionFont, kCream, true);
  return n;
}

void VolumeRow(Engine& e, const char* sliderName, const char* labelName, Node* panel, float y,
               std::function<void()> onChange) {
  // Tall enough for two lines: most languages' captions wrap in the width beside the slider.
  AddLabel(Widget(e, labelName, panel, {0, 0}, {0, 0.5f}, {180, 58}, {36, y}), 24, kBrown, false,
           TextLabel::Align::Left);

  Node* s = Widget(e, sliderName, panel, {0, 0}, {0, 0.5f}, kSliderSize, {226, y});
  AddImage(s, "")->color = {1, 1, 1, 0};  // an invisible hit area taller than the track
  auto* slider = s->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 1;
  slider->onValueChanged.push_back([onChange = std::move(onChange)](float) { onChange(); });

  Node* track = Widget(e, (std::string(sliderName) + "Track").c_str(), s, {0, 0.5f}, {0, 0.5f}, {0, kTrackHeight});
  {
    auto* rt = track->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0.5f};
    rt->anchorMax = {1, 0.5f};
    rt->SetAnchoredPosition({0, 0});
  }
  AddImage(track, "UI/Slider/track", false);

  Node* fill = Widget(e, (std::string(sliderName) + "Fill").c_str(), track, {0, 0}, {0, 0.5f}, {0, 0});
  {
    auto* rt = fill->GetComponent<RectTransform>();
    rt->anchorMax = {slider->normalizedValue(), 1};
    rt->SetAnchoredPosition({0, 0});
    slider->fillRect = rt;
  }
  AddImage(fill, "UI/Slider/fill", false);

  Node* handle = Widget(e, (std::string(sliderName) + "Handle").c_str(), s, {0, 0.5f}, {0.5f, 0.5f},
                        {kHandleSize, kHandleSize});
  AddImage(handle, "UI/Slider/handle");
  slider->handleRect = handle->GetComponent<RectTransform>();
  slider->SyncVisuals();
}

// How a particle burst looks and moves, for AddParticles.
struct ParticleLook {
  std::string_view sprite;
  Color color;
  int burstCount;
  float lifetime, speed, startSize, endSize;
  float gravity = 0;
  bool loop = false;  // a new burst as soon as the last particle of the previous one is gone
};

ParticleSystem* AddParticles(Node* n, const ParticleLook& look) {
  auto* ps = n->AddComponent<ParticleSystem>();
  ps->sprite = Resources::LoadSprite(look.sprite);
  ps->color = look.color;
  ps->burstCount = look.burstCount;
  ps->lifetime = look.lifetime;
  ps->speed = look.speed;
  ps->startSize = look.startSize;
  ps->endSize = look.endSize;
  ps->gravity = look.gravity;
  ps->loop = look.loop;
  return ps;
}

void BuildBackground(Engine& e, GameScene* game) {
  // A canvas drawn under the world, the theme picture repeated over the screen.
  NodePtr backCanvas = e.CreateNode("BackgroundCanvas");
  {
    auto* c = backCanvas->AddComponent<Canvas>();
    c->sortOrder = -100;
    c->behindWorld = true;
  }
  game->background = Stretched(e, "background", backCanvas.get());
  AddImage(game->background, "", false)->type = Image::Type::Tiled;
}

// What the other builders and the layout need of the HUD.
struct Hud {
  Node* node = nullptr;
  Canvas* canvas = nullptr;
  HudLayout::Items items;
  std::vector<HudLayout::ScaledLabel> scaledLabels;
  Node* boxSlot = nullptr;
  BoardStatus* status = nullptr;
};

// A counter of the HUD: its caption over its number; returns the number's label.
TextLabel* Counter(Engine& e, Hud& hud, const char* name, const char* captionId, HudItem which, RectTransform*& item) {
  Node* n = Widget(e, name, hud.node, {1, 0}, {0.5f, 0.5f}, HudMetrics::kCounter);
  item = n->GetComponent<RectTransform>();
  const std::string base(name);
  Node* caption = Stretched(e, (base + "Caption").c_str(), n);
  {
    auto* rt = caption->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0.6f};
  }
  TextLabel* label = AddLabel(caption, HudMetrics::kCaptionFont, kCream);
  label->text = Strings::Get(captionId);
  hud.scaledLabels.push_back({label, HudMetrics::kCaptionFont, which});
  Node* count = Stretched(e, (base + "Count").c_str(), n);
  count->GetComponent<RectTransform>()->anchorMax = {1, 0.6f};
  TextLabel* number = AddLabel(count, HudMetrics::kCountFont, BoardStatus::kCountColor, true);
  hud.scaledLabels.push_back({number, HudMetrics::kCountFont, which});
  return number;
}

// The counters, the undo button and the notice that the board can no longer be cleared with its
// button; the status keeps them up to date.
void BuildStatus(Engine& e, GameScene* game, Hud& hud) {
  HudLayout::Items& items = hud.items;
  items.undo = RoundButton(e, "ButtonUndo", hud.node, "UI/Buttons/undo", [game] { game->OnUndo(); });
  auto* status = hud.node->AddComponent<BoardStatus>();
  status->game = game;
  status->undoIcon = items.undo->node().GetComponent<Image>();
  items.redo = RoundButton(e, "ButtonRedo", hud.node, "UI/Buttons/redo", [game] { game->OnRedo(); });
  status->redoIcon = items.redo->node().GetComponent<Image>();
  status->tilesCount = Counter(e, hud, "TilesLeft", "tiles_left", HudItem::TilesLeft, items.tilesLeft);
  status->movesCount = Counter(e, hud, "MovesLeft", "moves_left", HudItem::MovesLeft, items.movesLeft);

  Node* notice = Widget(e, "BoardNotice", hud.node, {0, 0}, {0.5f, 0.5f}, HudMetrics::kNoticeColumn);
  AddImage(notice, "UI/fade", false)->color = kNoticeBack;
  {
    Node* label = Stretched(e, "BoardNoticeLabel", notice);
    label->GetComponent<RectTransform>()->Stretch(6, 2, 6, 2);
    TextLabel* text = AddLabel(label, HudMetrics::kNoticeFont, kCream);
    text->text = Strings::Get("board_stuck");
    hud.scaledLabels.push_back({text, HudMetrics::kNoticeFont, HudItem::Notice});
  }
  notice->SetActive(false);
  items.notice = notice->GetComponent<RectTransform>();
  status->notice = notice;

  Node* offer = Widget(e, "ButtonUndoToClearable", hud.node, {0, 0}, {0.5f, 0.5f}, HudMetrics::kOfferColumn);
  AddImage(offer, "UI/Buttons/button");
  offer->AddComponent<Button>()->onClick.AddListener([status] { status->OnUndoToClearable(); });
  {
    Node* label = Stretched(e, "ButtonUndoToClearableLabel", offer);
    label->GetComponent<RectTransform>()->Stretch(kCaptionInset, 3, kCaptionInset, 3);
    TextLabel* text = AddLabel(label, HudMetrics::kOfferFont, kCream, true);
    text->text = Strings::Get("undo_to_clearable");
    hud.scaledLabels.push_back({text, HudMetrics::kOfferFont, HudItem::Offer});
  }
  offer->SetActive(false);
  items.offer = offer->GetComponent<RectTransform>();
  status->offer = offer;
  hud.status = status;
}

// The HUD canvas with the buttons, timer and the box's slot along the edges, the layout error
// over the board, and the fade over all of them. The dialogs follow as later children, so they
// show on top of the fade.
Hud BuildHud(Engine& e, GameScene* game) {
  Hud hud;
  NodePtr root = e.CreateNode("HUD");
  hud.node = root.get();
  hud.canvas = root->AddComponent<Canvas>();
  HudLayout::Items& items = hud.items;
  {
    Node* timer = Widget(e, "Timer", hud.node, {1, 1}, {0.5f, 0.5f}, HudMetrics::kTimer);
    game->timerLabel = AddLabel(timer, HudMetrics::kTimerFont, kCream, true);
    game->timerLabel->text = GameScene::TimeText(0);
    items.timer = timer->GetComponent<RectTransform>();
    // A fresh deal's number, just under the time: in the gap over the first button of a column,
    // in the room a row leaves under the timer. The controller shows it.
    Node* deal = Stretched(e, "DealNumber", timer);
    {
      auto* rt = deal->GetComponent<RectTransform>();
      rt->anchorMin = {-0.2f, -HudMetrics::kGap / HudMetrics::kTimer.y};
      rt->anchorMax = {1.2f, 0};
    }
    hud.scaledLabels.push_back({AddLabel(deal, kDealNumberFont, kCream), kDealNumberFont, HudItem::Timer});
    deal->SetActive(false);
  }
  items.main = RoundButton(e, "ButtonMain", hud.node, "UI/Buttons/main", [game] { game->OnMain(); });
  items.pause = RoundButton(e, "ButtonPause", hud.node, "UI/Buttons/pause", [game] { game->OnPause(); });
  items.sound = RoundButton(e, "ButtonSound", hud.node, "UI/Buttons/sound", [game] { game->OnSound(); });
  items.fog = RoundButton(e, "ButtonFog", hud.node, "UI/Buttons/fog", [game] { game->OnFogging(); });
  items.hint = RoundButton(e, "ButtonHint", hud.node, "UI/Buttons/hint", [game] { game->OnHint(); });
  items.shuffle = RoundButton(e, "ButtonShuffle", hud.node, "UI/Buttons/shuffle", [game] { game->OnShuffle(); });
  items.zoomIn = RoundButton(e, "ButtonZoomIn", hud.node, "UI/Buttons/zoom_in", [game] { game->OnZoomIn(); });
  items.zoomOut = RoundButton(e, "ButtonZoomOut", hud.node, "UI/Buttons/zoom_out", [game] { game->OnZooOut(); });
  items.help = RoundButton(e, "ButtonHelp", hud.node, "UI/Buttons/help", [game] { game->OnHelp(); });
  hud.boxSlot = Widget(e, "BoxSlot", hud.node, {0, 0}, {0.5f, 0.5f}, HudMetrics::kBoxSlot);
  items.boxSlot = hud.boxSlot->GetComponent<RectTransform>();
  BuildStatus(e, game, hud);

  {
    // Said over the empty board when the layout cannot be built; the controller shows it. Under
    // the fade, so the pause and the dialogs still cover it.
    Node* panel = Widget(e, "LayoutError", hud.node, {0.5f, 0.5f}, {0.5f, 0.5f}, kLayoutErrorSize);
    AddImage(panel, "UI/fade", false)->color = {0, 0, 0, 0.55f};
    Node* label = Widget(e, "LayoutErrorLabel", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, kLayoutErrorSize - Vec2{40, 20});
    AddLabel(label, 34, kCream, true);
    panel->SetActive(false);
  }

  {
    Node* fade = Stretched(e, "fade", hud.node);
    game->fade = AddImage(fade, "UI/fade", false);
    game->fade->color = {0, 0, 0, 1};  // the start-up fades it out
  }
  return hud;
}

// What shows over the fade: the pause sign, the sound panel, the finish dialog and the rate
// prompt. Returns the rate prompt's "not now" button.
Node* BuildDialogs(Engine& e, GameScene* game, Node* hud) {
  game->pauseLabel = Widget(e, "pauseLabel", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, kPauseSize);
  AddImage(game->pauseLabel, "UI/Panels/pause", false);

  // Sound panel: slides up from the bottom edge.
  game->soundPanel = Widget(e, "soundPanel", hud, {0.5f, 0}, {0.5f, 0}, kSoundPanelSize);
  AddImage(game->soundPanel, "UI/Panels/sound_panel");
  VolumeRow(e, "SoundSlider", "SoundLabel", game->soundPanel, 116, [game] { game->OnSoundSlider(); });
  VolumeRow(e, "MusicSlider", "MusicLabel", game->soundPanel, 56, [game] { game->OnMusicSlider(); });

  // Finish dialog: the stars come first so the texts stay readable over them.
  game->finishDialog = Widget(e, "finishDialog", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, kFinishSize);
  AddImage(game->finishDialog, "UI/Panels/finish_dialog");
  {
    // Bursts from the ribbon, over and over while the dialog is up.
    Node* stars = Widget(e, "starsParticles", game->finishDialog, {0.5f, 1}, {0.5f, 0.5f}, {0, 0});
    AddParticles(stars, {.sprite = "UI/Particles/star",
                         .color = {1, 0.86f, 0.4f, 1},
                         .burstCount = 20,
                         .lifetime = 1.0f,
                         .speed = 300,
                         .startSize = 40,
                         .endSize = 18,
                         .gravity = 420,
                         .loop = true});
    stars->AddComponent<PlayOnEnable>();
    game->starsParticles = stars;
  }
  game->finishDialogRibbon = Widget(e, "finishDialogRibbon", game->finishDialog, {0.5f, 1}, {0.5f, 0.5f}, kRibbonSize);
  AddImage(game->finishDialogRibbon, "UI/Panels/ribbon", false);
  {
    struct Line {
      float y, height;
      int font;
      Color color;
      bool bold;
    };
    const Line lines[4] = {{106, 50, 38, kInk, true}, {54, 36, 26, kBrown, false}, {16, 36, 26, kBrown, false},
                           {-22, 36, 26, kBrown, false}};
    for (size_t i = 0; i < 4; ++i) {
      const std::string name = "finishDialogLabel" + std::to_string(i);
      Node* n = Widget(e, name.c_str(), game->finishDialog, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, lines[i].height},
                       {0, lines[i].y});
      game->finishDialogLabels[i] = AddLabel(n, lines[i].font, lines[i].color, lines[i].bold);
    }
  }
  {
    // A fresh deal's number, between the results and the buttons; the controller shows it.
    Node* deal = Widget(e, "finishDialogDeal", game->finishDialog, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 26}, {0, -54});
    AddLabel(deal, 20, kBrown);
    deal->SetActive(false);
  }
  TextButton(e, "ButtonContinue", "ButtonContinueLabel", game->finishDialog, {-106, -100}, [game] { game->OnContinue(); });
  TextButton(e, "ButtonReplay", "ButtonReplayLabel", game->finishDialog, {106, -100}, [game] { game->OnReplay(); });

  // The question before N or R throws a game with pairs taken off away; the rate prompt's panel.
  game->confirmDialog = Widget(e, "confirmDialog", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, kConfirmSize);
  AddImage(game->confirmDialog, "UI/Panels/rate_dialog");
  AddLabel(Widget(e, "ConfirmMessageLabel", game->confirmDialog, {0.5f, 0.5f}, {0.5f, 0.5f}, {380, 80}, {0, 36}), 26,
           kBrown);
  TextButton(e, "ButtonConfirmYes", "ButtonConfirmYesLabel", game->confirmDialog, {-104, -52},
             [game] { game->OnConfirmYes(); });
  TextButton(e, "ButtonConfirmNo", "ButtonConfirmNoLabel", game->confirmDialog, {104, -52},
             [game] { game->OnConfirmNo(); });

  // Rate prompt.
  game->rateDialog = Widget(e, "rateDialog", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, kRateSize);
  AddImage(game->rateDialog, "UI/Panels/rate_dialog");
  AddLabel(Widget(e, "RateMessageLabel", game->rateDialog, {0.5f, 0.5f}, {0.5f, 0.5f}, {360, 110}, {0, 40}), 24, kBrown);
  TextButton(e, "ButtonRateYes", "ButtonRateYesLabel", game->rateDialog, {-104, -62}, [game] { game->OnRateYes(); });
  return TextButton(e, "ButtonRateNo", "ButtonRateNoLabel", game->rateDialog, {104, -62}, [game] { game->OnRateNo(); });
}

// The help card, over everything else: a title, the rules, the keys beside what they do, and how
// to close it. Texts come from the string table when it opens.
void BuildHelp(Engine& e, GameScene* game, Node* hud) {
  Node* card = Widget(e, "helpOverlay", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, kTallHelp.size);
  AddImage(card, "UI/Panels/help_dialog");
  size_t i = 0;
  auto text = [&](int font, Color color, bool bold, TextLabel::Align align) {
    const HelpPlace& p = kTallHelp.places[i++];
    AddLabel(Widget(e, std::string(p.name).c_str(), card, {0.5f, 0.5f}, {0.5f, 0.5f}, p.size, p.at), font, color, bold,
             align);
  };
  text(30, kInk, true, TextLabel::Align::Center);
  text(18, kBrown, false, TextLabel::Align::Left);
  text(18, kInk, true, TextLabel::Align::Right);
  text(18, kBrown, false, TextLabel::Align::Left);
  text(16, kInk, false, TextLabel::Align::Center);
  game->helpOverlay = card;
}

// Places the HUD's items now; the layout follows the screen and the dealt board from then on.
void LayOutHud(const Hud& hud, const GameScene* game) {
  auto* layout = hud.node->AddComponent<HudLayout>();
  layout->canvas = hud.canvas;
  layout->game = game;
  layout->items = hud.items;
  layout->scaledLabels = hud.scaledLabels;
  layout->Apply();
}

// The box, in the world: it follows its HUD slot, so it keeps its place on screen whatever the
// camera does. Landed tiles become its children.
void BuildBox(Engine& e, GameScene* game, Node* slot) {
  NodePtr box = e.CreateNode("box");
  game->box = box.get();
  {
    NodePtr image = e.CreateNode("boxImage", box.get());
    image->SetLocalScale({kBoxImageScale, kBoxImageScale, 1});
    auto* r = image->AddComponent<SpriteRenderer>();
    r->sprite = Resources::LoadSprite("UI/Box/box");
    r->sortingOrder = kBoxSortingOrder;
  }
  game->boxPoint1 = e.CreateNode("boxPoint1", box.get()).get();
  game->boxPoint1->SetLocalPosition({-kBoxPoint.x, kBoxPoint.y, 0});
  game->boxPoint2 = e.CreateNode("boxPoint2", box.get()).get();
  game->boxPoint2->SetLocalPosition(kBoxPoint);
  {
    // Particles move in the box's units, so the puff keeps its size on screen with the box.
    NodePtr puff = e.CreateNode("boxParticles", box.get());
    puff->SetLocalPosition({0, kBoxPoint.y, 0});
    game->boxParticles = AddParticles(puff.get(), {.sprite = "UI/Particles/puff",
                                                   .color = {1, 0.96f, 0.86f, 0.85f},
                                                   .burstCount = 14,
                                                   .lifetime = 0.5f,
                                                   .speed = 110,
                                                   .startSize = 34,
                                                   .endSize = 70});
    game->boxParticles->sortingOrder = kBoxParticlesOrder;
  }
  auto* anchor = box->AddComponent<BoxAnchor>();
  anchor->slot = slot;
  anchor->imageWidth = kBoxImageWidth;
  anchor->Apply();
}

}  // namespace

void BuildGameScene(Engine& e) {
  // The controller first, so its frame step runs before the layout's: a refit of the camera on a
  // turn of the screen is then measured in the same frame.
  NodePtr controller = e.CreateNode("GameScene");
  auto* game = controller->AddComponent<GameScene>();

  NodePtr camNode = e.CreateNode("Main Camera");
  camNode->tag = "MainCamera";
  camNode->SetPosition({0, 0, -10});
  camNode->AddComponent<Camera>()->background = {0.06f, 0.2f, 0.14f, 1};

  BuildBackground(e, game);
  const Hud hud = BuildHud(e, game);
  Node* rateNo = BuildDialogs(e, game, hud.node);
  BuildHelp(e, game, hud.node);
  // After the dialogs: the layout's first pass lays out every rectangle under the canvas.
  LayOutHud(hud, game);
  BuildBox(e, game, hud.boxSlot);

  if (AppOptions::demo) {
    game->attractMode = true;
    auto* demo = controller->AddComponent<DemoDriver>();
    demo->game = game;
    demo->hintButton = &hud.items.hint->node();
    demo->rateNoButton = rateNo;
  }
}

}  // namespace jade
