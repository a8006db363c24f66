// The draw list: clip nesting, the comparison the unchanged-frame skip makes, the scene walk's
// order and masks, and what the real play screen draws where, read from headless frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "backends/headless/headless_app.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"
#include "scenes/scenes.h"
#include "text/strings.h"

namespace fs = std::filesystem;

namespace jade {
namespace {

// Edges in window pixels with y growing downwards, so y0 is the top and y1 the bottom.
struct Box {
  float x0, y0, x1, y1;
};

// What an item covers in window pixels: a quad's rectangle, a text run's box.
std::optional<Box> Covers(const DrawItem& item) {
  // The quad's angle is left out, so the box is right only for quads that are not turned.
  if (auto* q = std::get_if<Quad>(&item.what)) return Box{q->x, q->y, q->x + q->w, q->y + q->h};
  // A run is placed by its centre, so half the box goes to each side: centre 60, width 120 covers
  // 0 to 120. This is the layout box, which can be larger than the glyphs in it.
  if (auto* t = std::get_if<TextRun>(&item.what))
    return Box{t->centreX - t->boxWidth / 2, t->centreY - t->boxHeight / 2, t->centreX + t->boxWidth / 2,
               t->centreY + t->boxHeight / 2};
  // Clip items cover nothing themselves. Callers use the empty result to skip them.
  return std::nullopt;
}

// Strict comparisons make boxes that only share an edge count as apart: 0 to 10 and 10 to 20 fail
// on 10 < 10. Widgets laid flush against a tile therefore pass.
bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// The clip in force after the latest push or pop. The list must end in a clip item: std::get
// throws on a quad or a text run, and back() needs a list that is not empty.
std::optional<PixelRect> ActiveAfter(const DrawList& list) { return std::get<Clip>(list.items().back().what).active; }

TEST(DrawList, ClipsNestByIntersectionAndPopsRestoreTheOuterClip) {
  DrawList list;
  list.PushClip({0, 0, 100, 50});
  EXPECT_EQ(ActiveAfter(list), (PixelRect{0, 0, 100, 50}));
  // Asked for x 60 to 160 and y 20 to 120. The outer clip ends at 100 and 50, which leaves 40 by
  // 30.
  list.PushClip({60, 20, 100, 100});
  EXPECT_EQ(ActiveAfter(list), (PixelRect{60, 20, 40, 30}));
  list.PushClip({500, 500, 10, 10});  // outside the clip in force: hides everything
  // A clip that hides everything is an empty rectangle, while no clip at all is nullopt. Mixing
  // the two up would show what should be hidden.
  ASSERT_TRUE(ActiveAfter(list).has_value());
  EXPECT_TRUE(ActiveAfter(list)->empty());
  EXPECT_EQ(list.clipDepth(), 3u);
  list.PopClip();
  EXPECT_EQ(ActiveAfter(list), (PixelRect{60, 20, 40, 30}));
  list.PopClip();
  EXPECT_EQ(ActiveAfter(list), (PixelRect{0, 0, 100, 50}));
  list.PopClip();
  EXPECT_EQ(ActiveAfter(list), std::nullopt);
  // The stack is empty here, so one more pop must neither add an item nor take the depth below
  // zero.
  const size_t items = list.items().size();
  list.PopClip();
  EXPECT_EQ(list.items().size(), items) << "a pop without a push adds nothing";
  EXPECT_EQ(list.clipDepth(), 0u);
}

TEST(DrawList, ListsAreEqualWhenTheyDrawTheSamePicture) {
  auto sprite = std::make_shared<Sprite>();
  auto twin = std::make_shared<Sprite>(*sprite);  // the same picture, another sprite
  // Builds the reference picture with one alteration. The change runs after the background is set
  // and before the first item goes in, so it can edit the parts in place or add an item of its own
  // to the list.
  auto build = [&](auto&& change) {
    DrawList list;
    list.Clear({10, 20, 30, 255});
    Quad quad{sprite, 1, 2, 30, 40, 0, false, false, {255, 255, 255, 255}};
    TextRun text{"0:04", 24, true, TextAlign::Right, 120, 60, 20, 120, 40, 0, {240, 230, 200, 255}};
    PixelRect clip{0, 0, 100, 100};
    change(list, quad, text, clip);
    list.PushClip(clip);
    list.Add(quad);
    list.PopClip();
    list.Add(text);
    return list;
  };
  const DrawList base = build([](DrawList&, Quad&, TextRun&, PixelRect&) {});

  HeadlessApp app;
  const Node* someNode = app.engine().CreateNode("source").get();
  DrawList sources;
  // The reference picture again, written out by hand because build passes no source node. Both the
  // clip and the drawn items carry one here.
  sources.Clear({10, 20, 30, 255});
  sources.PushClip({0, 0, 100, 100}, someNode);
  sources.Add(Quad{sprite, 1, 2, 30, 40, 0, false, false, {255, 255, 255, 255}}, someNode);
  sources.PopClip();
  sources.Add(TextRun{"0:04", 24, true, TextAlign::Right, 120, 60, 20, 120, 40, 0, {240, 230, 200, 255}}, someNode);
  EXPECT_EQ(sources, base) << "the nodes that drew the items do not count";

  // A plain function pointer is enough because the lambdas in the table capture nothing. The twin
  // sprite needs a capture, so it is checked apart from the table.
  struct Change {
    const char* what;
    void (*apply)(DrawList&, Quad&, TextRun&, PixelRect&);
  };
  // Each row alters one thing, so a failure names the field that the comparison misses. A missed
  // field would let a changed frame pass as unchanged and leave the old picture on screen.
  const Change changes[] = {
      {"background", [](DrawList& l, Quad&, TextRun&, PixelRect&) { l.Clear({10, 20, 31, 255}); }},
      {"quad moved", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.x += 0.5f; }},
      {"quad resized", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.h = 41; }},
      {"quad turned", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.angle = 90; }},
      {"quad mirrored", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.flipY = true; }},
      {"quad faded", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.tint.a = 254; }},
      {"untextured", [](DrawList&, Quad& q, TextRun&, PixelRect&) { q.sprite = nullptr; }},
      {"text", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.text = "0:05"; }},
      {"font size", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.pixelSize = 25; }},
      {"bold", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.bold = false; }},
      {"alignment", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.align = TextAlign::Left; }},
      {"wrap", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.wrapWidth = 0; }},
      {"text colour", [](DrawList&, Quad&, TextRun& t, PixelRect&) { t.tint.g = 0; }},
      {"clip", [](DrawList&, Quad&, TextRun&, PixelRect& c) { c.w = 99; }},
      {"an item more", [](DrawList& l, Quad& q, TextRun&, PixelRect&) { l.Add(q); }},
  };
  for (const Change& c : changes) EXPECT_FALSE(build(c.apply) == base) << c.what;
  // Sprites compare by identity, not by content. Treating equal art as different costs at most a
  // needless redraw.
  EXPECT_FALSE(build([&](DrawList&, Quad& q, TextRun&, PixelRect&) { q.sprite = twin; }) == base)
      << "another sprite may hold other art";
}

