#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "ui/ui.h"

using namespace jade;

namespace {

// Absolute tolerance for float results that have gone through rotations and scales.
constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

// Writes each lifecycle callback into a log that the test owns. The log is only borrowed, so it
// must outlive the component's last callback: the tests that use it destroy the node and step once
// more before they end.
struct Recorder : Component {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void Awake() override { log->push_back("awake"); }
  void OnEnable() override { log->push_back("enable"); }
  void Start() override { log->push_back("start"); }
  void Update() override { log->push_back("update"); }
  void OnDisable() override { log->push_back("disable"); }
  void OnDestroy() override { log->push_back("destroy"); }
};

TEST(Engine, WorldTransformsComposeAndReparentingKeepsThePlacement) {
  HeadlessApp app;
  NodePtr parent = app.engine().CreateNode("parent");
  parent->SetLocalPosition({2, 1, 0});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  NodePtr child = app.engine().CreateNode("child", parent.get());
  child->SetLocalPosition({1, 0, 0});
  // In numbers: (1,0) becomes (2,0), then (0,2), then (2,3) after adding the parent's (2,1).
  ExpectNear(child->position(), {2, 3, 0});  // (1,0) scaled by 2, turned 90 degrees, moved
  EXPECT_NEAR(child->rotation(), 90, kEps);
  ExpectNear(child->lossyScale(), {2, 2, 1});

  // Sets the world position, so the engine has to undo the parent's transform: (5,5) less (2,1) is
  // (3,4), turned back (4,-3), halved (2,-1.5) as the local position.
  child->SetPosition({5, 5, 0});
  ExpectNear(child->position(), {5, 5, 0});

  NodePtr other = app.engine().CreateNode("other");
  other->SetLocalPosition({-3, 0, 7});
  // With true the world placement is kept and the local values are worked out anew, here against a
  // parent that has neither turn nor scale.
  child->SetParent(other.get(), true);
  ExpectNear(child->position(), {5, 5, 0});
  EXPECT_NEAR(child->rotation(), 90, kEps);
  ExpectNear(child->lossyScale(), {2, 2, 1});
  EXPECT_EQ(child->parent(), other.get());
  EXPECT_TRUE(parent->children().empty());

  // Without a parent, world and local position are the same thing.
  child->SetParent(nullptr, false);
  ExpectNear(child->position(), child->localPosition());

  // Moving an ancestor moves the cached world placement of its subtree.
  NodePtr a = app.engine().CreateNode("a");
  NodePtr b = app.engine().CreateNode("b", a.get());
  NodePtr c = app.engine().CreateNode("c", b.get());
  c->SetLocalPosition({1, 1, 0});
  // This read matters: it lets the placement be cached before the ancestor moves, so a stale cache
  // would show in the next check.
  ExpectNear(c->position(), {1, 1, 0});
  a->SetLocalPosition({10, 0, 0});
  ExpectNear(c->position(), {11, 1, 0});
}

TEST(Engine, ComponentLifecycleRunsInOrder) {
  HeadlessApp app;
  std::vector<std::string> log;
  NodePtr n = app.engine().CreateNode("n");
  n->AddComponent<Recorder>(&log);
  // Both run inside AddComponent. Start waits for the first frame and comes just before the first
  // update.
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
  app.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "start", "update"}));
  app.Step();
  EXPECT_EQ(log.back(), "update");
  n->SetActive(false);
  EXPECT_EQ(log.back(), "disable");
  size_t before = log.size();
  app.Step();
  EXPECT_EQ(log.size(), before) << "no frame step while inactive";
  // Enabling again calls OnEnable but not Start, which the count at the end confirms.
  n->SetActive(true);
  EXPECT_EQ(log.back(), "enable");
  n->Destroy();
  EXPECT_EQ(log.back(), "enable") << "destroy is deferred";
  app.Step();
  // The node was active when destroyed, so it is disabled first and then destroyed, both within
  // the step.
  EXPECT_EQ(log[log.size() - 2], "disable");
  EXPECT_EQ(log.back(), "destroy");
  EXPECT_EQ(std::count(log.begin(), log.end(), "start"), 1);
}

