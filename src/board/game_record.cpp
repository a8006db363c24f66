#include "board/game_record.h"

#include <algorithm>
#include <charconv>

#include "board/faces.h"
#include "services/atomic_file.h"
#include "engine/number_text.h"

// File format, one field per line, every line ending in '\n':
//   jade-game 1                        (2 when the oldest steps were dropped: the three lines below)
//   layout <name>
//   deal <number>                      (4 only: a fresh deal's number)
//   fingerprint <8 hex digits>
//   relabel <42 face indices>
//   first <tile ids in board order>
//   base <steps dropped>               (2 only)
//   board <tile> <place> ...           (2 only: the position the kept steps start from, board order)
//   removed <tile> <place> <tile> <place> ...   (2 only: its pairs taken off, in order of removal)
//   timer <float seconds>
//   fog <0 or 1>
//   done <steps made>
//   p <tile> <tile>   |   s <tile ids in board order>   |   r       (one line per step)
//   e p|u|y|r|s <ms> [<tile> <tile> | <tile ids by place>]   (3 only: a daily deal's events)
//   end <step count> <FNV-1a of every byte before this line, 8 hex digits>
// Version 3 is a daily deal's game: the lines of 1, or of 2 when a base line follows first, and
// the replay's event lines after the steps. Version 4 is a fresh deal's game: the lines of 1, or
// of 2 when a base line follows first, with its deal number after the layout line.

