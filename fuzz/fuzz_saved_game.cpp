// libFuzzer target for the saved-game reader: any bytes as a layout's saved game. A file the reader
// accepts must apply whole: every recorded step, the redo list and the steps before each restart
// included, can be made on the board before it, and the position after each step is the one a
// plain step-by-step walk from the start gives. Anything else must be set aside, never crash.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/faces.h"
#include "board/game_record.h"
#include "board/saved_game.h"
#include "services/atomic_file.h"
#include "engine/log.h"

#include "fuzz_folder.h"

namespace fs = std::filesystem;
using namespace jade;

namespace {

// The data folder the store is handed.
const fs::path& Dir() { return fuzz::Folder("game", [](const fs::path&) {}); }

// Ten tiles on two layers; the corpus files are games of this layout (its fingerprint included).
const LayoutPlaces& Places() {
  static const LayoutPlaces places = [] {
    LayoutData d;
    d.layers = 2;
    d.layerElements.push_back({"0", 0,
                               {{0, 0, 1, "dot_1"},
                                {1, 0, 2, "dot_2"},
                                {2, 0, 3, "dot_2"},
                                {3, 0, 4, "dot_1"},
                                {4, 0, 5, "flower_1"},
                                {5, 0, 6, "season_1"}}});
    d.layerElements.push_back(
        {"1", 1, {{0.5f, 0, 10, "flower_3"}, {1.5f, 0, 11, "season_4"}, {2.5f, 0, 12, "dot_3"}, {3.5f, 0, 13, "dot_3"}}});
    return PlacesOf(d);
  }();
  return places;
}

// The bytes with their end line (if any) replaced by a correct one, so that mutations reach the
// checks behind the checksum.
std::string WithEndLine(std::string body) {
  if (size_t end = body.rfind("\nend "); end != std::string::npos) body.resize(end + 1);
  // One step per line after the done line, but for a daily game's replay events ("e ...").
  std::ptrdiff_t steps = 0;
  if (size_t done = body.find("\ndone "); done != std::string::npos) {
    steps = std::max<std::ptrdiff_t>(0, std::count(body.begin() + static_cast<std::ptrdiff_t>(done) + 1, body.end(), '\n') - 1);
    for (size_t e = body.find("\ne ", done); e != std::string::npos; e = body.find("\ne ", e + 1)) --steps;
    steps = std::max<std::ptrdiff_t>(0, steps);
  }
  return body + "end " + std::to_string(steps) + " " + atomic_file::Hex8(atomic_file::Fnv1a(body)) + "\n";
}

bool Match(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::string g = GroupOf(a);
  return g == GroupOf(b) && (g == "flower" || g == "season");
}

// The game walked one step at a time from where its kept steps start, with no short cut: what the
// record claims must come out of this walk.
struct Walk {
  const GameRecord& record;
  const std::vector<std::string>& shown;
  GamePosition at;

  GamePosition Dealt() const {
    GamePosition p;
    for (std::uint16_t id : record.first) p.board.push_back({id, id});
    return p;
  }
  bool Apply(const GameStep& step) {
    std::vector<BoardEntry>& board = at.board;
    auto find = [&](std::uint16_t tile) {
      return std::find_if(board.begin(), board.end(), [tile](const BoardEntry& e) { return e.tile == tile; });
    };
    switch (step.kind) {
      case GameStep::Kind::Restart: at = Dealt(); return true;
      case GameStep::Kind::Pair: {
        auto a = find(step.a), b = find(step.b);
        if (step.a == step.b || a == board.end() || b == board.end() || !Match(shown[step.a], shown[step.b]))
          return false;
        at.removed.push_back({*a, *b});
        std::erase_if(board, [&](const BoardEntry& e) { return e.tile == step.a || e.tile == step.b; });
        return true;
      }
      case GameStep::Kind::Shuffle: {
        if (step.order.size() != board.size()) return false;
        std::vector<std::uint16_t> before, after = step.order;
        for (const BoardEntry& e : board) before.push_back(e.tile);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        if (before != after) return false;
        for (size_t k = 0; k < board.size(); ++k) board[k].tile = step.order[k];
        return true;
      }
    }
    return false;
  }
};

void CheckAccepted(const GameRecord& record) {
  const LayoutPlaces& places = Places();
  const std::vector<std::string> shown = ShownFaces(record, places);
  if (record.done > record.steps.size()) std::abort();
  Walk walk{record, shown, {}};
  walk.at = record.start ? record.start->position : walk.Dealt();
  for (size_t k = 0;; ++k) {
    // Every tile is on the board or among the pairs taken off, once.
    std::vector<int> seen(places.places.size(), 0);
    for (const BoardEntry& e : walk.at.board) ++seen.at(e.tile);
    for (const auto& pair : walk.at.removed)
      for (const BoardEntry& e : pair) ++seen.at(e.tile);
    if (std::any_of(seen.begin(), seen.end(), [](int n) { return n != 1; })) std::abort();
    const ReplayResult replay = Replay(record, k, shown);
    if (!replay || replay.position != walk.at) std::abort();
    if (k == record.steps.size()) break;
    if (!walk.Apply(record.steps[k])) std::abort();  // accepted, yet a step cannot be made
  }
  // What the game writes back reads back the same.
  std::string error;
  auto again = ParseRecord(SerializeRecord(record), error);
  if (!again || !(*again == record)) std::abort();
}

void Load(const std::string& text) {
  const fs::path file = Dir() / "game-Fuzz.txt";
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(Dir() / "game-Fuzz.txt.corrupt-1", ec);
  std::ofstream(file, std::ios::binary) << text;
  auto record = LoadSavedGame(Dir(), "Fuzz", Places());
  if (record) {
    if (!fs::exists(file)) std::abort();  // an accepted file stays where it is
    CheckAccepted(*record);
  } else if (fs::exists(file)) {
    std::abort();  // a refused one is set aside, so the next start deals anew
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DiscardLogSink sink;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Load(bytes);
  Load(WithEndLine(bytes));
  return 0;
}
