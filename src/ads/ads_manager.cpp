#include "ads/ads_manager.h"

namespace jade {

void ADSManager::Awake() {
  if (instance && instance != this) {
    node().Destroy();
    return;
  }
  instance = this;
  node().DontDestroyOnLoad();
}

void ADSManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// The advert schedule arrives with the advertising SDK layer; until then no start shows one.
void ADSManager::Show() { advertisementTime = false; }

void ADSManager::Clean() {}

}  // namespace jade