namespace jade {

namespace {

constexpr std::string_view kHeader = "jade-game 1\n";
constexpr std::string_view kHeaderWithStart = "jade-game 2\n";
constexpr std::string_view kHeaderDaily = "jade-game 3\n";
constexpr std::string_view kHeaderFresh = "jade-game 4\n";

// Upper bounds of the text form's parts, for TrimHistory: the digits of a number, a step's line,
// and everything but the step lines for `tiles` tiles and a layout name of `name` bytes.
constexpr std::size_t Digits(std::size_t v) {
  std::size_t d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}
// Without a division: a long history's shuffles hold hundreds of thousands of ids.
constexpr std::size_t IdDigits(std::uint16_t v) { return 1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000); }
constexpr std::size_t kMaxNumberDigits = 20;  // any std::size_t
constexpr std::size_t kMaxFloatChars = 16;    // the shortest text of any float, e.g. -1.17549435e-38
constexpr std::size_t HeadBytesBound(std::size_t tiles, std::size_t name) {
  const std::size_t id = 1 + Digits(tiles == 0 ? 0 : tiles - 1);  // " <id>"
  return kHeader.size() + (7 + name + 1) + (5 + kMaxNumberDigits + 1) + (12 + 8 + 1) + (7 + 42 * 3 + 1) + (5 + tiles * id + 1) +
         (5 + kMaxNumberDigits + 1) + (5 + 1 + 7 + 1 + tiles * 2 * id) +  // base, board, removed
         (6 + kMaxFloatChars + 1) + 6 + (5 + kMaxNumberDigits + 1) + (4 + kMaxNumberDigits + 1 + 8 + 1);
}
constexpr std::size_t ShuffleBytesBound(std::size_t tiles) { return 2 + tiles * (1 + Digits(tiles - 1)); }
// The largest layout with the longest name a saved game's file may have (SavedGameFile takes 64
// bytes), and one shuffle of all its tiles: a step just made always fits, so there is always a
// step to undo after it.
static_assert(HeadBytesBound(kMaxLayoutTiles, 64) + ShuffleBytesBound(kMaxLayoutTiles) < kMaxSavedGameBytes);

std::size_t EventBytes(const ReplayEvent& e) {
  std::size_t n = 5 + kMaxNumberDigits;
  if (e.kind == ReplayEvent::Kind::Pair) n += 2 + IdDigits(e.a) + IdDigits(e.b);
  for (std::uint16_t id : e.order) n += 1 + IdDigits(id);
  return n;
}

std::size_t StepBytes(const GameStep& step) {
  switch (step.kind) {
    case GameStep::Kind::Pair: return 4 + IdDigits(step.a) + IdDigits(step.b);
    case GameStep::Kind::Restart: return 2;
    case GameStep::Kind::Shuffle: {
      std::size_t n = 2;
      for (std::uint16_t id : step.order) n += 1 + IdDigits(id);
      return n;
    }
  }
  return 0;
}

void AppendIds(std::string& out, const std::vector<std::uint16_t>& ids) {
  for (std::uint16_t id : ids) {
    out += ' ';
    number_text::Append(out, id);
  }
}

// Blank-separated unsigned numbers, each below `limit`.
template <typename Number>
bool ParseList(std::string_view text, std::vector<Number>& out, unsigned limit) {
  out.clear();
  while (!text.empty()) {
    size_t blank = text.find(' ');
    std::string_view item = text.substr(0, blank);
    unsigned v = 0;
    if (!number_text::Parse(item, v) || v >= limit) return false;
    out.push_back(static_cast<Number>(v));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
    if (text.empty()) return false;  // a trailing blank
  }
  return true;
}

int FaceIndex(std::string_view name) {
  auto it = std::find(kFaceNames.begin(), kFaceNames.end(), name);
  return it == kFaceNames.end() ? -1 : static_cast<int>(it - kFaceNames.begin());
}

// Whether the ids are each of 0..n-1 exactly once.
bool IsPermutation(const std::vector<std::uint16_t>& ids, size_t n) {
  if (ids.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (std::uint16_t id : ids) {
    if (id >= n || seen[id]) return false;
    seen[id] = true;
  }
  return true;
}

bool ValidName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
}

// "<kind> <ms> [...]" of a replay event, appended when it reads whole.
bool ParseEvent(std::string_view line, std::vector<ReplayEvent>& out) {
  if (out.size() >= kMaxReplayEvents || line.size() < 3 || line[1] != ' ') return false;
  static constexpr std::string_view kKinds = "puyrs";
  const size_t kind = kKinds.find(line[0]);
  if (kind == std::string_view::npos) return false;
  ReplayEvent e;
  e.kind = static_cast<ReplayEvent::Kind>(kind);
  line.remove_prefix(2);
  const size_t blank = line.find(' ');
  std::uint64_t ms = 0;
  if (!number_text::Parse(line.substr(0, blank), ms) || ms > (std::uint64_t{1} << 50)) return false;
  e.timeMs = static_cast<std::int64_t>(ms);
  const std::string_view rest = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
  if (blank != std::string_view::npos && rest.empty()) return false;
  std::vector<std::uint16_t> ids;
  if (!ParseList(rest, ids, kMaxLayoutTiles)) return false;
  switch (e.kind) {
    case ReplayEvent::Kind::Pair:
      if (ids.size() != 2) return false;
      e.a = ids[0];
      e.b = ids[1];
      break;
    case ReplayEvent::Kind::Shuffle: e.order = std::move(ids); break;
    default:
      if (!ids.empty()) return false;
  }
  out.push_back(std::move(e));
  return true;
}

}  // namespace

LayoutPlaces PlacesOf(const LayoutData& layout) {
  LayoutPlaces out;
  std::string text;
  number_text::Append(text, layout.layers);
  text += '\n';
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) {
      out.places.push_back({layer.id, rec.x, rec.y, rec.s});
      out.faces.push_back(rec.type);
      number_text::Append(text, layer.id);
      text += ' ';
      number_text::Append(text, rec.x);
      text += ' ';
      number_text::Append(text, rec.y);
      text += ' ';
      number_text::Append(text, rec.s);
      text += ' ';
      text += rec.type;
      text += '\n';
    }
  out.fingerprint = atomic_file::Fnv1a(text);
  return out;
}

std::optional<std::array<std::uint8_t, 42>> RelabelIndices(const std::map<std::string, std::string>& relabel) {
  std::array<std::uint8_t, 42> out{};
  std::array<bool, 42> used{};
  if (relabel.size() != kFaceNames.size()) return std::nullopt;
  for (size_t k = 0; k < kFaceNames.size(); ++k) {
    auto it = relabel.find(std::string(kFaceNames[k]));
    if (it == relabel.end()) return std::nullopt;
    int to = FaceIndex(it->second);
    if (to < 0 || used[static_cast<size_t>(to)]) return std::nullopt;
    used[static_cast<size_t>(to)] = true;
    out[k] = static_cast<std::uint8_t>(to);
  }
  return out;
}