// ---- the scene walk ----

template <class T>
std::vector<const T*> All(const DrawList& list) {
  // The pointers reach into the list's own items, so they hold only while that list lives and is
  // not changed.
  std::vector<const T*> out;
  for (const DrawItem& item : list.items())
    if (auto* p = std::get_if<T>(&item.what)) out.push_back(p);
  return out;
}

// Position of the first quad or text run drawn by the node. Clips with the same source are passed
// over, since a masked node opens its clip before it draws.
size_t IndexOf(const DrawList& list, const Node* source) {
  for (size_t i = 0; i < list.items().size(); ++i)
    if (list.items()[i].source == source && Covers(list.items()[i])) return i;
  // Marks the test as failed but lets it go on, so the 0 returned below is a filler and later
  // order checks may fail along with it.
  ADD_FAILURE() << "nothing drawn by " << (source ? source->name : "null");
  return 0;
}

TEST(DrawScene, BackCanvasThenWorldBySortingOrderThenCanvasesInWindowPixels) {
  HeadlessApp app(320, 200);
  Engine& e = app.engine();
  NodePtr cam = e.CreateNode("Main Camera");
  cam->SetPosition({0, 0, -10});
  cam->AddComponent<Camera>()->orthographicSize = 1;  // 100 pixels a unit
  auto art = std::make_shared<Sprite>();
  art->width = art->height = 20;
  art->pixelsPerUnit = 100;  // 0.2 units: 20 pixels
  // The raw pointers returned by these helpers serve as identities to compare with the items'
  // sources. The scene keeps the nodes alive.
  auto sprite = [&](const char* name, Vec3 at, int order) {
    NodePtr n = e.CreateNode(name);
    n->SetPosition(at);
    auto* r = n->AddComponent<SpriteRenderer>();
    r->sprite = art;
    r->sortingOrder = order;
    return n.get();
  };
  auto canvas = [&](const char* name, int sortOrder, bool behind) {
    NodePtr n = e.CreateNode(name);
    auto* c = n->AddComponent<Canvas>();
    c->sortOrder = sortOrder;
    c->behindWorld = behind;
    return n.get();
  };
  // Anchor and pivot are both the bottom-left corner, so `corner` is where the image's own
  // bottom-left corner goes, counted upwards from the bottom of the window.
  auto image = [&](const char* name, Node* parent, Vec2 corner, Vec2 size) {
    NodePtr n = e.CreateNode(name, parent);
    auto* rt = n->AddComponent<RectTransform>();
    rt->Anchor({0, 0}, {0, 0}, size);
    rt->SetAnchoredPosition(corner);
    n->AddComponent<Image>();
    return n.get();
  };
  Node* high = sprite("high", {1, 0.5f}, 5);
  Node* low = sprite("low", {0, 0}, 1);
  Node* tie = sprite("tie", {0, 0}, 5);  // later in the scene than "high": drawn after it
  // Five units right of the centre is pixel 160 + 500 = 660, well past the 320 wide window.
  Node* offScreen = sprite("offScreen", {5, 0}, 0);
  // Sorting order 3 puts the particles between "low" at 1 and "high" at 5, which shows that
  // particles and sprites are sorted together.
  NodePtr burstNode = e.CreateNode("burst");
  auto* burst = burstNode->AddComponent<ParticleSystem>();
  burst->sortingOrder = 3;
  // A single particle makes a single item, which the total count below relies on. Without speed it
  // stays where it was emitted.
  burst->burstCount = 1;
  burst->speed = 0;
  // The sort orders are chosen to mislead: "back" has the highest but comes first because it lies
  // behind the world, and "over" at -5 comes before "front" at 0 although it was created later.
  Node* front = canvas("front", 0, false);
  Node* back = canvas("back", 10, true);
  Node* over = canvas("over", -5, false);
  Node* plate = image("plate", back, {0, 0}, {320, 200});
  Node* button = image("button", front, {10, 20}, {40, 30});
  Node* hidden = image("hidden", front, {0, 0}, {10, 10});
  hidden->GetComponent<Image>()->color.a = 0;
  // A panel waiting just below the bottom edge is not drawn; one a pixel onto the screen is.
  Node* waiting = image("waiting", front, {60, -30}, {40, 30});
  // Its top edge is at -29 + 30 = 1, one pixel row inside the window, where "waiting" ends exactly
  // at 0.
  Node* peeking = image("peeking", front, {110, -29}, {40, 30});
  Node* cover = image("cover", over, {0, 0}, {10, 10});
  app.Step();
  burst->Play();
  app.Step();

  const DrawList& list = app.drawList();
  std::vector<size_t> order;
  // The expected drawing order, from the bottom layer to the top one.
  for (const Node* n : {plate, low, burstNode.get(), high, tie, cover, button, peeking})
    order.push_back(IndexOf(list, n));
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  // The equal count also shows that no clip items are added when nothing is masked or tiled.
  EXPECT_EQ(list.items().size(), order.size()) << "nothing off screen or invisible is drawn";
  for (const DrawItem& item : list.items())
    EXPECT_TRUE(item.source != offScreen && item.source != hidden && item.source != waiting);

  // Origin top-left, y down: the button's bottom-left corner is 20 pixels up from the bottom.
  const Box b = *Covers(list.items()[IndexOf(list, button)]);
  EXPECT_FLOAT_EQ(b.x0, 10);
  EXPECT_FLOAT_EQ(b.y0, 200 - 20 - 30);
  EXPECT_FLOAT_EQ(b.x1, 50);
  EXPECT_FLOAT_EQ(b.y1, 200 - 20);
  const Box h = *Covers(list.items()[IndexOf(list, high)]);
  // One unit right is 160 + 100 and half a unit up is 100 - 50. Half of the 20 pixel sprite is
  // then taken off to get its top-left corner.
  EXPECT_FLOAT_EQ(h.x0, 160 + 100 - 10);
  EXPECT_FLOAT_EQ(h.y0, 100 - 50 - 10);
}

