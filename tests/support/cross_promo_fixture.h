#pragma once
// The promotion panel over a headless engine, fed by a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fresh_dir.h"
#include "ads/ads_manager.h"
#include "ads/cross_promo.h"
#include "support/http_test_server.h"
#include "engine/engine.h"
#include "backends/headless/headless_app.h"
#include "services/http.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "scenes/services.h"
#include "support/fake_ads_sdk.h"

namespace jade::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Response = HttpTestServer::Response;
using Attributes = std::map<std::string, std::optional<std::string>>;

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One <record> with every attribute, some replaced or (nullopt) left out, in the reply's order.
inline std::string Record(const HttpTestServer& server, const Attributes& changes = {}) {
  const std::vector<std::pair<std::string, std::string>> base = {
      {"clickURL", "https://example.com/store/other-app"},
      {"imageURL", server.Url("/image.png")},
      {"iconURL", server.Url("/icon.png")},
      {"title", "Other App"},
      {"statsURL", server.Url("/stats?app=other")},
      {"description", "Another calm game"},
      {"animateImage", "true"},
      {"animateButton", "true"},
      {"storeButton", "true"},
  };
  std::string xml = "<record";
  for (const auto& [name, value] : base) {
    auto it = changes.find(name);
    if (it != changes.end() && !it->second) continue;
    xml += " " + name + "=\"" + (it != changes.end() ? *it->second : value) + "\"";
  }
  return xml + "/>";
}
inline std::string Feed(const std::string& records) { return "<?xml version=\"1.0\"?><promo>" + records + "</promo>"; }

class CrossPromoTest : public ::testing::Test {
 protected:
  CrossPromoTest() {
    dir = FreshTempDir("jade-promo");
    fs::create_directories(dir);
    Resources::SetRoot(JADE_TEST_ASSETS);
    Preferences::Open(dir / "prefs.txt");
    Http::SetLimits({300, 800, 64 * 1024});
    Os::SetSystemLanguageOverride(Os::SystemLanguage::English);
    env.Set("JADE_PROMO_FEED", server.Url("/api/feed.php"));
    imageBytes = ReadBytes(fs::path(JADE_TEST_ASSETS) / "UI/Badge/store.png");  // 300 x 90
    iconBytes = ReadBytes(fs::path(JADE_TEST_ASSETS) / "UI/HouseAds/close.png");  // 128 x 128
    server.Route("/image.png", Response::Ok(imageBytes, "image/png"));
    server.Route("/icon.png", Response::Ok(iconBytes, "image/png"));
    server.Route("/stats", Response::Ok("ok"));
    ads::AdsSdk::Install(sdk);
    CreateSurvivingServices(app.engine());
    app.Step();
  }
  ~CrossPromoTest() override {
    ads::AdsSdk::Install(nullptr);
    Os::SetSystemLanguageOverride(std::nullopt);
    Http::SetLimits(HttpLimits{});
    Preferences::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void ServeFeed(const std::string& body) { server.Route("/api/feed.php", Response::Ok(body, "application/xml")); }
  void Open() { ADSManager::GetInstance()->ShowPromo(); }
  Node* Panel() { return app.engine().Find(CrossPromo::kNodeName); }
  CrossPromo* Promo() { return Panel() ? Panel()->GetComponent<CrossPromo>() : nullptr; }
  template <class T>
  T* Part(const char* name) {
    Node* n = app.engine().Find(name);
    return n ? n->GetComponent<T>() : nullptr;
  }
  // How far a rectangle sits below its rest place (its vertical offsets are minus this).
  float OffsetOf(const char* name) {
    auto* rt = Part<RectTransform>(name);
    return rt ? -(rt->anchoredPosition().y - rt->sizeDelta.y * rt->pivot.y) : -1;
  }
  float ContentOffset() { return OffsetOf("PromoContent"); }

  // Real frames until `done` holds; the lowest body offset seen on the way.
  float RunUntil(const std::function<bool()>& done, double seconds = 5) {
    float lowest = 1e9f;
    const auto start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::duration<double>(seconds)) {
      app.Step();
      if (Panel()) lowest = std::min(lowest, ContentOffset());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lowest;
  }
  bool Shown() { return Panel() && ContentOffset() == 0; }
  float RunUntilGone() {
    return RunUntil([&] { return Panel() == nullptr; });
  }
  int PanelCount() {
    int n = 0;
    for (const NodePtr& r : app.engine().roots())
      if (r->name == CrossPromo::kNodeName && !r->destroyed()) ++n;
    return n;
  }

  CapturingLogSink log;
  ScopedEnv env;
  fs::path dir;
  HttpTestServer server;
  std::shared_ptr<ads::FakeAdsSdk> sdk = std::make_shared<ads::FakeAdsSdk>();
  HeadlessApp app{1280, 800};
  std::string imageBytes, iconBytes;

 private:
};

}  // namespace jade::testing
