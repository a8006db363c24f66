#include "services/os.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "services/app_identity.h"

namespace jade {

namespace {

std::optional<Os::SystemLanguage>& LanguageOverride() {
  static std::optional<Os::SystemLanguage> value;
  return value;
}

std::atomic<bool>& QuitFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::mt19937& Os::Random() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

int Os::RandomInt(int lo, int hiExclusive) {
  if (hiExclusive <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hiExclusive - 1)(Random());
}

double Os::WallClockSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string Os::NewGuid() {
  unsigned char bytes[16];
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<unsigned char>(byte(Random()));
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Os::EscapeUrl(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

Os::SystemLanguage Os::LanguageFromLocaleName(std::string_view name) {
  size_t end = name.find_first_of("_.@-");
  std::string_view code = name.substr(0, end);
  if (EqualsNoCase(code, "c") || EqualsNoCase(code, "posix")) return SystemLanguage::Unknown;
  if (code.size() < 2 || code.size() > 3) return SystemLanguage::Unknown;
  for (char c : code)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return SystemLanguage::Unknown;
  struct Entry {
    std::string_view code;
    SystemLanguage language;
  };
  static constexpr Entry table[] = {
      {"en", SystemLanguage::English}, {"ru", SystemLanguage::Russian},
      {"es", SystemLanguage::Spanish}, {"fr", SystemLanguage::French},
      {"it", SystemLanguage::Italian}, {"de", SystemLanguage::German},
      {"pt", SystemLanguage::Portuguese}};
  for (const auto& e : table)
    if (EqualsNoCase(code, e.code)) return e.language;
  return SystemLanguage::Other;
}

Os::SystemLanguage Os::GetSystemLanguage() {
  if (LanguageOverride()) return *LanguageOverride();
  // LANGUAGE is a priority list ("fr:en"); its first entry is the user's choice.
  std::string list = Env("LANGUAGE");
  for (size_t start = 0; start < list.size();) {
    size_t colon = list.find(':', start);
    std::string_view entry = std::string_view(list).substr(start, colon - start);
    if (!entry.empty()) return LanguageFromLocaleName(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = Env(name);
    if (!value.empty()) return LanguageFromLocaleName(value);
  }
  return SystemLanguage::Unknown;
}

void Os::SetSystemLanguageOverride(std::optional<SystemLanguage> language) {
  LanguageOverride() = language;
}

std::string Os::AppId() {
  std::string id = Env("JADE_APP_ID");
  return id.empty() ? AppIdentity::kPackageId : id;
}

std::string_view Os::PlatformName() {
#ifdef __EMSCRIPTEN__
  return "web";
#else
  return "android";
#endif
}

bool Os::IsOpenableUrl(std::string_view url) {
  // Printable ASCII only: no blanks, no control bytes that could split or disguise the argument.
  for (char ch : url) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, sep);
  if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) return false;
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
    }
    if (host.size() <= 2) return false;
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

void Os::Quit() { QuitFlag() = true; }
bool Os::QuitRequested() { return QuitFlag(); }
void Os::ResetQuit() { QuitFlag() = false; }

}  // namespace jade
