#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// The 42 face names, in the order the relabelling walks them.
inline constexpr std::array<std::string_view, 42> kFaceNames = {
    "bamboo_1", "bamboo_2", "bamboo_3", "bamboo_4", "bamboo_5", "bamboo_6", "bamboo_7",
    "bamboo_8", "bamboo_9", "dot_1",    "dot_2",    "dot_3",    "dot_4",    "dot_5",
    "dot_6",    "dot_7",    "dot_8",    "dot_9",    "dragon_1", "dragon_2", "dragon_3",
    "flower_1", "flower_2", "flower_3", "flower_4", "season_1", "season_2", "season_3",
    "season_4", "simbol_1", "simbol_2", "simbol_3", "simbol_4", "simbol_5", "simbol_6",
    "simbol_7", "simbol_8", "simbol_9", "wind_1",   "wind_2",   "wind_3",   "wind_4"};

// A face as the board keeps it: its index in kFaceNames. Numbers from kFaceNames.size() up are
// faces of no family that match only themselves (boards made up by tests and benchmarks).
using Face = std::uint16_t;
inline constexpr Face kFirstFlower = 21, kFirstSeason = 25;

bool IsFaceName(std::string_view name);
std::optional<Face> FaceOf(std::string_view name);
// The face's name; a number outside the 42 gives "face_<n>".
std::string FaceName(Face face);
// The face name cut before its last "_" ("bamboo_7" gives "bamboo").
std::string GroupOf(std::string_view faceName);
// Same face, or both flowers, or both seasons.
bool FacesMatch(std::string_view a, std::string_view b);
inline bool IsFlower(Face f) { return f >= kFirstFlower && f < kFirstFlower + 4; }
inline bool IsSeason(Face f) { return f >= kFirstSeason && f < kFirstSeason + 4; }
// The face under which a tile matches: the first of its family for flowers and seasons, itself
// otherwise. Two faces match exactly when their match faces are equal.
inline Face MatchFace(Face f) { return IsFlower(f) ? kFirstFlower : IsSeason(f) ? kFirstSeason : f; }
inline bool FacesMatch(Face a, Face b) { return MatchFace(a) == MatchFace(b); }

// A fresh clock-seeded generator per call; the input is left empty.
uint32_t ShuffleSeed();
// From now on the seeds follow from `base` alone, one after the other, so that a run of the
// same presses deals the same boards (tests); nullopt goes back to the clock.
void FixShuffleSeeds(std::optional<uint32_t> base);
template <class T>
std::vector<T> ShuffleList(std::vector<T>& list) {
  std::mt19937 rng(ShuffleSeed());
  std::vector<T> result;
  result.reserve(list.size());
  while (!list.empty()) {
    std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
    size_t i = pick(rng);
    result.push_back(std::move(list[i]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return result;
}

// A uniformly random one-to-one mapping of the 42 face names onto themselves.
std::map<std::string, std::string> ChangeTypes();

}  // namespace jade
