#include "replay.h"

#include <nlohmann/json.hpp>

namespace jade::scores {
namespace {

using json = nlohmann::json;

// The deepest a valid replay nests (the library counts the body object 0): steps array, step
// object, shuffle order, its numbers.
constexpr int kMaxDepth = 4;

struct TooDeep {};

struct Refused {
  std::string why;
};

[[noreturn]] void Refuse(std::string why) { throw Refused{std::move(why)}; }

std::uint32_t Unsigned(const json& v, std::uint32_t max, const std::string& what) {
  if (!v.is_number_integer()) Refuse(what + " must be an integer");
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= max) return static_cast<std::uint32_t>(u);
  } else if (v.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(v.get<std::int64_t>()) <= max) {
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
  }
  Refuse(what + " must be from 0 to " + std::to_string(max));
}

void OnlyKeys(const json& object, std::initializer_list<std::string_view> keys, const std::string& what) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) Refuse(what + " has an unknown key");
  }
}

const json& Required(const json& object, const char* key, const std::string& what) {
  const auto it = object.find(key);
  if (it == object.end()) Refuse(what + " needs \"" + key + "\"");
  return *it;
}

ReplayStep ReadStep(const json& v, std::size_t index) {
  const std::string what = "step " + std::to_string(index);
  if (!v.is_object()) Refuse(what + " must be an object");
  const json& op = Required(v, "op", what);
  if (!op.is_string()) Refuse(what + ": \"op\" must be a string");
  ReplayStep step;
  step.t = Unsigned(Required(v, "t", what), kMaxStepTimeMs, what + ": \"t\"");
  const auto& name = op.get_ref<const std::string&>();
  if (name == "pair") {
    OnlyKeys(v, {"op", "t", "a", "b"}, what);
    step.kind = ReplayStep::Kind::Pair;
    step.a = static_cast<std::uint16_t>(Unsigned(Required(v, "a", what), kMaxTileIndex, what + ": \"a\""));
    step.b = static_cast<std::uint16_t>(Unsigned(Required(v, "b", what), kMaxTileIndex, what + ": \"b\""));
  } else if (name == "shuffle") {
    OnlyKeys(v, {"op", "t", "order"}, what);
    step.kind = ReplayStep::Kind::Shuffle;
    const json& order = Required(v, "order", what);
    if (!order.is_array() || order.empty() || order.size() > kMaxShuffleOrder)
      Refuse(what + ": \"order\" must be an array of 1 to " + std::to_string(kMaxShuffleOrder) + " tile indices");
    step.order.reserve(order.size());
    for (const json& i : order)
      step.order.push_back(static_cast<std::uint16_t>(Unsigned(i, kMaxTileIndex, what + ": \"order\"")));
  } else {
    if (name == "undo")
      step.kind = ReplayStep::Kind::Undo;
    else if (name == "redo")
      step.kind = ReplayStep::Kind::Redo;
    else if (name == "restart")
      step.kind = ReplayStep::Kind::Restart;
    else
      Refuse(what + ": \"op\" must be pair, undo, redo, restart or shuffle");
    OnlyKeys(v, {"op", "t"}, what);
  }
  return step;
}

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // Returns U+FFFFFFFF for anything that is not the shortest form of a scalar value.
  constexpr char32_t kBad = 0xFFFFFFFF;
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t cp, min;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kBad;
  }
  if (i + n > s.size()) return kBad;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return kBad;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  i += n;
  return cp;
}

bool Shown(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;          // C0, DEL, C1
  if (cp == 0xAD || cp == 0x061C || cp == 0x180E) return false;         // invisible format marks
  if (cp >= 0x200B && cp <= 0x200F) return false;                       // zero widths, LRM/RLM
  if (cp >= 0x2028 && cp <= 0x202E) return false;                       // line/para separators, bidi
  if (cp >= 0x2060 && cp <= 0x206F) return false;                       // word joiner, bidi isolates
  if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;    // BOM, annotations
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;  // noncharacters
  if (cp >= 0xE0000 && cp <= 0xE007F) return false;                     // tags
  return true;
}

bool IsSpace(char32_t cp) { return cp == ' ' || cp == 0xA0 || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200A); }

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) {
  if (name.empty()) return "name is empty";
  std::size_t chars = 0;
  char32_t first = 0, last = 0;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = NextCodePoint(name, i);
    if (cp == 0xFFFFFFFF) return "name is not valid UTF-8";
    if (!Shown(cp)) return "name has a control or invisible character";
    if (++chars > kMaxNameChars) return "name is longer than " + std::to_string(kMaxNameChars) + " characters";
    if (chars == 1) first = cp;
    last = cp;
  }
  if (IsSpace(first) || IsSpace(last)) return "name starts or ends with a space";
  return std::nullopt;
}

