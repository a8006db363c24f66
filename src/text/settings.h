#pragma once
#include <cstdlib>
#include <string>

#include "services/os.h"

namespace jade {

// App-wide constants, fixed before first use. The store links are built from PACKAGE_ID once,
// so a different package identifier changes both.
class Settings {
 public:
  static constexpr int ADS_FREQUENCY = 1;
  static constexpr int RATE_FREQUENCY = 7;
  static constexpr int PROMO_FREQUENCY = 9;
  static constexpr bool AMAZON_VERSION = false;
  static constexpr int SHAPES_COUNT = 36;
  static constexpr int TILES_COUNT = 3;  // tile sets: Sprites/Tileset0 to 2

  static constexpr const char* GOOGLEPLAY_RATE_PREFIX =
      "https://play.google.com/store/apps/details?id=";
  static constexpr const char* AMAZON_RATE_PREFIX = "https://www.amazon.com/gp/mas/dl/android?p=";

  // Inline variables: every file that includes this header sees them initialised, in this
  // order, before any of its own statics, so no start-up code can read an empty link.
  static inline const std::string PACKAGE_ID = Os::AppId();
  static inline const std::string GOOGLEPLAY_RATE_URL = GOOGLEPLAY_RATE_PREFIX + PACKAGE_ID;
  static inline const std::string AMAZON_RATE_URL = AMAZON_RATE_PREFIX + PACKAGE_ID;
  static inline const std::string ADS_ANDROID_INTERSTITIAL_ID = [] {
    const char* id = std::getenv("JADE_AD_UNIT_ID");
    return std::string((id && *id) ? id : "house-interstitial");
  }();
};

}  // namespace jade
