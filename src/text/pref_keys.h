#pragma once
#include <string>
#include <string_view>

// Every preference key the game stores, with the defaults its readers use. Keys are
// case-sensitive and spelled exactly as on disk.
namespace jade::PrefKeys {

inline constexpr std::string_view SHAPE = "shape";  // string: chosen layout, "Shape" + number
inline constexpr std::string_view TILES = "Tiles";  // int: tile set number
inline constexpr std::string_view BACKGROUND = "Background";  // int: theme number
inline constexpr std::string_view SOUND_VOLUME = "SoundVolume";      // float 0..1
inline constexpr std::string_view MUSIC_VOLUME = "MusicVolume";      // float 0..1
inline constexpr std::string_view SCROLL_POSITION = "scrollposition";  // float, 1 = top
inline constexpr std::string_view RATE = "Rate";                // int: counted starts, -1 = never
inline constexpr std::string_view ADS_COUNTER = "AdsCounter";   // int: counted starts
inline constexpr std::string_view UID = "UID";                  // string: escaped GUID
// The best-times board: the player's secret id (32 hex digits, apart from the analytics UID,
// which is sent elsewhere) and the name the board shows.
inline constexpr std::string_view PLAYER_ID = "PlayerId";        // string
inline constexpr std::string_view DISPLAY_NAME = "DisplayName";  // string
// The desktop window as it was left: windowed place and size in window coordinates, and 1 when
// it was full screen. Absent until the window first reports them.
inline constexpr std::string_view WINDOW_X = "WindowX";                    // int
inline constexpr std::string_view WINDOW_Y = "WindowY";                    // int
inline constexpr std::string_view WINDOW_WIDTH = "WindowWidth";            // int
inline constexpr std::string_view WINDOW_HEIGHT = "WindowHeight";          // int
inline constexpr std::string_view WINDOW_FULLSCREEN = "WindowFullscreen";  // int: 1 = full screen
// The kind of deal a new game on a layout gets: 0 the layout's own, 1 a fresh deal.
inline constexpr std::string_view DEAL_KIND = "DealKind";  // int

// Per-layout results: layout name followed directly by the suffix.
inline constexpr std::string_view BEST_TIME_SUFFIX = "BST";  // float seconds, 0 = none yet
inline constexpr std::string_view PLAYED_SUFFIX = "PLD";     // int: finished games
// Games given up (a new deal or a restart with pairs off the board); played = PLD + this.
inline constexpr std::string_view GIVEN_UP_SUFFIX = "GVN";   // int
// The best cleared times, fastest first: "seconds date" entries (date YYYY-MM-DD, "-" when
// unknown) joined by ","; at most five. Absent before the first cleared game since dates were kept.
inline constexpr std::string_view BEST_TIMES_SUFFIX = "TOP";  // string
// The days in a row with a cleared layout game (daily deals apart): the last such day (local
// date, YYYY-MM-DD), the run ending on it, and the longest run.
inline constexpr std::string_view CLEARED_LAST_DAY = "ClearedLastDay";  // string
inline constexpr std::string_view CLEARED_DAYS_RUN = "ClearedDaysRun";  // int
inline constexpr std::string_view CLEARED_DAYS_BEST = "ClearedDaysBest";  // int

inline constexpr std::string_view SHAPE_PREFIX = "Shape";
inline constexpr std::string_view SHAPE_DEFAULT = "Shape0";
inline constexpr int TILES_DEFAULT = 0;
inline constexpr int BACKGROUND_DEFAULT = 0;
// The play screen and the main menu read the sound volume with different defaults.
inline constexpr float SOUND_VOLUME_GAME_DEFAULT = 0.7f;
inline constexpr float SOUND_VOLUME_MENU_DEFAULT = 1.0f;
inline constexpr float MUSIC_VOLUME_DEFAULT = 0.7f;
inline constexpr float SCROLL_POSITION_DEFAULT = 1.0f;
inline constexpr int RATE_DEFAULT = 0;
inline constexpr int RATE_NEVER = -1;
inline constexpr int ADS_COUNTER_DEFAULT = 0;
inline constexpr float BEST_TIME_DEFAULT = 0.0f;
inline constexpr int PLAYED_DEFAULT = 0;
inline constexpr int DEAL_KIND_DEFAULT = 0;

// A daily deal's results, apart from its layout's: "Daily" + the date (YYYY-MM-DD) + "BST", the
// best time of that date's deal in float seconds, absent until it is finished.
inline constexpr std::string_view DAILY_PREFIX = "Daily";
inline std::string DailyBestTimeKey(std::string_view date) {
  return std::string(DAILY_PREFIX) + std::string(date) + std::string(BEST_TIME_SUFFIX);
}

// "Shape" + number, the name the layout picker stores for its thumbnail `number`.
inline std::string LayoutName(int number) {
  return std::string(SHAPE_PREFIX) + std::to_string(number);
}
inline std::string BestTimeKey(std::string_view layoutName) {
  return std::string(layoutName) + std::string(BEST_TIME_SUFFIX);
}
inline std::string PlayedKey(std::string_view layoutName) {
  return std::string(layoutName) + std::string(PLAYED_SUFFIX);
}
inline std::string GivenUpKey(std::string_view layoutName) {
  return std::string(layoutName) + std::string(GIVEN_UP_SUFFIX);
}
inline std::string BestTimesKey(std::string_view layoutName) {
  return std::string(layoutName) + std::string(BEST_TIMES_SUFFIX);
}

}  // namespace jade::PrefKeys
