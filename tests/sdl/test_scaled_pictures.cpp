// The software renderer's scaled copies of pictures: the play screen drawn with them looks as
// drawn without them, through flights, a zoom and a window resize; they stay within their budget
// and go with the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_scene.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_scaled_pictures.h"
#include "scenes/scenes.h"
#include "software_play_screen.h"

namespace jade {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<SdlBackend::Pixel> pixels;
};

class ScaledPicturesTest : public testing::SoftwarePlayScreenTest {
 protected:
  void SetUp() override {
    SoftwarePlayScreenTest::SetUp();
    OpenPlayScreen(WindowOptions());
  }

  // The last frame's list drawn again and read back.
  Picture Draw() {
    const DrawList list = engine_->drawList();
    backend_->CaptureNextFrame();
    backend_->ForceRedraw();  // the whole list, not just what changed since the last frame
    backend_->Draw(list, {engine_->activeScene(), engine_->sceneLoads(), {}});
    Picture p{backend_->capturedWidth(), backend_->capturedHeight(), {}};
    p.pixels.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.pixels.push_back(backend_->CapturedPixel(x, y));
    return p;
  }
  // The same frame drawn with every picture scaled anew.
  Picture DrawWithoutCopies() {
    backend_->SetScaledPictureBudget(0);
    Picture p = Draw();
    backend_->SetScaledPictureBudget(std::nullopt);
    return p;
  }

  // Both pictures the same size; no channel of a pixel more than `tolerance` apart, and at most
  // 5 % of the pixels different at all (the soft edges of every tile on the board are about 2 %).
  static void ExpectSame(const Picture& a, const Picture& b, int tolerance, const std::string& what) {
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    int worst = 0;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      const SdlBackend::Pixel p = a.pixels[i], q = b.pixels[i];
      const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      worst = std::max(worst, d);
      differing += d > 0;
    }
    EXPECT_LE(worst, tolerance) << what << ": " << differing << " pixels differ";
    EXPECT_LE(differing, a.pixels.size() / 20) << what;
  }

  static constexpr int kTintedEdges = 6;
};

TEST_F(ScaledPicturesTest, PlayScreenLooksTheSameThroughFlightsZoomAndResize) {
  auto check = [&](const std::string& what) {
    Picture first = Draw();  // makes the copies this frame needs
    Picture again = Draw();  // draws from them
    EXPECT_GT(backend_->scaledPictureBytes(), 0u) << what << ": the software renderer kept no copies";
    EXPECT_LE(backend_->scaledPictureBytes(), backend_->scaledPictureBudget()) << what;
    Picture plain = DrawWithoutCopies();
    // A tinted tile's copy carries its tint and is then only blended, where the renderer would
    // tint and blend in one blit, which rounds differently: up to two levels on a soft edge, and
    // where the edges of tiles on several layers overlap, a little more. Everything else is the
    // same to the bit.
    ExpectSame(plain, first, kTintedEdges, what + ", copies made");
    ExpectSame(plain, again, kTintedEdges, what + ", copies reused");
  };
  Run(32 + 16);  // the tiles fly in
  ASSERT_EQ(Game()->boardTiles().size(), 144u);
  ASSERT_NE(Game()->boardTiles().front()->node->position(), Game()->boardTiles().front()->normal_position);
  check("deal-in");
  Run(200);
  check("settled");
  Game()->Shuffle();
  Run(12);
  check("shuffle");
  Run(100);
  // The zoom changes the size of every tile on screen: copies of the old size must not be drawn.
  Game()->OnZoomIn();
  Run(30);
  check("zoomed in");
  SDL_SetWindowSize(backend_->window(), 1000, 640);
  Run(30);
  ASSERT_EQ(backend_->drawableWidth(), 1000);
  check("window resized");
}

