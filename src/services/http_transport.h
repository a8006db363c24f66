#pragma once
// What a platform supplies for HTTP: starting a GET or a POST and moving transfers along. The rest (the
// address check, the bounds, the error texts, the poll once per frame) is the request layer's,
// http.h, the same on every platform.
#include <memory>
#include <string>

#include "services/http.h"

namespace jade {

// How a transfer ended, as its transport saw it; the request layer makes the request's error,
// status and body of it.
struct HttpOutcome {
  long status = 0;        // the reply's HTTP status; 0 when none arrived
  bool tooLarge = false;  // the reply declared or reached more than the body limit
  std::string failure;    // why the transfer failed, in the transport's words; empty when it completed
  std::string body;
};

// A POST's body and its type; a GET has none.
struct HttpBody {
  std::string contentType;
  std::string bytes;
};

// One request in flight. Destroying it stops the transfer; nothing of it runs after.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Once true, Outcome() is ready.
  virtual bool Ended() const = 0;
  // Once Ended(): how the transfer ended (taken once).
  virtual HttpOutcome Outcome() = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Starts a GET (no body) or a POST of `body` to an http or https address within the limits,
  // following redirects to http and https only; null when the client is unavailable. The body
  // is copied before Start returns. Nothing blocks: the transfer moves on Poll (or by itself,
  // where the platform runs it).
  virtual std::unique_ptr<HttpTransfer> Start(const std::string& url, const HttpBody* body,
                                              const HttpLimits& limits) = 0;
  // Moves every transfer along without waiting.
  virtual void Poll() = 0;
};

// The transport of the backend folder the build links: libcurl (backends/posix/posix_http.cpp) or
// the browser's fetch (backends/web/web_http.cpp).
HttpTransport& PlatformHttpTransport();

}  // namespace jade
