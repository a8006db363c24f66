#pragma once

namespace jade {

// Who the app is to the outside world, in one place: the name a player reads, the package
// identifier the stores and the promotion feed know it by, the folder its data lives in and how
// it introduces itself to web servers.
struct AppIdentity {
  // The window title and the name in messages to the player.
  static constexpr const char* kName = "Jade Mahjong";
  // The default package identifier ($JADE_APP_ID overrides it).
  static constexpr const char* kPackageId = "com.jadeworks.mahjong";
  // The data folder's name under the per-user data home.
  static constexpr const char* kDataFolder = "jade-mahjong";
  static constexpr const char* kUserAgent = "JadeMahjong/1";
};

}  // namespace jade
