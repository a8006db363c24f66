#pragma once
// Who posts the daily results: a random id that is the player's secret (whoever knows it can post
// as the player: it is never logged and never shown) and the name the best-times list shows.
#include <optional>
#include <string>
#include <string_view>

namespace jade {

inline constexpr std::string_view kDefaultDisplayName = "Player";
inline constexpr std::size_t kMaxDisplayNameChars = 24;

// 32 lowercase hex digits from the system's cryptographic source (getentropy: getrandom on Linux,
// crypto.getRandomValues in the browser); none when it gives nothing.
std::optional<std::string> MakePlayerId();
// The id kept in preferences, made and saved on first use; empty when no random source answers
// (nothing is posted then). A stored value that is not such an id is replaced.
std::string PlayerId();
bool IsPlayerId(std::string_view text);

// The name as the list may show it: valid UTF-8 of 1 to 24 characters, no control or invisible
// format characters, no space at either end; none otherwise.
std::optional<std::string> CleanDisplayName(std::string_view name);
// The stored name when it is a valid one, else the default.
std::string DisplayName();
// Keeps the name when it is valid (trimmed of spaces at its ends); false and nothing kept otherwise.
bool SetDisplayName(std::string_view name);

}  // namespace jade
