#pragma once
// The deal of the day: for every UTC date one layout and a fresh deal of it, from the date alone,
// the same on every copy of the game and on the scores server, forever. A change of anything
// below that changes a deal is a change of format: bump kDailyRuleVersion.
//
// The rule, version 1 (all integers; SplitMix64 as below, picks unbiased by rejection):
//   day     = days since 1970-01-01 of the date (UTC)
//   base    = Mix64(kDailySalt ^ day)
//   layout  = Rng(Mix64(base ^ kLayoutTag)).Below(36): Shape<layout> of the 36 in numeric order
//   seed[0] = base, seed[j + 1] = Mix64(seed[j] + kSeedStep): the date's seed chain
//   The deal of a seed (DealOfSeed): the layout's faces put in pairs of identical names (a
//   flower or season left over pairs with one of its family), the pairs shuffled (Fisher-Yates,
//   last index first); then from the full board, again and again, two tiles drawn from the free
//   ones (free by the game's rule, listed by tile number: the first Below(n), the second
//   Below(n - 1) among the rest) take the next pair of faces and leave the board, until it is
//   empty. Fewer than two free tiles on a board that is not empty is a dead end.
//   The first seed of the chain whose construction ends and whose order ReplayClears proves
//   stands; at most kMaxDailySeeds are tried.
// The rule reads no clock, no file (the caller hands the layouts in) and no std:: random engine:
// the standard distributions are not the same in every standard library, and the browser build
// uses another one. Its floats are the free rule's own, plain sums and comparisons.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board_state.h"
#include "board/layout_file.h"
#include "board/layout_solver.h"

namespace jade {

inline constexpr int kDailyRuleVersion = 1;
inline constexpr int kDailyLayoutCount = 36;
inline constexpr int kMaxDailySeeds = 64;
inline constexpr std::uint64_t kDailySalt = 0x6a61646544617931;  // changes with the version
inline constexpr std::uint64_t kLayoutTag = 0x4c61796f75742121;
inline constexpr std::uint64_t kSeedStep = 0x9e3779b97f4a7c15;
inline constexpr std::uint64_t kShuffleTag = 0x53687566666c6531;
inline constexpr std::uint64_t kFallbackTag = 0x4472617750617373;

// SplitMix64: its finaliser, and the generator that steps by the golden gamma.
constexpr std::uint64_t Mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}
class DailyRng {
 public:
  explicit constexpr DailyRng(std::uint64_t seed) : state_(seed) {}
  constexpr std::uint64_t Next() { return Mix64(state_ += 0x9e3779b97f4a7c15); }
  // Uniform in [0, n), n > 0: draws below 2^64 mod n are thrown back, so every value is as likely.
  constexpr std::uint64_t Below(std::uint64_t n) {
    const std::uint64_t reject = (0 - n) % n;
    for (;;)
      if (const std::uint64_t x = Next(); x >= reject) return x % n;
  }

 private:
  std::uint64_t state_;
};

// A calendar date, UTC. Valid from 1970-01-01 to 9999-12-31.
struct DailyDate {
  int year = 1970, month = 1, day = 1;
  bool operator==(const DailyDate&) const = default;
};
bool IsValidDailyDate(DailyDate date);
// Exactly "YYYY-MM-DD" of a valid date; none for anything else.
std::optional<DailyDate> ParseDailyDate(std::string_view text);
std::string FormatDailyDate(DailyDate date);
// Days since 1970-01-01; the date must be valid.
std::int64_t DaysSinceEpoch(DailyDate date);
// None outside the valid range.
std::optional<DailyDate> DateOfDays(std::int64_t days);
// The UTC date of a moment in seconds since 1970-01-01 00:00 UTC (a time_t); none outside the range.
std::optional<DailyDate> DateOfUnixTime(std::int64_t seconds);

// A pair of tile numbers taken off together.
using TilePair = std::pair<std::uint16_t, std::uint16_t>;

