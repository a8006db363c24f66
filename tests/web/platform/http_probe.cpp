// The browser's HTTP client against the loopback server of run_platform.mjs: one request per
// case, all at once, polled as a FrameTask would. Between polls the loop rests as the game's does
// at rest: no animation frame until a reply (or a decoded picture) wakes it, so a reply that
// failed to wake it would leave the probe waiting. Prints one "PASS name" or "FAIL name: why" per
// case, then "DONE".
#include <emscripten.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/http.h"
#include "backends/web/web_wake.h"

namespace {

using jade::Http;
using jade::HttpLimits;
using jade::HttpRequestPtr;

// One request and how to judge its outcome. Add fills the case in before the loop starts; Step
// then takes it from waiting, through an optional image decode, to reported.
struct Case {
  std::string name;
  HttpRequestPtr request;
  std::function<std::string(jade::HttpRequest&)> check;  // empty when as expected
  // Null until the reply is complete, and null for good when decodeImage is false.
  jade::ImageDecodingPtr decoding;
  bool decodeImage = false;
  bool reported = false;
};

std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}
HttpRequestPtr dropped;  // a request let go while its transfer runs
bool resting = false;

void EndRest() {
  if (!resting) return;
  resting = false;
  emscripten_resume_main_loop();
}

std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what; }

// The error need only start with the prefix, so texts with a varying tail still match, while the
// status must match exactly. A caller that accepts any status passes r.status() itself, which
// makes that comparison always hold.
std::string ExpectError(jade::HttpRequest& r, const std::string& prefix, long status) {
  if (r.error().rfind(prefix, 0) != 0) return "error \"" + r.error() + "\", wanted \"" + prefix + "...\"";
  if (r.status() != status) return "status " + std::to_string(r.status()) + ", wanted " + std::to_string(status);
  if (!r.text().empty()) return "a failed request kept a body of " + std::to_string(r.text().size()) + " bytes";
  return {};
}

void Add(std::string name, HttpRequestPtr request, std::function<std::string(jade::HttpRequest&)> check,
         bool decodeImage = false) {
  Case c;
  c.name = std::move(name);
  c.request = std::move(request);
  c.check = std::move(check);
  c.decodeImage = decodeImage;
  Cases().push_back(std::move(c));
}

