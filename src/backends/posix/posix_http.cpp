// The desktop's HTTP transport: libcurl's multi interface, opened on the first request. Nothing
// runs on a thread of ours: the transfers move when the request layer polls (services/http.cpp).
#include <curl/curl.h>
#include <dlfcn.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <vector>

#include "services/app_identity.h"
#include "services/http_transport.h"

namespace jade {

namespace {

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
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  bool ok = false;

  CurlApi() {
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    ok = Bind(lib, global_init, "curl_global_init") && Bind(lib, easy_init, "curl_easy_init") &&
         Bind(lib, easy_setopt, "curl_easy_setopt") && Bind(lib, easy_getinfo, "curl_easy_getinfo") &&
         Bind(lib, easy_cleanup, "curl_easy_cleanup") && Bind(lib, easy_strerror, "curl_easy_strerror") &&
         Bind(lib, multi_init, "curl_multi_init") && Bind(lib, multi_add_handle, "curl_multi_add_handle") &&
         Bind(lib, multi_remove_handle, "curl_multi_remove_handle") &&
         Bind(lib, multi_perform, "curl_multi_perform") && Bind(lib, multi_info_read, "curl_multi_info_read") &&
         Bind(lib, slist_append, "curl_slist_append") && Bind(lib, slist_free_all, "curl_slist_free_all");
    if (ok) ok = global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }
  template <class F>
  static bool Bind(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
};

// Opened on the first request.
const CurlApi& Curl() {
  static const CurlApi api;
  return api;
}

// Sockets of ours never reach a program the game starts (7.88 opens them without the flag).
curl_socket_t OpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

class CurlTransport;

class CurlTransfer final : public HttpTransfer {
 public:
  CurlTransfer(CurlTransport& transport, CURL* easy, std::size_t maxBody)
      : transport_(transport), easy_(easy), maxBody_(maxBody) {}
  ~CurlTransfer() override { Release(); }

  bool Ended() const override { return ended_; }
  HttpOutcome Outcome() override { return std::move(outcome_); }

  // The transfer's end as the multi handle reported it.
  void End(CURLcode result);
  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user);

  char* errorBuffer() { return errorBuffer_.data(); }

  curl_slist* headers = nullptr;  // a POST's, freed with the handle

 private:
  // Takes the handle out of the multi handle and frees it.
  void Release();

  CurlTransport& transport_;
  CURL* easy_;
  std::size_t maxBody_;
  std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
  bool ended_ = false;
  HttpOutcome outcome_;
};

class CurlTransport final : public HttpTransport {
 public:
  std::unique_ptr<HttpTransfer> Start(const std::string& url, const HttpBody* body, const HttpLimits& limits) override;
  void Poll() override;

 private:
  friend class CurlTransfer;
  CURLM* multi_ = nullptr;
  std::vector<CurlTransfer*> live_;  // exactly the transfers whose handle is in multi_
};

void CurlTransfer::Release() {
  if (!easy_) return;
  Curl().multi_remove_handle(transport_.multi_, easy_);
  Curl().easy_cleanup(easy_);
  easy_ = nullptr;
  if (headers) Curl().slist_free_all(headers);
  headers = nullptr;
  std::erase(transport_.live_, this);
}

void CurlTransfer::End(CURLcode result) {
  Curl().easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &outcome_.status);
  // FAILONERROR makes 4xx and 5xx failures in libcurl's words; a body cut at the limit is one too.
  if (!outcome_.tooLarge && result != CURLE_OK)
    outcome_.failure = errorBuffer_[0] ? std::string(errorBuffer_.data()) : Curl().easy_strerror(result);
  ended_ = true;
  Release();
}

std::size_t CurlTransfer::WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<CurlTransfer*>(user);
  const std::size_t bytes = size * count;
  // The declared length is checked by CURLOPT_MAXFILESIZE; this catches replies without one.
  if (transfer.outcome_.body.size() + bytes > transfer.maxBody_) {
    transfer.outcome_.tooLarge = true;
    return 0;
  }
  transfer.outcome_.body.append(data, bytes);
  return bytes;
}

std::unique_ptr<HttpTransfer> CurlTransport::Start(const std::string& url, const HttpBody* body,
                                                   const HttpLimits& limits) {
  if (!Curl().ok) return nullptr;
  if (!multi_) multi_ = Curl().multi_init();
  CURL* easy = multi_ ? Curl().easy_init() : nullptr;
  if (!easy) return nullptr;
  auto transfer = std::make_unique<CurlTransfer>(*this, easy, limits.maxBodyBytes);
  Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
  if (body) {
    const std::string type = "Content-Type: " + body->contentType;
    // No "Expect: 100-continue": a server that never answers it would cost every post a second.
    transfer->headers = Curl().slist_append(nullptr, type.c_str());
    if (transfer->headers) transfer->headers = Curl().slist_append(transfer->headers, "Expect:");
    if (!transfer->headers) return nullptr;
    Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->bytes.size()));
    Curl().easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body->bytes.c_str());
  } else {
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  Curl().easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer());
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::WriteBody);
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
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
  if (Curl().multi_add_handle(multi_, easy) != CURLM_OK) return nullptr;  // the transfer frees the handle
  live_.push_back(transfer.get());
  return transfer;
}

void CurlTransport::Poll() {
  if (live_.empty()) return;
  int running = 0;
  Curl().multi_perform(multi_, &running);
  int left = 0;
  while (CURLMsg* msg = Curl().multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CurlTransfer* transfer = nullptr;
    Curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
    if (transfer && std::find(live_.begin(), live_.end(), transfer) != live_.end()) transfer->End(msg->data.result);
  }
}

}  // namespace

HttpTransport& PlatformHttpTransport() {
  static CurlTransport transport;
  return transport;
}

}  // namespace jade