// A label's drawn size is its font in canvas units times its scale, but never under
// MinTextPixels(): raised to it, the text takes its box along, grown about its centre. On a touch
// screen the minimum follows the platform's touch target (a quarter of it).
TEST(DrawScene, NoTextIsDrawnBelowTheMinimumAndARaisedTextGrowsItsBox) {
  HeadlessApp app(400, 300);
  Engine& e = app.engine();
  NodePtr root = e.CreateNode("Canvas");
  root->AddComponent<Canvas>()->scaleFactor = 0.5f;
  NodePtr n = e.CreateNode("label", root.get());
  auto* rt = n->AddComponent<RectTransform>();
  rt->Anchor({0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40});
  auto* label = n->AddComponent<TextLabel>();
  label->text = "Tiles";
  struct Case {
    int font;
    float touchTarget;
    int pixels;
    float boxWidth, boxHeight;
  } cases[] = {{40, 0, 20, 100, 20},     // above the minimum: as it is
               {24, 0, 12, 100, 20},     // at it
               {16, 0, 12, 150, 30},     // raised from 8 px, the box by as much
               {40, 132, 33, 165, 33}};  // 12 dp of a touch screen's 48
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.font) + " at touch target " + std::to_string(c.touchTarget));
    SetTouchScreenTarget(c.touchTarget);
    label->fontSize = c.font;
    app.Step();
    const TextRun* run = nullptr;
    for (const DrawItem& item : app.drawList().items())
      if (item.source == n.get()) run = std::get_if<TextRun>(&item.what);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->pixelSize, c.pixels);
    EXPECT_FLOAT_EQ(run->boxWidth, c.boxWidth);
    EXPECT_FLOAT_EQ(run->boxHeight, c.boxHeight);
    EXPECT_EQ(run->wrapWidth, static_cast<int>(c.boxWidth));
    EXPECT_FLOAT_EQ(run->centreX, 200);
    EXPECT_FLOAT_EQ(run->centreY, 150);
  }
  SetTouchScreenTarget(0);
}

