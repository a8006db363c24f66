// Pictures from the network and house adverts decoded by SDL2_image, as the app installs it.
#include "platform/sdl/sdl_image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "../cross_promo_fixture.h"
#include "platform/ads_sdk_house.h"
#include "platform/image_check.h"
#include "platform/image_header.h"

namespace jade::testing {
namespace {

using Bytes = std::vector<unsigned char>;

struct Rgb {
  Uint8 r, g, b;
};

// An encoded picture made by SDL itself: the left half `left`, the right half `right`.
Bytes Encode(const char* format, int w, int h, Rgb left, Rgb right) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  // The right half takes the odd column: a width of 5 splits into 2 and 3, so no column is left
  // unpainted.
  SDL_Rect a{0, 0, w / 2, h}, b{w / 2, 0, w - w / 2, h};
  SDL_FillRect(s, &a, SDL_MapRGB(s->format, left.r, left.g, left.b));
  SDL_FillRect(s, &b, SDL_MapRGB(s->format, right.r, right.g, right.b));
  const fs::path file = fs::temp_directory_path() / ("jade-encode-" + std::to_string(::getpid()) + "." + format);
  // Every format other than "png" is saved as a JPEG, and the string also serves as the file
  // extension.
  const int rc = std::string(format) == "png" ? IMG_SavePNG(s, file.c_str()) : IMG_SaveJPG(s, file.c_str(), 95);
  SDL_FreeSurface(s);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(rc, 0) << IMG_GetError();
  const std::string text = ReadBytes(file);
  fs::remove(file);
  return Bytes(text.begin(), text.end());
}

// The same PNG with one byte of its pixel data changed: the header still reads well.
Bytes CorruptPixelData(Bytes png) {
  const std::string_view idat("IDAT");
  auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end());
  EXPECT_NE(at, png.end());
  // Skips the four letters of the chunk type and the two-byte zlib header, so the change lands in
  // the compressed stream itself. XOR with a non-zero value is sure to alter the byte. The chunk's
  // length stays right while its checksum no longer matches. The picture was passed by value, so
  // the caller's copy stays whole.
  at[4 + 2] ^= 0x5a;
  return png;
}

