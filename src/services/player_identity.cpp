#include "services/player_identity.h"

#include <unistd.h>

#include <array>
#include <cstdint>

#include "services/preferences.h"
#include "text/pref_keys.h"

namespace jade {

std::optional<std::string> MakePlayerId() {
  std::array<unsigned char, 16> bytes{};
  if (::getentropy(bytes.data(), bytes.size()) != 0) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool IsPlayerId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string PlayerId() {
  std::string id = Preferences::GetString(PrefKeys::PLAYER_ID);
  if (IsPlayerId(id)) return id;
  std::optional<std::string> made = MakePlayerId();
  if (!made) return {};
  Preferences::SetString(PrefKeys::PLAYER_ID, *made);
  Preferences::Save();
  return *made;
}

namespace {

// The next code point of valid UTF-8 (shortest form, no surrogates); none on anything else.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t cp = length == 1 ? b0 : b0 & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[at + i]);
    if ((b & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3f);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  at += length;
  return cp;
}

// Control characters and the invisible ones that let a name pass for another: zero widths,
// bidirectional controls, the byte order mark, the soft hyphen, tags.
bool Unshowable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
         (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x206f) || cp == 0xfeff ||
         (cp >= 0xe0000 && cp <= 0xe007f);
}

}  // namespace

std::optional<std::string> CleanDisplayName(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  std::size_t at = 0, count = 0;
  while (at < name.size()) {
    const std::optional<char32_t> cp = NextCodePoint(name, at);
    if (!cp || Unshowable(*cp) || ++count > kMaxDisplayNameChars) return std::nullopt;
  }
  return std::string(name);
}

std::string DisplayName() {
  std::optional<std::string> name = CleanDisplayName(Preferences::GetString(PrefKeys::DISPLAY_NAME));
  return name ? *name : std::string(kDefaultDisplayName);
}

bool SetDisplayName(std::string_view name) {
  std::optional<std::string> clean = CleanDisplayName(name);
  if (!clean) return false;
  Preferences::SetString(PrefKeys::DISPLAY_NAME, *clean);
  return true;
}

}  // namespace jade