void Step() {
  bool all = true;
  for (Case& c : Cases()) {
    if (c.reported) continue;
    if (!c.request->Done()) {
      all = false;
      continue;
    }
    if (c.decodeImage) {
      if (!c.decoding) c.decoding = c.request->DecodeImageInBackground();
      if (!c.decoding->Done()) {
        all = false;
        continue;
      }
    }
    std::string why = c.check(*c.request);
    if (why.empty() && c.decoding) {
      jade::SpritePtr image = c.decoding->image();
      const bool wanted = c.name == "picture";
      if (wanted && (!image || image->width != 3 || image->height != 2))
        why = "the picture did not decode to 3x2";
      if (!wanted && image) why = "bytes that are no picture decoded to one";
    }
    std::printf(why.empty() ? "PASS %s\n" : "FAIL %s: %s\n", c.name.c_str(), why.c_str());
    c.reported = true;
  }
  if (all) {
    std::printf("DONE active=%d\n", Http::ActiveCount());
    emscripten_cancel_main_loop();
    return;
  }
  emscripten_pause_main_loop();
  resting = true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : "";
  HttpLimits small;
  small.maxBodyBytes = 1 << 20;
  small.totalTimeoutMs = 15000;
  HttpLimits quick = small;
  quick.totalTimeoutMs = 800;

  Add("reply", Http::Get(base + "/hello"), [](jade::HttpRequest& r) {
    return Expect(r.ok() && r.status() == 200 && r.text() == "hello, browser", "got \"" + r.error() + "\" " + r.text());
  });
  Add("not found", Http::Get(base + "/missing"),
      [](jade::HttpRequest& r) { return ExpectError(r, "The requested URL returned error: 404", 404); });
  Add("server error", Http::Get(base + "/broken"),
      [](jade::HttpRequest& r) { return ExpectError(r, "The requested URL returned error: 500", 500); });
  Add("declared too large", Http::Get(base + "/big-declared", small),
      [](jade::HttpRequest& r) { return ExpectError(r, "Reply larger than 1048576 bytes", r.status()); });
  Add("undeclared too large", Http::Get(base + "/big-chunked", small),
      [](jade::HttpRequest& r) { return ExpectError(r, "Reply larger than 1048576 bytes", r.status()); });
  Add("at the limit", Http::Get(base + "/exact", small), [](jade::HttpRequest& r) {
    return Expect(r.ok() && r.text().size() == (1u << 20), "got \"" + r.error() + "\"");
  });
  Add("silent server", Http::Get(base + "/silent", quick),
      [](jade::HttpRequest& r) { return ExpectError(r, "Operation timed out after", 0); });
  Add("trickling server", Http::Get(base + "/trickle", quick),
      [](jade::HttpRequest& r) { return ExpectError(r, "Operation timed out after", 0); });
  Add("refused", Http::Get("http://127.0.0.1:9/nothing"),
      [](jade::HttpRequest& r) { return ExpectError(r, "Network error", 0); });
  Add("redirect", Http::Get(base + "/moved"), [](jade::HttpRequest& r) {
    return Expect(r.ok() && r.text() == "hello, browser", "got \"" + r.error() + "\"");
  });
  Add("redirect to another scheme", Http::Get(base + "/moved-to-data"),
      [](jade::HttpRequest& r) { return ExpectError(r, "Network error", 0); });
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/plain,hi", ""}) {
    const bool empty = *url == 0;
    Add(std::string("refused address ") + (empty ? "(none)" : url), Http::Get(url), [empty, url](jade::HttpRequest& r) {
      const std::string wanted = empty ? "No address given" : std::string("Only http and https addresses are fetched: ") + url;
      return Expect(r.Done() && r.error() == wanted && r.status() == 0, "error \"" + r.error() + "\"");
    });
  }
  // A POST of JSON: its method, type and body arrive (the echo sends them back as JSON strings).
  const std::string json = R"({"date":"2027-01-03","name":"Ann \"Q\"","steps":[]})";
  Add("post", Http::PostJson(base + "/echo", json), [](jade::HttpRequest& r) {
    const std::string wanted = R"({"method":"POST","type":"application/json","body":"{\"date\":\"2027-01-03\",)"
                               R"(\"name\":\"Ann \\\"Q\\\"\",\"steps\":[]}"})";
    return Expect(r.ok() && r.status() == 201 && r.text() == wanted, "got \"" + r.error() + "\" " + r.text());
  });
  Add("post refused", Http::PostJson(base + "/refuse", "{}"),
      [](jade::HttpRequest& r) { return ExpectError(r, "The requested URL returned error: 422", 422); });
  Add("post refused before sending", Http::PostJson(base + "/echo", std::string((1u << 20) + 1, ' '), small),
      [](jade::HttpRequest& r) { return ExpectError(r, "Request body larger than 1048576 bytes", 0); });
  Add("post to a refused address", Http::PostJson("http://127.0.0.1:9/results", "{}"),
      [](jade::HttpRequest& r) { return ExpectError(r, "Network error", 0); });
  Add("picture", Http::Get(base + "/picture.png"), [](jade::HttpRequest& r) { return Expect(r.ok(), r.error()); }, true);
  Add("not a picture", Http::Get(base + "/hello"), [](jade::HttpRequest& r) { return Expect(r.ok(), r.error()); }, true);
  // Let go in flight: its transfer must stop without touching the freed request, nor the next
  // request, which likely gets the same memory. A silent server must leave that one timing out,
  // however much the dropped one's server goes on sending.
  HttpLimits patient = small;
  patient.totalTimeoutMs = 60000;
  dropped = Http::Get(base + "/trickle-dropped", patient);
  dropped.reset();
  HttpLimits tiny = quick;
  tiny.maxBodyBytes = 4;
  tiny.totalTimeoutMs = 1500;
  Add("after a request let go in flight", Http::Get(base + "/silent", tiny),
      [](jade::HttpRequest& r) { return ExpectError(r, "Operation timed out after", 0); });
  std::printf("STARTED %zu\n", Cases().size());
  jade::web::SetWakeHandler(EndRest);
  emscripten_set_main_loop(Step, 0, 0);
  return 0;
}