TEST(DrawScene, MaskedNodesAndTiledImagesAreDrawnInsideTheirClips) {
  HeadlessApp app(320, 200);
  Engine& e = app.engine();
  NodePtr c = e.CreateNode("Canvas");
  c->AddComponent<Canvas>();
  auto rect = [&](const char* name, Node* parent, Vec2 corner, Vec2 size) {
    NodePtr n = e.CreateNode(name, parent);
    auto* rt = n->AddComponent<RectTransform>();
    rt->Anchor({0, 0}, {0, 0}, size);
    rt->SetAnchoredPosition(corner);
    return n.get();
  };
  // The half pixel tests how a mask lands on whole pixels: it starts at 10.5 and is expected as a
  // clip from 10, still 100 wide.
  Node* view = rect("view", c.get(), {10.5f, 20}, {100, 50});
  view->AddComponent<RectMask>();
  // Three times as wide as the view, so without the clip it would show outside it.
  Node* item = rect("item", view, {0, 0}, {300, 10});
  item->AddComponent<Image>();
  auto* label = item->AddComponent<TextLabel>();
  label->text = "long";
  auto art = std::make_shared<Sprite>();
  // Tiles of 64 pixels over 150 by 70 need three columns and two rows, the last of each cut by the
  // image's clip. That gives the six "tiled" entries below.
  art->width = art->height = 64;
  auto* tiled = rect("tiled", c.get(), {0, 0}, {150, 70})->AddComponent<Image>();
  tiled->sprite = art;
  tiled->type = Image::Type::Tiled;
  app.Step();

  // Each masked node, the mask's own too, opens the mask's clip (whole pixels around it) and
  // closes it again.
  const PixelRect mask{10, 200 - 20 - 50, 100, 50};
  // The list flattened to one word an item, so that the nesting and the order can be compared in
  // one go. A push is "mask" only if its rectangle is exactly the expected one.
  std::vector<std::string> shape;
  for (const DrawItem& it : app.drawList().items()) {
    if (auto* clip = std::get_if<Clip>(&it.what))
      shape.push_back(clip->push ? (clip->active == mask ? "mask" : "clip") : "pop");
    else
      shape.push_back(it.source ? it.source->name : "?");
  }
  const std::vector<std::string> expected = {"mask", "pop",                  // the view draws nothing itself
                                             "mask", "item", "item", "pop",  // the image and the label
                                             "clip", "tiled", "tiled", "tiled", "tiled", "tiled", "tiled", "pop"};
  EXPECT_EQ(shape, expected);
  const std::vector<const Clip*> clips = All<Clip>(app.drawList());
  // Three pairs of push and pop. The assertion guards the index below, where 4 is the push of the
  // third pair.
  ASSERT_EQ(clips.size(), 6u);
  EXPECT_EQ(clips[4]->active, (PixelRect{0, 130, 150, 70})) << "the tiled image's own rectangle";
}

