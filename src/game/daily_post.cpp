#include "game/daily_post.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <variant>

#include "engine/log.h"
#include "services/atomic_file.h"
#include "services/player_identity.h"

namespace jade {

namespace fs = std::filesystem;

namespace {

// The server takes no larger post; a queue file larger than that is no post of ours.
constexpr std::size_t kMaxPostBytes = 262144;

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Just enough JSON to read the server's two answers: objects, arrays, strings, integers, true,
// false and null, nested no deeper than they are.
// (A vector may hold a type not yet complete; a pair may not, so an object's members are a struct
// of their own.)
struct JsonValue;
struct JsonMember;
using JsonObject = std::vector<JsonMember>;
using JsonArray = std::vector<JsonValue>;
struct JsonValue {
  std::variant<std::monostate, bool, std::int64_t, std::string, JsonArray, JsonObject> v;
  const JsonValue* Find(std::string_view key) const;
};
struct JsonMember {
  std::string key;
  JsonValue value;
};
const JsonValue* JsonValue::Find(std::string_view key) const {
  if (const auto* o = std::get_if<JsonObject>(&v))
    for (const auto& member : *o)
      if (member.key == key) return &member.value;
  return nullptr;
}

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}
  std::optional<JsonValue> Document() {
    std::optional<JsonValue> value = Value(0);
    Space();
    if (!value || at_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool Eat(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  std::optional<std::string> String() {
    if (!Eat('"')) return std::nullopt;
    std::string out;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return std::nullopt;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<char32_t> cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xd800 && *cp <= 0xdbff) {
            if (!Word("\\u")) return std::nullopt;
            std::optional<char32_t> low = Hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
            cp = 0x10000 + ((*cp - 0xd800) << 10) + (*low - 0xdc00);
          } else if (*cp >= 0xdc00 && *cp <= 0xdfff) {
            return std::nullopt;
          }
          AppendUtf8(out, *cp);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<char32_t> Hex4() {
    if (at_ + 4 > s_.size()) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(d);
    }
    return v;
  }
  static void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }
  std::optional<JsonValue> Value(int depth) {
    if (depth > 8) return std::nullopt;
    Space();
    if (at_ >= s_.size()) return std::nullopt;
    const char c = s_[at_];
    if (c == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      return JsonValue{std::move(*text)};
    }
    if (c == '{') {
      ++at_;
      JsonObject object;
      if (Eat('}')) return JsonValue{std::move(object)};
      do {
        std::optional<std::string> key = String();
        if (!key || !Eat(':')) return std::nullopt;
        std::optional<JsonValue> value = Value(depth + 1);
        if (!value) return std::nullopt;
        object.push_back(JsonMember{std::move(*key), std::move(*value)});
      } while (Eat(','));
      if (!Eat('}')) return std::nullopt;
      return JsonValue{std::move(object)};
    }
    if (c == '[') {
      ++at_;
      JsonArray array;
      if (Eat(']')) return JsonValue{std::move(array)};
      do {
        std::optional<JsonValue> value = Value(depth + 1);
        if (!value) return std::nullopt;
        array.push_back(std::move(*value));
      } while (Eat(','));
      if (!Eat(']')) return std::nullopt;
      return JsonValue{std::move(array)};
    }
    if (Word("true")) return JsonValue{true};
    if (Word("false")) return JsonValue{false};
    if (Word("null")) return JsonValue{};
    // Integers only: the answers carry no other numbers.
    const std::size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    std::int64_t n = 0;
    std::size_t digits = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9' && digits < 18) n = n * 10 + (s_[at_++] - '0'), ++digits;
    if (digits == 0 || (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')) return std::nullopt;
    return JsonValue{s_[start] == '-' ? -n : n};
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

std::optional<std::int64_t> IntOf(const JsonValue* v) {
  if (!v) return std::nullopt;
  if (const auto* n = std::get_if<std::int64_t>(&v->v)) return *n;
  return std::nullopt;
}

std::string Seconds(std::int64_t ms) {
  return std::to_string(ms / 1000) + "." + std::to_string(ms / 100 % 10) + " s";
}

std::unique_ptr<DailyPoster>& AppPoster() {
  static std::unique_ptr<DailyPoster> poster;
  return poster;
}

}  // namespace

std::string DailyReplayJson(DailyDate date, std::span<const ReplayEvent> events, std::string_view playerId,
                            std::string_view name) {
  std::string out = "{\"date\":\"" + FormatDailyDate(date) + "\",\"player\":";
  AppendJsonString(out, playerId);
  out += ",\"name\":";
  AppendJsonString(out, name);
  out += ",\"steps\":[";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ReplayEvent& e = events[i];
    if (i) out += ',';
    static constexpr const char* kOps[] = {"pair", "undo", "redo", "restart", "shuffle"};
    out += "{\"op\":\"" + std::string(kOps[static_cast<int>(e.kind)]) + "\",\"t\":" + std::to_string(e.timeMs);
    if (e.kind == ReplayEvent::Kind::Pair) out += ",\"a\":" + std::to_string(e.a) + ",\"b\":" + std::to_string(e.b);
    if (e.kind == ReplayEvent::Kind::Shuffle) {
      out += ",\"order\":[";
      for (std::size_t k = 0; k < e.order.size(); ++k) out += (k ? "," : "") + std::to_string(e.order[k]);
      out += ']';
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<DailyStanding> ReadPostAnswer(std::string_view json) {
  std::optional<JsonValue> doc = JsonReader(json).Document();
  if (!doc) return std::nullopt;
  const std::optional<std::int64_t> rank = IntOf(doc->Find("rank")), time = IntOf(doc->Find("time_ms"));
  if (!rank || !time || *rank < 1 || *rank > 1'000'000'000 || *time < 0) return std::nullopt;
  DailyStanding standing;
  standing.state = DailyStanding::State::Ranked;
  standing.rank = static_cast<int>(*rank);
  standing.timeMs = *time;
  if (const JsonValue* best = doc->Find("new_best"))
    if (const auto* b = std::get_if<bool>(&best->v)) standing.newBest = *b;
  return standing;
}

std::optional<std::vector<DailyTopEntry>> ReadTopAnswer(std::string_view json) {
  std::optional<JsonValue> doc = JsonReader(json).Document();
  const JsonValue* entries = doc ? doc->Find("entries") : nullptr;
  const auto* array = entries ? std::get_if<JsonArray>(&entries->v) : nullptr;
  if (!array) return std::nullopt;
  std::vector<DailyTopEntry> top;
  for (const JsonValue& e : *array) {
    const std::optional<std::int64_t> rank = IntOf(e.Find("rank")), time = IntOf(e.Find("time_ms"));
    const JsonValue* name = e.Find("name");
    const auto* text = name ? std::get_if<std::string>(&name->v) : nullptr;
    if (!rank || !time || !text || *rank < 1 || *rank > 1'000'000'000 || *time < 0) return std::nullopt;
    // A name the game would not show (a server of another mind) is shown as the default.
    std::optional<std::string> clean = CleanDisplayName(*text);
    top.push_back({static_cast<int>(*rank), clean ? *clean : std::string(kDefaultDisplayName), *time});
  }
  return top;
}

bool DailyPostQueue::Add(DailyDate date, std::string_view body) {
  if (body.size() > kMaxBytes) {
    Log::Write("Daily queue: a post of " + std::to_string(body.size()) + " bytes is too large to keep");
    return false;
  }
  std::vector<fs::path> entries = Entries();
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (const fs::path& e : entries)
    if (const std::uintmax_t size = fs::file_size(e, ec); !ec) bytes += size;
  std::size_t oldest = 0;
  while (oldest < entries.size() && (entries.size() - oldest + 1 > kMaxEntries || bytes + body.size() > kMaxBytes)) {
    const std::uintmax_t size = fs::file_size(entries[oldest], ec);
    if (!ec) bytes -= std::min(bytes, size);
    std::optional<DailyDate> d = DateOf(entries[oldest]);
    Log::Write("Daily queue full: dropped the oldest waiting result (" + (d ? FormatDailyDate(*d) : "?") + ")");
    Remove(entries[oldest++]);
  }
  // Milliseconds since 1970 and a counter: names sort in the order the posts were made.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  std::string stamp = std::to_string(ms);
  stamp.insert(0, stamp.size() < 15 ? 15 - stamp.size() : 0, '0');
  std::string count = std::to_string(counter_++ % 10000);
  count.insert(0, 4 - count.size(), '0');
  const fs::path file = folder_ / (stamp + "-" + count + "-" + FormatDailyDate(date) + ".json");
  if (auto failure = atomic_file::Write(file, body)) {
    Log::Write("Daily queue: cannot keep the result (" + failure->what + ": " +
               std::error_code(failure->err, std::generic_category()).message() + ")");
    return false;
  }
  return true;
}

std::optional<DailyDate> DailyPostQueue::DateOf(const fs::path& entry) {
  const std::string name = entry.filename().string();
  // 15 digits, '-', 4 digits, '-', the date, ".json"
  if (name.size() != 15 + 1 + 4 + 1 + 10 + 5 || name.substr(name.size() - 5) != ".json") return std::nullopt;
  for (std::size_t i = 0; i < 20; ++i)
    if (i == 15 ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return std::nullopt;
  if (name[20] != '-') return std::nullopt;
  return ParseDailyDate(std::string_view(name).substr(21, 10));
}

std::vector<fs::path> DailyPostQueue::Entries() const {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
    if (DateOf(it->path()) && it->is_regular_file(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

void DailyPostQueue::Remove(const fs::path& entry) {
  std::error_code ec;
  fs::remove(entry, ec);
}

DailyPoster::DailyPoster(std::string server, fs::path queueFolder)
    : server_(std::move(server)), queue_(std::move(queueFolder)) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

DailyPoster::~DailyPoster() { tasks_.StopAll(); }

void DailyPoster::Finished(DailyDate date, std::span<const ReplayEvent> replay) {
  const std::string id = PlayerId();
  if (id.empty()) {
    Log::Write("Daily result not sent: no random source for the player id");
    return;
  }
  // A result that could not be kept is not sent either (the log says why): the dialog says nothing.
  standings_.erase(FormatDailyDate(date));
  if (!queue_.Add(date, DailyReplayJson(date, replay, id, DisplayName()))) return;
  standings_[FormatDailyDate(date)].state = DailyStanding::State::Sending;
  Kick();
}

void DailyPoster::Kick() {
  if (sending_ && !sending_.Done()) {
    if (inFlight_) return;  // its answer comes first
    tasks_.Stop(sending_);
  }
  backoff_ = kFirstBackoffSeconds;
  sending_ = tasks_.Start(Send());
}

bool DailyPoster::Sending() const { return sending_ && !sending_.Done(); }

DailyStanding DailyPoster::Standing(DailyDate date) const {
  auto it = standings_.find(FormatDailyDate(date));
  return it == standings_.end() ? DailyStanding{} : it->second;
}

FrameTask DailyPoster::Send() {
  for (;;) {
    const std::vector<fs::path> entries = queue_.Entries();
    if (entries.empty()) co_return;
    const fs::path entry = entries.front();
    const std::string date = FormatDailyDate(*DailyPostQueue::DateOf(entry));
    atomic_file::ReadResult read = atomic_file::Read(entry, kMaxPostBytes);
    if (read.status != atomic_file::ReadResult::Status::Ok) {
      Log::Write("Daily queue: dropped an unreadable entry for " + date);
      queue_.Remove(entry);
      continue;
    }
    inFlight_ = true;
    HttpRequestPtr post = Http::PostJson(server_ + "/v1/daily/" + date + "/results", std::move(read.text));
    co_await WaitUntil([&post] { return post->Done(); });  // by reference: frame_task.h
    inFlight_ = false;
    auto standing = standings_.find(date);
    const long status = post->status();
    if (post->ok() && status == 201) {
      queue_.Remove(entry);
      backoff_ = kFirstBackoffSeconds;
      std::optional<DailyStanding> answer = ReadPostAnswer(post->text());
      Log::Write("Daily result for " + date + " delivered" +
                 (answer ? ": rank " + std::to_string(answer->rank) + ", " + Seconds(answer->timeMs) : std::string()));
      if (standing == standings_.end() || !answer) continue;
      standing->second = *answer;
      inFlight_ = true;
      HttpRequestPtr top = Http::Get(server_ + "/v1/daily/" + date + "/top?n=10");
      co_await WaitUntil([&top] { return top->Done(); });
      inFlight_ = false;
      std::optional<std::vector<DailyTopEntry>> list = top->ok() ? ReadTopAnswer(top->text()) : std::nullopt;
      if (list) standing->second.top = std::move(*list);
      else Log::Write("Daily top ten for " + date + " not read: " + (top->ok() ? "not a top list" : top->error()));
      continue;
    }
    if (status == 400 || status == 413 || status == 422) {
      // Sent again it would be refused again.
      queue_.Remove(entry);
      Log::Write("Daily result for " + date + " refused by the server (HTTP " + std::to_string(status) + "); dropped");
      if (standing != standings_.end()) standing->second.state = DailyStanding::State::Refused;
      continue;
    }
    for (auto& [d, s] : standings_)
      if (s.state == DailyStanding::State::Sending) s.state = DailyStanding::State::Later;
    const std::string why = post->ok() ? "HTTP " + std::to_string(status) : post->error();
    Log::Write("Daily result for " + date + " not delivered (" + why + "); trying again in " +
               std::to_string(static_cast<int>(backoff_)) + " s");
    co_await WaitSeconds(backoff_);
    backoff_ = std::min(backoff_ * 2, kMaxBackoffSeconds);
  }
}

void DailyPoster::Install(std::unique_ptr<DailyPoster> poster) {
  AppPoster() = std::move(poster);
  if (!AppPoster()) {
    DailyResults::Install(nullptr);
    return;
  }
  DailyResults::Install([](DailyDate date, std::span<const ReplayEvent> replay) {
    if (DailyPoster* p = Get()) p->Finished(date, replay);
  });
  AppPoster()->Kick();
}

DailyPoster* DailyPoster::Get() { return AppPoster().get(); }

std::string DailyPoster::ServerFrom(std::string_view flag) {
  if (!flag.empty()) return std::string(flag);
  const char* env = std::getenv("JADE_SCORES_SERVER");
  return env ? std::string(env) : std::string();
}

}  // namespace jade
