#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/os.h"

namespace jade {

// The user-visible texts in the device's language, read from "XML/Strings/<code>". A lookup of an
// id the table lacks yields a visible marker instead of failing.
class Strings {
 public:
  // Picks the language code from the system language and loads its file.
  static void Init();
  // The text for `id`, or "Missing string (<id>)". Loads the table first when there is none.
  static std::string Get(const std::string& id);

  // The code Init would load now: "EN", "RU", "SP", "FR" or "IT".
  static std::string LanguageCode();
  // The language of one of the five codes ("EN", "RU", "SP", "FR", "IT", any case; "ES" for
  // Spanish too), for choosing one over the system's. None for anything else.
  static std::optional<Os::SystemLanguage> LanguageOfCode(std::string_view code);
  // Replaces the table by the entries of one string file's text (tests, fuzzing).
  static void LoadFromText(std::string_view xmlText);
  // Back to "no table" (tests).
  static void Reset();

 private:
  static void Load(const std::string& language);
  static void Fill(std::string_view xmlText, const std::string& source);

  static std::unique_ptr<std::unordered_map<std::string, std::string>> hash;
};

}  // namespace jade
