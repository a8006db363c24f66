#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// The persistent key-value store: one per process, like the store a phone platform gives an app.
// Each key holds a 32-bit int, a 32-bit float or a string. Writes are visible at once; Save()
// makes them durable. A damaged file is moved aside and its readable entries kept; something
// that is not a regular file, or is far too large for a store, is never read.
class Preferences {
 public:
  enum class Kind { None, Int, Float, String };

  // The largest file Open reads. No real store comes near it (a few hundred bytes per layout
  // played).
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

  // Forgets the current contents and loads `file` (a missing file is an empty store). Later
  // saves go to `file`.
  static void Open(const std::filesystem::path& file);
  // Forgets everything, including the file (tests, shutdown).
  static void Close();
  static const std::filesystem::path& File();

  // A read with another kind than the stored one yields the default.
  static int GetInt(std::string_view key, int def = 0);
  static float GetFloat(std::string_view key, float def = 0.0f);
  static std::string GetString(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view def);

  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static Kind KindOf(std::string_view key);
  static std::vector<std::string> Keys();  // sorted

  // Writes the whole store atomically: the file on disk is always the old or the new version.
  // False when it could not be written; the old file is then untouched. A failure is logged and
  // also told on stderr (once until the cause changes or a save works again).
  static bool Save();
  // Saves that failed since Open (the game tells the player about the first one); in a browser
  // also the writes of the data folder to its storage that failed.
  static int FailedSaves();

  // $JADE_DATA_DIR, else AppIdentity::kDataFolder under $XDG_DATA_HOME, else under ~/.local/share.
  static std::filesystem::path DefaultDataDir();
  static std::filesystem::path DefaultFile() { return DefaultDataDir() / "preferences.txt"; }
};

}  // namespace jade
