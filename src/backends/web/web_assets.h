#pragma once

namespace jade::web {

// Resources::Fetch answered by the site's packs (web_assets.js): the assets beyond the first
// screen's are fetched when first asked for.
void InstallAssetFetcher();

}  // namespace jade::web