TEST(Engine, InactiveParentKeepsChildrenOffAndDestroyTakesTheSubtree) {
  HeadlessApp app;
  std::vector<std::string> log;
  NodePtr root = app.engine().CreateNode("root");
  NodePtr kid = app.engine().CreateNode("kid", root.get());
  kid->AddComponent<Recorder>(&log);
  // The child's own flag is not touched. It goes off and on with its parent, and its components
  // hear of it at once.
  root->SetActive(false);
  EXPECT_FALSE(kid->activeInHierarchy());
  EXPECT_EQ(log.back(), "disable");
  root->SetActive(true);
  EXPECT_EQ(log.back(), "enable");
  EXPECT_EQ(app.engine().Find("kid"), kid.get());
  root->Destroy();
  app.Step();
  EXPECT_EQ(log.back(), "destroy");
  EXPECT_EQ(app.engine().Find("kid"), nullptr);
  // The test's own NodePtr keeps the object readable after the scene has let go of it.
  EXPECT_TRUE(kid->destroyed());
}

TEST(Engine, SceneLoadKeepsSurvivorsAndTemplatesMakeFreshCopies) {
  HeadlessApp app;
  Engine& e = app.engine();
  // A template is a function that builds a new subtree and returns its root, so each Instantiate
  // call gives separate nodes.
  e.RegisterTemplate("Templates/Thing", [](Engine& en) {
    NodePtr n = en.CreateNode("Thing");
    en.CreateNode("Part", n.get());
    return n;
  });
  e.RegisterScene("A", [](Engine& en) {
    en.CreateNode("a");
    en.Instantiate("Templates/Thing", {1, 2, 0});
  });
  e.RegisterScene("B", [](Engine& en) { en.CreateNode("b"); });
  e.LoadSceneNow("A");
  NodePtr keeper = e.CreateNode("keeper");
  keeper->DontDestroyOnLoad();
  Node* thing = e.Find("Thing");
  ASSERT_NE(thing, nullptr);
  ExpectNear(thing->position(), {1, 2, 0});
  ASSERT_NE(thing->FindChild("Part"), nullptr);
  // Also named "Thing", so the search after the scene change finds nothing only if both copies are
  // gone.
  NodePtr second = e.Instantiate("Templates/Thing", {});
  EXPECT_NE(second.get(), thing);
  // An unknown template gives null, which callers have to expect.
  EXPECT_EQ(e.Instantiate("Templates/Missing", {}), nullptr);

  // Unlike LoadSceneNow, this only asks for the change, which takes place during the next step.
  e.LoadScene("B");
  app.Step();
  EXPECT_EQ(e.Find("a"), nullptr);
  EXPECT_EQ(e.Find("Thing"), nullptr);
  EXPECT_NE(e.Find("b"), nullptr);
  EXPECT_EQ(e.Find("keeper"), keeper.get());
  EXPECT_EQ(e.activeScene(), "B");
}

struct Shape : Component {};
struct Round : Shape {};
struct Other : Component {};

// The answer of whether a class is a T is kept per class: it must stay right for every node,
// for base classes as for the class itself, and skip a destroyed component.
TEST(Engine, GetComponentFindsByClassAndBaseClassAndSkipsTheDestroyed) {
  HeadlessApp app;
  NodePtr round = app.engine().CreateNode("round");
  Round* r = round->AddComponent<Round>();
  NodePtr shape = app.engine().CreateNode("shape");
  Other* o = shape->AddComponent<Other>();
  Shape* s = shape->AddComponent<Shape>();
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(round->GetComponent<Round>(), r);
    EXPECT_EQ(round->GetComponent<Shape>(), r);
    EXPECT_EQ(round->GetComponent<Component>(), r);
    EXPECT_EQ(round->GetComponent<Other>(), nullptr);
    EXPECT_EQ(shape->GetComponent<Shape>(), s);
    EXPECT_EQ(shape->GetComponent<Round>(), nullptr);
    EXPECT_EQ(shape->GetComponent<Component>(), o);
  }
  Round* second = shape->AddComponent<Round>();
  EXPECT_EQ(shape->GetComponent<Round>(), second);
  EXPECT_EQ(shape->GetComponent<Shape>(), s);  // the first in the node's order
  shape->Destroy();
  app.Step();
  EXPECT_EQ(shape->GetComponent<Shape>(), nullptr);
}

struct Spawner : Component {
  std::vector<std::string>* log;
  bool spawned = false;
  explicit Spawner(std::vector<std::string>* l) : log(l) {}
  void Update() override {
    if (spawned) return;
    spawned = true;
    node().engine().CreateNode("late")->AddComponent<Recorder>(log);
  }
};