std::map<std::string, std::string> RelabelMap(const std::array<std::uint8_t, 42>& indices) {
  std::map<std::string, std::string> out;
  for (size_t k = 0; k < kFaceNames.size(); ++k)
    out.emplace(std::string(kFaceNames[k]), std::string(kFaceNames[indices[k] % kFaceNames.size()]));
  return out;
}

std::vector<std::string> ShownFaces(const GameRecord& record, const LayoutPlaces& layout) {
  std::vector<std::string> shown;
  shown.reserve(layout.faces.size());
  for (const std::string& face : layout.faces) {
    int k = FaceIndex(face);
    shown.push_back(k < 0 ? face : std::string(kFaceNames[record.relabel[static_cast<size_t>(k)] % kFaceNames.size()]));
  }
  return shown;
}

namespace {

GamePosition Dealt(const GameRecord& record) {
  GamePosition p;
  p.board.reserve(record.first.size());
  for (std::uint16_t id : record.first) p.board.push_back({id, id});
  return p;
}

// Makes steps [from, n) on r.position, stopping at the first that does not fit it.
void MakeSteps(const GameRecord& record, size_t from, size_t n, const std::vector<std::string>& shown, ReplayResult& r) {
  std::vector<BoardEntry>& board = r.position.board;
  for (size_t i = from; i < n; ++i) {
    const GameStep& step = record.steps[i];
    const std::string where = "step " + std::to_string(i + 1);
    switch (step.kind) {
      case GameStep::Kind::Restart: r.position = Dealt(record); break;
      case GameStep::Kind::Pair: {
        auto find = [&](std::uint16_t tile) {
          return std::find_if(board.begin(), board.end(), [tile](const BoardEntry& e) { return e.tile == tile; });
        };
        auto a = find(step.a), b = find(step.b);
        if (step.a == step.b || a == board.end() || b == board.end()) {
          r.error = where + ": a pair of tiles not both on the board";
          return;
        }
        if (step.a >= shown.size() || step.b >= shown.size() || !FacesMatch(shown[step.a], shown[step.b])) {
          r.error = where + ": a pair whose faces do not match";
          return;
        }
        r.position.removed.push_back({*a, *b});
        std::erase_if(board, [&](const BoardEntry& e) { return e.tile == step.a || e.tile == step.b; });
        break;
      }
      case GameStep::Kind::Shuffle: {
        if (step.order.size() != board.size()) {
          r.error = where + ": a shuffle of another number of tiles";
          return;
        }
        std::vector<std::uint16_t> before, after = step.order;
        before.reserve(board.size());
        for (const BoardEntry& e : board) before.push_back(e.tile);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        if (before != after) {
          r.error = where + ": a shuffle of other tiles than those on the board";
          return;
        }
        for (size_t k = 0; k < board.size(); ++k) board[k].tile = step.order[k];
        break;
      }
    }
  }
}

}  // namespace

ReplayResult Replay(const GameRecord& record, std::size_t n, const std::vector<std::string>& shown) {
  ReplayResult r;
  n = std::min(n, record.steps.size());
  // A restart puts the deal back whatever came before it: replay from the last one.
  size_t from = 0;
  for (size_t i = n; i-- > 0;)
    if (record.steps[i].kind == GameStep::Kind::Restart) {
      from = i + 1;
      break;
    }
  r.position = from == 0 && record.start ? record.start->position : Dealt(record);
  MakeSteps(record, from, n, shown, r);
  return r;
}

