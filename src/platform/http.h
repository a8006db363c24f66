#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace jade {

// Bounds every request lives within: a slow, silent or endless reply ends as an error.
struct HttpLimits {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  std::size_t maxBodyBytes = 4u << 20;
};

// One GET request on libcurl's multi interface. Nothing runs in the background of our own: the
// transfer advances when someone polls, which the waiting FrameTask does through Done() (at most
// one curl_multi_perform per frame for all requests together).
//
//   auto request = Http::Get(url);
//   co_await WaitUntil([&] { return request->Done(); });
//   if (!request->error().empty()) ...
class HttpRequest {
 public:
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Polls the transfers (once per frame) and tells whether this one has ended.
  bool Done();
  // Empty on success; otherwise why the request failed (refused, timed out, HTTP 404, too big...).
  const std::string& error() const { return error_; }
  bool ok() const { return done_ && error_.empty(); }
  // The HTTP status of the reply, 0 when none arrived.
  long status() const { return status_; }
  const std::string& text() const { return body_; }
  const std::string& url() const { return url_; }
  // The body decoded as a picture by the installed image decoder; null when the request failed or
  // the body is not a picture it accepts. Decoded once.
  SpritePtr Image();

 private:
  friend class Http;
  struct Impl;
  explicit HttpRequest(std::string url);
  void Finish(int curlCode);
  void Fail(std::string message);

  std::string url_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  bool tooLarge_ = false;
  std::size_t maxBody_ = 0;
  bool imageDecoded_ = false;
  SpritePtr image_;
  std::unique_ptr<Impl> impl_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

class Http {
 public:
  // Starts a GET. Only http and https addresses are fetched; anything else is a request that has
  // already failed. Redirects are followed (at most 3, http and https only).
  static HttpRequestPtr Get(std::string url);
  // The same within other bounds than the shared ones.
  static HttpRequestPtr Get(std::string url, const HttpLimits& limits);

  static const HttpLimits& Limits();
  static void SetLimits(const HttpLimits& limits);

  // One curl_multi_perform plus the completions it produced. Within an engine frame only the first
  // call does work, so any number of waiting tasks cost one perform per frame.
  static void Poll();
  // Transfers started and not yet ended.
  static int ActiveCount();

  // The core has no image library: a backend installs a decoder that makes a texture-ready sprite
  // from encoded bytes. The default is DecodePng.
  using ImageDecoder = std::function<SpritePtr(const std::vector<unsigned char>&)>;
  static void SetImageDecoder(ImageDecoder decoder);  // an empty function restores the default
  static SpritePtr DecodeImage(const std::vector<unsigned char>& bytes);

  // Accepts a well-formed PNG header (signature, IHDR with a valid CRC, sane size and format) and
  // returns a sprite of its size holding the bytes in `encoded`; refuses anything else.
  static constexpr int kMaxImageSide = 8192;
  static SpritePtr DecodePng(const std::vector<unsigned char>& bytes);

 private:
  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user);
};

}  // namespace jade
