// The request layer every transport shares: the address check, the bounds and the request's end.
// The transfer itself is the backend's (backends/posix: libcurl; backends/web: the browser's fetch).
#include "services/http.h"

#include <string_view>

namespace jade {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

HttpLimits& SharedLimits() {
  static HttpLimits limits;
  return limits;
}

}  // namespace

bool HttpRequest::Done() {
  if (!done_) Http::Poll();
  return done_;
}

void HttpRequest::Fail(std::string message) {
  error_ = std::move(message);
  body_.clear();
  done_ = true;
}

HttpRequestPtr Http::Get(std::string url) { return Get(std::move(url), Limits()); }

bool Http::Fetchable(HttpRequest& request) {
  const std::string& u = request.url_;
  if (StartsWithNoCase(u, "http://") || StartsWithNoCase(u, "https://")) return true;
  request.Fail(u.empty() ? "No address given" : "Only http and https addresses are fetched: " + u);
  return false;
}

const HttpLimits& Http::Limits() { return SharedLimits(); }
void Http::SetLimits(const HttpLimits& limits) { SharedLimits() = limits; }

}  // namespace jade
