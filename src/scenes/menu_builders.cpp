#include "scenes/menu_builders.h"

#include <functional>
#include <string>
#include <string_view>

#include "menus/main_scene.h"
#include "menus/name_entry.h"
#include "menus/shapes_scene.h"
#include "menus/stats_scene.h"
#include "menus/themes_scene.h"
#include "menus/tiles_scene.h"
#include "services/app_identity.h"
#include "engine/back_layer.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"
#include "scenes/services.h"
#include "scenes/sound_manager_builder.h"
#include "text/strings.h"

namespace jade {

namespace {

constexpr Color kCream{1.0f, 0.97f, 0.88f, 1};
constexpr Color kShade{0.05f, 0.12f, 0.09f, 0.22f};  // panels laid over the background
constexpr Color kTextShadow{0, 0, 0, 0.3f};

// Canvas references: the row of each screen (its thumbnails and gaps) plus a margin fits the
// width, in portrait and landscape alike.
constexpr Vec2 kMenuReference{860, 720};
constexpr Vec2 kThemesReference{980, 720};

constexpr Vec2 kMenuThumb{240, 300};  // picture on top, title plate below
constexpr float kMenuPicture = 240;
constexpr Vec2 kDailyEntry{380, 100};  // two fit side by side in the reference width
constexpr Vec2 kDailyName{380, 80};  // a finger's height at a phone's width; the line in its middle
constexpr Vec2 kNameBox{620, 250};
constexpr Vec2 kNameButton{200, 64};
constexpr Vec2 kStatsEntry{300, 100};  // beside the daily deal's
constexpr Vec2 kStatsRow{540, 238};    // the statistics screen's row as it is laid out inside
constexpr Vec2 kTilesThumb{240, 200};  // the tile-set pictures' aspect
constexpr Vec2 kThemesThumb{150, 150};
constexpr Vec2 kShapeCell{185, 185};
constexpr Vec2 kBackButton{260, 100};
constexpr Vec2 kDealPlate{270, 76};  // two beside the back button in the reference width  // hit area; the plate inside leaves room below it
// The frame's line runs at 11 % from the edges of its picture, a little outside the thumbnail.
constexpr float kFrameInset = 0.11f;
constexpr float kFrameGap = 12;

// Returns a raw pointer while the local NodePtr goes away, so the node tree has to keep the node
// alive; callers must not hold the pointer longer than that. Where the two anchors differ on an
// axis, size on that axis is added to the span between them instead of being the full extent.
Node* Widget(Engine& e, std::string name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
             Vec2 position) {
  NodePtr n = e.CreateNode(std::move(name), parent);
  auto* rt = n->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(position);
  return n.get();
}

// With both anchors on one point, size is the widget's full width and height.
Node* Widget(Engine& e, std::string name, Node* parent, Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 position = {}) {
  return Widget(e, std::move(name), parent, anchor, anchor, pivot, size, position);
}

// The four numbers are insets from the parent's edges, in the order left, bottom, right, top.
Node* Stretched(Engine& e, std::string name, Node* parent, float left = 0, float bottom = 0, float right = 0,
                float top = 0) {
  NodePtr n = e.CreateNode(std::move(name), parent);
  n->AddComponent<RectTransform>()->Stretch(left, bottom, right, top);
  return n.get();
}

// An empty sprite name skips the load and leaves the image without a picture, for plain coloured
// panels, hit areas and pictures chosen later.
Image* AddImage(Node* n, std::string_view sprite, bool raycastTarget) {
  auto* img = n->AddComponent<Image>();
  if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
  img->raycastTarget = raycastTarget;
  return img;
}

TextLabel* AddLabel(Node* n, int fontSize, Color color, bool bold) {
  auto* l = n->AddComponent<TextLabel>();
  l->fontSize = fontSize;
  l->color = color;
  l->bold = bold;
  return l;
}

// An image that only catches the pointer: it is never drawn.
Image* HitArea(Node* n) {
  Image* img = AddImage(n, "", true);
  img->color = {1, 1, 1, 0};
  return img;
}

// Lays the canvas out at once with the current screen size, so widgets are added under a canvas
// that already has its scale.
Node* MakeCanvas(Engine& e, Vec2 reference) {
  NodePtr n = e.CreateNode("Canvas");
  auto* canvas = n->AddComponent<Canvas>();
  canvas->referenceResolution = reference;
  canvas->Layout(e.screenWidth(), e.screenHeight());
  return n.get();
}

// The tile picture is not chosen here; the controller gets the node through its background field.
Node* Background(Engine& e, Node* canvas) {
  Node* n = Stretched(e, "Background", canvas);
  Image* img = AddImage(n, "", false);
  img->type = Image::Type::Tiled;  // the theme pictures are seamless tiles
  return n;
}

// Starts as opaque black, so the canvas stays covered until the alpha of the returned image is
// lowered.
Image* Fade(Engine& e, Node* canvas) {
  Node* n = Stretched(e, "Fade", canvas);
  Image* img = AddImage(n, "UI/fade", false);  // never blocks a tap
  img->color = {0, 0, 0, 1};
  return img;
}

// A heading at the top centre with a soft drop shadow under it.
void Heading(Engine& e, Node* canvas, const std::string& name, const std::string& text, int fontSize, float height,
             float fromTop) {
  // The shadow is made before the text so that the text lies over it; it sits 3 units right and 4
  // down.
  Node* shadow = Widget(e, name + "Shadow", canvas, {0.5f, 1}, {0.5f, 1}, {820, height}, {3, -fromTop - 4});
  AddLabel(shadow, fontSize, kTextShadow, true)->text = text;
  Node* n = Widget(e, name, canvas, {0.5f, 1}, {0.5f, 1}, {820, height}, {0, -fromTop});
  AddLabel(n, fontSize, kCream, true)->text = text;
}

// Bottom centre, at half the screen width; the picker slides it up from below at its start.
Node* BackButton(Engine& e, Node* canvas, std::function<void()> onClick) {
  Node* b = Widget(e, "BackButton", canvas, {0, 0}, {0.5f, 0}, kBackButton);
  // This position is in screen pixels, not canvas units: in a window 1600 wide, x is 800. The
  // pivot at the bottom centre puts the button's lower edge on the screen's edge.
  b->SetPosition({static_cast<float>(e.screenWidth()) * 0.5f, 0, 0});
  HitArea(b);
  b->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
  // Centred in the 100-unit hit area and raised by 6, the 70-unit plate leaves 15 + 6 = 21 units
  // below it and 15 - 6 = 9 above.
  Node* plate = Widget(e, "BackPlate", b, {0.5f, 0.5f}, {0.5f, 0.5f}, {230, 70}, {0, 6});
  AddImage(plate, "UI/Buttons/button", false);
  Node* icon = Widget(e, "BackIcon", plate, {0, 0.5f}, {0, 0.5f}, {54, 54}, {10, 0});
  AddImage(icon, "UI/Buttons/back", false);
  // The wider left inset makes way for the icon: it moves the label's middle (60 - 8) / 2 = 26
  // units right of the plate's.
  Node* label = Stretched(e, "BackLabel", plate, 60, 0, 8, 0);
  AddLabel(label, 32, kCream, true);
  return b;
}

// A row thumbnail: the picture itself is the button.
Node* RowThumb(Engine& e, Node* canvas, int i, std::string_view sprite, Vec2 size, std::function<void()> onClick) {
  Node* t = Widget(e, "Thumb" + std::to_string(i), canvas, {0, 0}, {0.5f, 0.5f}, size);
  // All thumbnails of a row start on the same spot, the screen centre; spreading them out is left
  // to the picker.
  t->SetPosition({static_cast<float>(e.screenWidth()) * 0.5f, static_cast<float>(e.screenHeight()) * 0.5f, 0});
  AddImage(t, sprite, true)->preserveAspect = true;
  t->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
  return t;
}

// Sizes the frame so that its line, 11 % in from each edge, runs kFrameGap outside the thumbnail.
// For a width of 240: (240 + 24) / 0.78 is about 338.5, the line lies about 37.2 in from each
// side, and 264 remain between the lines, 12 more than the thumbnail on either side.
Node* Border(Engine& e, Node* canvas, Vec2 thumb) {
  const Vec2 size{(thumb.x + 2 * kFrameGap) / (1 - 2 * kFrameInset), (thumb.y + 2 * kFrameGap) / (1 - 2 * kFrameInset)};
  Node* n = Widget(e, "Border", canvas, {0, 0}, {0.5f, 0.5f}, size);
  AddImage(n, "UI/Frame/selection", false);
  return n;
}

// Makes one parentless thumbnail for the template. The button gets no listener and the count label
// no text here; the user of the template has to supply both.
NodePtr BuildShapeThumb(Engine& e) {
  NodePtr n = e.CreateNode("ShapeThumb");
  n->tag = "Thumb";
  n->AddComponent<RectTransform>()->sizeDelta = kShapeCell;
  // The template's own picture stands in for a layout thumbnail that is missing.
  AddImage(n.get(), "UI/Menu/play", true)->preserveAspect = true;
  n->AddComponent<Button>();
  Node* count = Widget(e, "CountLabel", n.get(), {0.5f, 0}, {0.5f, 0}, {184, 30}, {0, 4});
  AddImage(count, "UI/Buttons/button", false)->color = {0.45f, 0.45f, 0.45f, 0.92f};
  AddLabel(count, 16, kCream, true);
  // A game in progress on the layout: the pause sign in the top right corner, no words needed.
  Node* mark = Widget(e, "ResumeMark", n.get(), {1, 1}, {1, 1}, {46, 46}, {-6, -6});
  AddImage(mark, "UI/Buttons/button", false)->color = {0.2f, 0.45f, 0.3f, 0.95f};
  Node* sign = Widget(e, "ResumeSign", mark, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 30});
  AddImage(sign, "UI/Buttons/pause", false);
  // Hidden by default, together with the sign, which is its child; it must be switched on for a
  // layout with a game in progress.
  mark->SetActive(false);
  return n;
}

// A scrolling list of cells in `view`: the view masks and scrolls `content`, which lays its
// children out in a grid, with a thin scrollbar on the right. `view`'s panel also catches drags
// that start between two cells.
std::pair<ScrollView*, Node*> ScrollingGrid(Engine& e, Node* view, Node* content, Vec2 cell, Vec2 spacing,
                                            float padding) {
  AddImage(view, "", true)->color = kShade;
  view->AddComponent<RectMask>();
  auto* scroll = view->AddComponent<ScrollView>();
  auto* grid = content->AddComponent<GridLayout>();
  grid->cellSize = cell;
  grid->spacing = spacing;
  grid->paddingLeft = grid->paddingRight = 8;
  grid->paddingTop = grid->paddingBottom = padding;
  scroll->content = content->GetComponent<RectTransform>();

  Node* bar = Widget(e, "Scrollbar", view, {1, 0}, {1, 1}, {1, 0.5f}, {12, -28}, {-5, 0});
  AddImage(bar, "", true)->color = {0, 0, 0, 0.25f};
  auto* scrollbar = bar->AddComponent<Scrollbar>();
  Node* handle = Widget(e, "Handle", bar, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  AddImage(handle, "", true)->color = {kCream.r, kCream.g, kCream.b, 0.85f};
  scrollbar->handleRect = handle->GetComponent<RectTransform>();
  scroll->verticalScrollbar = scrollbar;
  return {scroll, content};
}

// The name panel over the whole screen: a shade that catches every tap, a plate with the
// question, the name as typed, OK and Cancel.
NameEntry* BuildNameEntry(Engine& e, Node* controller, Node* canvas) {
  auto* entry = controller->AddComponent<NameEntry>();
  Node* panel = Stretched(e, "NameEntry", canvas);
  AddImage(panel, "", true)->color = {0, 0, 0, 0.55f};
  Node* box = Widget(e, "NameBox", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, kNameBox);
  AddImage(box, "UI/Buttons/button", false);
  AddLabel(Widget(e, "NameTitle", box, {0.5f, 1}, {0.5f, 1}, {kNameBox.x - 32, 50}, {0, -18}), 30, kCream, true)->text =
      Strings::Get("name_title");
  Node* well = Widget(e, "NameWell", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {kNameBox.x - 60, 58}, {0, 8});
  AddImage(well, "", false)->color = {0.05f, 0.12f, 0.09f, 0.6f};
  entry->field = AddLabel(Stretched(e, "NameField", well, 12, 0, 12, 0), 32, kCream, false);
  auto button = [&](const std::string& nodeName, const char* text, float x, std::function<void()> onClick) {
    Node* b = Widget(e, nodeName, box, {0.5f, 0}, {0.5f, 0}, kNameButton, {x, 16});
    HitArea(b);
    b->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
    AddImage(Stretched(e, nodeName + "Plate", b), "UI/Buttons/button", false);
    AddLabel(Stretched(e, nodeName + "Label", b), 28, kCream, true)->text = Strings::Get(text);
  };
  button("NameOk", "name_ok", -(kNameButton.x * 0.5f + 12), [entry] { entry->Confirm(); });
  button("NameCancel", "name_cancel", kNameButton.x * 0.5f + 12, [entry] { entry->Cancel(); });
  entry->panel = panel;
  panel->SetActive(false);
  // Escape and the back key cancel it, before the menu would take them to quit.
  auto* back = controller->AddComponent<BackLayer>();
  back->up = [entry] { return entry->open(); };
  back->close = [entry] { entry->Cancel(); };
  return entry;
}

// A layout's row on the statistics screen: its number and picture, the games played and cleared,
// and the five best times. Everything sits on "Body", which the screen scales to its cell.
NodePtr BuildStatsRow(Engine& e) {
  NodePtr n = e.CreateNode("StatsRow");
  n->AddComponent<RectTransform>()->sizeDelta = kStatsRow;
  AddImage(n.get(), "", false)->color = {0, 0, 0, 0.28f};
  Node* body = Widget(e, "Body", n.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, kStatsRow);
  auto line = [&](const char* name, Vec2 at, Vec2 size, int fontSize, bool bold) {
    TextLabel* l = AddLabel(Widget(e, name, body, {0, 1}, {0, 1}, size, at), fontSize, kCream, bold);
    l->align = TextLabel::Align::Left;
    return l;
  };
  constexpr float kLeft = 14, kRight = 200, kRightWidth = kStatsRow.x - kRight - 10;
  line("Title", {kLeft, -6}, {kStatsRow.x - 2 * kLeft, 36}, 26, true);
  Node* thumb = Widget(e, "Thumb", body, {0, 1}, {0, 1}, {100, 100}, {kLeft + 30, -46});
  AddImage(thumb, "UI/Menu/play", false)->preserveAspect = true;
  line("Played", {kLeft, -152}, {kRight - kLeft - 4, 30}, 22, false);
  line("Cleared", {kLeft, -184}, {kRight - kLeft - 4, 30}, 22, false);
  line("BestHeader", {kRight, -44}, {kRightWidth, 32}, 23, true);
  for (int i = 0; i < 5; ++i)
    line(("Best" + std::to_string(i)).c_str(), {kRight, -78 - 31 * static_cast<float>(i)}, {kRightWidth, 30}, 22,
         false);
  return n;
}

}  // namespace

void BuildMainScene(Engine& e) {
  // The app's first screen makes the services that outlive every scene; later loads of this
  // screen bring copies that remove themselves.
  CreateSoundManager(e);
  CreateSurvivingServices(e);
  NodePtr controller = e.CreateNode("MainScene");
  auto* menu = controller->AddComponent<MainScene>();

  Node* canvas = MakeCanvas(e, kMenuReference);
  menu->background = Background(e, canvas);
  Heading(e, canvas, "Logo", AppIdentity::kName, 72, 110, 36);

  static constexpr const char* kPictures[] = {"UI/Menu/play", "UI/Menu/tiles", "UI/Menu/themes"};
  for (int i = 0; i < 3; ++i) {
    Node* t = Widget(e, "Thumb" + std::to_string(i), canvas, {0, 0}, {0.5f, 0.5f}, kMenuThumb);
    HitArea(t);
    t->AddComponent<Button>()->onClick.AddListener([menu, i] { menu->OnThumb(i); });
    Node* picture = Widget(e, "Picture", t, {0.5f, 1}, {0.5f, 1}, {kMenuPicture, kMenuPicture});
    AddImage(picture, kPictures[i], false)->preserveAspect = true;
    Node* plate = Widget(e, "Plate", t, {0.5f, 0}, {0.5f, 0}, {210, 64});
    AddImage(plate, "UI/Buttons/button", false);
    Node* title = Stretched(e, "Title" + std::to_string(i + 1), plate, 6, 0, 6, 0);
    AddLabel(title, 34, kCream, true);
    menu->thumbs[static_cast<size_t>(i)] = t;
  }
  // The daily deal, under the row on the bottom edge: a plate with its name and a line with the
  // date and how it stands. Yesterday's, when offered, stands beside it.
  auto dailyEntry = [&](const std::string& name, bool yesterday) {
    Node* b = Widget(e, name, canvas, {0.5f, 0}, {0.5f, 0}, kDailyEntry, {0, 22});
    HitArea(b);
    b->AddComponent<Button>()->onClick.AddListener([menu, yesterday] { menu->OnDaily(yesterday); });
    AddImage(Stretched(e, name + "Plate", b), "UI/Buttons/button", false);
    AddLabel(Widget(e, name + "Title", b, {0.5f, 1}, {0.5f, 1}, {kDailyEntry.x - 24, 48}, {0, -8}), 30, kCream, true);
    AddLabel(Widget(e, name + "Status", b, {0.5f, 0}, {0.5f, 0}, {kDailyEntry.x - 24, 34}, {0, 10}), 24, kCream, false);
    return b;
  };
  menu->daily = dailyEntry("Daily", false);
  menu->dailyYesterday = dailyEntry("DailyYesterday", true);
  // The statistics, laid out with the daily entries (MainScene::PlaceEntries).
  Node* stats = Widget(e, "Stats", canvas, {0.5f, 0}, {0.5f, 0}, kStatsEntry, {0, 22});
  HitArea(stats);
  stats->AddComponent<Button>()->onClick.AddListener([menu] { menu->OnStats(); });
  AddImage(Stretched(e, "StatsPlate", stats), "UI/Buttons/button", false);
  AddLabel(Widget(e, "StatsTitle", stats, {0.5f, 1}, {0.5f, 1}, {kStatsEntry.x - 24, 48}, {0, -8}), 30, kCream, true);
  AddLabel(Widget(e, "StatsStatus", stats, {0.5f, 0}, {0.5f, 0}, {kStatsEntry.x - 24, 34}, {0, 10}), 24, kCream, false);
  menu->stats = stats;
  // Over today's entry, while a best-times board is set: the name it shows, a tap to change it.
  Node* name = Widget(e, "DailyName", canvas, {0.5f, 0}, {0.5f, 0}, kDailyName, {0, 22 + kDailyEntry.y});
  HitArea(name);
  name->AddComponent<Button>()->onClick.AddListener([menu] { menu->OnName(); });
  AddLabel(Stretched(e, "DailyNameLabel", name), 24, kCream, false);
  menu->dailyName = name;
  // The name panel goes over everything but the fade.
  menu->nameEntry = BuildNameEntry(e, controller.get(), canvas);
  menu->fade = Fade(e, canvas);
}

void BuildShapesScene(Engine& e) {
  NodePtr controller = e.CreateNode("ShapesScene");
  auto* picker = controller->AddComponent<ShapesScene>();
  picker->shapeThumbTemplate = "Templates/ShapeThumb";

  Node* canvas = MakeCanvas(e, kMenuReference);
  picker->background = Background(e, canvas);

  // The list fills the screen above the back button; its panel also catches drags that start
  // between two thumbnails.
  Node* view = Stretched(e, "ScrollView", canvas, 16, kBackButton.y + 10, 16, 16);
  auto [scroll, content] = ScrollingGrid(e, view, Widget(e, "Content", view, {0, 1}, {0.5f, 1}, {0, 0}), kShapeCell,
                                         {16, 16}, 14);

  // Beside the back button: the kind of deal new games get, and a deal number to play.
  auto plate = [&](const char* name, Vec2 anchor, Vec2 at, std::function<void()> onClick) {
    Node* b = Widget(e, name, canvas, anchor, anchor, kDealPlate, at);
    AddImage(b, "UI/Buttons/button", true);
    b->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
    return b;
  };
  Node* kind = plate("DealKind", {0, 0}, {16, 14}, [picker] { picker->OnDealKind(); });
  AddLabel(Stretched(e, "DealKindCaption", kind, 10, 38, 10, 4), 20, kCream, false)->text = Strings::Get("deal_kind");
  picker->dealKindLabel = AddLabel(Stretched(e, "DealKindLabel", kind, 10, 4, 10, 34), 22, kCream, true);
  Node* entry = plate("DealEntry", {1, 0}, {-16, 14}, [picker] { picker->OnDealEntry(); });
  AddLabel(Stretched(e, "DealEntryCaption", entry, 10, 38, 10, 4), 20, kCream, false)->text =
      Strings::Get("deal_entry");
  picker->dealEntryLabel = AddLabel(Stretched(e, "DealEntryLabel", entry, 10, 4, 10, 34), 22, kCream, true);

  picker->scrollRect = scroll;
  picker->content = content;
  picker->backButton = BackButton(e, canvas, [picker] { picker->OnBack(); });
  picker->fade = Fade(e, canvas);
}

void BuildStatsScene(Engine& e) {
  NodePtr controller = e.CreateNode("StatsScene");
  auto* screen = controller->AddComponent<StatsScene>();
  screen->rowTemplate = "Templates/StatsRow";

  Node* canvas = MakeCanvas(e, kMenuReference);
  screen->background = Background(e, canvas);
  Heading(e, canvas, "Header", Strings::Get("stats"), 56, 90, 20);
  // The days in a row and the longest run, then the daily deal's own, under the heading.
  float fromTop = 108;
  for (const char* name : {"StatsDays", "StatsDaysBest", "StatsDaily"}) {
    Node* n = Widget(e, name, canvas, {0, 1}, {1, 1}, {0.5f, 1}, {-32, 32}, {0, -fromTop});
    AddLabel(n, 25, kCream, false);
    fromTop += 31;
  }

  Node* view = Stretched(e, "ScrollView", canvas, 16, kBackButton.y + 10, 16, fromTop + 8);
  auto [scroll, content] = ScrollingGrid(
      e, view, Widget(e, "Content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}), kStatsRow, {16, 12}, 12);

  screen->scrollRect = scroll;
  screen->content = content;
  screen->backButton = BackButton(e, canvas, [screen] { screen->OnBack(); });
  screen->fade = Fade(e, canvas);
}

namespace {

// Fills in a row picker whose own thumbs array decides how many thumbnails there are. Picture
// names are the prefix plus the index, such as "TilesThumbs/TilesThumb0", so a picture must exist
// for each index.
void BuildRowPicker(Engine& e, RowPicker* picker, Vec2 reference, const std::string& header,
                    std::string_view picturePrefix, Vec2 thumbSize) {
  Node* canvas = MakeCanvas(e, reference);
  picker->background = Background(e, canvas);
  Heading(e, canvas, "Header", header, 56, 90, 30);
  for (size_t i = 0; i < picker->thumbs.size(); ++i) {
    const int k = static_cast<int>(i);
    picker->thumbs[i] = RowThumb(e, canvas, k, std::string(picturePrefix) + std::to_string(k), thumbSize,
                                 [picker, k] { picker->OnThumb(k); });
  }
  // One frame serves the whole row. It is made on the canvas's bottom left corner, and the picker
  // has to move it to a thumbnail.
  picker->border = Border(e, canvas, thumbSize);
  picker->backButton = BackButton(e, canvas, [picker] { picker->OnBack(); });
  picker->fade = Fade(e, canvas);
}

}  // namespace

void BuildTilesScene(Engine& e) {
  NodePtr controller = e.CreateNode("TilesScene");
  BuildRowPicker(e, controller->AddComponent<TilesScene>(), kMenuReference, Strings::Get("tiles"),
                 "TilesThumbs/TilesThumb", kTilesThumb);
}

void BuildThemesScene(Engine& e) {
  NodePtr controller = e.CreateNode("ThemesScene");
  BuildRowPicker(e, controller->AddComponent<ThemesScene>(), kThemesReference, Strings::Get("themes"),
                 "ThemesThumbs/ThemeThumb", kThemesThumb);
}

void RegisterMenuScenes(Engine& engine) {
  engine.RegisterTemplate("Templates/ShapeThumb", BuildShapeThumb);
  engine.RegisterScene("MainScene", BuildMainScene);
  engine.RegisterScene("ShapesScene", BuildShapesScene);
  engine.RegisterTemplate("Templates/StatsRow", BuildStatsRow);
  engine.RegisterScene("StatsScene", BuildStatsScene);
  engine.RegisterScene("TilesScene", BuildTilesScene);
  engine.RegisterScene("ThemesScene", BuildThemesScene);
}

}  // namespace jade
