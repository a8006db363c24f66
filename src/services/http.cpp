// The request layer every platform shares: the address check, the bounds, the error texts, the
// list of requests in flight and the poll once per frame. Only the transfer is the platform's
// (http_transport.h: libcurl in backends/posix, the browser's fetch in backends/web).
#include "services/http.h"

#include <algorithm>
#include <string_view>

#include "engine/engine.h"
#include "engine/time.h"
#include "services/http_transport.h"

namespace jade {

namespace {

struct RequestState {
  std::vector<HttpRequest*> active;  // exactly the requests holding a transfer
  long lastPollFrame = -1;
  HttpLimits limits;
};

RequestState& State() {
  static RequestState state;
  return state;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

HttpRequest::~HttpRequest() {
  if (transfer_) {
    transfer_.reset();
    std::erase(State().active, this);
  }
}

bool HttpRequest::Done() {
  if (!done_) Http::Poll();
  return done_;
}

void HttpRequest::Fail(std::string message) {
  error_ = std::move(message);
  body_.clear();
  done_ = true;
}

void HttpRequest::Finish() {
  HttpOutcome outcome = transfer_->Outcome();
  transfer_.reset();
  std::erase(State().active, this);
  status_ = outcome.status;
  if (outcome.tooLarge || outcome.body.size() > maxBody_) {
    Fail("Reply larger than " + std::to_string(maxBody_) + " bytes");
  } else if (!outcome.failure.empty()) {
    Fail(std::move(outcome.failure));
  } else if (status_ >= 400) {
    // In libcurl's words, which a transport that fails on such replies itself reports as they are.
    Fail("The requested URL returned error: " + std::to_string(status_));
  } else if (status_ < 200 || status_ > 299) {
    Fail("The requested URL returned status " + std::to_string(status_));
  } else {
    body_ = std::move(outcome.body);
  }
  done_ = true;
}

HttpRequestPtr Http::Get(std::string url) { return Get(std::move(url), Limits()); }

HttpRequestPtr Http::Get(std::string url, const HttpLimits& limits) {
  return Start(std::move(url), nullptr, limits);
}

HttpRequestPtr Http::PostJson(std::string url, std::string json) {
  return PostJson(std::move(url), std::move(json), Limits());
}

HttpRequestPtr Http::PostJson(std::string url, std::string json, const HttpLimits& limits) {
  if (json.size() > limits.maxBodyBytes) {
    HttpRequestPtr request(new HttpRequest(std::move(url)));
    request->Fail("Request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    return request;
  }
  const HttpBody body{"application/json", std::move(json)};
  return Start(std::move(url), &body, limits);
}

HttpRequestPtr Http::Start(std::string url, const HttpBody* body, const HttpLimits& limits) {
  HttpRequestPtr request(new HttpRequest(std::move(url)));
  const std::string& u = request->url_;
  if (!StartsWithNoCase(u, "http://") && !StartsWithNoCase(u, "https://")) {
    request->Fail(u.empty() ? "No address given" : "Only http and https addresses are fetched: " + u);
    return request;
  }
  request->maxBody_ = limits.maxBodyBytes;
  request->transfer_ = PlatformHttpTransport().Start(u, body, limits);
  if (!request->transfer_) {
    request->Fail("HTTP client unavailable");
    return request;
  }
  State().active.push_back(request.get());
  return request;
}

const HttpLimits& Http::Limits() { return State().limits; }
void Http::SetLimits(const HttpLimits& limits) { State().limits = limits; }

int Http::ActiveCount() { return static_cast<int>(State().active.size()); }

void Http::Poll() {
  RequestState& s = State();
  if (s.active.empty()) return;
  const long frame = Time::frameCount();
  if (Engine::Exists() && frame == s.lastPollFrame) return;
  s.lastPollFrame = frame;
  PlatformHttpTransport().Poll();
  // Finish takes a request off the list: walk a copy.
  const std::vector<HttpRequest*> active = s.active;
  for (HttpRequest* request : active)
    if (request->transfer_->Ended()) request->Finish();
}

}  // namespace jade
