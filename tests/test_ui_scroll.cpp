// The scroll view, its scrollbar, the grid layout and the rectangle mask, through real frames of
// the headless engine and its UI pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "engine/input.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

using namespace jade;

namespace {

constexpr float kEps = 1e-3f;

// A 400 x 300 list at the screen's lower left corner (offset 100, 100) on a canvas of scale 2:
// 3 columns of 100-unit cells, 10 px spacing, 5 padding, 10 rows of children.
class ScrollFixture : public ::testing::Test {
 protected:
  HeadlessApp app{1000, 800};
  Canvas* canvas = nullptr;
  ScrollView* view = nullptr;
  GridLayout* grid = nullptr;
  Scrollbar* bar = nullptr;
  std::vector<Node*> items;
  std::vector<int> clicks;

  ScrollFixture() {
    Engine& e = app.engine();
    NodePtr c = e.CreateNode("Canvas");
    canvas = c->AddComponent<Canvas>();
    canvas->scaleFactor = 2;
    canvas->Layout(1000, 800);
    NodePtr v = e.CreateNode("View", c.get());
    auto* vrt = v->AddComponent<RectTransform>();
    vrt->Anchor({0, 0}, {0, 0}, {170, 150});  // 340 x 300 px
    vrt->SetAnchoredPosition({50, 50});        // from (100, 100) px
    v->AddComponent<Image>()->color = {0, 0, 0, 0.2f};
    v->AddComponent<RectMask>();
    view = v->AddComponent<ScrollView>();
    NodePtr content = e.CreateNode("Content", v.get());
    view->content = content->AddComponent<RectTransform>();
    grid = content->AddComponent<GridLayout>();
    grid->cellSize = {50, 40};
    grid->spacing = {5, 5};
    grid->paddingLeft = grid->paddingRight = grid->paddingTop = grid->paddingBottom = 2.5f;
    for (int i = 0; i < 10; ++i) {
      NodePtr item = e.CreateNode("Item" + std::to_string(i), content.get());
      item->AddComponent<RectTransform>();
      item->AddComponent<Image>();
      item->AddComponent<Button>()->onClick.AddListener([this, i] { clicks.push_back(i); });
      items.push_back(item.get());
    }
    NodePtr b = e.CreateNode("Bar", v.get());
    auto* brt = b->AddComponent<RectTransform>();
    brt->anchorMin = {1, 0};
    brt->anchorMax = {1, 1};
    brt->pivot = {1, 0.5f};
    brt->sizeDelta = {10, 0};
    brt->SetAnchoredPosition({0, 0});
    b->AddComponent<Image>();
    bar = b->AddComponent<Scrollbar>();
    NodePtr h = e.CreateNode("Handle", b.get());
    auto* hrt = h->AddComponent<RectTransform>();
    hrt->anchorMin = {0, 0};
    hrt->anchorMax = {1, 1};
    hrt->sizeDelta = {0, 0};
    h->AddComponent<Image>();
    bar->handleRect = hrt;
    view->verticalScrollbar = bar;
    app.Step();
  }

