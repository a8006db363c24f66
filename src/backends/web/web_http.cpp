// The browser's HTTP transport, on Emscripten's fetch API (link with -sFETCH=1). As on the desktop
// nothing runs on a thread of ours: the browser moves the transfer along between frames and its
// callbacks only note what happened; the request layer (services/http.cpp) sees it when it polls.
//
// What the browser decides for us: it follows redirects itself (its own limit, and never to
// anything but http or https), it does not let a page set the User-Agent, and it does not tell a
// refused connection from an unreachable host or a reply it withheld for cross-origin reasons.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backends/web/web_wake.h"
#include "services/http_transport.h"

namespace jade {

namespace {

// Emscripten 3.1.6's emscripten_fetch_close frees the fetch but leaves the XMLHttpRequest running,
// whose handlers would later write into the freed memory. Stop it first, handlers and all.
EM_JS(void, jade_fetch_abort, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (!xhr) return;
  xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
  xhr.abort();
});

// What the fetch callbacks may touch: they run between frames, and the transfer may be gone by
// then (Release cuts them off first).
class FetchTransfer final : public HttpTransfer {
 public:
  FetchTransfer(std::size_t maxBody, long timeoutMs)
      : maxBody_(maxBody), timeoutMs_(timeoutMs), startMs_(emscripten_get_now()) {}
  ~FetchTransfer() override { Release(); }

  // Starts the fetch (a POST when there is a body); false when the browser would not.
  bool Start(const std::string& url, const HttpBody* body);
  bool Ended() const override { return ended_; }
  HttpOutcome Outcome() override;

 private:
  static void OnEnded(emscripten_fetch_t* fetch);
  static void OnProgress(emscripten_fetch_t* fetch);
  // Frees the fetch without any callback reaching this transfer again.
  void Release();

  emscripten_fetch_t* fetch_ = nullptr;
  bool ended_ = false;     // success, error, time-out or abort
  bool tooLarge_ = false;  // the reply announced or reached more than maxBody_ bytes
  std::size_t maxBody_;
  long timeoutMs_;
  double startMs_;
  // A POST's body and headers, kept for as long as the fetch may read them.
  std::string body_;
  std::string contentType_;
  const char* headers_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

bool FetchTransfer::Start(const std::string& url, const HttpBody* body) {
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, body ? "POST" : "GET");
  if (body) {
    body_ = body->bytes;
    contentType_ = body->contentType;
    headers_[0] = "Content-Type";
    headers_[1] = contentType_.c_str();
    attr.requestHeaders = headers_;
    attr.requestData = body_.data();
    attr.requestDataSize = body_.size();
  }
  // Straight from the network into memory: no IndexedDB cache of replies.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned long>(timeoutMs_);
  attr.withCredentials = false;
  attr.userData = this;
  attr.onsuccess = &OnEnded;
  attr.onerror = &OnEnded;
  attr.onprogress = &OnProgress;
  fetch_ = emscripten_fetch(&attr, url.c_str());
  return fetch_ != nullptr;
}

// The frame loop may be resting: a frame must come to finish the request.
void FetchTransfer::OnEnded(emscripten_fetch_t* fetch) {
  if (auto* t = static_cast<FetchTransfer*>(fetch->userData)) t->ended_ = true;
  web::Wake();
}

// The browser keeps the whole reply in memory until it ends: stop an oversized one as soon as its
// declared length or the bytes so far say so.
void FetchTransfer::OnProgress(emscripten_fetch_t* fetch) {
  auto* t = static_cast<FetchTransfer*>(fetch->userData);
  if (!t || t->ended_) return;
  const auto loaded = static_cast<std::uint64_t>(fetch->dataOffset + fetch->numBytes);
  if (fetch->totalBytes > t->maxBody_ || loaded > t->maxBody_) {
    t->tooLarge_ = true;
    t->ended_ = true;
    jade_fetch_abort(fetch->id);
    web::Wake();
  }
}

void FetchTransfer::Release() {
  if (!fetch_) return;
  fetch_->userData = nullptr;
  fetch_->__attributes.onsuccess = nullptr;
  fetch_->__attributes.onerror = nullptr;
  fetch_->__attributes.onprogress = nullptr;
  if (fetch_->readyState != 4) jade_fetch_abort(fetch_->id);
  emscripten_fetch_close(fetch_);
  fetch_ = nullptr;
}

HttpOutcome FetchTransfer::Outcome() {
  HttpOutcome outcome;
  outcome.status = fetch_->status;
  outcome.tooLarge = tooLarge_;
  const bool complete = fetch_->readyState == 4;
  if (complete) outcome.body.assign(fetch_->data, static_cast<std::size_t>(fetch_->numBytes));
  const bool overLimit = tooLarge_ || outcome.body.size() > maxBody_;  // the request layer says so
  if (!overLimit && (outcome.status == 0 || !complete)) {
    outcome.status = 0;
    const double elapsed = emscripten_get_now() - startMs_;
    // The browser reports a time-out, a refusal and a withheld reply alike, without a reason.
    if (elapsed + 20 >= static_cast<double>(timeoutMs_))
      outcome.failure = "Operation timed out after " + std::to_string(static_cast<long>(elapsed)) + " milliseconds";
    else
      outcome.failure = "Network error: no reply from the server (refused, unreachable or not allowed to this page)";
  }
  Release();
  return outcome;
}

class FetchTransport final : public HttpTransport {
 public:
  std::unique_ptr<HttpTransfer> Start(const std::string& url, const HttpBody* body,
                                      const HttpLimits& limits) override {
    auto transfer = std::make_unique<FetchTransfer>(limits.maxBodyBytes, std::max(1L, limits.totalTimeoutMs));
    if (!transfer->Start(url, body)) return nullptr;
    return transfer;
  }
  // The browser moves the transfers; their callbacks say when one ended.
  void Poll() override {}
};

}  // namespace

HttpTransport& PlatformHttpTransport() {
  static FetchTransport transport;
  return transport;
}

}  // namespace jade
