#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_state.h"
#include "board/layout_file.h"
#include "board/replay_check.h"

namespace jade {

// The history of one game as plain data, apart from any scene: what was dealt, every step made
// since and the steps taken back that can be made again. Tiles and places are both named by
// their index in the layout file's order (the tile records in document order): tile i is dealt on
// place i, and a shuffle hands the places of the board list's indices to other tiles.

// What a saved game is checked against: the places, the faces as written, and a fingerprint of
// both that changes with any edit of the layout's tiles.
struct LayoutPlaces {
  std::vector<BoardPlace> places;
  std::vector<std::string> faces;
  std::uint32_t fingerprint = 0;
};
LayoutPlaces PlacesOf(const LayoutData& layout);

// The largest saved game the reader takes, in bytes and in steps. TrimHistory keeps every record
// the game writes within both, so a game the player saved always comes back.
inline constexpr std::size_t kMaxSavedGameBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSavedGameSteps = 100000;

struct GameStep {
  enum class Kind : std::uint8_t { Pair, Shuffle, Restart };
  Kind kind = Kind::Pair;
  std::uint16_t a = 0, b = 0;        // a pair: the selected tile, then the second
  std::vector<std::uint16_t> order;  // a shuffle: the board list after it; each index keeps its place

  bool operator==(const GameStep&) const = default;
};

struct GamePosition {
  std::vector<BoardEntry> board;                        // in board order
  std::vector<std::array<BoardEntry, 2>> removed;       // pairs in order of removal, where they lay
  bool operator==(const GamePosition&) const = default;
};

// Where the kept steps start once the oldest were dropped: how many steps came before them (undo
// no longer reaches those) and the position they had led to.
struct HistoryStart {
  std::size_t steps = 0;
  GamePosition position;
  bool operator==(const HistoryStart&) const = default;
};

struct GameRecord {
  std::string layout;
  std::uint32_t fingerprint = 0;
  std::array<std::uint8_t, 42> relabel{};  // face k of kFaceNames shows face relabel[k]
  std::vector<std::uint16_t> first;        // the board order of the deal; a restart goes back to it
  std::optional<HistoryStart> start;       // none: `steps` start at the deal
  std::vector<GameStep> steps;             // the steps made, then the redo list
  std::size_t done = 0;                    // how many of `steps` are made
  float timer = 0;
  bool fogging = true;
  // A daily deal's game also keeps every event as the scores server checks it (undo and redo
  // included, each with its time); such a record is written as version 3.
  bool daily = false;
  std::vector<ReplayEvent> replay;
  // A fresh deal's number (its faces are the deal's, not relabelled); 0: the layout's own deal
  // or a daily one. Such a record is written as version 4.
  std::uint32_t deal = 0;

  bool operator==(const GameRecord&) const = default;
};

// The relabelling as indices into kFaceNames and back; none when the map is not a one-to-one
// mapping of the 42 names.
std::optional<std::array<std::uint8_t, 42>> RelabelIndices(const std::map<std::string, std::string>& relabel);
std::map<std::string, std::string> RelabelMap(const std::array<std::uint8_t, 42>& indices);

// The position after the first n of `steps` (from the start position, or the deal), or why a
// step does not fit it. `shown` is the face each tile shows (after the relabelling): a pair must
// match.
struct ReplayResult {
  GamePosition position;
  std::string error;
  explicit operator bool() const { return error.empty(); }
};
ReplayResult Replay(const GameRecord& record, std::size_t n, const std::vector<std::string>& shown);

// The faces the tiles show under the record's relabelling.
std::vector<std::string> ShownFaces(const GameRecord& record, const LayoutPlaces& layout);

// Whether the record fits the layout as it is now, steps and redo list included; the reason
// when it does not.
std::optional<std::string> CheckRecord(const GameRecord& record, const LayoutPlaces& layout);

// Drops the oldest steps until the record's text fits kMaxSavedGameBytes and kMaxSavedGameSteps;
// `start` becomes the position after them. The position made stays where it is; only once every
// step made has gone does the far end of the redo list go too. A step always fits on its own, so
// right after a step is made it is still there to undo.
void TrimHistory(GameRecord& record, const std::vector<std::string>& shown);

// Text form: one line per field and per step, with a checksummed end line, so that a cut or
// edited file is refused whole.
std::string SerializeRecord(const GameRecord& record);
std::optional<GameRecord> ParseRecord(std::string_view text, std::string& error);

}  // namespace jade
