#include <emscripten.h>

#include "engine/resources.h"
#include "backends/web/web_assets.h"

// The packs and their fetching live on the JavaScript side (web_assets.js, linked with
// --pre-js): 0 in, 1 on its way, 2 could not be fetched. A path in no pack is in the first
// load, and so at hand; without web_assets.js everything is taken to be.
EM_JS(int, jade_assets_fetch, (const char* path, int length), {
  var assets = globalThis.jadeAssets;
  return assets ? assets.fetch(UTF8ToString(path, length)) : 0;
});

namespace jade::web {

void InstallAssetFetcher() {
  Resources::SetFetcher([](std::string_view path) {
    switch (jade_assets_fetch(path.data(), static_cast<int>(path.size()))) {
      case 1:
        return Resources::AssetState::Fetching;
      case 2:
        return Resources::AssetState::Failed;
      default:
        return Resources::AssetState::Ready;
    }
  });
}

}  // namespace jade::web
