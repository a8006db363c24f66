#include "services/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "support/http_test_server.h"
#include "engine/frame_task.h"
#include "services/image_header.h"
#include "backends/headless/headless_app.h"
#include "engine/time.h"

namespace jade::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Response = HttpTestServer::Response;

// The smallest valid PNG: 1x1 RGBA.
const std::vector<unsigned char> kTinyPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
    0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0x3F,
    0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82};

std::string AsText(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

class HttpTest : public ::testing::Test {
 protected:
  // The second value is the total time for a request in milliseconds and the third the largest
  // body in bytes. Both are kept small so that the timeout and size cases finish quickly.
  HttpTest() { Http::SetLimits({500, 800, 4096}); }
  ~HttpTest() override {
    // Limits and decoder are static state of Http, so without this reset they would carry over
    // into later tests. A decoder may also capture locals of the test that installed it.
    Http::SetLimits(HttpLimits{});
    Http::SetImageDecoder(nullptr);
  }

  // Real frames until the request ends; the wall-clock time it took.
  double Await(const HttpRequestPtr& request, double limitSeconds = 5) {
    const auto start = Clock::now();
    // Running into the limit is not reported here: the loop just stops, so callers must check the
    // request afterwards. The short sleep keeps the loop from spinning while the server answers.
    while (!request->Done() && Clock::now() - start < std::chrono::duration<double>(limitSeconds)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  // Real frames until the picture is decoded.
  SpritePtr AwaitImage(const ImageDecodingPtr& decoding) {
    const auto start = Clock::now();
    while (!decoding->Done() && Clock::now() - start < std::chrono::seconds(5)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(decoding->Done());
    return decoding->image();
  }

  HttpTestServer server;
  HeadlessApp app;
};

TEST_F(HttpTest, ABodyArrivesAsTextAndAPngAsAPicture) {
  server.Route("/hello", Response::Ok("hello there"));
  server.Route("/tiny.png", Response::Ok(AsText(kTinyPng), "image/png"));

  // The route is registered without the query, yet the server logs the full target, as the request
  // list at the end of this test shows.
  auto text = Http::Get(server.Url("/hello?x=1"));
  EXPECT_FALSE(text->Done()) << "nothing arrives before the frame loop polls";
  Await(text);
  ASSERT_TRUE(text->ok()) << text->error();
  EXPECT_EQ(text->status(), 200);
  EXPECT_EQ(text->text(), "hello there");
  // A body that is no picture still gives a decoding that completes; the failure shows only as a
  // null image, while the request itself stays ok.
  EXPECT_EQ(AwaitImage(text->DecodeImageInBackground()), nullptr) << "text is no picture";

  auto png = Http::Get(server.Url("/tiny.png"));
  Await(png);
  ASSERT_TRUE(png->ok()) << png->error();
  ImageDecodingPtr decoding = png->DecodeImageInBackground();
  SpritePtr sprite = AwaitImage(decoding);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->width, 1);
  EXPECT_EQ(sprite->height, 1);
  ASSERT_NE(sprite->encoded, nullptr);
  EXPECT_EQ(*sprite->encoded, kTinyPng) << "the backend makes its texture from these bytes";
  // Compares the handles, not the pictures: a second call returns the same decoding object instead
  // of starting another.
  EXPECT_EQ(png->DecodeImageInBackground(), decoding) << "decoded once";
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/hello?x=1", "/tiny.png"}));
  EXPECT_EQ(Http::ActiveCount(), 0);
}

TEST_F(HttpTest, EveryFailureEndsAsAnErrorWithinItsBounds) {
  server.Route("/big", Response::Ok(std::string(5000, 'a')));
  // Without a length the excess shows only as bytes arrive, so this takes a different path from
  // /big, whose announced 5000 bytes can be refused against the 4096 limit up front. The two
  // expected error texts differ for that reason.
  server.Route("/big-unannounced", Response::Ok(std::string(5000, 'a')).WithoutLength());
  server.Route("/endless", Response::Endless());
  server.Route("/silent", Response::Ok("late").Delayed(5000));
  server.Route("/to-file", Response::Status(302, "Location: file:///etc/passwd\r\n"));
  server.Route("/exactly", Response::Ok(std::string(4096, 'b')));
  const std::string refused = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/";

  struct Case {
    std::string url;
    std::string errorPart;
    long status;
  };
  // The status is whatever was received before the failure. It is 0 when no reply line arrived, as
  // with a refused connection or a server silent for 5000 ms against the 800 ms limit, and 200 or
  // 302 when the headers came through and the request failed later.
  const Case cases[] = {
      {refused, "Couldn't connect to server", 0},
      {server.Url("/missing"), "404", 404},
      {server.Url("/big"), "Maximum file size exceeded", 200},
      {server.Url("/big-unannounced"), "Reply larger than 4096 bytes", 200},
      {server.Url("/endless"), "timed out", 200},
      {server.Url("/silent"), "timed out", 0},
      {server.Url("/to-file"), "file", 302},
  };
  for (const Case& c : cases) {
    auto request = Http::Get(c.url);
    const double seconds = Await(request);
    ASSERT_TRUE(request->Done()) << c.url;
    EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << c.url << ": " << request->error();
    EXPECT_EQ(request->status(), c.status) << c.url;
    // A failed request exposes no partial body, even where thousands of bytes had arrived before
    // it was stopped.
    EXPECT_TRUE(request->text().empty()) << c.url;
    ImageDecodingPtr decoding = request->DecodeImageInBackground();
    EXPECT_TRUE(decoding->Done()) << "nothing to decode";
    EXPECT_EQ(decoding->image(), nullptr);
    // The bound leaves 1.2 s of slack over the timeout for slow machines, yet stays well under the
    // 5 s after which Await gives up.
    EXPECT_LT(seconds, 2.0) << c.url << " must end by the total timeout (0.8 s)";
  }

  // The limit is inclusive: 4096 bytes pass, and only a larger body is an error.
  auto exact = Http::Get(server.Url("/exactly"));
  Await(exact);
  EXPECT_TRUE(exact->ok()) << "a body of exactly the limit is fine: " << exact->error();
  EXPECT_EQ(exact->text().size(), 4096u);
}

TEST_F(HttpTest, OnlyWebAddressesAreFetchedAndRefusalsEndAtOnce) {
  // No frame is stepped in this loop, so a refusal must be complete when Get returns. "httpx"
  // checks that the whole scheme is compared and not just its first letters.
  for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "javascript:alert(1)",
                          "/relative", "httpx://127.0.0.1/"}) {
    auto request = Http::Get(url);
    EXPECT_TRUE(request->Done()) << url;
    EXPECT_FALSE(request->error().empty()) << url;
  }
  EXPECT_EQ(Http::ActiveCount(), 0);
  EXPECT_TRUE(server.Requests().empty());
  server.Route("/ok", Response::Ok("fine"));
  // Schemes are case-insensitive, so the upper-case form has to be accepted as well.
  auto upper = Http::Get("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/ok");
  Await(upper);
  EXPECT_TRUE(upper->ok()) << upper->error();
}

TEST_F(HttpTest, AProxyFromTheEnvironmentIsNotAskedForLoopback) {
  ScopedEnv env;
  // Nothing listens on this port, so a request sent through the proxy would fail to connect.
  // Success therefore shows that the proxy was bypassed.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort());
  env.Set("http_proxy", deadProxy);
  env.Set("HTTP_PROXY", deadProxy);
  // Both spellings are cleared so that an exemption already present in the environment cannot be
  // what lets the request through.
  env.Set("no_proxy", std::nullopt);
  env.Set("NO_PROXY", std::nullopt);
  server.Route("/ok", Response::Ok("direct"));
  auto request = Http::Get(server.Url("/ok"));
  Await(request);
  EXPECT_TRUE(request->ok()) << request->error();
  EXPECT_EQ(request->text(), "direct");
}

TEST_F(HttpTest, ARequestDroppedMidTransferLeavesNothingRunning) {
  server.Route("/endless", Response::Endless());
  {
    auto request = Http::Get(server.Url("/endless"));
    // Ten short frames are enough to get the transfer going but stay far below the 800 ms timeout,
    // so the request is still running when its last handle goes out of scope.
    for (int i = 0; i < 10; ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(request->Done());
    EXPECT_EQ(Http::ActiveCount(), 1);
  }
  // Checked before another step, so dropping the handle must itself end the transfer, without
  // waiting for the next poll.
  EXPECT_EQ(Http::ActiveCount(), 0);
  app.Step();  // polling with nothing left is harmless
}

TEST_F(HttpTest, APostCarriesItsJsonBodyAndEndsAsAGetDoes) {
  server.Route("/results", Response::Ok(R"({"rank": 1})", "application/json"));
  server.Route("/refused", Response::Status(422));
  server.Route("/down", Response::Status(503));
  server.Route("/moved", Response::Status(303, "Location: /results\r\n"));
  // Larger than the 1 KiB after which libcurl would wait a second for a "100 Continue".
  const std::string json = R"({"name": "Ann \"Q\"", "pad": ")" + std::string(2000, 'x') + "\"}";

  auto post = Http::PostJson(server.Url("/results"), json);
  EXPECT_FALSE(post->Done()) << "nothing arrives before the frame loop polls";
  EXPECT_LT(Await(post), 0.5) << "no wait for a 100 Continue";
  ASSERT_TRUE(post->ok()) << post->error();
  EXPECT_EQ(post->status(), 200);
  EXPECT_EQ(post->text(), R"({"rank": 1})");
  ASSERT_EQ(server.Received().size(), 1u);
  const auto got = server.Received()[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.contentType, "application/json");
  EXPECT_EQ(got.body, json);

  struct Case {
    std::string url;
    std::string errorPart;
    long status;
  };
  const Case failures[] = {
      {server.Url("/refused"), "The requested URL returned error: 422", 422},
      {server.Url("/down"), "The requested URL returned error: 503", 503},
      {"http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/", "Couldn't connect", 0},
  };
  for (const Case& c : failures) {
    auto request = Http::PostJson(c.url, "{}");
    Await(request);
    ASSERT_TRUE(request->Done()) << c.url;
    EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << c.url << ": " << request->error();
    EXPECT_EQ(request->status(), c.status) << c.url << ": the sender tells a refusal from an outage by it";
  }

  auto moved = Http::PostJson(server.Url("/moved"), "{}");
  Await(moved);
  EXPECT_TRUE(moved->ok()) << moved->error();
  EXPECT_EQ(server.Received().back().method, "GET") << "a 303 is followed as a GET";

  const std::size_t before = server.Received().size();
  for (const char* url : {"file:///tmp/x", ""}) {
    auto refused = Http::PostJson(url, "{}");
    EXPECT_TRUE(refused->Done());
    EXPECT_FALSE(refused->error().empty()) << url;
  }
  auto tooBig = Http::PostJson(server.Url("/results"), std::string(4097, ' '));
  EXPECT_TRUE(tooBig->Done());
  EXPECT_EQ(tooBig->error(), "Request body larger than 4096 bytes");
  EXPECT_EQ(server.Received().size(), before) << "nothing refused is sent";
  EXPECT_EQ(Http::ActiveCount(), 0);
}

// A FrameTask waits on the request the way the game does.
FrameTask Fetch(std::string url, std::string* out, int* resumedFrames) {
  HttpRequestPtr request = Http::Get(std::move(url));
  co_await WaitUntil([&] {
    ++*resumedFrames;
    return request->Done();
  });
  *out = request->ok() ? request->text() : "error: " + request->error();
}

TEST_F(HttpTest, ATaskWaitsForItsRequestAcrossFrames) {
  server.Route("/slow", Response::Ok("done").Delayed(100));
  std::string result;
  int checks = 0;
  TaskRunner runner;
  TaskHandle handle = runner.Start(Fetch(server.Url("/slow"), &result, &checks));
  EXPECT_FALSE(handle.Done());
  const auto start = Clock::now();
  // Only the app is stepped here, so a frame has to advance both the transfer and the waiting
  // task.
  while (!handle.Done() && Clock::now() - start < std::chrono::seconds(5)) {
    app.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(result, "done");
  EXPECT_GT(checks, 5) << "checked once per frame while the server waited";
}

// kTinyPng with another width, height or format, and the CRC fixed, so only the field is wrong.
std::vector<unsigned char> Png(uint32_t w, uint32_t h, unsigned char depth = 8, unsigned char colour = 6) {
  auto b = kTinyPng;
  auto put = [&](size_t at, uint32_t v) {
    // PNG integers are big-endian: 640 is 0x280 and is stored as 00 00 02 80.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  put(16, w);
  put(20, h);
  b[24] = depth;
  b[25] = colour;
  uint32_t c = 0xffffffffu;
  // The CRC covers the chunk type and its 13 data bytes, offsets 12 to 28, and is stored right
  // after them at 29. It must be computed after the fields are written, or the header would be
  // rejected for its checksum instead of the field under test.
  for (size_t i = 12; i < 29; ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  put(29, c ^ 0xffffffffu);
  return b;
}

// The start of a baseline JPEG: SOI, a JFIF APP0, the frame header (SOF0, three components), and
// the start of a scan.
std::vector<unsigned char> Jpeg(unsigned w, unsigned h, unsigned char sof = 0xc0) {
  const auto hi = [](unsigned v) { return static_cast<unsigned char>(v >> 8); };
  const auto lo = [](unsigned v) { return static_cast<unsigned char>(v & 0xff); };
  return {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
          0xff, sof, 0x00, 0x11, 0x08, hi(h), lo(h), hi(w), lo(w), 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01,
          0x03, 0x11, 0x01, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00};
}

TEST(ImageHeaderTest, OnlyWellFormedPngAndJpegHeadersDeclareASize) {
  // Changes one byte and leaves the PNG CRC as it was, which is how the CRC case works: byte 19
  // makes the width 2 while the checksum still belongs to width 1.
  auto with = [](std::vector<unsigned char> b, size_t at, unsigned char value) {
    b[at] = value;
    return b;
  };
  auto fill = [](std::vector<unsigned char> b, size_t at) {
    b.insert(b.begin() + static_cast<long>(at), {0xff, 0xff});
    return b;
  };
  auto cut = [](std::vector<unsigned char> b, size_t size) {
    b.resize(size);
    return b;
  };
  using F = ImageFormat;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::optional<ImageHeader> want;
  };
  // The cuts fall just short of what is needed: a PNG header with its CRC takes 33 bytes and is
  // cut to 32, and the JPEG's width ends at offset 28, which a cut to 28 bytes removes. A JPEG
  // segment length counts its own two bytes, so 1 is impossible. A three-component frame header
  // has length 8 + 3 * 3 = 17, which no longer fits once the count is patched to 2.
  const Case cases[] = {
      {"tiny png", kTinyPng, ImageHeader{F::Png, 1, 1}},
      {"png 640x480", Png(640, 480), ImageHeader{F::Png, 640, 480}},
      {"png declaring 8192x8192", Png(8192, 8192), ImageHeader{F::Png, 8192, 8192}},
      {"jpeg 300x200", Jpeg(300, 200), ImageHeader{F::Jpeg, 300, 200}},
      {"progressive jpeg", Jpeg(64, 48, 0xc2), ImageHeader{F::Jpeg, 64, 48}},
      {"jpeg with fill bytes before the frame", fill(Jpeg(5, 7), 20), ImageHeader{F::Jpeg, 5, 7}},
      {"empty", {}, std::nullopt},
      {"png cut inside the header", cut(kTinyPng, 32), std::nullopt},
      {"png signature", with(kTinyPng, 0, 0x88), std::nullopt},
      {"png chunk type", with(kTinyPng, 15, 'X'), std::nullopt},
      {"png CRC no longer matches", with(kTinyPng, 19, 0x02), std::nullopt},
      {"png width 0", Png(0, 1), std::nullopt},
      {"png height 0", Png(1, 0), std::nullopt},
      {"png height 2^31", Png(1, 0x80000000u), std::nullopt},
      {"png depth 3 exists for no format", Png(1, 1, 3, 6), std::nullopt},
      {"png palettes go up to 8 bits", Png(1, 1, 16, 3), std::nullopt},
      {"png colour type 5", Png(1, 1, 8, 5), std::nullopt},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, std::nullopt},
      {"jpeg cut inside the frame header", cut(Jpeg(300, 200), 28), std::nullopt},
      {"jpeg segment longer than the bytes", with(Jpeg(300, 200), 5, 0xff), std::nullopt},
      {"jpeg segment length below 2", with(Jpeg(300, 200), 5, 0x01), std::nullopt},
      {"jpeg scan before any frame", with(Jpeg(300, 200), 21, 0xda), std::nullopt},
      {"jpeg height 0 (set later by DNL)", Jpeg(300, 0), std::nullopt},
      {"jpeg frame length not matching its components", with(Jpeg(300, 200), 29, 0x02), std::nullopt},
      {"jpeg junk where a marker belongs", with(Jpeg(300, 200), 20, 0x00), std::nullopt},
      {"jpeg huffman table is no frame", with(Jpeg(300, 200), 21, 0xc4), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ImageHeader> got = ReadImageHeader(c.bytes);
    // Stops the test on a mismatch, so past this line both values are present or both absent and
    // the expected one can be dereferenced.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->format, c.want->format);
    EXPECT_EQ(got->width, c.want->width);
    EXPECT_EQ(got->height, c.want->height);
  }
}

// The budget is read from the header: a picture that declares too many pixels never reaches a
// decoder, which would allocate them before it found anything wrong.
TEST_F(HttpTest, TheDecoderSeesOnlyPicturesWithinTheBudgetAndRunsOffTheFrameThread) {
  std::vector<std::thread::id> threads;
  std::mutex m;
  Http::SetImageDecoder([&](const std::vector<unsigned char>& bytes, std::string*) {
    std::lock_guard lock(m);
    threads.push_back(std::this_thread::get_id());
    auto s = std::make_shared<Sprite>();
    s->width = ReadImageHeader(bytes)->width;
    s->height = ReadImageHeader(bytes)->height;
    return SpritePtr(s);
  });
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool decoded;
  };
  const Case cases[] = {
      {"png 640x480", Png(640, 480), true},
      {"jpeg 300x200", Jpeg(300, 200), true},
      {"png at the side limit", Png(kMaxImageSide, 1), true},
      {"png at the pixel limit", Png(2048, 2048), true},
      {"png one column past the side limit", Png(kMaxImageSide + 1, 1), false},
      {"png one row past the pixel limit", Png(2048, 2049), false},
      {"png declaring 8192x8192", Png(8192, 8192), false},
      {"jpeg declaring 8192x8192", Jpeg(8192, 8192), false},
      {"no picture at all", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    threads.clear();
    SpritePtr now = Http::DecodeImage(c.bytes);
    EXPECT_EQ(now != nullptr, c.decoded);
    SpritePtr later = AwaitImage(Http::DecodeImageInBackground(std::make_shared<const std::vector<unsigned char>>(c.bytes)));
    EXPECT_EQ(later != nullptr, c.decoded);
    std::lock_guard lock(m);
    ASSERT_EQ(threads.size(), c.decoded ? 2u : 0u) << "the decoder is asked only within the budget";
    if (c.decoded) {
      EXPECT_EQ(threads[0], std::this_thread::get_id());
      EXPECT_NE(threads[1], std::this_thread::get_id()) << "the background decode runs on the worker";
      EXPECT_EQ(later->width, ReadImageHeader(c.bytes)->width);
    }
  }

  // The default, with no decoder installed, checks the PNG header alone (the core has no image
  // library) and keeps the budget too.
  Http::SetImageDecoder(nullptr);
  ASSERT_NE(Http::DecodeImage(Png(640, 480)), nullptr);
  EXPECT_EQ(Http::DecodeImage(Png(640, 480))->height, 480);
  EXPECT_EQ(Http::DecodeImage(Png(8192, 8192)), nullptr);
  EXPECT_EQ(Http::DecodeImage(Jpeg(300, 200)), nullptr) << "a JPEG needs a real decoder";
}

}  // namespace
}  // namespace jade::testing