  Vec2 Centre(const Node* n) const {
    Rect r = n->GetComponent<RectTransform>()->WorldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
};

TEST_F(ScrollFixture, GridPlacesChildrenInRowsAndTheContentFollowsTheRows) {
  // Width 170: (170 - 5 + 5) / 55 fits 3 columns; 10 children make 4 rows.
  EXPECT_EQ(grid->columnCount(), 3);
  EXPECT_EQ(grid->rowCount(), 4);
  EXPECT_NEAR(view->content->size().y, 5 + 4 * 40 + 3 * 5, kEps);
  EXPECT_NEAR(view->content->size().x, 170, kEps);
  // The three columns (160 wide) are centred in the 165 that the padding leaves.
  for (int i : {0, 1, 2, 3, 9}) {
    int col = i % 3, row = i / 3;
    float x = 100 + 2 * (2.5f + 2.5f + col * 55 + 25);
    float y = 100 + 300 - 2 * (2.5f + row * 45 + 20);
    Vec2 c = Centre(items[static_cast<size_t>(i)]);
    EXPECT_NEAR(c.x, x, kEps) << i;
    EXPECT_NEAR(c.y, y, kEps) << i;
    EXPECT_NEAR(items[static_cast<size_t>(i)]->GetComponent<RectTransform>()->size().x, 50, kEps);
  }
  // Inactive children take no cell; a new cell size applies at the next pass.
  items[1]->SetActive(false);
  grid->cellSize = {80, 80};
  app.Step();
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_NEAR(Centre(items[2]).x, 100 + 2 * (2.5f + 85 + 40), kEps) << "two columns fill the width";
  EXPECT_NEAR(Centre(items[2]).y, 400 - 2 * (2.5f + 40), kEps);
}

TEST_F(ScrollFixture, NormalisedPositionRunsFromTheTopToTheBottom) {
  const float range = 180 - 150;
  ASSERT_NEAR(view->ScrollRange(), range, kEps);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 1, kEps) << "a new list shows its top";
  const float topY = Centre(items[0]).y;
  for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
    view->SetVerticalNormalizedPosition(v);
    EXPECT_NEAR(view->verticalNormalizedPosition(), v, kEps);
    EXPECT_NEAR(view->offset(), (1 - v) * range, kEps);
    EXPECT_NEAR(Centre(items[0]).y, topY + 2 * (1 - v) * range, kEps) << "the content moves at once";
    app.Step();
    EXPECT_NEAR(view->verticalNormalizedPosition(), v, kEps) << "and stays where it was put";
  }
  view->SetVerticalNormalizedPosition(-3);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, kEps);
  view->SetVerticalNormalizedPosition(7);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 1, kEps);

  // A content that fits has nowhere to go: it reads as the top, and the bar hides.
  for (int i = 6; i < 10; ++i) items[static_cast<size_t>(i)]->SetActive(false);
  app.Step();
  EXPECT_EQ(view->ScrollRange(), 0);
  view->SetVerticalNormalizedPosition(0);
  EXPECT_EQ(view->verticalNormalizedPosition(), 1);
  EXPECT_FALSE(bar->node().activeSelf());
}

TEST_F(ScrollFixture, TheWheelScrollsTheViewUnderThePointerOnly) {
  view->wheelStep = 10;
  Input::PointerMove({200, 200});
  Input::Scroll(-1);  // a notch toward the user shows what lies below
  app.Step();
  EXPECT_NEAR(view->offset(), 10, kEps);
  Input::Scroll(2.5f);
  app.Step();
  EXPECT_NEAR(view->offset(), 0, kEps) << "clamped at the top";
  Input::PointerMove({600, 200});
  Input::Scroll(-1);
  app.Step();
  EXPECT_NEAR(view->offset(), 0, kEps) << "the pointer is beside the view";
}

TEST_F(ScrollFixture, ADragScrollsAndIsNoClickWhileATapStillClicks) {
  Vec2 p = Centre(items[4]);
  app.Click(p);
  EXPECT_EQ(clicks, std::vector<int>{4});

  clicks.clear();
  app.PointerDown(p);
  app.Step();
  Input::PointerMove({p.x, p.y + 5});  // under the threshold: still a tap
  app.Step();
  EXPECT_NEAR(view->offset(), 0, kEps);
  Input::PointerMove({p.x, p.y + 40});
  app.Step();
  EXPECT_TRUE(view->dragging());
  EXPECT_NEAR(view->offset(), 20, kEps) << "40 px on a canvas of scale 2";
  // The item came along with the pointer, so the release is over the button it pressed.
  ASSERT_EQ(UiRaycast(app.engine(), {p.x, p.y + 40}), items[4]);
  app.PointerUp({p.x, p.y + 40});
  app.Step();
  EXPECT_TRUE(clicks.empty()) << "the release of a drag clicks nothing";
  EXPECT_FALSE(view->dragging());

  app.PointerDown(p);
  app.Step();
  Input::PointerMove({p.x, p.y + 400});
  app.Step();
  EXPECT_NEAR(view->offset(), 30, kEps) << "clamped at the bottom";
  app.PointerUp({p.x, p.y + 400});
  app.Step();
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, kEps);

  // A press between the items drags too: the view's own image catches it.
  app.PointerDown({101, 101});
  app.Step();
  Input::PointerMove({101, 141});
  app.Step();
  app.PointerUp({101, 141});
  app.Step();
  EXPECT_NEAR(view->offset(), 30, kEps);
  app.PointerDown({101, 141});
  app.Step();
  Input::PointerMove({101, 101});
  app.Step();
  app.PointerUp({101, 101});
  app.Step();
  EXPECT_NEAR(view->offset(), 10, kEps);
}

