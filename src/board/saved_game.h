#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "board/game_record.h"

namespace jade {

// The game in progress on a layout is kept in its own file in the data folder (the one the
// preferences are in), so each layout resumes its own game. None when there is no folder, or
// when the layout name could not safely be part of a file name.
std::optional<std::filesystem::path> SavedGameFile(const std::filesystem::path& folder, std::string_view layout);
// Whether the layout has a game in progress (the layout picker marks it).
bool HasSavedGame(const std::filesystem::path& folder, std::string_view layout);
// The layout's saved game when it fits the layout as it is now. One that cannot be read or does
// not fit (the layout file changed) is set aside as <file>.corrupt-<n> with a log line, never half
// applied; none is returned then, and the game deals anew.
// The deal number of the layout's game in progress as it was written: 0 for the layout's own deal;
// none when there is no game in progress or it cannot be read (LoadSavedGame then says why).
std::optional<std::uint32_t> SavedGameDeal(const std::filesystem::path& folder, std::string_view layout);
std::optional<GameRecord> LoadSavedGame(const std::filesystem::path& folder, std::string_view layout,
                                        const LayoutPlaces& places);

}  // namespace jade