// The frame steps go through lists of their own (those not started, those that step), kept as
// components come and go: one added during a frame, one on a node switched on later and one
// destroyed must all be stepped exactly as the components in the scene are.
TEST(Engine, ComponentsAddedDuringAFrameOrSwitchedOnLaterStartAndStep) {
  std::vector<std::string> late, sleeper;  // outlive the app, whose end disables the components
  HeadlessApp app;
  app.engine().CreateNode("spawner")->AddComponent<Spawner>(&late);
  NodePtr off = app.engine().CreateNode("off");
  off->SetActive(false);
  off->AddComponent<Recorder>(&sleeper);
  app.Step();  // the spawner starts, steps and adds one
  EXPECT_EQ(late, (std::vector<std::string>{"awake", "enable"}));
  app.Step();
  app.Step();
  EXPECT_EQ(late, (std::vector<std::string>{"awake", "enable", "start", "update", "update"}));
  EXPECT_EQ(sleeper, (std::vector<std::string>{"awake"}));
  EXPECT_LT(app.engine().QuietUntil(), Component::kNever) << "a stepping component asks for frames";
  off->SetActive(true);
  app.Step();
  EXPECT_EQ(sleeper, (std::vector<std::string>{"awake", "enable", "start", "update"}));
  app.engine().Find("late")->Destroy();
  app.Step();
  app.Step();
  EXPECT_EQ(late.back(), "destroy");
  EXPECT_EQ(std::count(late.begin(), late.end(), "update"), 4);  // the destroy waits for the frame's end
}

TEST(Engine, ColliderFollowsItsNode) {
  HeadlessApp app;
  NodePtr n = app.engine().CreateNode("box");
  auto* col = n->AddComponent<BoxCollider2D>();
  col->size = {0.8f, 1};
  n->SetPosition({1, 1, 0});
  // The box is centred on (1,1) and spans x 0.6 to 1.4 and y 0.5 to 1.5, so this is exactly its
  // top-right corner.
  EXPECT_TRUE(col->Contains({1.4f, 1.5f, 0})) << "edges count as inside";
  EXPECT_FALSE(col->Contains({1.41f, 1, 0}));
  n->SetLocalScale({2, 1, 1});
  // Twice the width puts the right edge at 1 + 0.8 = 1.8.
  EXPECT_TRUE(col->Contains({1.79f, 1, 0}));
  n->SetLocalScale({1, 1, 1});
  n->SetRotation(90);
  // A quarter turn swaps the extents: the box is now 1 wide and 0.8 high and its right edge is at
  // 1.5, where the bounds tested below begin.
  Bounds b = col->bounds();
  EXPECT_NEAR(b.Size().x, 1, kEps);
  EXPECT_NEAR(b.Size().y, 0.8f, kEps);
  EXPECT_TRUE(b.Intersects({{1.5f, 0, 0}, {2, 1, 0}})) << "touching along an edge intersects";
  EXPECT_FALSE(b.Intersects({{1.51f, 0, 0}, {2, 1, 0}}));
}

TEST(Engine, CameraMapsScreenToWorldAndBack) {
  HeadlessApp app(1000, 500);
  NodePtr camNode = app.engine().CreateNode("Main Camera");
  camNode->tag = "MainCamera";
  auto* cam = camNode->AddComponent<Camera>();
  // Half the height in units: 10 units over 500 pixels is 50 pixels a unit, and the double width
  // shows 20 units across.
  cam->orthographicSize = 5;
  camNode->SetPosition({1, 2, -10});
  EXPECT_EQ(app.engine().mainCamera(), cam);
  ExpectNear(cam->ScreenToWorldPoint({500, 250}), {1, 2, -10});
  // Screen points count from the bottom left: half the view, 10 by 5, is taken off the camera's
  // (1,2). The depth stays the camera's own.
  ExpectNear(cam->ScreenToWorldPoint({0, 0}), {-9, -3, -10});
  Vec2 s = cam->WorldToScreenPoint({11, 7, 0});
  EXPECT_NEAR(s.x, 1000, 1e-3);
  EXPECT_NEAR(s.y, 500, 1e-3);
  Bounds v = cam->VisibleBounds();
  EXPECT_NEAR(v.Size().x, 20, kEps);
  EXPECT_NEAR(v.Size().y, 10, kEps);
  // The height stays 10 units and the width follows the window's shape, 10 * 500 / 1000 = 5. No
  // step is needed for this or for the orientation.
  app.Resize(500, 1000);
  EXPECT_EQ(Input::deviceOrientation(), Orientation::Portrait);
  EXPECT_NEAR(cam->VisibleBounds().Size().x, 5, kEps);
}

