#include "services/analytics.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"

namespace jade {

namespace {
Analytics*& Installed() {
  static Analytics* service = nullptr;
  return service;
}
FileAnalytics& Desktop() {
  static FileAnalytics service;
  return service;
}

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t Utf8Length(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}
}  // namespace

void Analytics::Send(std::string_view name, const Params& params) { Current().LogEvent(name, params); }

void Analytics::Install(Analytics* service) { Installed() = service; }

Analytics& Analytics::Current() {
  Analytics* s = Installed();
  return s ? *s : Desktop();
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text[0]);
    size_t n = Utf8Length(text);
    if (n == 0) {
      out += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    if (n > 1) {
      out.append(text.substr(0, n));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
    text.remove_prefix(n);
  }
  out += '"';
  return out;
}

FileAnalytics::FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileAnalytics::file() const {
  if (!file_.empty()) return file_;
  const std::filesystem::path& prefs = Preferences::File();
  return prefs.empty() ? std::filesystem::path() : prefs.parent_path() / "analytics.jsonl";
}

std::string FileAnalytics::Line(std::string_view name, const Params& params, double wallClockSeconds) {
  char number[32];
  // Milliseconds are plenty; to_chars keeps the decimal point whatever the locale says.
  auto [end, ec] = std::to_chars(number, number + sizeof number, wallClockSeconds, std::chars_format::fixed, 3);
  std::string line = "{\"time\":";
  line.append(number, ec == std::errc() ? end : number);
  line += ",\"event\":" + JsonString(name) + ",\"params\":{";
  bool first = true;
  for (const auto& [key, value] : params) {
    if (!first) line += ',';
    first = false;
    line += JsonString(key) + ':' + JsonString(value);
  }
  line += "}}";
  return line;
}

void FileAnalytics::LogEvent(std::string_view name, const Params& params) {
  std::filesystem::path path = file();
  if (path.empty()) return;
  std::string line = Line(name, params, Os::WallClockSeconds()) + "\n";
  std::lock_guard lock(mutex_);
  std::FILE* f = std::fopen(path.c_str(), "abe");
  if (!f) {
    Log::Write("Analytics: cannot open " + path.string() + "; event " + std::string(name) + " dropped");
    return;
  }
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) Log::Write("Analytics: writing " + path.string() + " failed; event " + std::string(name) + " dropped");
}

}  // namespace jade