TEST_F(ScaledPicturesTest, CopiesStayWithinTheBudgetAndGoWithTheScene) {
  Run(240);
  const Picture plain = DrawWithoutCopies();
  const size_t budget = 200 * 1024;  // room for a few tile faces, not all
  backend_->SetScaledPictureBudget(budget);
  for (int i = 0; i < 3; ++i) {
    ExpectSame(plain, Draw(), kTintedEdges, "small budget, frame " + std::to_string(i));
    EXPECT_GT(backend_->scaledPictureBytes(), 0u);
    EXPECT_LE(backend_->scaledPictureBytes(), budget);
  }
  backend_->SetScaledPictureBudget(std::nullopt);
  Draw();
  const size_t playScreen = backend_->scaledPictureBytes();
  EXPECT_GT(playScreen, budget);

  // The tile faces stay in the resource cache after the scene, but their copies go with it.
  engine_->LoadSceneNow(FirstScene());
  Run(2);
  Draw();
  EXPECT_LT(backend_->scaledPictureBytes(), playScreen / 2);
}

// The tile faces are drawn from their copies: held at full size besides, they were 11 MB of the
// play screen's memory. Read again only when a copy of a new size or look is wanted, one at a
// time, and kept while a zoom changes their size from frame to frame.
TEST_F(ScaledPicturesTest, FacesAreNotHeldAtFullSizeBesideTheirCopies) {
  constexpr size_t kFace = 240 * 276 * 4;
  // The help card's picture is read at the first rest, to make its copy ahead, when at most a
  // face or two is held beside it.
  constexpr size_t kHelpCard = 960 * 1480 * 4;
  Run(240);  // dealt, landed, fogged
  EXPECT_LT(backend_->heldPictureBytes(), 8 * kFace);
  EXPECT_LT(backend_->peakFilePictureBytes(), std::max(8 * kFace, kHelpCard + 2 * kFace))
      << "the first frames held every face at once";
  const long dealt = backend_->pictureLoads();
  EXPECT_LE(dealt, 42 + 20) << "faces read more than once for the deal";

  Game()->OnZoomIn();
  Run(30);
  // Once for the zoom's sizes, and again for the few faces that the bigger tiles leave no room
  // for in the budget (those are drawn as they are, and so held).
  EXPECT_LT(backend_->pictureLoads() - dealt, 2 * 42) << "a zoom read the faces again in each of its frames";
  EXPECT_LT(backend_->heldPictureBytes(), 8 * kFace) << "the faces stayed after the zoom";
  ExpectSame(DrawWithoutCopies(), Draw(), kTintedEdges, "zoomed in");
}

// At rest only the clock's rectangle is drawn, once a second. The copies of what lies outside it
// age out unused, and a frame that made them again read each of those pictures from its file
// every half a minute of rest.
TEST_F(ScaledPicturesTest, TheClocksTicksReadNoPictureHoweverLongTheScreenRests) {
  Run(240);
  const long settled = backend_->pictureLoads(), ticks = backend_->regionFrames();
  for (int second = 0; second < 200; ++second) engine_->Frame(1.0f);
  EXPECT_GE(backend_->regionFrames() - ticks, 200) << "the clock's ticks were not drawn alone";
  EXPECT_EQ(backend_->pictureLoads(), settled);
  ExpectSame(DrawWithoutCopies(), Draw(), kTintedEdges, "after the rest");
}

// The pause dims the board under a one-coloured picture stretched over the window: too big for a
// copy of its own, it is copied as a band of rows and drawn band after band, down to a last,
// shorter band in a window whose height is no multiple of the band's.
TEST_F(ScaledPicturesTest, TheDimOverTheWindowIsDrawnInBandsWithTheSamePixels) {
  SDL_SetWindowSize(backend_->window(), 1000, 650);
  Run(240);
  Game()->OnPause();
  Run(30);
  ASSERT_EQ(backend_->drawableHeight(), 650);
  const Picture bands = Draw();
  EXPECT_LE(backend_->scaledPictureBytes(), backend_->scaledPictureBudget());
  // A band left out or misplaced leaves its rows undimmed, tens of levels off.
  ExpectSame(DrawWithoutCopies(), bands, kTintedEdges, "paused");
}