// A backend that reports a screen of its choosing and keeps what each draw was handed.
struct ScriptedBackend : Backend {
  ScreenState reported;
  bool wantsButtons = false;
  struct Drawn {
    std::string scene;
    int loads = 0;
    std::vector<ScreenButton> buttons;
  };
  std::vector<Drawn> drawn;
  ScreenState screen() const override { return reported; }
  bool WantsButtons() const override { return wantsButtons; }
  void Draw(const DrawList&, const DrawnScene& s) override {
    drawn.push_back({std::string(s.name), s.loads, s.buttons});
  }
};

// Everything a backend learns of the engine arrives through this seam, and the engine learns the
// screen from the backend: at creation, and in every frame after the backend read its input.
TEST(Engine, ABackendIsHandedTheSceneAndAsksForTheButtonsAndTheEngineTakesItsScreen) {
  ScriptedBackend backend;
  backend.reported = {640, 960, {0.5f, 0.5f}, 0.0f};
  Engine engine(&backend);
  EXPECT_EQ(engine.screenWidth(), 640);
  EXPECT_EQ(engine.screenHeight(), 960);
  EXPECT_EQ(engine.windowScale(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(Input::deviceOrientation(), Orientation::Portrait);

  RectTransform* play = nullptr;
  engine.RegisterScene("Menu", [&](Engine& e) {
    NodePtr canvas = e.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    for (const char* name : {"Play", "Greyed"}) {
      NodePtr n = e.CreateNode(name, canvas.get());
      auto* rt = n->AddComponent<RectTransform>();
      rt->Anchor({0, 0}, {0.5f, 0.5f}, {100, 50});
      rt->SetAnchoredPosition({200, 300});
      n->AddComponent<Image>();
      n->AddComponent<Button>()->interactable = std::string(name) == "Play";
      if (n->name == "Play") play = rt;
    }
  });
  engine.LoadSceneNow("Menu");
  engine.Frame(1.0f / 60);
  ASSERT_EQ(backend.drawn.size(), 1u);
  EXPECT_EQ(backend.drawn[0].scene, "Menu");
  EXPECT_EQ(backend.drawn[0].loads, 1);
  EXPECT_TRUE(backend.drawn[0].buttons.empty()) << "no UI walk for a backend that does not ask";

  backend.wantsButtons = true;
  engine.LoadSceneNow("Menu");
  engine.Frame(1.0f / 60);
  EXPECT_EQ(backend.drawn.back().loads, 2) << "the same scene again is a new load";
  ASSERT_EQ(backend.drawn.back().buttons.size(), 1u) << "only the button that can be pressed";
  const ScreenButton& b = backend.drawn.back().buttons[0];
  const Rect r = play->WorldRect();
  EXPECT_EQ(b.name, "Play");
  EXPECT_FLOAT_EQ(b.left, r.x);
  EXPECT_FLOAT_EQ(b.bottom, r.y);
  EXPECT_FLOAT_EQ(b.right, r.x + r.width);
  EXPECT_FLOAT_EQ(b.top, r.y + r.height);

  // The window turned; a backend that lost its drawable's size leaves the engine's as it was.
  backend.reported.width = 1000;
  backend.reported.height = 500;
  engine.Frame(1.0f / 60);
  EXPECT_EQ(engine.screenWidth(), 1000);
  EXPECT_EQ(Input::deviceOrientation(), Orientation::Landscape);
  backend.reported.width = 0;
  engine.Frame(1.0f / 60);
  EXPECT_EQ(engine.screenWidth(), 1000);
}

// Members are initialised in the order they are declared, so the app has to stay first: the canvas
// is created from it.
struct UiFixture : ::testing::Test {
  HeadlessApp app{800, 600};
  NodePtr canvas = app.engine().CreateNode("Canvas");
  Canvas* c = canvas->AddComponent<Canvas>();

  // The pivot is the middle, so `pos` is the widget's centre counted from the bottom left of its
  // parent. Without a parent given it goes on the fixture's canvas.
  Node* Widget(const char* name, Vec2 pos, Vec2 size, Node* parent = nullptr) {
    NodePtr n = app.engine().CreateNode(name, parent ? parent : canvas.get());
    auto* rt = n->AddComponent<RectTransform>();
    rt->Anchor({0, 0}, {0.5f, 0.5f}, size);
    rt->SetAnchoredPosition(pos);
    n->AddComponent<Image>();
    return n.get();
  }
};

TEST_F(UiFixture, ClickGoesToTheTopmostButtonOnRelease) {
  int under = 0, over = 0;
  Node* a = Widget("under", {100, 100}, {100, 100});
  a->AddComponent<Button>()->onClick.AddListener([&] { ++under; });
  Node* b = Widget("over", {120, 100}, {100, 100});
  int id = b->AddComponent<Button>()->onClick.AddListener([&] { ++over; });
  // The buttons span x 50 to 150 and 70 to 170, so 110 lies on both and the later one must win.
  app.PointerDown({110, 100});
  app.Step();
  EXPECT_EQ(app.engine().selected(), b) << "pointer down selects";
  EXPECT_EQ(over, 0) << "clicks fire on release";
  app.PointerUp({110, 100});
  app.Step();
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);

  // Pressing empty space clears the selection; releasing off the button is no click.
  app.Click({700, 500});
  EXPECT_EQ(app.engine().selected(), nullptr);
  // At 60 only the lower button is hit, since the upper one starts at 70.
  app.PointerDown({60, 100});
  app.Step();
  app.PointerUp({700, 500});
  app.Step();
  EXPECT_EQ(under, 0);

  b->GetComponent<Button>()->onClick.RemoveListener(id);
  // At 160 only the upper button is hit, and its listener has been removed, so the count stays.
  app.Click({160, 100});
  EXPECT_EQ(over, 1);

  // A raycast-catching image over the buttons (the fade) stops them.
  Node* fade = Widget("fade", {400, 300}, {800, 600});
  app.Click({60, 100});
  EXPECT_EQ(under, 0);
  // The image stays in place but no longer catches the pointer, so the press reaches the button
  // below.
  fade->GetComponent<Image>()->raycastTarget = false;
  app.Click({60, 100});
  EXPECT_EQ(under, 1);
}

// On a touch screen a button smaller than a fingertip takes presses around it, up to the
// platform's minimum about its centre; elsewhere only its own rectangle counts.
TEST_F(UiFixture, ASmallButtonTakesAFingersPressAroundItOnATouchScreen) {
  int small = 0, panel = 0;
  Node* back = Widget("panel", {400, 300}, {400, 300});
  back->AddComponent<Button>()->onClick.AddListener([&] { ++panel; });
  Node* b = Widget("small", {300, 300}, {20, 20});
  b->AddComponent<Button>()->onClick.AddListener([&] { ++small; });
  struct Case {
    float target;
    Vec2 at;
    int small, panel;
  } cases[] = {{0, {318, 300}, 0, 1},     // a mouse: its rectangle only
               {66, {318, 300}, 1, 0},    // grown to 66 x 66 about its centre
               {66, {300, 332}, 1, 0},
               {66, {300, 334}, 0, 1},    // just beyond
               {10, {312, 300}, 0, 1}};   // larger than the minimum already: as drawn
  for (const Case& k : cases) {
    small = panel = 0;
    SetTouchScreenTarget(k.target);
    app.Click(k.at);
    EXPECT_EQ(small, k.small) << k.target << " at " << k.at.x << "," << k.at.y;
    EXPECT_EQ(panel, k.panel) << k.target << " at " << k.at.x << "," << k.at.y;
  }
  EXPECT_FLOAT_EQ(MinTouchTarget(), 40) << "the game's own floor stays below a small minimum";
  SetTouchScreenTarget(132);
  EXPECT_FLOAT_EQ(MinTouchTarget(), 132);
  EXPECT_FLOAT_EQ(PressSlop(10), 33);
  SetTouchScreenTarget(0);
  EXPECT_FLOAT_EQ(PressSlop(10), 10);
}

TEST_F(UiFixture, SliderFollowsThePointerAndAnchorsSurviveAResize) {
  Node* s = Widget("slider", {400, 300}, {200, 20});
  auto* slider = s->AddComponent<Slider>();
  std::vector<float> seen;
  slider->onValueChanged.push_back([&](float v) { seen.push_back(v); });
  // The slider spans x 300 to 500, so 350 is a quarter of the way along.
  app.PointerDown({350, 300});
  app.Step();
  EXPECT_NEAR(slider->value(), 0.25f, 1e-5);
  Input::PointerMove({500, 300});
  app.Step();
  EXPECT_NEAR(slider->value(), 1.0f, 1e-5) << "clamped to the maximum";
  app.PointerUp({500, 300});
  app.Step();
  // One call for the press and one for the drag. Releasing at the same place changes nothing and
  // so reports nothing.
  EXPECT_EQ(seen.size(), 2u);
  slider->SetValueWithoutNotify(0.5f);
  EXPECT_EQ(seen.size(), 2u);

  // A new rectangle starts on its anchor point.
  NodePtr fresh = app.engine().CreateNode("fresh", canvas.get());
  auto* top = fresh->AddComponent<RectTransform>();
  top->Anchor({0.5f, 1}, {0.5f, 1}, {100, 40});
  // The layout is already right here, before any step has run.
  EXPECT_EQ(top->anchoredPosition(), Vec2(0, 0));
  EXPECT_NEAR(fresh->position().x, 400, kEps);
  EXPECT_NEAR(fresh->position().y, 600, kEps);

  // A top-right anchored widget stays at the corner when the window grows.
  NodePtr corner = app.engine().CreateNode("corner", canvas.get());
  auto* rt = corner->AddComponent<RectTransform>();
  rt->Anchor({1, 1}, {1, 1}, {50, 50});
  rt->SetAnchoredPosition({-10, -10});
  app.Step();
  // The widget hangs 10 pixels in from the right edge: 800 - 10 now and 1000 - 10 after the
  // resize, while its stored offset does not change.
  EXPECT_NEAR(corner->position().x, 790, kEps);
  app.Resize(1000, 900);
  app.Step();
  EXPECT_NEAR(corner->position().x, 990, kEps);
  EXPECT_NEAR(corner->position().y, 890, kEps);
  EXPECT_EQ(rt->anchoredPosition(), Vec2(-10, -10));
}

TEST(Engine, BackKeyAndPointerDownLastOneFrame) {
  HeadlessApp app;
  Input::BackKey();
  // The press can be seen as soon as it is sent and is dropped at the end of the step, so the
  // updates of exactly one frame see it.
  EXPECT_TRUE(Input::GetBackKeyDown());
  app.Step();
  EXPECT_FALSE(Input::GetBackKeyDown());
  app.PointerDown({1, 1});
  EXPECT_TRUE(Input::GetMouseButtonDown());
  app.Step();
  EXPECT_FALSE(Input::GetMouseButtonDown());
  // The held state outlasts the frame and ends only with the release.
  EXPECT_TRUE(Input::GetMouseButton());
}

}  // namespace