namespace {

// A position some steps from the deal can reach: each tile once, on the board or in a pair taken
// off; each place once too; the board's places in the deal's board order; and every pair a match.
std::optional<std::string> CheckStart(const GameRecord& record, const std::vector<std::string>& shown) {
  const size_t n = record.first.size();
  const GamePosition& at = record.start->position;
  std::vector<bool> tileSeen(n, false), placeSeen(n, false);
  auto take = [&](const BoardEntry& e) {
    if (e.tile >= n || e.place >= n || tileSeen[e.tile] || placeSeen[e.place]) return false;
    tileSeen[e.tile] = placeSeen[e.place] = true;
    return true;
  };
  for (const BoardEntry& e : at.board)
    if (!take(e)) return std::string("a tile or place twice, or not of the layout");
  for (const auto& [a, b] : at.removed) {
    if (!take(a) || !take(b)) return std::string("a tile or place twice, or not of the layout");
    if (!FacesMatch(shown[a.tile], shown[b.tile])) return std::string("a pair whose faces do not match");
  }
  if (at.board.size() + 2 * at.removed.size() != n) return std::string("not every tile of the layout");
  // `first` names each place by the tile dealt on it, in board order.
  std::vector<size_t> rank(n);
  for (size_t k = 0; k < n; ++k) rank[record.first[k]] = k;
  for (size_t k = 1; k < at.board.size(); ++k)
    if (rank[at.board[k].place] < rank[at.board[k - 1].place]) return std::string("the board is not in board order");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckRecord(const GameRecord& record, const LayoutPlaces& layout) {
  const size_t n = layout.places.size();
  if (record.fingerprint != layout.fingerprint) return std::string("the layout's tiles changed");
  if (!IsPermutation(record.first, n)) return std::string("the deal is not one of every tile of the layout");
  for (size_t k = 1; k < n; ++k)
    if (layout.places[record.first[k]].layer > layout.places[record.first[k - 1]].layer)
      return std::string("the deal is not in board order");
  if (record.done > record.steps.size()) return std::string("more steps made than recorded");
  std::array<bool, 42> used{};
  for (std::uint8_t to : record.relabel) {
    if (to >= used.size() || used[to]) return std::string("the relabelling is not one-to-one");
    used[to] = true;
  }
  // Every step from the start: undo reaches back past a restart, so the steps before it must fit
  // the board they were made on as much as the last ones.
  const std::vector<std::string> shown = ShownFaces(record, layout);
  if (record.start)
    if (auto unfit = CheckStart(record, shown)) return "the position the steps start from: " + *unfit;
  ReplayResult all;
  all.position = record.start ? record.start->position : Dealt(record);
  MakeSteps(record, 0, record.steps.size(), shown, all);
  if (!all) return all.error;
  return std::nullopt;
}

void TrimHistory(GameRecord& record, const std::vector<std::string>& shown) {
  const std::size_t head = HeadBytesBound(record.first.size(), record.layout.size());
  std::size_t events = 0;  // a daily game's replay is kept whole: the steps make room for it
  for (const ReplayEvent& e : record.replay) events += EventBytes(e);
  const std::size_t budget = head + events < kMaxSavedGameBytes ? kMaxSavedGameBytes - head - events : 0;
  std::size_t bytes = 0;
  for (const GameStep& step : record.steps) bytes += StepBytes(step);
  auto over = [&](std::size_t kept) { return bytes > budget || kept > kMaxSavedGameSteps; };
  std::size_t drop = 0;
  while (drop < record.done && over(record.steps.size() - drop)) bytes -= StepBytes(record.steps[drop++]);
  if (drop > 0) {
    ReplayResult at = Replay(record, drop, shown);
    if (!at) return;  // not a record of this game's own making: left as it is
    const std::size_t before = record.start ? record.start->steps : 0;
    record.start = HistoryStart{before + drop, std::move(at.position)};
    record.steps.erase(record.steps.begin(), record.steps.begin() + static_cast<std::ptrdiff_t>(drop));
    record.done -= drop;
  }
  while (record.steps.size() > record.done && over(record.steps.size())) {
    bytes -= StepBytes(record.steps.back());
    record.steps.pop_back();
  }
}

std::string SerializeRecord(const GameRecord& record) {
  const bool fresh = record.deal != 0 && !record.daily;
  std::string out(record.daily ? kHeaderDaily : fresh ? kHeaderFresh : record.start ? kHeaderWithStart : kHeader);
  // Ids have at most three digits: a shuffle's line takes at most four bytes an id.
  std::size_t estimate = 512 + 12 * record.first.size();
  for (const GameStep& step : record.steps) estimate += 12 + 4 * step.order.size();
  out.reserve(estimate);
  out += "layout ";
  out += record.layout;
  if (fresh) {
    out += "\ndeal ";
    number_text::Append(out, record.deal);
  }
  out += "\nfingerprint ";
  out += atomic_file::Hex8(record.fingerprint);
  out += "\nrelabel";
  for (std::uint8_t k : record.relabel) {
    out += ' ';
    number_text::Append(out, static_cast<unsigned>(k));
  }
  out += "\nfirst";
  AppendIds(out, record.first);
  if (record.start) {
    out += "\nbase ";
    number_text::Append(out, record.start->steps);
    auto entry = [&](const BoardEntry& e) {
      out += ' ';
      number_text::Append(out, e.tile);
      out += ' ';
      number_text::Append(out, e.place);
    };
    out += "\nboard";
    for (const BoardEntry& e : record.start->position.board) entry(e);
    out += "\nremoved";
    for (const auto& [a, b] : record.start->position.removed) {
      entry(a);
      entry(b);
    }
  }
  out += "\ntimer ";
  number_text::Append(out, record.timer);
  out += record.fogging ? "\nfog 1" : "\nfog 0";
  out += "\ndone ";
  number_text::Append(out, record.done);
  out += '\n';
  for (const GameStep& step : record.steps) {
    switch (step.kind) {
      case GameStep::Kind::Pair:
        out += "p ";
        number_text::Append(out, step.a);
        out += ' ';
        number_text::Append(out, step.b);
        break;
      case GameStep::Kind::Shuffle:
        out += 's';
        AppendIds(out, step.order);
        break;
      case GameStep::Kind::Restart: out += 'r'; break;
    }
    out += '\n';
  }
  if (record.daily)
    for (const ReplayEvent& e : record.replay) {
      static constexpr char kKinds[] = {'p', 'u', 'y', 'r', 's'};
      out += "e ";
      out += kKinds[static_cast<size_t>(e.kind)];
      out += ' ';
      number_text::Append(out, static_cast<std::uint64_t>(e.timeMs));
      if (e.kind == ReplayEvent::Kind::Pair) {
        out += ' ';
        number_text::Append(out, e.a);
        out += ' ';
        number_text::Append(out, e.b);
      }
      if (e.kind == ReplayEvent::Kind::Shuffle) AppendIds(out, e.order);
      out += '\n';
    }
  const std::uint32_t sum = atomic_file::Fnv1a(out);
  out += "end ";
  number_text::Append(out, record.steps.size());
  out += ' ';
  out += atomic_file::Hex8(sum);
  out += '\n';
  return out;
}

std::optional<GameRecord> ParseRecord(std::string_view text, std::string& error) {
  auto fail = [&](std::string why) {
    error = std::move(why);
    return std::nullopt;
  };
  const bool daily = text.substr(0, kHeaderDaily.size()) == kHeaderDaily;
  const bool fresh = text.substr(0, kHeaderFresh.size()) == kHeaderFresh;
  bool withStart = text.substr(0, kHeaderWithStart.size()) == kHeaderWithStart;
  if (!withStart && !daily && !fresh && text.substr(0, kHeader.size()) != kHeader) return fail("bad header");
  size_t pos = kHeader.size();
  auto nextLine = [&](std::string_view& line) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return false;
    line = text.substr(pos, eol - pos);
    pos = eol + 1;
    return true;
  };
  // "<name> <value>" lines in a fixed order.
  auto field = [&](std::string_view name, std::string_view& value) {
    std::string_view line;
    if (!nextLine(line) || line.substr(0, name.size()) != name || line.size() <= name.size() ||
        line[name.size()] != ' ')
      return false;
    value = line.substr(name.size() + 1);
    return true;
  };
  // "<name>" alone or "<name> <numbers>".
  auto listField = [&](std::string_view name, std::vector<std::uint16_t>& out) {
    std::string_view line;
    if (!nextLine(line) || line.substr(0, name.size()) != name) return false;
    if (line.size() == name.size()) {
      out.clear();
      return true;
    }
    return line[name.size()] == ' ' && ParseList(line.substr(name.size() + 1), out, kMaxLayoutTiles);
  };

  GameRecord r;
  std::string_view v;
  if (!field("layout", v) || !ValidName(v)) return fail("bad layout line");
  r.layout = std::string(v);
  if (fresh && (!field("deal", v) || !number_text::Parse(v, r.deal) || r.deal == 0)) return fail("bad deal line");
  if (!field("fingerprint", v) || v.size() != 8 ||
      std::from_chars(v.data(), v.data() + 8, r.fingerprint, 16).ptr != v.data() + 8)
    return fail("bad fingerprint line");
  std::vector<unsigned> relabel;
  if (!field("relabel", v) || !ParseList(v, relabel, 42) || relabel.size() != 42) return fail("bad relabel line");
  for (size_t k = 0; k < 42; ++k) r.relabel[k] = static_cast<std::uint8_t>(relabel[k]);
  if (!field("first", v) || !ParseList(v, r.first, kMaxLayoutTiles) || r.first.empty())
    return fail("bad first line");
  if (daily) r.daily = true;
  if (daily || fresh) withStart = text.substr(pos, 5) == "base ";
  if (withStart) {
    HistoryStart start;
    std::uint32_t dropped = 0;  // far more than any game makes, and no sum of it overflows
    if (!field("base", v) || !number_text::Parse(v, dropped)) return fail("bad base line");
    start.steps = dropped;
    std::vector<std::uint16_t> ids;
    if (!listField("board", ids) || ids.size() % 2 != 0 || ids.size() > 2 * r.first.size())
      return fail("bad board line");
    for (size_t k = 0; k < ids.size(); k += 2) start.position.board.push_back({ids[k], ids[k + 1]});
    if (!listField("removed", ids) || ids.size() % 4 != 0 || ids.size() > 2 * r.first.size())
      return fail("bad removed line");
    for (size_t k = 0; k < ids.size(); k += 4)
      start.position.removed.push_back({BoardEntry{ids[k], ids[k + 1]}, BoardEntry{ids[k + 2], ids[k + 3]}});
    r.start = std::move(start);
  }
  if (!field("timer", v) || !number_text::Parse(v, r.timer) || !(r.timer >= 0) || r.timer > 1e9f)
    return fail("bad timer line");
  if (!field("fog", v) || (v != "0" && v != "1")) return fail("bad fog line");
  r.fogging = v == "1";
  if (!field("done", v) || !number_text::Parse(v, r.done)) return fail("bad done line");

  while (true) {
    const size_t lineStart = pos;
    std::string_view line;
    if (!nextLine(line)) return fail("truncated (no end line)");
    if (line.substr(0, 4) == "end ") {
      if (pos != text.size()) return fail("data after the end line");
      std::string_view rest = line.substr(4);
      size_t blank = rest.find(' ');
      size_t count = 0;
      if (blank == std::string_view::npos || !number_text::Parse(rest.substr(0, blank), count) || count != r.steps.size())
        return fail("step count does not match");
      if (rest.substr(blank + 1) != atomic_file::Hex8(atomic_file::Fnv1a(text.substr(0, lineStart))))
        return fail("checksum mismatch");
      return r;
    }
    if (daily && line.substr(0, 2) == "e ") {
      if (!ParseEvent(line.substr(2), r.replay)) return fail("bad replay event");
      continue;
    }
    if (!r.replay.empty()) return fail("a step after the replay's events");
    if (r.steps.size() >= kMaxSavedGameSteps) return fail("too many steps");
    GameStep step;
    if (line == "r") {
      step.kind = GameStep::Kind::Restart;
    } else if (line.substr(0, 2) == "p ") {
      std::vector<std::uint16_t> ids;
      if (!ParseList(line.substr(2), ids, kMaxLayoutTiles) || ids.size() != 2) return fail("bad pair step");
      step.a = ids[0];
      step.b = ids[1];
    } else if (line == "s" || line.substr(0, 2) == "s ") {
      step.kind = GameStep::Kind::Shuffle;
      if (line.size() > 1 && (!ParseList(line.substr(2), step.order, kMaxLayoutTiles) || step.order.empty()))
        return fail("bad shuffle step");
    } else {
      return fail("unknown line");
    }
    r.steps.push_back(std::move(step));
  }
}

}  // namespace jade
