// The process's advertising SDK. Chosen here, beside the adverts, because the default is the house
// SDK, whose screen is built of widgets the services below know nothing of.
#include <cstdlib>
#include <mutex>
#include <utility>

#include "ads/ads_sdk_house.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "services/ads_sdk.h"

namespace jade::ads {

namespace {

std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<AdsSdk>& CurrentRef() {
  static std::shared_ptr<AdsSdk> sdk;
  return sdk;
}
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::shared_ptr<AdsSdk> AdsSdk::Current() {
  std::lock_guard lock(CurrentMutex());
  auto& sdk = CurrentRef();
  if (!sdk) sdk = FromEnvironment();
  return sdk;
}

void AdsSdk::Install(std::shared_ptr<AdsSdk> sdk) {
  std::shared_ptr<AdsSdk> old;
  {
    std::lock_guard lock(CurrentMutex());
    old = std::exchange(CurrentRef(), std::move(sdk));
  }
  // The old SDK (and its worker thread) goes here, outside the lock.
}

std::shared_ptr<AdsSdk> AdsSdk::FromEnvironment() {
  const std::string kind = Env("JADE_ADS");
  const std::string appId = Env("JADE_ADS_APP_ID");
  if (kind == "none") {
    Log::Write("[Ads] adverts switched off (JADE_ADS=none)");
    return std::make_shared<NoAdsSdk>();
  }
  if (!kind.empty() && kind != "house") {
    Log::Write("[Ads] unknown JADE_ADS value \"" + kind + "\": adverts switched off");
    return std::make_shared<NoAdsSdk>();
  }
  HouseAdsSdk::Options options;
  options.contentDir = Resources::Root() / "UI/HouseAds";
  options.appId = appId.empty() ? "house" : appId;
  return std::make_shared<HouseAdsSdk>(options);
}

}  // namespace jade::ads
