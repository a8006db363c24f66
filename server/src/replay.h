#pragma once
// The replay a player posts for a daily deal, and its strict reader. Every bound here is part of
// the API (docs/scores-api.md): a body outside them is refused before any rule looks at it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date.h"

namespace jade::scores {

inline constexpr std::size_t kMaxBodyBytes = 256 * 1024;
inline constexpr std::size_t kMaxSteps = 4096;
// A shuffle is recomputed by the check, at the cost of many pairs: its own bound.
inline constexpr std::size_t kMaxShuffles = 200;
inline constexpr std::uint32_t kMaxTileIndex = 1023;           // a layout has fewer tiles than this
inline constexpr std::size_t kMaxShuffleOrder = kMaxTileIndex + 1;
inline constexpr std::uint32_t kMaxStepTimeMs = 48u * 3600 * 1000;  // a deal left open overnight
inline constexpr std::size_t kMaxNameChars = 24;
inline constexpr std::size_t kPlayerIdChars = 32;                  // lowercase hex, 128 random bits
inline constexpr std::string_view kDefaultName = "Player";

struct ReplayStep {
  enum class Kind : std::uint8_t { Pair, Undo, Redo, Restart, Shuffle };
  Kind kind = Kind::Pair;
  std::uint32_t t = 0;  // ms since the board's first frame
  std::uint16_t a = 0, b = 0;        // a pair: tile indices in the layout file's order
  std::vector<std::uint16_t> order;  // a shuffle: the tile on each place left, places ascending

  bool operator==(const ReplayStep&) const = default;
};

struct Replay {
  Date date;
  std::string player;  // the player's secret id; never stored or shown as it is
  std::string name;    // as shown on the top list
  std::vector<ReplayStep> steps;

  // The replay's own time: that of its last step (the one that clears the board).
  std::uint32_t FinishMs() const { return steps.empty() ? 0 : steps.back().t; }
};

struct ParsedReplay {
  std::optional<Replay> replay;
  std::string error;  // why not, in words a client developer can act on
};

// Reads a whole body. Unknown keys, wrong types, numbers out of range, times going backwards,
// too many steps, a bad id or name: all refused with the reason.
ParsedReplay ParseReplay(std::string_view body);

// The JSON a client sends for `replay`: what ParseReplay reads back to the same value.
std::string WriteReplay(const Replay& replay);

// Why a display name cannot be shown, or none: 1 to kMaxNameChars characters of valid UTF-8,
// no control, format or line-separator characters, no spaces at either end.
std::optional<std::string> NameProblem(std::string_view name);

// The steps and date in one fixed text form, so the same replay sent twice (whatever its
// spacing or key order) is recognised.
std::string CanonicalForm(const Replay& replay);

}  // namespace jade::scores
