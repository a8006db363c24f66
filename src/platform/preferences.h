#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// The persistent key-value store: one per process, like the store a phone platform gives an app.
// Each key holds a 32-bit int, a 32-bit float or a string. Writes are visible at once; Save()
// makes them durable. A file that cannot be read is moved aside and the store starts empty.
class Preferences {
 public:
  enum class Kind { None, Int, Float, String };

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
  // False (and a log line) when it could not be written; the old file is then untouched.
  static bool Save();

  // $JADE_DATA_DIR, else $XDG_DATA_HOME/jade-mahjong, else ~/.local/share/jade-mahjong.
  static std::filesystem::path DefaultDataDir();
  static std::filesystem::path DefaultFile() { return DefaultDataDir() / "preferences.txt"; }
};

}  // namespace jade