TEST_F(ScrollFixture, ItemsOutsideTheViewportAreNotHit) {
  // Row 3 (item 9) starts below the viewport's bottom edge at offset 0.
  Vec2 hidden = Centre(items[9]);
  ASSERT_LT(hidden.y, 100);
  EXPECT_EQ(UiRaycast(app.engine(), hidden), nullptr);
  app.Click(hidden);
  EXPECT_TRUE(clicks.empty());
  auto clip = UiClipRect(*items[9]);
  ASSERT_TRUE(clip.has_value());
  EXPECT_NEAR(clip->y, 100, kEps);
  EXPECT_NEAR(clip->height, 300, kEps);
  EXPECT_FALSE(UiClipRect(*view->node().parent()).has_value());

  view->SetVerticalNormalizedPosition(0);
  app.Step();
  app.Click(Centre(items[9]));
  EXPECT_EQ(clicks, std::vector<int>{9});
}

TEST_F(ScrollFixture, TheScrollbarShowsAndMovesTheView) {
  EXPECT_NEAR(bar->size(), 150.0f / 180.0f, kEps);
  EXPECT_NEAR(bar->value(), 1, kEps);
  Rect track = bar->node().GetComponent<RectTransform>()->WorldRect();
  Rect handle = bar->HandleWorldRect();
  EXPECT_NEAR(handle.y + handle.height, track.y + track.height, kEps) << "at the top";
  EXPECT_NEAR(handle.height, track.height * bar->size(), kEps);

  // Press the track at its bottom: the handle's centre goes there, as far as it can.
  Vec2 p{track.x + track.width / 2, track.y + 1};
  app.PointerDown(p);
  app.Step();
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, kEps);
  app.PointerUp(p);
  app.Step();
  handle = bar->HandleWorldRect();
  EXPECT_NEAR(handle.y, track.y, kEps);

  // Take the handle and drag it half its free travel upwards.
  Vec2 grab{track.x + track.width / 2, handle.y + handle.height / 2};
  app.PointerDown(grab);
  app.Step();
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, kEps) << "taking the handle does not move it";
  Input::PointerMove({grab.x, grab.y + (track.height - handle.height) / 2});
  app.Step();
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0.5f, kEps);
  EXPECT_NEAR(bar->value(), 0.5f, kEps);
  app.PointerUp({grab.x, grab.y});
  app.Step();
  EXPECT_TRUE(clicks.empty());
}

// The slider and the scrollbar share SetValue: the listeners hear each real change once, after
// the clamp, and a listener added by a listener first hears the next change.
template <class Widget>
class ValueWidgetTest : public ::testing::Test {};
using ValueWidgets = ::testing::Types<Slider, Scrollbar>;
TYPED_TEST_SUITE(ValueWidgetTest, ValueWidgets);

TYPED_TEST(ValueWidgetTest, ListenersHearEachRealChangeOnce) {
  HeadlessApp app{200, 200};
  NodePtr n = app.engine().CreateNode("Widget");
  n->AddComponent<RectTransform>();
  auto* widget = n->template AddComponent<TypeParam>();
  widget->SetValueWithoutNotify(0);
  std::vector<float> heard;
  widget->onValueChanged.push_back([&](float v) {
    heard.push_back(v);
    if (heard.size() == 1) widget->onValueChanged.push_back([&](float later) { heard.push_back(-later); });
  });
  widget->SetValue(0.25f);
  widget->SetValue(0.25f);
  widget->SetValue(3);
  widget->SetValue(5);
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1, -1}));
  EXPECT_EQ(widget->value(), 1);
}

}  // namespace