namespace {

// Polls the input in Update, as scene code outside the interface does, and so shows whether a
// press gets past the canvases.
struct PressWatcher : Component {
  int presses = 0;
  void Update() override { presses += Input::GetMouseButtonDown() ? 1 : 0; }
};

TEST_F(UiFixture, AModalCanvasTakesEveryPress) {
  int clicks = 0;
  auto* watcher = app.engine().CreateNode("watcher")->AddComponent<PressWatcher>();
  app.Click({10, 10});
  EXPECT_EQ(watcher->presses, 1);

  NodePtr overlay = app.engine().CreateNode("overlay");
  overlay->AddComponent<Canvas>()->modal = true;
  NodePtr close = app.engine().CreateNode("close", overlay.get());
  close->AddComponent<RectTransform>()->Anchor({0, 0}, {0.5f, 0.5f}, {100, 100});
  close->GetComponent<RectTransform>()->SetAnchoredPosition({50, 50});
  close->AddComponent<Image>();
  close->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  app.Click({50, 50});
  // Hits nothing on the overlay, whose button covers only 0 to 100 each way. A modal canvas
  // swallows this press too.
  app.Click({600, 500});
  EXPECT_EQ(clicks, 1) << "the overlay's own button still works";
  EXPECT_EQ(watcher->presses, 1) << "the scene behind sees no press";
  // Being modal counts only while the canvas is active, so the next press reaches the scene again.
  overlay->SetActive(false);
  app.Click({600, 500});
  EXPECT_EQ(watcher->presses, 2);
}

}  // namespace
