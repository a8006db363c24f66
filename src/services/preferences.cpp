#include "services/preferences.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <type_traits>
#include <optional>
#include <variant>

#include "services/app_identity.h"
#include "services/atomic_file.h"
#include "engine/log.h"
#include "engine/number_text.h"

#ifdef __EMSCRIPTEN__
#include "backends/web/web_storage.h"
#endif

// File format, one record per line, every line ending in '\n':
//   jade-prefs 1
//   i <key> <int>          f <key> <float>          s <key> <string>
//   end <record count> <FNV-1a of every byte before this line, 8 hex digits>
// Keys and strings are escaped so that neither holds a blank, a line break or another control
// byte; everything else (including bytes that are not valid UTF-8) is kept as it is. The trailer
// catches a truncated or edited file, so a bad file is never half-loaded.

namespace jade {

namespace {

using Value = std::variant<std::int32_t, float, std::string>;
using Table = std::map<std::string, Value, std::less<>>;

constexpr std::string_view kHeader = "jade-prefs 1\n";

using atomic_file::Fnv1a;
using atomic_file::Hex8;

struct Store {
  std::filesystem::path file;
  Table values;
  int failedSaves = 0;
  std::string lastFailure;  // told on stderr already; cleared by a save that works
};

Store& TheStore() {
  static Store store;
  return store;
}

void AppendEscaped(std::string& out, std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ' ': out += "\\s"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += ch;
        }
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == ' ') return std::nullopt;  // never written raw
    if (c != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = HexDigit(text[i + 1]);
        int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}



std::string Serialize(const Table& table) {
  std::string out(kHeader);
  for (const auto& [key, value] : table) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      out += "i ";
      AppendEscaped(out, key);
      out += ' ';
      number_text::Append(out, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
      out += "f ";
      AppendEscaped(out, key);
      out += ' ';
      number_text::Append(out, *f);
    } else {
      out += "s ";
      AppendEscaped(out, key);
      out += ' ';
      AppendEscaped(out, std::get<std::string>(value));
    }
    out += '\n';
  }
  std::uint32_t sum = Fnv1a(out);
  out += "end ";
  number_text::Append(out, table.size());
  out += ' ';
  out += Hex8(sum);
  out += '\n';
  return out;
}

// One record line (without its '\n') into key and value; on failure the reason.
std::optional<std::string> ParseRecord(std::string_view line, std::string& keyOut, Value& value) {
  if (line.size() < 2 || line[1] != ' ') return "bad record line";
  size_t keyEnd = line.find(' ', 2);
  if (keyEnd == std::string_view::npos) return "record without a value";
  auto key = Unescape(line.substr(2, keyEnd - 2));
  std::string_view valueText = line.substr(keyEnd + 1);
  if (!key) return "bad key";
  switch (line[0]) {
    case 'i': {
      std::int32_t i = 0;
      if (!number_text::Parse(valueText, i)) return "bad int for key " + *key;
      value = i;
      break;
    }
    case 'f': {
      float f = 0;
      if (!number_text::Parse(valueText, f)) return "bad float for key " + *key;
      value = f;
      break;
    }
    case 's': {
      auto s = Unescape(valueText);
      if (!s) return "bad string for key " + *key;
      value = std::move(*s);
      break;
    }
    default: return "unknown record kind";
  }
  keyOut = std::move(*key);
  return std::nullopt;
}

// Fills `table` from `text`; on failure returns the reason and leaves `table` in any state.
std::optional<std::string> Parse(std::string_view text, Table& table) {
  if (text.substr(0, kHeader.size()) != kHeader) return "bad header";
  size_t pos = kHeader.size();
  size_t records = 0;
  while (true) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return "truncated (no end line)";
    std::string_view line = text.substr(pos, eol - pos);
    if (line.substr(0, 4) == "end ") {
      if (eol + 1 != text.size()) return "data after the end line";
      std::string_view rest = line.substr(4);
      size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) return "bad end line";
      size_t count = 0;
      if (!number_text::Parse(rest.substr(0, blank), count) || count != records)
        return "record count does not match";
      if (rest.substr(blank + 1) != Hex8(Fnv1a(text.substr(0, pos)))) return "checksum mismatch";
      return std::nullopt;
    }
    std::string key;
    Value value;
    if (auto problem = ParseRecord(line, key, value)) return problem;
    if (!table.emplace(std::move(key), std::move(value)).second) return "duplicate key";
    ++records;
    pos = eol + 1;
  }
}

// What can still be read from a file that failed the check: every whole, well-formed record line
// of our own format (the first of a repeated key). A line cut off by the end of the file is
// dropped, since its value may be cut too. Returns the number of record lines dropped.
size_t Salvage(std::string_view text, Table& table) {
  table.clear();
  if (text.substr(0, kHeader.size()) != kHeader) return 0;  // not our format: nothing to trust
  size_t dropped = 0;
  for (size_t pos = kHeader.size(); pos < text.size();) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) {
      ++dropped;
      break;
    }
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.substr(0, 4) == "end ") continue;
    std::string key;
    Value value;
    if (ParseRecord(line, key, value) || !table.emplace(std::move(key), std::move(value)).second)
      ++dropped;
  }
  return dropped;
}

std::string ErrnoText(int err) { return std::strerror(err); }