struct DailyDeal {
  DailyDate date;          // unset for a deal made straight from a seed
  std::int64_t day = 0;
  int ruleVersion = kDailyRuleVersion;
  int layout = -1;         // 0 to 35: Shape<layout>; -1 for a deal made straight from a seed
  std::string layoutName;  // "Shape12"
  std::uint64_t seed = 0;  // the seed whose deal stands
  int seedIndex = 0;       // its place in the date's chain
  // Tile i on place i, in tile order (SortBoardOrder gives the play screen's order; nothing here
  // depends on the order), each tile with its dealt face.
  BoardState board;
  std::vector<std::string> faces;  // the face each tile shows, by tile: what the game draws
  std::vector<TilePair> construction;  // the order the tiles left the board in: a clearing
};

// The deal one seed gives on a layout, or none: a layout whose faces cannot be put in matching
// pairs (or of more than kMaxLayoutTiles tiles), or a dead end of the construction. Not proven;
// MakeDailyDeal proves.
std::optional<DailyDeal> DealOfSeed(const LayoutData& layout, std::uint64_t seed);

// Whether the deal's construction clears its board under the game's rule and matching; `why`
// says what broke.
bool ProveDeal(const DailyDeal& deal, std::string* why = nullptr);

// The date's layout number and its seed chain's first seed.
int DailyLayoutOf(std::int64_t day);
std::uint64_t DailyBaseSeed(std::int64_t day);

struct DailyDealResult {
  std::optional<DailyDeal> deal;
  std::string error;
  explicit operator bool() const { return deal.has_value(); }
};
// The date's deal from the 36 layouts (Shape0 to Shape35, in that order), as the game and the
// server both read them.
DailyDealResult MakeDailyDeal(std::span<const LayoutData> layouts, DailyDate date);

// The deal's identity in 64 bits: rule version, layout, seed and every tile's place and face.
// Equal fingerprints mean equal deals on every copy.
std::uint64_t DailyFingerprint(const DailyDeal& deal);
// 16 lower-case hex digits: a 64-bit seed is not a safe number in JSON.
std::string HexSeed(std::uint64_t seed);

// The layout with each tile's face replaced by its dealt one, for code that builds a board from
// layout records.
LayoutData DealtLayout(const LayoutData& layout, const DailyDeal& deal);

// Shapes/Shape0.xml to Shape35.xml of an assets folder (tools, the server, tests).
struct DailyLayouts {
  std::vector<LayoutData> layouts;
  std::string error;
  explicit operator bool() const { return error.empty(); }
};
DailyLayouts LoadDailyLayouts(const std::filesystem::path& assets);

// The daily game's shuffle: the tiles on the board re-dealt over the places they lie on (each
// position of `board` keeps its place), by a draw that follows from the deal's seed and the
// position alone (which tile lies on which place), so a server recomputes it. The draw deals the
// tiles in matching pairs onto places that are free in turn, as the deal is made, so the board
// stays clearable when its places allow it; up to kDailyShuffleTries constructions, then the
// first of kDailyShuffleDraws plain draws that leaves a free matching pair (the last one when none
// does). An empty board is left as it is. Part of the rule, version 1:
//   position = Mix64(FNV-1a 64 of seed ^ kShuffleTag, the tile count, then (place, tile) by
//              ascending place, each as 8 bytes low first)
//   try t    = Rng(Mix64(position + t * kSeedStep)): each family of matching tiles (by MatchFace,
//              ascending; its tiles by number) Fisher-Yates shuffled and paired in order, the
//              pairs shuffled, then dealt onto free places (ascending place number) as the deal is
//   draws    = Rng(Mix64(position ^ kFallbackTag)): Fisher-Yates of the tiles by place, again
//              and again
inline constexpr int kDailyShuffleTries = 8;
inline constexpr int kDailyShuffleDraws = 200;
void DailyShuffle(BoardState& board, std::uint64_t dealSeed);
// The tiles on the board by their places, in ascending place number: the form in which a
// replay names the board a shuffle left, whatever order a board list keeps.
std::vector<std::uint16_t> TilesByPlace(const BoardState& board);

}  // namespace jade
