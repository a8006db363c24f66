// The desktop's HTTP transport: libcurl's multi interface, opened on the first request.
#include "services/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "services/app_identity.h"
#include "engine/engine.h"
#include "engine/time.h"

namespace jade {

struct HttpRequest::Impl {
  CURL* easy = nullptr;
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};
};

namespace {

struct MultiState {
  CURLM* multi = nullptr;
  std::vector<HttpRequest*> active;
  long lastPollFrame = -1;
};

MultiState& State() {
  static MultiState state;
  return state;
}

// libcurl and the two dozen libraries behind it (TLS, Kerberos, LDAP...) cost megabytes of
// memory and milliseconds at every start, while most runs fetch nothing: it is opened on the
// first request instead of at load time.
struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  bool ok = false;

  CurlApi() {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    ok = Bind(lib, global_init, "curl_global_init") && Bind(lib, easy_init, "curl_easy_init") &&
         Bind(lib, easy_setopt, "curl_easy_setopt") && Bind(lib, easy_getinfo, "curl_easy_getinfo") &&
         Bind(lib, easy_cleanup, "curl_easy_cleanup") && Bind(lib, easy_strerror, "curl_easy_strerror") &&
         Bind(lib, multi_init, "curl_multi_init") && Bind(lib, multi_add_handle, "curl_multi_add_handle") &&
         Bind(lib, multi_remove_handle, "curl_multi_remove_handle") &&
         Bind(lib, multi_perform, "curl_multi_perform") && Bind(lib, multi_info_read, "curl_multi_info_read");
    if (ok) ok = global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }
  template <class F>
  static bool Bind(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
};

// Only reached once a request has a handle, so the library is open by then.
const CurlApi& Curl() {
  static const CurlApi api;
  return api;
}

CURLM* Multi() {
  if (!Curl().ok) return nullptr;
  MultiState& s = State();
  if (!s.multi) s.multi = Curl().multi_init();
  return s.multi;
}

// Sockets of ours never reach a program the game starts (7.88 opens them without the flag).
curl_socket_t OpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

}  // namespace

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {}

HttpRequest::~HttpRequest() {
  if (impl_->easy) {
    MultiState& s = State();
    Curl().multi_remove_handle(s.multi, impl_->easy);
    Curl().easy_cleanup(impl_->easy);
    impl_->easy = nullptr;
    std::erase(s.active, this);
  }
}

void HttpRequest::Finish(int code) {
  CURL* easy = impl_->easy;
  Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status_);
  const auto result = static_cast<CURLcode>(code);
  if (tooLarge_) {
    Fail("Reply larger than " + std::to_string(maxBody_) + " bytes");
  } else if (result != CURLE_OK) {
    Fail(impl_->errorBuffer[0] ? std::string(impl_->errorBuffer.data()) : Curl().easy_strerror(result));
  } else if (status_ < 200 || status_ > 299) {
    // FAILONERROR covers 4xx and 5xx; anything else that is not a success is no reply either.
    Fail("The requested URL returned status " + std::to_string(status_));
  }
  done_ = true;
  MultiState& s = State();
  Curl().multi_remove_handle(s.multi, easy);
  Curl().easy_cleanup(easy);
  impl_->easy = nullptr;
  std::erase(s.active, this);
}

size_t Http::WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& request = *static_cast<HttpRequest*>(user);
  const size_t bytes = size * count;
  // The declared length is checked by CURLOPT_MAXFILESIZE; this catches replies without one.
  if (request.body_.size() + bytes > request.maxBody_) {
    request.tooLarge_ = true;
    return 0;
  }
  request.body_.append(data, bytes);
  return bytes;
}

HttpRequestPtr Http::Get(std::string url, const HttpLimits& limits) {
  HttpRequestPtr request(new HttpRequest(std::move(url)));
  if (!Fetchable(*request)) return request;
  const std::string& u = request->url_;
  CURLM* multi = Multi();
  CURL* easy = multi ? Curl().easy_init() : nullptr;
  if (!multi || !easy) {
    if (easy) Curl().easy_cleanup(easy);
    request->Fail("HTTP client unavailable");
    return request;
  }
  request->maxBody_ = limits.maxBodyBytes;
  request->impl_->easy = easy;
  Curl().easy_setopt(easy, CURLOPT_URL, u.c_str());
  Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  Curl().easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, request->impl_->errorBuffer.data());
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenSocketCloseOnExec);
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
  Curl().easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  Curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
  // A proxy inherited from the environment must never be asked for this machine's own services.
  Curl().easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  Curl().easy_setopt(easy, CURLOPT_USERAGENT, AppIdentity::kUserAgent);
  if (Curl().multi_add_handle(multi, easy) != CURLM_OK) {
    Curl().easy_cleanup(easy);
    request->impl_->easy = nullptr;
    request->Fail("HTTP client unavailable");
    return request;
  }
  State().active.push_back(request.get());
  return request;
}

int Http::ActiveCount() { return static_cast<int>(State().active.size()); }

void Http::Poll() {
  MultiState& s = State();
  if (s.active.empty()) return;
  const long frame = Time::frameCount();
  if (Engine::Exists() && frame == s.lastPollFrame) return;
  s.lastPollFrame = frame;
  int running = 0;
  Curl().multi_perform(s.multi, &running);
  int left = 0;
  while (CURLMsg* msg = Curl().multi_info_read(s.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpRequest* request = nullptr;
    Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
    // A request is in `active` exactly while its handle is in the multi handle.
    if (request && std::find(s.active.begin(), s.active.end(), request) != s.active.end())
      request->Finish(msg->data.result);
  }
}

}  // namespace jade