// Works on its own copy. The size must not exceed that of b, or resize would pad with zeros
// instead of cutting.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// RGBA of one decoded pixel.
std::array<int, 4> PixelAt(const Sprite& s, int x, int y) {
  // Rows are packed with no padding, four bytes to a pixel: (2, 2) in a picture 40 wide starts at
  // (2 * 40 + 2) * 4 = 328. The cast comes before the multiplication, so the offset is computed in
  // size_t.
  const unsigned char* p = s.rgba->data() + (static_cast<size_t>(y) * s.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Red and blue values lie far apart in both colours, so a decoder that swapped the two channels
// would miss by about 210, well past the tolerance of 6.
constexpr Rgb kRed{230, 20, 20}, kBlue{20, 40, 230};

// The app's decoder for one test; the default again afterwards, however the test ends.
struct SdlDecoderInstalled {
  SdlDecoderInstalled() { InstallSdlImageDecoder(); }
  ~SdlDecoderInstalled() { Http::SetImageDecoder(nullptr); }
};

TEST(SdlImageDecoderTest, PngAndJpegDecodeToPixelsAndAnythingBrokenFails) {
  const Bytes png = Encode("png", 40, 20, kRed, kBlue);
  const Bytes jpeg = Encode("jpg", 48, 16, kRed, kBlue);
  for (const Bytes* good : {&png, &jpeg}) {
    SpritePtr s = DecodeImageWithSdl(*good);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->rgba, nullptr);
    EXPECT_EQ(s->rgba->size(), static_cast<size_t>(s->width) * s->height * 4);
    // Both samples lie a few pixels in from opposite corners, (2, 2) and (37, 17) for the PNG,
    // away from the seam where JPEG blends the two colours. The tolerance below is there for
    // JPEG's loss.
    const auto left = PixelAt(*s, 2, 2), right = PixelAt(*s, s->width - 3, s->height - 3);
    EXPECT_NEAR(left[0], kRed.r, 6);
    EXPECT_NEAR(left[2], kRed.b, 6);
    EXPECT_NEAR(right[0], kBlue.r, 6);
    EXPECT_NEAR(right[2], kBlue.b, 6);
    EXPECT_EQ(left[3], 255);
  }
  EXPECT_EQ(DecodeImageWithSdl(png)->width, 40);
  EXPECT_EQ(DecodeImageWithSdl(jpeg)->width, 48);
  EXPECT_EQ(DecodeImageWithSdl(jpeg)->height, 16);

  // One pixel too wide but only one high, so the pixel count stays small and it is the side length
  // that breaks the limit.
  const Bytes wide = Encode("png", kMaxImageSide + 1, 1, kRed, kBlue);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case refused[] = {
      {"png with broken pixel data", CorruptPixelData(png)},
      {"png cut short", Cut(png, png.size() / 2)},
      {"jpeg cut inside its header", Cut(jpeg, 40)},
      {"png past the side limit, which SDL itself would decode", wide},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
  };
  ASSERT_TRUE(ReadImageHeader(CorruptPixelData(png))) << "a header check alone takes it";
  // The final 1 makes SDL_image close the stream itself. The stream reads straight from wide
  // without copying it, so the bytes must outlive the call.
  SDL_Surface* direct = IMG_Load_RW(SDL_RWFromConstMem(wide.data(), static_cast<int>(wide.size())), 1);
  EXPECT_NE(direct, nullptr) << "the budget, not SDL, refuses it";
  SDL_FreeSurface(direct);
  for (const Case& c : refused) EXPECT_EQ(DecodeImageWithSdl(c.bytes), nullptr) << c.name;
}

// The check a house advert passes at load decodes a PNG row by row and keeps nothing; it must
// say what decoding the whole picture says.
TEST(SdlImageDecoderTest, TheRowByRowCheckAgreesWithTheDecoder) {
  // Needed for the JPEG cases, where ImageDecodes depends on the installed decoder.
  SdlDecoderInstalled decoder;
  const Bytes png = Encode("png", 40, 20, kRed, kBlue);
  const Bytes jpeg = Encode("jpg", 48, 16, kRed, kBlue);
  // A picture that Encode did not make, so the two checks are also compared on a file from the
  // assets.
  const std::string advert = ReadBytes(fs::path(JADE_TEST_ASSETS) / "UI/HouseAds/ad0.png");
  struct Case {
    const char* name;
    Bytes bytes;
    bool decodes;
  };
  const Case cases[] = {
      {"png", png, true},
      {"the shipped advert", Bytes(advert.begin(), advert.end()), true},
      {"jpeg (the decoder decides)", jpeg, true},
      {"png with broken pixel data", CorruptPixelData(png), false},
      {"png cut short", Cut(png, png.size() / 2), false},
      {"png past the side limit", Encode("png", kMaxImageSide + 1, 1, kRed, kBlue), false},
      {"jpeg cut inside its header", Cut(jpeg, 40), false},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, false},
  };
  // Both ways are held to the same expected value, so a disagreement fails one of the two lines
  // and the message tells which.
  for (const Case& c : cases) {
    EXPECT_EQ(ImageDecodes(c.bytes), c.decodes) << c.name;
    EXPECT_EQ(DecodeImageWithSdl(c.bytes) != nullptr, c.decodes) << c.name << " (whole decode)";
  }
}

// The panel as the app runs it: SDL2_image decodes the downloads.
class CrossPromoSdlTest : public CrossPromoTest {
 protected:
  // As a member it is built after the CrossPromoTest base and before SetUp, and it is gone before
  // the base is destroyed, so the decoder is in place for the whole test body.
  SdlDecoderInstalled decoder;
  static std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

TEST_F(CrossPromoSdlTest, AJpegPictureShowsDecoded) {
  // The path ends in .png while the body and content type are JPEG, so the test passes only if the
  // name does not decide how the picture is decoded.
  server.Route("/image.png", Response::Ok(AsText(Encode("jpg", 300, 120, kRed, kBlue)), "image/jpeg"));
  ServeFeed(Feed(Record(server)));
  Open();
  RunUntil([&] { return Shown(); });
  ASSERT_TRUE(Shown());
  SpritePtr picture = Part<Image>("PromoImage")->sprite;
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 300);
  EXPECT_EQ(picture->height, 120);
  ASSERT_NE(picture->rgba, nullptr) << "decoded before it reached the panel";
  EXPECT_NEAR(PixelAt(*picture, 5, 5)[0], kRed.r, 6);
  EXPECT_EQ(Part<Image>("PromoIcon")->sprite->width, 128);
}

