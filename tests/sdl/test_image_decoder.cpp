// Pictures from the network and house adverts decoded by the SDL backend's decoder, as the app
// installs it: the bounded libpng and libjpeg readers on the desktop, held against SDL2_image.
#include "backends/sdl/sdl_image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "support/cross_promo_fixture.h"
#include "ads/ads_sdk_house.h"
#include "services/image_check.h"
#include "services/image_header.h"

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

void PutBe32(Bytes& b, uLong v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
}

// One PNG chunk: length, type, data, CRC over type and data.
Bytes Chunk(const char* type, const Bytes& data) {
  Bytes c;
  PutBe32(c, data.size());
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));  // null data restarts it
  PutBe32(c, crc);
  return c;
}

// `png` with `chunks` compressed text chunks after its header, each a few KB that inflate to just
// under libpng's default limit for one chunk (8,000,000 bytes). With `pixels` false, the text is
// all there is: the image data is left out and only the end chunk follows.
Bytes WithCompressedText(const Bytes& png, int chunks, bool pixels) {
  const std::string text(7'900'000, 'a');
  uLongf packedSize = compressBound(text.size());
  Bytes packed(packedSize);
  EXPECT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
  packed.resize(packedSize);
  Bytes data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, its end, compression method 0
  data.insert(data.end(), packed.begin(), packed.end());
  const Bytes ztxt = Chunk("zTXt", data);
  constexpr size_t kAfterHeader = 8 + 25;  // signature, IHDR
  Bytes out(png.begin(), png.begin() + kAfterHeader);
  for (int i = 0; i < chunks; ++i) out.insert(out.end(), ztxt.begin(), ztxt.end());
  if (pixels)
    out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  else
    out.insert(out.end(), png.end() - 12, png.end());  // IEND
  return out;
}

// A PNG of any colour type and depth, its samples a fixed pattern, rows unfiltered, Adam7 when
// `interlaced`; `extra` (a palette, transparency) goes before the image data.
Bytes MakePng(int w, int h, int colour, int depth, bool interlaced, const Bytes& extra = {}) {
  const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const unsigned top = colour == 3 ? 3 : (1u << depth) - 1;  // a palette of four entries
  auto sample = [&](int x, int y, int c) { return ((x * 31 + y * 17 + c * 59) * 2654435761u >> 7) % (top + 1); };
  Bytes raw;
  auto addRows = [&](int x0, int y0, int dx, int dy) {
    for (int y = y0; y < h; y += dy) {
      if (x0 >= w) return;
      raw.push_back(0);  // filter: none
      unsigned bits = 0, held = 0;
      for (int x = x0; x < w; x += dx)
        for (int c = 0; c < channels; ++c) {
          const unsigned v = sample(x, y, c);
          if (depth == 16) {
            raw.push_back(static_cast<unsigned char>(v >> 8));
            raw.push_back(static_cast<unsigned char>(v));
          } else {
            held = (held << depth) | v;
            if ((bits += depth) == 8) {
              raw.push_back(static_cast<unsigned char>(held));
              bits = held = 0;
            }
          }
        }
      if (bits) raw.push_back(static_cast<unsigned char>(held << (8 - bits)));
    }
  };
  if (interlaced) {
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    const int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int pass = 0; pass < 7; ++pass) addRows(x0[pass], y0[pass], dx[pass], dy[pass]);
  } else {
    addRows(0, 0, 1, 1);
  }
  uLongf packedSize = compressBound(raw.size());
  Bytes packed(packedSize);
  EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6), Z_OK);
  packed.resize(packedSize);
  Bytes header;
  PutBe32(header, w);
  PutBe32(header, h);
  header.insert(header.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colour), 0, 0,
                               static_cast<unsigned char>(interlaced ? 1 : 0)});
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const Bytes& c : {Chunk("IHDR", header), extra, Chunk("IDAT", packed), Chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

// The peak resident memory of this process so far (VmHWM), in MB.
long PeakMegabytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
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

// The app's own readers give what SDL2_image gives, pixel for pixel, for every kind of PNG and a
// JPEG.
TEST(SdlImageDecoderTest, EveryKindOfPictureDecodesAsSdlImageDecodesIt) {
  const Bytes palette = Chunk("PLTE", {250, 10, 10, 10, 250, 10, 10, 10, 250, 90, 90, 90});
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"grey, 1 bit", MakePng(21, 9, 0, 1, false)},
      {"grey, 8 bits", MakePng(21, 9, 0, 8, false)},
      {"grey, 16 bits", MakePng(21, 9, 0, 16, false)},
      {"grey and alpha", MakePng(21, 9, 4, 8, false)},
      {"rgb, 8 bits", MakePng(21, 9, 2, 8, false)},
      {"rgb, 16 bits", MakePng(21, 9, 2, 16, false)},
      {"rgba, 16 bits", MakePng(21, 9, 6, 16, false)},
      {"palette, 2 bits, partly transparent", MakePng(21, 9, 3, 2, false, [&] {
         Bytes b = palette;
         const Bytes t = Chunk("tRNS", {255, 128, 0});
         b.insert(b.end(), t.begin(), t.end());
         return b;
       }())},
      {"rgba, interlaced", MakePng(21, 9, 6, 8, true)},
      {"palette, interlaced", MakePng(21, 9, 3, 8, true, palette)},
      {"jpeg", Encode("jpg", 48, 16, kRed, kBlue)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    SpritePtr ours = DecodeImageWithSdl(c.bytes, &why);
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size())), 1);
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* theirs = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(ours, nullptr) << why;
    ASSERT_EQ(ours->width, theirs->w);
    ASSERT_EQ(ours->height, theirs->h);
    int differing = 0;
    const auto* pixels = static_cast<const unsigned char*>(theirs->pixels);
    for (int y = 0; y < theirs->h; ++y)
      differing += std::memcmp(ours->rgba->data() + static_cast<size_t>(y) * theirs->w * 4,
                               pixels + static_cast<size_t>(y) * theirs->pitch, static_cast<size_t>(theirs->w) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows that differ";
    SDL_FreeSurface(theirs);
  }

  // Grey with one value transparent, which SDL2_image colours wrongly: grey, and clear where the
  // value is the transparent one (0, the first pixel's).
  SpritePtr grey = DecodeImageWithSdl(MakePng(21, 9, 0, 8, false, Chunk("tRNS", {0, 0})));
  ASSERT_NE(grey, nullptr);
  int clear = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 21; ++x) {
      const auto p = PixelAt(*grey, x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      EXPECT_EQ(p[3], p[0] == 0 ? 0 : 255) << x << "," << y;
      clear += p[3] == 0;
    }
  EXPECT_GE(clear, 1);
}