// ---- the play screen ----

// The play screen on the 144-tile layout from the built assets, dealt and settled.
class PlayScreenDrawn : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  // Assets and preferences are set up before the app exists, so the scene already finds them when
  // it loads. A fatal assertion here makes the test body be skipped, while TearDown still runs.
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory.
    prefs = fs::temp_directory_path() / ("jade-draw-list-" + std::to_string(::getpid()));
    fs::remove_all(prefs);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Resources::ClearCache();
    Strings::Reset();
    Preferences::Open(prefs / "preferences.txt");
    Preferences::SetString("shape", "Shape0");
    Preferences::SetInt("Rate", -1);
    app = std::make_unique<HeadlessApp>(GetParam().first, GetParam().second);
    // The scene can be loaded by name only after it has been registered.
    RegisterScenes(app->engine());
    app->engine().LoadSceneNow("GameScene");
    game = app->engine().Find("GameScene")->GetComponent<GameScene>();
    // Time for the deal to finish. The checks below prove that it did, since tiles still in flight
    // would make the overlap tests meaningless.
    app->RunFor(4);
    ASSERT_EQ(game->boardTiles().size(), 144u);
    for (const TilePtr& t : game->boardTiles())
      ASSERT_TRUE(Vec3::Near(t->node->position(), t->normal_position)) << "not settled";
  }
  // The app goes first, while the preferences are still open, and the directory last. With the
  // error code a failed removal does not throw out of the teardown.
  void TearDown() override {
    app.reset();
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(prefs, ec);
  }

  // Matches by address, so a null source is no tile.
  bool IsTile(const Node* n) const {
    for (const TilePtr& t : game->boardTiles())
      if (t->node.get() == n) return true;
    return false;
  }
  // The root counts as under itself. A null node or a null root gives false.
  bool Under(const Node* n, const Node* root) const {
    for (; n; n = n->parent())
      if (n == root) return true;
    return false;
  }
  // Index and covered rectangle of every drawn item whose node passes `pick`.
  template <class Pick>
  std::vector<std::pair<size_t, Box>> Drawn(Pick pick) const {
    // The indices are those of the whole draw list, not of the picked items, so results of
    // separate calls can be compared for order.
    std::vector<std::pair<size_t, Box>> out;
    const auto& items = app->drawList().items();
    for (size_t i = 0; i < items.size(); ++i)
      if (std::optional<Box> b = Covers(items[i]); b && pick(items[i].source)) out.emplace_back(i, *b);
    return out;
  }

  fs::path prefs;
  std::unique_ptr<HeadlessApp> app;
  GameScene* game = nullptr;
};