// A bigger window draws bigger tiles: a budget that stayed at the small window's size would have
// the faces scaled again in every frame.
TEST_F(ScaledPicturesTest, BudgetFollowsTheWindowSize) {
  Run(240);
  EXPECT_EQ(backend_->scaledPictureBudget(), ScaledPictures::kDefaultBudget);
  SDL_SetWindowSize(backend_->window(), 2560, 1440);
  Run(30);
  ASSERT_EQ(backend_->drawableWidth(), 2560);
  const Picture first = Draw();
  const long made = backend_->scaledCopiesMade();
  const Picture again = Draw();
  EXPECT_EQ(backend_->scaledCopiesMade(), made) << "the settled board's copies were made again";
  EXPECT_GT(backend_->scaledPictureBytes(), ScaledPictures::kDefaultBudget);
  EXPECT_LE(backend_->scaledPictureBytes(), backend_->scaledPictureBudget());
  // Not more than the window needs: the copies of a 144-tile board take under half the window.
  EXPECT_LE(backend_->scaledPictureBudget(), size_t{2560} * 1440 * 4);
  ExpectSame(DrawWithoutCopies(), again, kTintedEdges, "2560x1440");

  SDL_SetWindowSize(backend_->window(), 1280, 800);
  Run(30);
  Draw();
  EXPECT_EQ(backend_->scaledPictureBudget(), ScaledPictures::kDefaultBudget);
  EXPECT_LE(backend_->scaledPictureBytes(), ScaledPictures::kDefaultBudget);
}

}  // namespace
}  // namespace jade

namespace jade {
namespace {

// A picture of w x h pixels: alpha 0 outside `shown`, 128 on its one-pixel rim, 255 inside;
// `hole` (if any) is transparent again.
std::vector<Uint32> Card(int w, int h, SDL_Rect shown, SDL_Rect hole = {0, 0, 0, 0}) {
  std::vector<Uint32> px(static_cast<size_t>(w) * static_cast<size_t>(h), 0x00123456u);
  auto in = [](const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!in(shown, x, y) || in(hole, x, y)) continue;
      const bool rim = x == shown.x || y == shown.y || x == shown.x + shown.w - 1 || y == shown.y + shown.h - 1;
      px[static_cast<size_t>(y) * static_cast<size_t>(w) + x] = (rim ? 0x80000000u : 0xFF000000u) | 0x123456u;
    }
  return px;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(PictureParts, VisibleBoundsAndOpaqueInside) {
  struct Case {
    const char* what;
    std::vector<Uint32> pixels;
    int w, h;
    SDL_Rect visible, solid;
  };
  const Case cases[] = {
      {"wholly transparent", Card(8, 6, {0, 0, 0, 0}), 8, 6, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"a card in a margin", Card(20, 16, {3, 2, 12, 10}), 20, 16, {3, 2, 12, 10}, {4, 3, 10, 8}},
      {"edge to edge", Card(10, 10, {0, 0, 10, 10}), 10, 10, {0, 0, 10, 10}, {1, 1, 8, 8}},
      // A hole through the middle column leaves the larger half of the inside.
      {"a hole", Card(20, 20, {0, 0, 20, 20}, {8, 12, 4, 4}), 20, 20, {0, 0, 20, 20}, {1, 1, 18, 11}},
      // Nothing but rim: no opaque inside worth four more blits.
      {"all soft", Card(12, 2, {0, 0, 12, 2}), 12, 2, {0, 0, 12, 2}, {0, 0, 0, 0}},
      {"a thin inside", Card(12, 5, {0, 0, 12, 5}, {0, 1, 12, 2}), 12, 5, {0, 0, 12, 5}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureParts p = FindParts(c.pixels.data(), c.w, c.h);
    EXPECT_TRUE(SameRect(p.visible, c.visible))
        << c.what << ": visible " << p.visible.x << "," << p.visible.y << " " << p.visible.w << "x" << p.visible.h;
    EXPECT_TRUE(SameRect(p.solid, c.solid))
        << c.what << ": solid " << p.solid.x << "," << p.solid.y << " " << p.solid.w << "x" << p.solid.h;
  }
}

}  // namespace
}  // namespace jade