template <typename T>
const T* Find(std::string_view key) {
  const auto& values = TheStore().values;
  auto it = values.find(key);
  if (it == values.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

void Put(std::string_view key, Value value) {
  auto& values = TheStore().values;
  auto it = values.find(key);
  if (it == values.end())
    values.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

}  // namespace

void Preferences::Open(const std::filesystem::path& file) {
  Close();
  Store& store = TheStore();
  store.file = file;
  std::error_code ec;
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  atomic_file::RemoveStaleTempFiles(file);  // left by a save that was cut off; the real file is intact

  using Status = atomic_file::ReadResult::Status;
  atomic_file::ReadResult read = atomic_file::Read(file, Preferences::kMaxFileBytes);
  if (read.status == Status::Missing) return;  // first run
  const std::string name = "Preferences: " + file.string();
  if (read.status == Status::NotRegular) {
    // Not ours to move: a save replaces it where it can, and says so where it cannot.
    Log::Write(name + " is not a regular file (" + read.problem + "), left in place; starting from defaults");
    return;
  }
  std::optional<std::string> problem = read.problem;
  size_t dropped = 0;
  Table salvaged;
  if (read.status == Status::Ok) {
    Table table;
    problem = Parse(read.text, table);
    if (!problem) {
      store.values = std::move(table);
      return;
    }
    dropped = Salvage(read.text, salvaged);
  }
  auto aside = atomic_file::MoveAside(file);
  std::string where = aside ? "moved to " + aside->string() : std::string("could not be moved aside");
  if (salvaged.empty()) {
    Log::Write(name + " is unreadable (" + *problem + "), " + where + "; starting from defaults");
    return;
  }
  auto count = [](size_t n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); };
  Log::Write(name + " is damaged (" + *problem + "), " + where + "; kept " +
             count(salvaged.size(), " readable entry", " readable entries") + ", dropped " +
             count(dropped, " line", " lines"));
  store.values = std::move(salvaged);
  // The kept entries go to disk at once: the damaged copy aside is never read again.
  if (aside) Save();
}

void Preferences::Close() {
  Store& store = TheStore();
  store.file.clear();
  store.values.clear();
  store.failedSaves = 0;
  store.lastFailure.clear();
}

int Preferences::FailedSaves() {
#ifdef __EMSCRIPTEN__
  // A browser's file lands in memory at once; the save is only done when the browser's storage
  // has taken it, later, and that may fail (no room left, storage refused).
  return TheStore().failedSaves + web_storage::SyncFailures();
#else
  return TheStore().failedSaves;
#endif
}

const std::filesystem::path& Preferences::File() { return TheStore().file; }

int Preferences::GetInt(std::string_view key, int def) {
  const auto* v = Find<std::int32_t>(key);
  return v ? *v : def;
}

float Preferences::GetFloat(std::string_view key, float def) {
  const auto* v = Find<float>(key);
  return v ? *v : def;
}

std::string Preferences::GetString(std::string_view key) { return GetString(key, {}); }

std::string Preferences::GetString(std::string_view key, std::string_view def) {
  const auto* v = Find<std::string>(key);
  return v ? *v : std::string(def);
}

void Preferences::SetInt(std::string_view key, int value) {
  Put(key, static_cast<std::int32_t>(value));
}
void Preferences::SetFloat(std::string_view key, float value) { Put(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) {
  return TheStore().values.find(key) != TheStore().values.end();
}

void Preferences::DeleteKey(std::string_view key) {
  auto& values = TheStore().values;
  if (auto it = values.find(key); it != values.end()) values.erase(it);
}

Preferences::Kind Preferences::KindOf(std::string_view key) {
  auto& values = TheStore().values;
  auto it = values.find(key);
  if (it == values.end()) return Kind::None;
  switch (it->second.index()) {
    case 0: return Kind::Int;
    case 1: return Kind::Float;
    default: return Kind::String;
  }
}

std::vector<std::string> Preferences::Keys() {
  std::vector<std::string> keys;
  for (const auto& entry : TheStore().values) keys.push_back(entry.first);
  return keys;
}

bool Preferences::Save() {
  Store& store = TheStore();
  if (store.file.empty()) {
    Log::Write("Preferences: save without an open file");
    return false;
  }
  const std::filesystem::path& file = store.file;
  if (auto failure = atomic_file::Write(file, Serialize(store.values))) {
    std::string line = "Preferences: cannot save " + file.string() + ": " + failure->what + ": " + ErrnoText(failure->err);
    Log::Write(line);
    // The log may itself sit in the folder that cannot be written: the player hears of it on
    // stderr too, once per cause rather than once per slider step.
    if (line != store.lastFailure) std::fprintf(stderr, "%s\n", line.c_str());
    store.lastFailure = std::move(line);
    ++store.failedSaves;
    return false;
  }
  store.lastFailure.clear();
  return true;
}

std::filesystem::path Preferences::DefaultDataDir() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (std::string dir = env("JADE_DATA_DIR"); !dir.empty()) return dir;
  // XDG says a relative XDG_DATA_HOME is invalid and to be ignored.
  if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/')
    return std::filesystem::path(xdg) / AppIdentity::kDataFolder;
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) {
    std::error_code ec;
    home = std::filesystem::current_path(ec).string();
  }
  return std::filesystem::path(home) / ".local" / "share" / AppIdentity::kDataFolder;
}

}  // namespace jade