// The HUD (its buttons and timer, and the box) is never drawn over a tile: it comes after
// every tile and touches none. A HUD item between two tiles, or on one, would be a fault.
TEST_P(PlayScreenDrawn, NoHudItemIsDrawnOverATile) {
  const auto tiles = Drawn([&](const Node* n) { return IsTile(n); });
  ASSERT_EQ(tiles.size(), 144u) << "every tile is drawn once";
  const Node* hud = app->engine().Find("HUD");
  const Node* box = app->engine().Find("boxImage");
  const auto items = Drawn([&](const Node* n) { return Under(n, hud) || n == box; });
  ASSERT_GE(items.size(), 9u) << "eight buttons and the timer at least";
  size_t lastTile = 0;
  for (const auto& [i, rect] : tiles) lastTile = std::max(lastTile, i);
  for (const auto& [i, rect] : items) {
    const std::string name = app->drawList().items()[i].source->name;
    // Order is asked only of the HUD's own subtree. The box has to keep clear of the tiles but may
    // come before them.
    if (Under(app->drawList().items()[i].source, hud)) {
      EXPECT_GT(i, lastTile) << name;
    }
    for (const auto& [j, tile] : tiles) EXPECT_FALSE(Overlap(rect, tile)) << name << " over the tile drawn at " << j;
  }
}

// Paused, the caption is drawn above the whole board, over the dimming fade, and a still paused
// screen draws the same list frame after frame, so the backend has nothing to redraw.
TEST_P(PlayScreenDrawn, ThePauseCaptionIsAboveTheBoard) {
  // The same call pauses and resumes: the second one further down takes the caption away again.
  game->OnPause();
  app->RunFor(0.5f);
  const Node* caption = game->pauseLabel;
  const Node* fade = app->engine().Find("fade");
  const auto drawn = Drawn([&](const Node* n) { return n == caption; });
  ASSERT_EQ(drawn.size(), 1u);
  const auto [at, rect] = drawn.front();
  const size_t fadeAt = IndexOf(app->drawList(), fade);
  // One tile under the caption is enough. Without any overlap the order checks would say nothing
  // about what is seen.
  bool overBoard = false;
  for (const auto& [i, tile] : Drawn([&](const Node* n) { return IsTile(n); })) {
    EXPECT_LT(i, fadeAt);
    overBoard = overBoard || Overlap(rect, tile);
  }
  EXPECT_LT(fadeAt, at);
  EXPECT_TRUE(overBoard) << "the caption sits on the board";

  // A copy, because the next step makes a new list and a reference would compare that list with
  // itself.
  const DrawList still = app->drawList();
  app->Step();
  EXPECT_EQ(app->drawList(), still);
  game->OnPause();
  app->RunFor(0.5f);
  EXPECT_FALSE(app->drawList() == still);
  EXPECT_TRUE(Drawn([&](const Node* n) { return n == caption; }).empty());
}

// A landscape and a portrait window, so both screen layouts go through every test of the fixture.
INSTANTIATE_TEST_SUITE_P(Windows, PlayScreenDrawn,
                         ::testing::Values(std::pair{1280, 800}, std::pair{480, 800}),
                         [](const auto& info) {
                           // Names the cases like "1280x800". Test names may hold only letters,
                           // digits and underscores.
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace jade