// The browser's decoder fills a JPEG cut short in grey; the check before it finds every cut.
TEST(SdlImageDecoderTest, TheJpegEndCheckFindsEveryCut) {
  const Bytes jpeg = Encode("jpg", 48, 16, kRed, kBlue);
  EXPECT_TRUE(JpegIsWhole(jpeg));
  Bytes trailing = jpeg;
  trailing.insert(trailing.end(), {0, 0, 0});
  EXPECT_TRUE(JpegIsWhole(trailing)) << "bytes after the end marker are no harm";
  int wrong = 0;
  for (size_t size = 0; size < jpeg.size(); ++size) wrong += JpegIsWhole(Cut(jpeg, size));
  EXPECT_EQ(wrong, 0) << "cuts taken for whole";
}

// Where no decoder keeps no pixels (the browser), a house advert's PNG is checked at load from its
// chunks: every cut and every damaged byte is found.
TEST(SdlImageDecoderTest, TheChunkCheckFindsEveryCutAndDamage) {
  const Bytes png = Encode("png", 40, 20, kRed, kBlue);
  EXPECT_TRUE(PngIsWhole(png));
  const std::string advert = ReadBytes(fs::path(JADE_TEST_ASSETS) / "UI/HouseAds/ad0.png");
  EXPECT_TRUE(PngIsWhole(Bytes(advert.begin(), advert.end())));
  int wrong = 0;
  for (size_t size = 0; size < png.size(); ++size) wrong += PngIsWhole(Cut(png, size));
  EXPECT_EQ(wrong, 0) << "cuts taken for whole";
  wrong = 0;
  for (size_t at = 8; at < png.size(); ++at) {
    Bytes damaged = png;
    damaged[at] ^= 0x01;
    wrong += PngIsWhole(damaged);
  }
  EXPECT_EQ(wrong, 0) << "damaged bytes taken for whole";
  EXPECT_FALSE(PngIsWhole(Encode("jpg", 48, 16, kRed, kBlue)));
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

// The panel as the app runs it, with the backend's decoder (libpng and libjpeg on the desktop).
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

// A picture is shown whole or not at all: whatever does not decode to its last row, PNG or JPEG,
// fails the panel, and the reason follows the failure line.
TEST_F(CrossPromoSdlTest, APictureThatDoesNotDecodeWholeRemovesThePanelUnseen) {
  const Bytes png = Encode("png", 300, 120, kRed, kBlue);
  const Bytes jpeg = Encode("jpg", 300, 120, kRed, kBlue);
  Bytes jpegClosedEarly = Cut(jpeg, jpeg.size() / 2);  // the data cut, then an end marker
  jpegClosedEarly.insert(jpegClosedEarly.end(), {0xff, 0xd9});
  const Bytes wide = Encode("png", kMaxImageSide + 1, 1, kRed, kBlue);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;  // the start of the line after "PROMO: error"
  };
  const Case cases[] = {
      {"png with broken pixel data", CorruptPixelData(png), "PROMO picture error: does not decode whole: "},
      {"png cut short", Cut(png, png.size() - 20), "PROMO picture error: does not decode whole: "},
      {"jpeg cut short", Cut(jpeg, jpeg.size() * 2 / 3), "PROMO picture error: does not decode whole: "},
      {"jpeg without its end", Cut(jpeg, jpeg.size() - 2), "PROMO picture error: does not decode whole: "},
      {"jpeg cut and closed", jpegClosedEarly, "PROMO picture error: does not decode whole: "},
      {"png past the side limit", wide, "PROMO picture error: 4097 x 1 pixels, beyond the picture budget"},
      {"no picture", Bytes{'G', 'I', 'F', '8', '9', 'a'}, "PROMO picture error: not a PNG or JPEG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    server.Route("/image.png", Response::Ok(AsText(c.bytes), "image/png"));
    ServeFeed(Feed(Record(server)));
    Open();
    EXPECT_GE(RunUntilGone(), 800) << "never in view";
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(log.Count("PROMO: error"), 1);
    const auto lines = log.Lines();
    const auto error = std::find(lines.begin(), lines.end(), "PROMO: error");
    const std::string reason = error != lines.end() && error + 1 != lines.end() ? error[1] : "";
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << "the reason follows: " << reason;
    if (std::string_view(c.reason).ends_with(": ")) {
      EXPECT_GT(reason.size(), std::string_view(c.reason).size()) << "and says what: " << reason;
    } else {
      EXPECT_EQ(reason, c.reason);
    }
  }
  EXPECT_EQ(server.Count("/icon.png"), static_cast<int>(std::size(cases)))
      << "the icon is still asked for after a bad picture";
}

// A PNG of compressed text chunks (libpng's defaults would keep 7.9 MB of text for each few KB of
// file) costs what its header allows and no more: it fails the panel as any broken picture does,
// the same text before good pixels is skipped and the picture shows, and a house advert's check
// and decoder are bound the same way. Run in a child process, whose peak is its own.
TEST_F(CrossPromoSdlTest, APictureOfCompressedTextStaysWithinItsMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes png = Encode("png", 300, 120, kRed, kBlue);
  auto decodeAll = [&] {
    const Bytes text = WithCompressedText(png, 40, false);  // about 0.3 MB, 316 MB of text
    const Bytes textAndPixels = WithCompressedText(png, 40, true);
    Http::SetLimits(HttpLimits{});  // the app's own bounds: a body of up to 4 MiB
    server.Route("/image.png", Response::Ok(AsText(text), "image/png"));
    ServeFeed(Feed(Record(server)));
    Open();
    RunUntil([&] { return Panel() == nullptr; }, 60);
    const bool panelFailed = !Panel() && log.Contains("PROMO: error");
    SpritePtr shown = Http::DecodeImage(textAndPixels);
    const bool pixelsShown = shown && shown->width == 300 && shown->height == 120;
    const bool advertChecked = !ImageDecodes(text) && ImageDecodes(textAndPixels);
    const long peak = PeakMegabytes();
    std::fprintf(stderr, "panel failed %d, pixels shown %d, advert check %d, peak %ld MB\n", panelFailed,
                 pixelsShown, advertChecked, peak);
    std::exit(panelFailed && pixelsShown && advertChecked && peak > 0 && peak < 150 ? 0 : 1);
  };
  EXPECT_EXIT(decodeAll(), ::testing::ExitedWithCode(0), "peak [0-9]+ MB");
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("peak of the decoding child: %ld MB\n", children.ru_maxrss / 1024);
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
