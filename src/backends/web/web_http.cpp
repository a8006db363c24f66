// HTTP in the browser, on Emscripten's fetch API (link with -sFETCH=1). As on the desktop nothing
// runs on a thread of ours: the browser moves the transfer along between frames and its callbacks
// only note what happened; the waiting FrameTask sees it through Done(), which polls.
//
// What the browser decides for us: it follows redirects itself (its own limit, and never to
// anything but http or https), it does not let a page set the User-Agent, and it does not tell a
// refused connection from an unreachable host or a reply it withheld for cross-origin reasons.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "services/http.h"
#include "engine/time.h"
#include "backends/web/web_wake.h"

namespace jade {

namespace {

// What the fetch callbacks may touch: they run between frames, and a request may be gone by then.
struct Transfer {
  bool ended = false;     // success, error, time-out or abort: Poll finishes the request
  bool tooLarge = false;  // the reply announced or reached more than maxBody bytes
  std::size_t maxBody = 0;
  long timeoutMs = 0;
  double startMs = 0;
};

// Emscripten 3.1.6's emscripten_fetch_close frees the fetch but leaves the XMLHttpRequest running,
// whose handlers would later write into the freed memory. Stop it first, handlers and all.
EM_JS(void, jade_fetch_abort, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (!xhr) return;
  xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
  xhr.abort();
});

// The frame loop may be resting: a frame must come to finish the request.
void Ended(emscripten_fetch_t* fetch) {
  if (auto* t = static_cast<Transfer*>(fetch->userData)) t->ended = true;
  web::Wake();
}

// The browser keeps the whole reply in memory until it ends: stop an oversized one as soon as its
// declared length or the bytes so far say so.
void Progress(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (!t || t->ended) return;
  const auto loaded = static_cast<std::uint64_t>(fetch->dataOffset + fetch->numBytes);
  if (fetch->totalBytes > t->maxBody || loaded > t->maxBody) {
    t->tooLarge = true;
    t->ended = true;
    jade_fetch_abort(fetch->id);
    web::Wake();
  }
}

// Frees the fetch without any callback reaching the request again.
void Release(emscripten_fetch_t* fetch) {
  fetch->userData = nullptr;
  fetch->__attributes.onsuccess = nullptr;
  fetch->__attributes.onerror = nullptr;
  fetch->__attributes.onprogress = nullptr;
  if (fetch->readyState != 4) jade_fetch_abort(fetch->id);
  emscripten_fetch_close(fetch);
}

}  // namespace

struct HttpRequest::Impl {
  emscripten_fetch_t* fetch = nullptr;
  Transfer transfer;
};

namespace {

struct FetchState {
  std::vector<HttpRequest*> active;
  long lastPollFrame = -1;
};

FetchState& State() {
  static FetchState state;
  return state;
}

}  // namespace

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {}

HttpRequest::~HttpRequest() {
  if (impl_->fetch) {
    Release(impl_->fetch);
    impl_->fetch = nullptr;
    std::erase(State().active, this);
  }
}

void HttpRequest::Finish(int) {
  emscripten_fetch_t* fetch = impl_->fetch;
  const Transfer& t = impl_->transfer;
  status_ = fetch->status;
  const bool complete = fetch->readyState == 4;
  if (t.tooLarge || (complete && fetch->numBytes > maxBody_)) {
    Fail("Reply larger than " + std::to_string(maxBody_) + " bytes");
  } else if (status_ == 0 || !complete) {
    status_ = 0;
    const double elapsed = emscripten_get_now() - t.startMs;
    // The browser reports a time-out, a refusal and a withheld reply alike, without a reason.
    if (elapsed + 20 >= static_cast<double>(t.timeoutMs))
      Fail("Operation timed out after " + std::to_string(static_cast<long>(elapsed)) + " milliseconds");
    else
      Fail("Network error: no reply from the server (refused, unreachable or not allowed to this page)");
  } else if (status_ >= 400) {
    Fail("The requested URL returned error: " + std::to_string(status_));
  } else if (status_ < 200 || status_ > 299) {
    Fail("The requested URL returned status " + std::to_string(status_));
  } else {
    body_.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  }
  done_ = true;
  Release(fetch);
  impl_->fetch = nullptr;
  std::erase(State().active, this);
}

HttpRequestPtr Http::Get(std::string url, const HttpLimits& limits) {
  HttpRequestPtr request(new HttpRequest(std::move(url)));
  if (!Fetchable(*request)) return request;
  const std::string& u = request->url_;
  request->maxBody_ = limits.maxBodyBytes;
  Transfer& t = request->impl_->transfer;
  t.maxBody = limits.maxBodyBytes;
  t.timeoutMs = std::max(1L, limits.totalTimeoutMs);
  t.startMs = emscripten_get_now();

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  // Straight from the network into memory: no IndexedDB cache of replies.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned long>(t.timeoutMs);
  attr.withCredentials = false;
  attr.userData = &t;
  attr.onsuccess = &Ended;
  attr.onerror = &Ended;
  attr.onprogress = &Progress;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, u.c_str());
  if (!fetch) {
    request->Fail("HTTP client unavailable");
    return request;
  }
  request->impl_->fetch = fetch;
  State().active.push_back(request.get());
  return request;
}

int Http::ActiveCount() { return static_cast<int>(State().active.size()); }

void Http::Poll() {
  FetchState& s = State();
  if (s.active.empty()) return;
  const long frame = Time::frameCount();
  if (Engine::Exists() && frame == s.lastPollFrame) return;
  s.lastPollFrame = frame;
  // Finish removes from the list: walk a copy.
  const std::vector<HttpRequest*> active = s.active;
  for (HttpRequest* request : active)
    if (request->impl_->transfer.ended) request->Finish(0);
}

}  // namespace jade
