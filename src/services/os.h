#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace jade {

// Operating-system services the game needs beyond the engine: random numbers, clocks,
// identifiers, the system language, the app id, opening links and the quit request.
class Os {
 public:
  // The process-wide generator, seeded once from std::random_device.
  static std::mt19937& Random();
  // Uniform in [lo, hiExclusive); lo when the range is empty.
  static int RandomInt(int lo, int hiExclusive);

  // Seconds since the Unix epoch.
  static double WallClockSeconds();

  // A random (version 4) GUID in its standard text form: 8-4-4-4-12 lower-case hex digits.
  static std::string NewGuid();
  // Percent-encodes every byte but the unreserved characters A-Z a-z 0-9 - . _ ~ (upper-case hex).
  static std::string EscapeUrl(std::string_view text);

  enum class SystemLanguage { English, Russian, Spanish, French, Italian, German, Portuguese, Other,
                              Unknown };
  // From LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG: the first one set decides.
  // "C", "POSIX" and unparsable names are Unknown.
  static SystemLanguage GetSystemLanguage();
  static void SetSystemLanguageOverride(std::optional<SystemLanguage> language);
  // Maps one POSIX locale name ("ru_RU.UTF-8", "pt-BR", "C") to a language.
  static SystemLanguage LanguageFromLocaleName(std::string_view name);

  // The app's package identifier: $JADE_APP_ID, else AppIdentity::kPackageId.
  static std::string AppId();
  // The platform as web services are told it: "web" in a browser; "android" elsewhere, the name
  // the promotion feed has always been given for the app.
  static std::string_view PlatformName();

  // Hands an http or https URL to the desktop's opener ($JADE_URL_OPENER, else xdg-open) as a
  // single argument, without a shell. Anything else is logged and refused (false).
  static bool OpenUrl(std::string_view url);
  static bool IsOpenableUrl(std::string_view url);

  // A request to leave the frame loop.
  static void Quit();
  static bool QuitRequested();
  static void ResetQuit();
};

}  // namespace jade