TEST_F(CrossPromoSdlTest, APictureThatDoesNotDecodeRemovesThePanelUnseen) {
  const Bytes good = Encode("png", 300, 120, kRed, kBlue);
  // The IEND chunk that closes a PNG takes 12 bytes, so cutting 20 removes it and 8 bytes of the
  // chunk before it.
  for (const auto& [name, bytes] : {std::pair{"broken pixel data", CorruptPixelData(good)},
                                    std::pair{"cut short", Cut(good, good.size() - 20)}}) {
    SCOPED_TRACE(name);
    // The log is cleared for each round, so one error is expected per round. The server's request
    // list is not, which is why the icon count after the loop is 2 for two rounds.
    log.Clear();
    // Routing the same path again replaces the reply of the round before.
    server.Route("/image.png", Response::Ok(AsText(bytes), "image/png"));
    ServeFeed(Feed(Record(server)));
    Open();
    EXPECT_GE(RunUntilGone(), 800) << "never in view";
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(log.Count("PROMO: error"), 1);
  }
  EXPECT_EQ(server.Count("/icon.png"), 2) << "the icon is still asked for after a bad picture";
}

// House adverts take the same decoder on the SDK's worker, at load to check the picture and again
// when shown; the picture comes to the overlay a few frames after it opens.
TEST(HouseAdsSdlTest, AnAdvertIsDecodedOnLoadAndABrokenOneFailsToLoad) {
  CapturingLogSink log;
  const fs::path dir = fs::temp_directory_path() / ("jade-house-sdl-" + std::to_string(::getpid()));
  for (const char* folder : {"good", "broken"}) fs::create_directories(dir / folder);
  const Bytes png = Encode("png", 64, 40, kRed, kBlue);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the SDK reads it.
  std::ofstream(dir / "good" / "ad0.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const Bytes broken = CorruptPixelData(png);
  std::ofstream(dir / "broken" / "ad0.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(broken.data()), broken.size());
  SdlDecoderInstalled decoder;
  HeadlessApp app;
  for (const char* folder : {"good", "broken"}) {
    SCOPED_TRACE(folder);
    ads::HouseAdsSdk::Options o;
    o.contentDir = dir / folder;
    o.initDelay = o.loadDelay = std::chrono::milliseconds(1);
    auto sdk = std::make_shared<ads::HouseAdsSdk>(o);
    auto ad = sdk->CreateInterstitial("unit");
    // Atomic counters and a locked message let the callbacks run on another thread than the one
    // waiting below.
    std::atomic<int> loaded{0}, failed{0};
    std::mutex m;
    std::string message;
    ad->OnAdLoaded([&](ads::InterstitialAd&, const ads::AdEventArgs&) { ++loaded; });
    ad->OnAdFailedToLoad([&](ads::InterstitialAd&, const ads::AdFailedToLoadEventArgs& a) {
      std::lock_guard lock(m);
      // Stored before the counter goes up, so whoever sees failed at 1 finds the message already
      // there.
      message = a.message;
      ++failed;
    });
    ad->LoadAd({});
    // One deadline covers both waits: the picture gets whatever the load has left of the five
    // seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (loaded + failed == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (std::string(folder) == "good") {
      EXPECT_EQ(loaded, 1);
      ad->Show();
      sdk->Poll();
      Node* picture = app.engine().Find("HouseAdPicture");
      ASSERT_NE(picture, nullptr);
      auto* image = picture->GetComponent<Image>();
      // The overlay node exists before its picture does, so the sprite starts out null. Polling
      // goes on until it arrives; running out of time ends the loop too, and the assertion after
      // it reports that.
      while (!image->sprite && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sdk->Poll();
      }
      SpritePtr s = image->sprite;
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(image->enabled());
      EXPECT_NE(s->rgba, nullptr);
      EXPECT_EQ(s->width, 64);
      // The poll and the step give the SDK and the engine a turn to act on the destroy before the
      // next folder uses the same app.
      ad->Destroy();
      sdk->Poll();
      app.Step();
    } else {
      EXPECT_EQ(failed, 1);
      std::lock_guard lock(m);
      EXPECT_NE(message.find("unreadable house advert"), std::string::npos) << message;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace jade::testing
