// The SDL backend on the dummy video driver with the software renderer: what it draws is read
// back pixel by pixel, and input is fed as real SDL events.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "services/os.h"
#include "engine/resources.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_image_decoder.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

namespace jade {
namespace {

namespace fs = std::filesystem;
using Pixel = SdlBackend::Pixel;

// The expected pixels below are worked out from this size. With the camera of MakeCamera, world
// (0, 0) is column 160, row 100, and one unit is 100 pixels.
constexpr int kW = 320, kH = 200;
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};

// Runs without ctest's environment too.
void DefaultDrivers() {
  // The last argument 0 leaves a driver already set in the environment alone.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Alpha is not compared. The default tolerance leaves room for the rounding of tints and blends,
// such as 127 against 128 for a half.
bool Near(Pixel a, Pixel b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Show(Pixel p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefaultDrivers();
    dir_ = fs::temp_directory_path() / ("jade_sdl_test_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "Sprites");
    SdlOptions options;
    options.width = kW;
    options.height = kH;
    options.frameCap = 0;
    options.audio = false;
    backend_ = std::make_unique<SdlBackend>(options);
    ASSERT_TRUE(backend_->ok()) << backend_->error();
    engine_ = std::make_unique<Engine>(backend_.get());
    Resources::SetRoot(dir_);
  }
  void TearDown() override {
    engine_.reset();
    backend_.reset();
    Resources::ClearCache();
    fs::remove_all(dir_);
    Os::ResetQuit();
  }

  // A PNG made with SDL itself: the left `split` columns `left`, the rest `right`.
  SpritePtr Solid(const std::string& name, int w, int h, Pixel left, Pixel right = {}, int split = -1) {
    // Without a split the left part takes the full width and the right one is zero columns wide,
    // so the picture has one colour.
    if (split < 0) {
      split = w;
      right = left;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect a{0, 0, split, h}, b{split, 0, w - split, h};
    // Both fills write alpha 255 whatever the Pixel says. Translucent sprites get their alpha from
    // the renderer's colour instead.
    SDL_FillRect(s, &a, SDL_MapRGBA(s->format, left.r, left.g, left.b, 255));
    SDL_FillRect(s, &b, SDL_MapRGBA(s->format, right.r, right.g, right.b, 255));
    EXPECT_EQ(IMG_SavePNG(s, (dir_ / "Sprites" / (name + ".png")).c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    SpritePtr sprite = Resources::LoadSprite("Sprites/" + name);
    EXPECT_TRUE(sprite);
    return sprite;
  }
  // Half the visible height is one world unit: 100 pixels per unit on a 200-pixel screen.
  Camera* MakeCamera() {
    // The camera sits on the z axis looking at the origin, and its opaque blue background is the
    // colour the tests expect wherever nothing is drawn.
    NodePtr n = engine_->CreateNode("Main Camera");
    n->tag = "MainCamera";
    n->SetPosition({0, 0, -10});
    auto* cam = n->AddComponent<Camera>();
    cam->orthographicSize = 1;
    cam->background = {0, 0, 1, 1};
    return cam;
  }
  SpriteRenderer* MakeSprite(SpritePtr sprite, Vec3 at, int order = 0) {
    NodePtr n = engine_->CreateNode("sprite");
    n->SetPosition(at);
    auto* r = n->AddComponent<SpriteRenderer>();
    r->sprite = std::move(sprite);
    r->sortingOrder = order;
    return r;
  }
  Node* MakeCanvas(float scale = 1, int sortOrder = 0, bool behindWorld = false) {
    NodePtr n = engine_->CreateNode("Canvas");
    auto* c = n->AddComponent<Canvas>();
    c->scaleFactor = scale;
    c->sortOrder = sortOrder;
    c->behindWorld = behindWorld;
    // The layout uses the scale set above and the screen size of this moment.
    c->Layout(engine_->screenWidth(), engine_->screenHeight());
    return n.get();
  }
  // A child rect with its bottom-left corner at `corner` (canvas units, origin bottom-left).
  Node* MakeRect(Node* parent, Vec2 corner, Vec2 size) {
    // Both anchors are the canvas's bottom-left corner, so size and position are absolute. At
    // scale 1 on the 200-pixel screen, corner (10, 20) with size 60x40 covers columns 10 to 69
    // and, counted from the top, rows 140 to 179.
    NodePtr n = engine_->CreateNode("rect", parent);
    auto* rt = n->AddComponent<RectTransform>();
    rt->Anchor({0, 0}, {0, 0}, size);
    rt->SetAnchoredPosition(corner);
    return n.get();
  }
  void DrawFrame() {
    // The capture has to be asked for before the frame is drawn. At and InkIn then read that
    // picture until the next capture.
    backend_->CaptureNextFrame();
    engine_->Frame(1.0f / 60);
  }
  // Top-left origin, as in the PNG.
  Pixel At(int x, int y) const { return backend_->CapturedPixel(x, y); }
  // Pixels differing from `bg` inside a box (top-left origin, exclusive ends).
  struct Ink {
    // The minimums start above any column or row and the maximums below, so the first differing
    // pixel sets all four. With a count of 0 they mean nothing.
    int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  };
  Ink InkIn(int x0, int y0, int x1, int y1, Pixel bg) const {
    Ink ink;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!Near(At(x, y), bg, 8)) {
          ++ink.count;
          ink.minX = std::min(ink.minX, x);
          ink.maxX = std::max(ink.maxX, x);
          ink.minY = std::min(ink.minY, y);
          ink.maxY = std::max(ink.maxY, y);
        }
    // The bounds are inclusive: the last inked column is maxX itself.
    return ink;
  }

  fs::path dir_;
  // Declared before engine_, so that members destroyed in reverse order also take the engine down
  // first.
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(SdlBackendTest, WorldSpritesLandWhereTheCameraSaysInSortingOrderAndTinted) {
  MakeCamera();
  // 20 px at 200 px per unit is 0.1 units: 10 screen pixels.
  SpritePtr red = Solid("red", 20, 20, kRed);
  SpritePtr green = Solid("green", 20, 20, kGreen);
  SpritePtr white = Solid("white", 20, 20, {255, 255, 255, 255});
  // World (0.5, 0.3) is screen (210, 130) from the bottom: row 70 from the top.
  MakeSprite(red, {0.5f, 0.3f}, 1);
  // The red sprite has order 1 and has to cover this one, although it was created earlier.
  MakeSprite(green, {0.5f, 0.3f}, 0);  // later in the scene, but lower in order
  // Scene order decides a tie: the later one is on top.
  MakeSprite(red, {-1.0f, 0.5f}, 3);
  MakeSprite(green, {-1.0f, 0.5f}, 3);
  // The colour multiplies the white picture: a green of 0.5 gives about 128. The next sprite's
  // alpha of 0.5 mixes white and blue evenly, to (128, 128, 255).
  MakeSprite(white, {-0.5f, -0.3f})->color = {1, 0.5f, 0, 1};
  MakeSprite(white, {0.0f, -0.6f})->color = {1, 1, 1, 0.5f};
  DrawFrame();

  EXPECT_TRUE(Near(At(210, 70), kRed)) << Show(At(210, 70));
  EXPECT_TRUE(Near(At(206, 66), kRed)) << Show(At(206, 66));
  // The sprite is centred on column 210 and reaches about 5 pixels to each side, so 217 is already
  // background.
  EXPECT_TRUE(Near(At(217, 70), kBlue)) << "10 pixels wide: " << Show(At(217, 70));
  // Row 130 is where the sprite would be if y were counted from the top.
  EXPECT_TRUE(Near(At(210, 130), kBlue)) << "y is flipped: " << Show(At(210, 130));
  EXPECT_TRUE(Near(At(60, 50), kGreen)) << Show(At(60, 50));
  EXPECT_TRUE(Near(At(110, 130), {255, 128, 0, 255})) << Show(At(110, 130));
  EXPECT_TRUE(Near(At(160, 160), {128, 128, 255, 255})) << "half alpha over blue: " << Show(At(160, 160));
  EXPECT_TRUE(Near(At(5, 5), kBlue)) << "camera background: " << Show(At(5, 5));
}

TEST_F(SdlBackendTest, RotationTurnsCounterClockwiseAndScaleSizes) {
  MakeCamera();
  // 40x20 px, red on the left half, green on the right: 20x10 screen pixels.
  SpritePtr split = Solid("split", 40, 20, kRed, kGreen, 20);
  // Unturned it would cover columns 150 to 169 and rows 95 to 104. A quarter turn makes it 10 wide
  // and 20 high: columns 155 to 164, rows 90 to 109.
  SpriteRenderer* turned = MakeSprite(split, {0, 0});
  turned->node().SetRotation(90);
  // Scaled twice: 40x20 screen pixels, centred at screen (260, 100) from the bottom.
  MakeSprite(split, {1.0f, 0})->node().SetLocalScale({2, 2, 1});
  DrawFrame();

  // Local +x (green) turns to screen up: smaller rows.
  EXPECT_TRUE(Near(At(160, 94), kGreen)) << Show(At(160, 94));
  EXPECT_TRUE(Near(At(160, 106), kRed)) << Show(At(160, 106));
  // Column 168 lies inside the unturned picture but outside the turned one, so blue here proves
  // that the shape turned and not just its colours.
  EXPECT_TRUE(Near(At(168, 100), kBlue)) << "5 pixels wide after the turn: " << Show(At(168, 100));
  EXPECT_TRUE(Near(At(242, 100), kRed)) << Show(At(242, 100));
  EXPECT_TRUE(Near(At(278, 100), kGreen)) << Show(At(278, 100));
  // Row 108 is reached only with the doubled height; at scale 1 the picture would end near row
  // 105.
  EXPECT_TRUE(Near(At(265, 108), kGreen)) << Show(At(265, 108));
  EXPECT_TRUE(Near(At(282, 100), kBlue)) << Show(At(282, 100));
}

TEST_F(SdlBackendTest, CanvasesDrawBehindOrOverTheWorldAndImagesFillTheirRects) {
  MakeCamera();
  SpritePtr red = Solid("red", 20, 20, kRed);
  SpritePtr green = Solid("green", 40, 40, kGreen);
  // A 60x40 untextured white image behind the world, at canvas (10, 20) from the bottom-left.
  Node* back = MakeCanvas(1, 5, true);
  // The plate covers columns 10 to 69 and rows 140 to 179 from the top. The probes below sit a few
  // pixels inside and outside those edges.
  Node* plate = MakeRect(back, {10, 20}, {60, 40});
  plate->AddComponent<Image>()->color = {1, 1, 1, 1};
  // A world sprite (10 px) over it at screen (40, 40) from the bottom.
  MakeSprite(red, {-1.2f, -0.6f});
  // The front canvas is scaled twice: its 10x10 image at (20, 17) is 20x20 pixels at (40, 34).
  Node* front = MakeCanvas(2, 0);
  // Its pixels are columns 40 to 59 and rows 146 to 165 from the top, overlapping the right half
  // of the red sprite at columns 35 to 44.
  MakeRect(front, {20, 17}, {10, 10})->AddComponent<Image>()->sprite = green;
  DrawFrame();

  EXPECT_TRUE(Near(At(15, 170), {255, 255, 255, 255})) << Show(At(15, 170));
  EXPECT_TRUE(Near(At(68, 142), {255, 255, 255, 255})) << Show(At(68, 142));
  EXPECT_TRUE(Near(At(72, 160), kBlue)) << "right of the plate: " << Show(At(72, 160));
  EXPECT_TRUE(Near(At(15, 138), kBlue)) << "above the plate: " << Show(At(15, 138));
  EXPECT_TRUE(Near(At(37, 160), kRed)) << "world over the back canvas: " << Show(At(37, 160));
  // All three layers meet at this pixel. The front canvas wins although its sort order 0 is below
  // the back canvas's 5: behindWorld decides before the order does.
  EXPECT_TRUE(Near(At(43, 160), kGreen)) << "front canvas over the world: " << Show(At(43, 160));
  EXPECT_TRUE(Near(At(58, 148), kGreen)) << Show(At(58, 148));
  // Two columns past the front image the plate shows again, so the image is 20 pixels wide and no
  // more.
  EXPECT_TRUE(Near(At(62, 148), {255, 255, 255, 255})) << Show(At(62, 148));
}

TEST_F(SdlBackendTest, TiledImagesRepeatAtTheArtsPixelSizeAndPreserveAspectFits) {
  MakeCamera();
  Node* canvas = MakeCanvas();
  // 10x10 art, left half red: tiled over 40x10 it repeats every 10 pixels.
  SpritePtr split = Solid("split", 10, 10, kRed, kGreen, 5);
  // The rect holds exactly four repeats: columns 0 to 4 of each are red and 5 to 9 green, as the
  // probes at 2, 12, 22 and 32 and at 7, 17, 27 and 37 check.
  auto* tiled = MakeRect(canvas, {0, 0}, {40, 10})->AddComponent<Image>();
  tiled->sprite = split;
  tiled->type = Image::Type::Tiled;
  // 20x10 art kept at its aspect inside a 40x40 rect: 40x20, centred.
  auto* fitted = MakeRect(canvas, {100, 100}, {40, 40})->AddComponent<Image>();
  fitted->sprite = Solid("wide", 20, 10, kRed);
  // The width allows a scale of 40 / 20 = 2 and the height 40 / 10 = 4. The smaller one is used,
  // which leaves 10 empty rows above and below.
  fitted->preserveAspect = true;
  DrawFrame();

  for (int x : {2, 12, 22, 32}) EXPECT_TRUE(Near(At(x, 195), kRed)) << x << " " << Show(At(x, 195));
  for (int x : {7, 17, 27, 37}) EXPECT_TRUE(Near(At(x, 195), kGreen)) << x << " " << Show(At(x, 195));
  EXPECT_TRUE(Near(At(42, 195), kBlue)) << Show(At(42, 195));
  // Rows 60..100 from the top hold the rect; the fitted picture spans rows 70..90.
  EXPECT_TRUE(Near(At(120, 80), kRed)) << Show(At(120, 80));
  EXPECT_TRUE(Near(At(120, 65), kBlue)) << Show(At(120, 65));
  EXPECT_TRUE(Near(At(120, 95), kBlue)) << Show(At(120, 95));
}

// A tiled image clips to its own rectangle within the mask above it: nothing shows outside the
// mask, one wholly outside shows nothing, and what follows is clipped to the mask again.
TEST_F(SdlBackendTest, ClipsNestInsideAMask) {
  MakeCamera();
  Node* canvas = MakeCanvas();
  // The mask shows columns 0 to 99 and, from the top, rows 100 to 199.
  Node* view = MakeRect(canvas, {0, 0}, {100, 100});
  view->AddComponent<RectMask>();
  SpritePtr red = Solid("red", 10, 10, kRed);
  for (Vec2 corner : {Vec2{50, 50}, Vec2{200, 0}}) {
    // The first image spans columns 50 to 149 and rows 50 to 149, so only columns 50 to 99 of rows
    // 100 to 149 may show. The second starts at column 200 and shares no pixel with the mask.
    auto* tiled = MakeRect(view, corner, {100, 100})->AddComponent<Image>();
    tiled->sprite = red;
    tiled->type = Image::Type::Tiled;
  }
  // Made last, so it is drawn after the tiled images, and wider than the mask on purpose. If the
  // empty clip of the second image stayed in force it would vanish; if no clip were restored it
  // would run on to column 129.
  auto* after = MakeRect(view, {10, 10}, {120, 20})->AddComponent<Image>();
  after->sprite = Solid("green", 10, 10, kGreen);
  DrawFrame();

  EXPECT_TRUE(Near(At(75, 125), kRed)) << "inside both: " << Show(At(75, 125));
  EXPECT_TRUE(Near(At(125, 125), kBlue)) << "right of the mask: " << Show(At(125, 125));
  EXPECT_TRUE(Near(At(75, 75), kBlue)) << "above the mask: " << Show(At(75, 75));
  EXPECT_TRUE(Near(At(225, 175), kBlue)) << "wholly outside the mask: " << Show(At(225, 175));
  EXPECT_TRUE(Near(At(20, 180), kGreen)) << Show(At(20, 180));
  EXPECT_TRUE(Near(At(110, 180), kBlue)) << "the mask again after the tiles: " << Show(At(110, 180));
}

TEST_F(SdlBackendTest, APictureFromMemoryDrawsLikeAFile) {
  MakeCamera();
  SpritePtr onDisk = Solid("green", 10, 10, kGreen);
  std::ifstream in(onDisk->file, std::ios::binary);
  // This sprite has no file, only the PNG's bytes, so its size is filled in by hand.
  auto downloaded = std::make_shared<Sprite>();
  downloaded->name = "promo";
  downloaded->width = downloaded->height = 10;
  downloaded->encoded = std::make_shared<const std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                            std::istreambuf_iterator<char>());
  auto broken = std::make_shared<Sprite>();
  broken->name = "broken";
  broken->width = broken->height = 10;
  // Twenty bytes of the value 7, which no image decoder takes for a picture.
  broken->encoded = std::make_shared<const std::vector<unsigned char>>(20, 7);
  // Decoded off the frame thread: the texture is made from its pixels.
  SpritePtr decoded = DecodeImageWithSdl(*downloaded->encoded);
  // A decoded sprite carries pixels and no encoded bytes, so drawing it needs no further decoding.
  ASSERT_TRUE(decoded && decoded->rgba && !decoded->encoded);
  Node* canvas = MakeCanvas();
  MakeRect(canvas, {0, 0}, {10, 10})->AddComponent<Image>()->sprite = downloaded;
  MakeRect(canvas, {20, 0}, {10, 10})->AddComponent<Image>()->sprite = broken;
  // Placed after the broken picture, so it also shows that a failed decode does not stop what is
  // drawn later.
  MakeRect(canvas, {40, 0}, {10, 10})->AddComponent<Image>()->sprite = decoded;
  DrawFrame();
  EXPECT_TRUE(Near(At(5, 195), kGreen)) << Show(At(5, 195));
  EXPECT_TRUE(Near(At(25, 195), kBlue)) << "undecodable: nothing drawn " << Show(At(25, 195));
  EXPECT_TRUE(Near(At(45, 195), kGreen)) << Show(At(45, 195));
}

TEST_F(SdlBackendTest, TextRendersInsideItsRectScaledWithTheCanvasAndAligned) {
  MakeCamera();
  // Rect and font are divided by the scale, so on screen the rect stays columns 10 to 309 and rows
  // 50 to 149 with 24-pixel text. Only the path to those pixels differs between scales.
  auto measure = [&](float scale, TextLabel::Align align) {
    Node* canvas = MakeCanvas(scale);
    Node* rect = MakeRect(canvas, {10 / scale, 50 / scale}, {300 / scale, 100 / scale});
    auto* label = rect->AddComponent<TextLabel>();
    label->text = "Jade";
    label->fontSize = static_cast<int>(24 / scale);
    label->color = {1, 1, 1, 1};
    label->align = align;
    DrawFrame();
    Ink inside = InkIn(10, 50, 310, 150, kBlue);
    Ink all = InkIn(0, 0, kW, kH, kBlue);
    EXPECT_GT(inside.count, 50);
    // Equal counts over the box and over the whole screen mean that no glyph pixel fell outside
    // the rect.
    EXPECT_EQ(all.count, inside.count) << "ink outside the rect";
    // Hidden first, so that this label cannot be drawn in the next measurement even if the node is
    // destroyed only later.
    canvas->SetActive(false);
    canvas->Destroy();
    return inside;
  };
  Ink centred = measure(1, TextLabel::Align::Center);
  Ink left = measure(1, TextLabel::Align::Left);
  Ink right = measure(1, TextLabel::Align::Right);
  // The same 24 pixels from a 12-unit font on a canvas scaled twice.
  Ink scaled = measure(2, TextLabel::Align::Center);

  // The rect's middle is column 10 + 150 = 160 and row 50 + 50 = 100. The height gets more room
  // because the ink of these letters need not fill the line evenly.
  EXPECT_NEAR((centred.minX + centred.maxX) / 2.0, 160, 4);
  EXPECT_NEAR((centred.minY + centred.maxY) / 2.0, 100, 6);
  // The rect's edges are columns 10 and 309; a few pixels are left for the blank margin that
  // glyphs carry.
  EXPECT_LE(left.minX, 14);
  EXPECT_GE(right.maxX, 305);
  // Sizes are compared and not pixels, since glyphs made through another scale may be rounded
  // differently.
  EXPECT_NEAR(scaled.maxY - scaled.minY, centred.maxY - centred.minY, 2);
  EXPECT_NEAR(scaled.maxX - scaled.minX, centred.maxX - centred.minX, 3);
}

TEST_F(SdlBackendTest, LongTextWrapsToTheRectWidth) {
  MakeCamera();
  Node* canvas = MakeCanvas();
  auto* label = MakeRect(canvas, {100, 0}, {120, 200})->AddComponent<TextLabel>();
  label->text = "one two three four five six seven";
  label->fontSize = 20;
  label->color = {1, 1, 1, 1};
  DrawFrame();
  Ink ink = InkIn(0, 0, kW, kH, kBlue);
  // The rect spans columns 100 to 219, so ink beyond either side would mean a word was not
  // wrapped. The rect is as high as the screen, which leaves the height free.
  EXPECT_GE(ink.minX, 100);
  EXPECT_LT(ink.maxX, 220);
  EXPECT_GT(ink.maxY - ink.minY, 60) << "several lines";
}

TEST_F(SdlBackendTest, ChangingTextDoesNotPileUpTextures) {
  MakeCamera();
  Node* canvas = MakeCanvas();
  auto* label = MakeRect(canvas, {0, 0}, {200, 40})->AddComponent<TextLabel>();
  // Each frame shows a string not seen before. A cache that never let go would hold 400 at the
  // end.
  for (int i = 0; i < 400; ++i) {
    label->text = std::to_string(i);
    engine_->Frame(1.0f / 60);
  }
  EXPECT_LE(backend_->cachedTextCount(), 200u);
}

TEST_F(SdlBackendTest, ParticlesDrawInTheWorldAndFade) {
  MakeCamera();
  NodePtr n = engine_->CreateNode("burst");
  auto* ps = n->AddComponent<ParticleSystem>();
  // One particle without speed stays at the world origin, which is pixel (160, 100), so the same
  // pixel can be read at both ages.
  ps->burstCount = 1;
  ps->speed = 0;
  ps->startSize = ps->endSize = 0.2f;  // 20 pixels
  ps->lifetime = 1;
  ps->Play();
  DrawFrame();
  Pixel young = At(160, 100);
  EXPECT_TRUE(young.r > 200 && young.g > 200) << Show(young);
  // With 20 pixels across, the particle ends about 10 rows above its centre, so row 80 is
  // background.
  EXPECT_TRUE(Near(At(160, 80), kBlue)) << Show(At(160, 80));
  // With the captured frame that follows, the particle is a little past half of its one-second
  // life.
  for (int i = 0; i < 30; ++i) engine_->Frame(1.0f / 60);
  DrawFrame();
  Pixel older = At(160, 100);
  // The blue background has no red of its own, so red falls directly with the particle's opacity.
  EXPECT_LT(older.r + 50, young.r) << "fading: " << Show(older);
}

TEST_F(SdlBackendTest, AStillSceneIsPresentedOnceAndAnyChangeIsDrawn) {
  MakeCamera();
  SpriteRenderer* r = MakeSprite(Solid("white", 20, 20, {255, 255, 255, 255}), {0.5f, 0.3f});
  for (int i = 0; i < 10; ++i) engine_->Frame(1.0f / 60);
  // Ten identical frames: the first is presented and the other nine are skipped.
  EXPECT_EQ(backend_->presentedFrames(), 1);
  r->color = {1, 0, 0, 1};
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(backend_->presentedFrames(), 2);
  r->node().SetPosition({0.6f, 0.3f});
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(backend_->presentedFrames(), 3);
  // A capture always draws, and shows the latest state.
  DrawFrame();
  EXPECT_EQ(backend_->presentedFrames(), 4);
  // World x 0.6 is column 220, so the sprite now covers about 215 to 224 and its old centre at 210
  // is background again.
  EXPECT_TRUE(Near(At(220, 70), kRed)) << Show(At(220, 70));
  EXPECT_TRUE(Near(At(210, 70), kBlue)) << Show(At(210, 70));
  // The window uncovered needs the frame again.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  // The event names the backend's own window, as a real one would.
  exposed.window.windowID = SDL_GetWindowID(backend_->window());
  SDL_PushEvent(&exposed);
  // Nothing in the scene changed, so the extra presentation can only come from the event.
  // PollInput is not called here: the frame itself takes the event in.
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(backend_->presentedFrames(), 5);
}

TEST_F(SdlBackendTest, ScreenshotIsAPngOfTheWindowSize) {
  MakeCamera();
  MakeSprite(Solid("red", 20, 20, kRed), {0.5f, 0.3f});
  DrawFrame();
  fs::create_directories(JADE_TEST_OUTPUT);
  std::string file = std::string(JADE_TEST_OUTPUT) + "/sdl_backend.png";
  fs::remove(file);
  ASSERT_TRUE(backend_->SaveScreenshot(file, &engine_->drawList()));
  SDL_Surface* png = IMG_Load(file.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, kW);
  EXPECT_EQ(png->h, kH);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + 70 * rgba->pitch + 210 * 4;
  EXPECT_TRUE(Near({p[0], p[1], p[2], p[3]}, kRed)) << Show({p[0], p[1], p[2], p[3]});
  EXPECT_EQ(p[3], 255);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(png);
}

// ---- input ----

void PushButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

TEST_F(SdlBackendTest, MouseButtonsArriveAsThePointerWithYFlipped) {
  PushButton(SDL_MOUSEBUTTONDOWN, 30, 40);
  backend_->PollInput();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::GetMouseButton());
  // Row 40 from the top is 200 - 1 - 40 = 159 from the bottom.
  EXPECT_EQ(Input::mousePosition(), Vec2(30, kH - 1 - 40));
  // Ends the frame's press and release signals, while the button still counts as held until a
  // release arrives.
  Input::EndFrame();

  // A quick click whose press and release arrive together is one click in one frame; the next
  // press waits for the frame after.
  PushButton(SDL_MOUSEBUTTONUP, 31, 41);
  PushButton(SDL_MOUSEBUTTONDOWN, 100, 10);
  // The queue holds a release and then a press. This poll stops after the release, so both the
  // signals and the position are still those of (31, 41).
  backend_->PollInput();
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_FALSE(Input::GetMouseButtonDown());
  EXPECT_EQ(Input::mousePosition(), Vec2(31, kH - 1 - 41));
  Input::EndFrame();
  // Nothing new was pushed: the press comes from what the earlier poll left waiting.
  backend_->PollInput();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_EQ(Input::mousePosition(), Vec2(100, kH - 1 - 10));
  Input::EndFrame();

  // The right button and the mouse copies SDL makes of touches are not the pointer.
  PushButton(SDL_MOUSEBUTTONUP, 100, 10, SDL_BUTTON_RIGHT);
  PushButton(SDL_MOUSEBUTTONUP, 100, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  backend_->PollInput();
  EXPECT_FALSE(Input::GetMouseButtonUp());
  // The press at (100, 10) is still held, since neither release above counted.
  EXPECT_TRUE(Input::GetMouseButton());
  Input::EndFrame();
}

TEST_F(SdlBackendTest, TheFirstFingerIsThePointerAndASecondMakesAPinch) {
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  };
  auto screen = [](float x, float y) { return Vec2(x * kW, kH - 1 - y * kH); };
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  finger(SDL_FINGERDOWN, 8, 0.9f, 0.25f);
  backend_->PollInput();
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_TRUE(Input::pointerIsTouch());
  EXPECT_EQ(Input::mousePosition(), screen(0.5f, 0.25f));
  EXPECT_TRUE(Input::pinching());
  EXPECT_FLOAT_EQ(Input::pinch().scale, 1);
  Input::EndFrame();

  // The fingers move apart to twice their distance, about a midpoint that moves left; a third
  // finger changes nothing.
  finger(SDL_FINGERMOTION, 8, 1.0f, 0.25f);
  finger(SDL_FINGERMOTION, 7, 0.2f, 0.25f);
  finger(SDL_FINGERDOWN, 9, 0.1f, 0.9f);
  backend_->PollInput();
  EXPECT_NEAR(Input::pinch().scale, 2.0f, 1e-4f);
  EXPECT_NEAR(Input::pinch().centre.x, screen(0.6f, 0.25f).x, 1e-3f);
  EXPECT_NEAR(Input::pinch().lastCentre.x, screen(0.7f, 0.25f).x, 1e-3f);
  EXPECT_EQ(Input::mousePosition(), screen(0.2f, 0.25f)) << "the first finger stays the pointer";
  Input::EndFrame();
  backend_->PollInput();
  EXPECT_FLOAT_EQ(Input::pinch().scale, 1) << "each frame has its own part of the pinch";
  Input::EndFrame();

  // The pinch lasts until both fingers have lifted; the pointer's release is the first finger's.
  finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  backend_->PollInput();
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_EQ(Input::mousePosition(), screen(0.25f, 0.5f));
  EXPECT_TRUE(Input::pinching());
  Input::EndFrame();
  finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
  finger(SDL_FINGERUP, 9, 0.1f, 0.9f);
  backend_->PollInput();
  EXPECT_FALSE(Input::pinching());
  EXPECT_FALSE(Input::GetMouseButtonDown());
  Input::EndFrame();

  // A mouse press is no touch.
  PushButton(SDL_MOUSEBUTTONDOWN, 30, 40);
  backend_->PollInput();
  EXPECT_FALSE(Input::pointerIsTouch());
  PushButton(SDL_MOUSEBUTTONUP, 30, 40);
  backend_->PollInput();
  Input::EndFrame();
}

TEST_F(SdlBackendTest, KeysWheelResizeAndClose) {
  PushKey(SDLK_ESCAPE);
  backend_->PollInput();
  EXPECT_TRUE(Input::GetBackKeyDown());
  Input::EndFrame();
  PushKey(SDLK_AC_BACK);
  backend_->PollInput();
  EXPECT_TRUE(Input::GetBackKeyDown());
  Input::EndFrame();
  PushKey(SDLK_a);
  backend_->PollInput();
  EXPECT_FALSE(Input::GetBackKeyDown());

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  wheel.wheel.preciseY = -2;
  SDL_PushEvent(&wheel);
  backend_->PollInput();
  EXPECT_FLOAT_EQ(Input::scrollDelta(), -2);
  Input::EndFrame();

  EXPECT_EQ(engine_->screenWidth(), kW);
  SDL_SetWindowSize(backend_->window(), 200, 300);
  backend_->PollInput();
  EXPECT_EQ(backend_->screen().width, 200);
  EXPECT_EQ(backend_->screen().height, 300);
  Input::EndFrame();
  // The next frame lays out and draws at the new size.
  MakeCamera();
  DrawFrame();
  EXPECT_EQ(engine_->screenWidth(), 200);
  EXPECT_EQ(engine_->screenHeight(), 300);
  EXPECT_EQ(Input::deviceOrientation(), Orientation::Portrait);
  EXPECT_EQ(backend_->capturedWidth(), 200);
  EXPECT_EQ(backend_->capturedHeight(), 300);

  EXPECT_FALSE(Os::QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  backend_->PollInput();
  EXPECT_TRUE(Os::QuitRequested());
}

}  // namespace
}  // namespace jade
