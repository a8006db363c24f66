// HTTP in the browser: not wired to the browser's fetch yet, so every request ends at once as a
// failure (the promotion panel then stays hidden, as with no network). Pictures decode on the
// frame thread: a page without worker threads has no other.
#include <algorithm>

#include "platform/http.h"
#include "platform/image_header.h"

namespace jade {

struct HttpRequest::Impl {};

namespace {

struct State {
  HttpLimits limits;
  Http::ImageDecoder decoder;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {}
HttpRequest::~HttpRequest() = default;

bool HttpRequest::Done() { return done_; }

void HttpRequest::Fail(std::string message) {
  error_ = std::move(message);
  body_.clear();
  done_ = true;
}

void HttpRequest::Finish(int) { done_ = true; }

ImageDecodingPtr HttpRequest::DecodeImageInBackground() {
  if (!decoding_)
    decoding_ = Http::DecodeImageInBackground(
        ok() ? std::make_shared<const std::vector<unsigned char>>(body_.begin(), body_.end()) : nullptr);
  return decoding_;
}

std::size_t Http::WriteBody(char*, std::size_t, std::size_t, void*) { return 0; }

HttpRequestPtr Http::Get(std::string url) { return Get(std::move(url), Limits()); }

HttpRequestPtr Http::Get(std::string url, const HttpLimits&) {
  HttpRequestPtr request(new HttpRequest(std::move(url)));
  request->Fail("HTTP client unavailable");
  return request;
}

const HttpLimits& Http::Limits() { return TheState().limits; }
void Http::SetLimits(const HttpLimits& limits) { TheState().limits = limits; }
void Http::Poll() {}
int Http::ActiveCount() { return 0; }

void Http::SetImageDecoder(ImageDecoder decoder) { TheState().decoder = std::move(decoder); }

SpritePtr Http::DecodeImage(const std::vector<unsigned char>& bytes) {
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header || !WithinImageBudget(*header)) return nullptr;
  return TheState().decoder ? TheState().decoder(bytes) : DecodePng(bytes);
}

ImageDecodingPtr Http::DecodeImageInBackground(std::shared_ptr<const std::vector<unsigned char>> bytes) {
  auto decoding = std::make_shared<ImageDecoding>();
  if (bytes) decoding->image_ = DecodeImage(*bytes);
  decoding->done_.store(true, std::memory_order_release);
  return decoding;
}

SpritePtr Http::DecodePng(const std::vector<unsigned char>& bytes) {
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header || header->format != ImageFormat::Png || !WithinImageBudget(*header)) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->width = header->width;
  sprite->height = header->height;
  sprite->encoded = std::make_shared<const std::vector<unsigned char>>(bytes);
  return sprite;
}

}  // namespace jade