ParsedReplay ParseReplay(std::string_view body) {
  ParsedReplay out;
  if (body.size() > kMaxBodyBytes) {
    out.error = "body is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    return out;
  }
  json doc;
  try {
    // The callback sees every value as it is read, so a deeply nested body stops at once instead
    // of being built first.
    doc = json::parse(body.begin(), body.end(), [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    out.error = "body nests deeper than a replay does";
    return out;
  } catch (const json::exception&) {
    out.error = "body is not valid JSON";
    return out;
  }
  try {
    if (!doc.is_object()) Refuse("body must be a JSON object");
    OnlyKeys(doc, {"date", "player", "name", "steps"}, "body");
    Replay replay;
    const json& date = Required(doc, "date", "body");
    if (!date.is_string()) Refuse("\"date\" must be a string YYYY-MM-DD");
    const auto parsedDate = ParseDate(date.get_ref<const std::string&>());
    if (!parsedDate) Refuse("\"date\" must be a date YYYY-MM-DD");
    replay.date = *parsedDate;

    const json& player = Required(doc, "player", "body");
    if (!player.is_string()) Refuse("\"player\" must be a string");
    replay.player = player.get<std::string>();
    bool hex = replay.player.size() == kPlayerIdChars;
    for (char c : replay.player) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex) Refuse("\"player\" must be " + std::to_string(kPlayerIdChars) + " lowercase hex digits");

    const auto name = doc.find("name");
    if (name == doc.end() || (name->is_string() && name->get_ref<const std::string&>().empty())) {
      replay.name = std::string(kDefaultName);
    } else {
      if (!name->is_string()) Refuse("\"name\" must be a string");
      replay.name = name->get<std::string>();
      if (auto problem = NameProblem(replay.name)) Refuse(*problem);
    }

    const json& steps = Required(doc, "steps", "body");
    if (!steps.is_array() || steps.empty()) Refuse("\"steps\" must be a non-empty array");
    if (steps.size() > kMaxSteps) Refuse("more than " + std::to_string(kMaxSteps) + " steps");
    replay.steps.reserve(steps.size());
    std::size_t shuffles = 0;
    for (const json& s : steps) {
      replay.steps.push_back(ReadStep(s, replay.steps.size()));
      if (replay.steps.back().kind == ReplayStep::Kind::Shuffle && ++shuffles > kMaxShuffles)
        Refuse("more than " + std::to_string(kMaxShuffles) + " shuffles");
      if (replay.steps.size() > 1 && replay.steps.back().t < replay.steps[replay.steps.size() - 2].t)
        Refuse("step " + std::to_string(replay.steps.size() - 1) + " is earlier than the one before");
    }
    out.replay = std::move(replay);
  } catch (const Refused& r) {
    out.error = r.why;
  }
  return out;
}

std::string WriteReplay(const Replay& replay) {
  static constexpr const char* kOps[] = {"pair", "undo", "redo", "restart", "shuffle"};
  json steps = json::array();
  for (const ReplayStep& s : replay.steps) {
    json step{{"op", kOps[static_cast<int>(s.kind)]}, {"t", s.t}};
    if (s.kind == ReplayStep::Kind::Pair) {
      step["a"] = s.a;
      step["b"] = s.b;
    } else if (s.kind == ReplayStep::Kind::Shuffle) {
      step["order"] = s.order;
    }
    steps.push_back(std::move(step));
  }
  return json{{"date", replay.date.ToString()}, {"player", replay.player}, {"name", replay.name}, {"steps", std::move(steps)}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string CanonicalForm(const Replay& replay) {
  std::string out = replay.date.ToString();
  out.reserve(out.size() + replay.steps.size() * 16);
  static constexpr char kOps[] = {'p', 'u', 'r', 'R', 's'};
  for (const ReplayStep& s : replay.steps) {
    out += ';';
    out += kOps[static_cast<int>(s.kind)];
    out += std::to_string(s.t);
    if (s.kind == ReplayStep::Kind::Pair) {
      out += ',' + std::to_string(s.a) + ',' + std::to_string(s.b);
    } else if (s.kind == ReplayStep::Kind::Shuffle) {
      for (std::uint16_t i : s.order) out += ',' + std::to_string(i);
    }
  }
  return out;
}

}  // namespace jade::scores
