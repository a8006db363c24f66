// Arbitrary bytes as a preferences file: Open must never crash, and whatever it loaded (plus a
// key and values made from the input) must come back exactly after Save and a second Open.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <variant>

#include "engine/log.h"
#include "services/preferences.h"

#include "fuzz_folder.h"

namespace fs = std::filesystem;
using jade::Preferences;

namespace {

const fs::path& Dir() { return jade::fuzz::Folder("prefs", [](const fs::path&) {}); }

// The bytes with a correct trailer appended, so that mutations reach the record parser instead
// of stopping at the checksum.
std::string WithTrailer(const std::string& body) {
  std::uint32_t h = 2166136261u;
  int lines = 0;
  for (unsigned char c : body) {
    h ^= c;
    h *= 16777619u;
    lines += c == '\n';
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return body + "end " + std::to_string(lines > 0 ? lines - 1 : 0) + " " + hex + "\n";
}

using Snapshot = std::map<std::string, std::variant<int, float, std::string>>;

Snapshot Take() {
  Snapshot s;
  for (const auto& key : Preferences::Keys()) {
    switch (Preferences::KindOf(key)) {
      case Preferences::Kind::Int: s[key] = Preferences::GetInt(key); break;
      case Preferences::Kind::Float: s[key] = Preferences::GetFloat(key); break;
      case Preferences::Kind::String: s[key] = Preferences::GetString(key); break;
      case Preferences::Kind::None: std::abort();
    }
  }
  return s;
}

bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

bool Same(const Snapshot& a, const Snapshot& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.index() != j->second.index()) return false;
    if (const float* f = std::get_if<float>(&i->second)) {
      if (!SameFloat(*f, std::get<float>(j->second))) return false;
    } else if (i->second != j->second) {
      return false;
    }
  }
  return true;
}

void RoundTrip(const std::string& fileText, const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Dir(), ec)) fs::remove_all(entry.path(), ec);
  const fs::path file = Dir() / "prefs.txt";
  std::ofstream(file, std::ios::binary) << fileText;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  Preferences::Open(file);
  // A file that loads stays where it is; a damaged one is moved aside, and whatever could be read
  // from it is saved again at once.
  bool loaded = fs::exists(file);
  if (!loaded && !Preferences::Keys().empty()) std::abort();

  // The input itself as key and values: every byte sequence must survive escaping.
  Preferences::SetString(bytes, bytes);
  if (size >= 4) {
    float f;
    std::int32_t i;
    std::memcpy(&f, data, 4);
    std::memcpy(&i, data, 4);
    Preferences::SetFloat("f" + bytes, f);
    Preferences::SetInt("i" + bytes, i);
  }
  Snapshot before = Take();
  if (!Preferences::Save()) std::abort();
  Preferences::Close();
  Preferences::Open(file);
  if (!fs::exists(file)) std::abort();  // our own file must never be judged unreadable
  if (!Same(before, Take())) std::abort();
  Preferences::Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static jade::DiscardLogSink sink;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip(bytes, data, size);
  RoundTrip(WithTrailer(bytes), data, size);
  return 0;
}
