#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "http_test_server.h"
#include "platform/frame_task.h"
#include "platform/headless/headless_app.h"
#include "platform/time.h"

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
  HttpTest() { Http::SetLimits({500, 800, 4096}); }
  ~HttpTest() override {
    Http::SetLimits(HttpLimits{});
    Http::SetImageDecoder(nullptr);
  }

  // Real frames until the request ends; the wall-clock time it took.
  double Await(const HttpRequestPtr& request, double limitSeconds = 5) {
    const auto start = Clock::now();
    while (!request->Done() && Clock::now() - start < std::chrono::duration<double>(limitSeconds)) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  HttpTestServer server;
  HeadlessApp app;
};

TEST_F(HttpTest, ABodyArrivesAsTextAndAPngAsAPicture) {
  server.Route("/hello", Response::Ok("hello there"));
  server.Route("/tiny.png", Response::Ok(AsText(kTinyPng), "image/png"));

  auto text = Http::Get(server.Url("/hello?x=1"));
  EXPECT_FALSE(text->Done()) << "nothing arrives before the frame loop polls";
  Await(text);
  ASSERT_TRUE(text->ok()) << text->error();
  EXPECT_EQ(text->status(), 200);
  EXPECT_EQ(text->text(), "hello there");
  EXPECT_EQ(text->Image(), nullptr) << "text is no picture";

  auto png = Http::Get(server.Url("/tiny.png"));
  Await(png);
  ASSERT_TRUE(png->ok()) << png->error();
  SpritePtr sprite = png->Image();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->width, 1);
  EXPECT_EQ(sprite->height, 1);
  ASSERT_NE(sprite->encoded, nullptr);
  EXPECT_EQ(*sprite->encoded, kTinyPng) << "the backend makes its texture from these bytes";
  EXPECT_EQ(png->Image(), sprite) << "decoded once";
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/hello?x=1", "/tiny.png"}));
  EXPECT_EQ(Http::ActiveCount(), 0);
}

TEST_F(HttpTest, EveryFailureEndsAsAnErrorWithinItsBounds) {
  server.Route("/big", Response::Ok(std::string(5000, 'a')));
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
    EXPECT_TRUE(request->text().empty()) << c.url;
    EXPECT_EQ(request->Image(), nullptr);
    EXPECT_LT(seconds, 2.0) << c.url << " must end by the total timeout (0.8 s)";
  }

  auto exact = Http::Get(server.Url("/exactly"));
  Await(exact);
  EXPECT_TRUE(exact->ok()) << "a body of exactly the limit is fine: " << exact->error();
  EXPECT_EQ(exact->text().size(), 4096u);
}

TEST_F(HttpTest, OnlyWebAddressesAreFetchedAndRefusalsEndAtOnce) {
  for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "javascript:alert(1)",
                          "/relative", "httpx://127.0.0.1/"}) {
    auto request = Http::Get(url);
    EXPECT_TRUE(request->Done()) << url;
    EXPECT_FALSE(request->error().empty()) << url;
  }
  EXPECT_EQ(Http::ActiveCount(), 0);
  EXPECT_TRUE(server.Requests().empty());
  server.Route("/ok", Response::Ok("fine"));
  auto upper = Http::Get("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/ok");
  Await(upper);
  EXPECT_TRUE(upper->ok()) << upper->error();
}

TEST_F(HttpTest, AProxyFromTheEnvironmentIsNotAskedForLoopback) {
  ScopedEnv env;
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort());
  env.Set("http_proxy", deadProxy);
  env.Set("HTTP_PROXY", deadProxy);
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
    for (int i = 0; i < 10; ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(request->Done());
    EXPECT_EQ(Http::ActiveCount(), 1);
  }
  EXPECT_EQ(Http::ActiveCount(), 0);
  app.Step();  // polling with nothing left is harmless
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
  while (!handle.Done() && Clock::now() - start < std::chrono::seconds(5)) {
    app.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(result, "done");
  EXPECT_GT(checks, 5) << "checked once per frame while the server waited";
}

TEST(HttpImageTest, ThePngCheckAcceptsOnlyWellFormedHeaders) {
  EXPECT_NE(Http::DecodePng(kTinyPng), nullptr);
  auto with = [](size_t at, unsigned char value) {
    auto b = kTinyPng;
    b[at] = value;
    return b;
  };
  // Rewrites width, height or format and fixes the CRC, so only the field itself is wrong.
  auto header = [](uint32_t w, uint32_t h, unsigned char depth, unsigned char colour) {
    auto b = kTinyPng;
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    put(16, w);
    put(20, h);
    b[24] = depth;
    b[25] = colour;
    uint32_t c = 0xffffffffu;
    for (size_t i = 12; i < 29; ++i) {
      c ^= b[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    put(29, c ^ 0xffffffffu);
    return b;
  };
  auto big = header(640, 480, 8, 6);
  ASSERT_NE(Http::DecodePng(big), nullptr);
  EXPECT_EQ(Http::DecodePng(big)->width, 640);
  EXPECT_EQ(Http::DecodePng(big)->height, 480);
  EXPECT_NE(Http::DecodePng(header(Http::kMaxImageSide, 1, 8, 2)), nullptr);

  const std::vector<std::vector<unsigned char>> refused = {
      {},
      std::vector<unsigned char>(kTinyPng.begin(), kTinyPng.begin() + 32),  // cut inside the header
      with(0, 0x88),                                                       // signature
      with(15, 'X'),                                                       // chunk type
      with(19, 0x02),                                                      // CRC no longer matches
      header(0, 1, 8, 6),
      header(1, 0, 8, 6),
      header(Http::kMaxImageSide + 1, 1, 8, 6),
      header(1, 0x80000000u, 8, 6),
      header(1, 1, 3, 6),   // depth 3 exists for no format
      header(1, 1, 16, 3),  // palettes go up to 8 bits
      header(1, 1, 8, 5),   // no colour type 5
      std::vector<unsigned char>({'G', 'I', 'F', '8', '9', 'a'}),
  };
  for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(Http::DecodePng(refused[i]), nullptr) << "case " << i;
}

TEST_F(HttpTest, AnInstalledDecoderDecidesWhatIsAPicture) {
  server.Route("/pic", Response::Ok("not a png but the backend reads it", "image/x-other"));
  int calls = 0;
  Http::SetImageDecoder([&](const std::vector<unsigned char>& bytes) {
    ++calls;
    auto s = std::make_shared<Sprite>();
    s->width = static_cast<int>(bytes.size());
    s->height = 1;
    return SpritePtr(s);
  });
  auto request = Http::Get(server.Url("/pic"));
  Await(request);
  ASSERT_NE(request->Image(), nullptr);
  EXPECT_EQ(request->Image()->width, 34);
  EXPECT_EQ(calls, 1);
  Http::SetImageDecoder(nullptr);
  EXPECT_EQ(Http::DecodeImage(kTinyPng)->width, 1) << "back to the PNG check";
}

}  // namespace
}  // namespace jade::testing
