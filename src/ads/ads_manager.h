#pragma once
#include "platform/node.h"

namespace jade {

// The surviving advert scheduler. The play screen asks it for its per-start decision and tells
// it when the screen ends; with no instance the play screen makes no advert decision.
class ADSManager : public Component {
 public:
  static ADSManager* GetInstance() { return instance; }
  // True when Show has just started an interstitial advert.
  static inline bool advertisementTime = false;

  void Awake() override;
  void OnDestroy() override;
  void Show();
  void Clean();

 private:
  static inline ADSManager* instance = nullptr;
};

}  // namespace jade
