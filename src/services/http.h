#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources.h"

namespace jade {

// Bounds every request lives within: a slow, silent or endless reply ends as an error.
struct HttpLimits {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  std::size_t maxBodyBytes = 4u << 20;
};

// A picture being decoded on the decode worker, off the frame thread; the waiting FrameTask polls
// Done() once per frame.
class ImageDecoding {
 public:
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // The picture once Done(); null before, and when the bytes were no picture the decoder accepts.
  SpritePtr image() const { return Done() ? image_ : nullptr; }
  // Once Done() without a picture, why: the request's error, the header's refusal or the
  // decoder's reason. Empty otherwise.
  std::string error() const { return Done() ? error_ : std::string(); }

 private:
  friend class Http;
  friend class HttpRequest;
  std::atomic<bool> done_{false};
  SpritePtr image_;
  std::string error_;
};
using ImageDecodingPtr = std::shared_ptr<ImageDecoding>;

class HttpTransfer;
struct HttpBody;

// One GET or POST request. Nothing runs in the background of our own: the transfer advances when someone
// polls, which the waiting FrameTask does through Done() (at most one poll of the platform's
// transport per frame for all requests together; http_transport.h).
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
  // Once Done(): starts decoding the body as a picture on the decode worker (once; later calls
  // return the same decoding). Its image is null when the request failed or the body is no
  // picture the decoder accepts, and its error says which.
  ImageDecodingPtr DecodeImageInBackground();

 private:
  friend class Http;
  explicit HttpRequest(std::string url);
  // Takes the ended transfer's outcome and lets the transfer go.
  void Finish();
  void Fail(std::string message);

  std::string url_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  std::size_t maxBody_ = 0;
  ImageDecodingPtr decoding_;
  std::unique_ptr<HttpTransfer> transfer_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

class Http {
 public:
  // Starts a GET. Only http and https addresses are fetched; anything else is a request that has
  // already failed. Redirects are followed (at most 3, http and https only).
  static HttpRequestPtr Get(std::string url);
  // The same within other bounds than the shared ones.
  static HttpRequestPtr Get(std::string url, const HttpLimits& limits);
  // Starts a POST of a JSON body, within the same bounds as a GET (a body larger than the reply
  // limit is a request that has already failed). Redirects are followed as a GET's are.
  static HttpRequestPtr PostJson(std::string url, std::string json);
  static HttpRequestPtr PostJson(std::string url, std::string json, const HttpLimits& limits);

  static const HttpLimits& Limits();
  static void SetLimits(const HttpLimits& limits);

  // One poll of the transport plus the ends it produced. Within an engine frame only the first
  // call does work, so any number of waiting tasks cost one poll per frame.
  static void Poll();
  // Transfers started and not yet ended.
  static int ActiveCount();

  // The core has no image library: a backend installs a decoder that makes a texture-ready sprite
  // from encoded bytes, or null and (where `why` is given) the reason. It may be called from any
  // thread. The default is DecodePng.
  using ImageDecoder = std::function<SpritePtr(const std::vector<unsigned char>&, std::string* why)>;
  static void SetImageDecoder(ImageDecoder decoder);  // an empty function restores the default
  // Reads the header first: bytes that are no PNG or JPEG, or that declare a picture beyond the
  // image budget (image_header.h), are refused without the decoder ever seeing them. Blocks for
  // as long as the decoder takes: the frame loop uses DecodeImageInBackground instead.
  static SpritePtr DecodeImage(const std::vector<unsigned char>& bytes, std::string* why = nullptr);
  // The same on the decode worker, with the decoder installed at the time of the call. A decoding
  // nobody holds any more when its turn comes is skipped.
  static ImageDecodingPtr DecodeImageInBackground(std::shared_ptr<const std::vector<unsigned char>> bytes);

  // Accepts a well-formed PNG header within the image budget and returns a sprite of its size
  // holding the bytes in `encoded`; refuses anything else. Nothing is decoded.
  static SpritePtr DecodePng(const std::vector<unsigned char>& bytes);

 private:
  static HttpRequestPtr Start(std::string url, const HttpBody* body, const HttpLimits& limits);
};

}  // namespace jade
