#include "board/faces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_map>

namespace jade {

bool IsFaceName(std::string_view name) { return FaceOf(name).has_value(); }

std::optional<Face> FaceOf(std::string_view name) {
  // Every tile of a deal is looked up: a table, not a walk over the names.
  static const std::unordered_map<std::string_view, Face> table = [] {
    std::unordered_map<std::string_view, Face> t;
    for (size_t k = 0; k < kFaceNames.size(); ++k) t.emplace(kFaceNames[k], static_cast<Face>(k));
    return t;
  }();
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::string FaceName(Face face) {
  if (face < kFaceNames.size()) return std::string(kFaceNames[face]);
  return "face_" + std::to_string(face);
}

std::string GroupOf(std::string_view faceName) {
  auto cut = faceName.rfind('_');
  return std::string(cut == std::string_view::npos ? faceName : faceName.substr(0, cut));
}

bool FacesMatch(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::string ga = GroupOf(a), gb = GroupOf(b);
  return ga == gb && (ga == "flower" || ga == "season");
}

namespace {
// Two calls in the same clock tick must still differ.
std::atomic<uint32_t> salt{0};
std::atomic<bool> seedsFixed{false};
std::atomic<uint32_t> fixedBase{0};
}  // namespace

uint32_t ShuffleSeed() {
  const uint32_t step = salt.fetch_add(0x9e3779b9u);
  if (seedsFixed.load()) return fixedBase.load() ^ step;
  auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(ticks >> 32) ^ step;
}

void FixShuffleSeeds(std::optional<uint32_t> base) {
  salt.store(0);
  fixedBase.store(base.value_or(0));
  seedsFixed.store(base.has_value());
}

std::map<std::string, std::string> ChangeTypes() {
  std::map<std::string, std::string> map;
  for (auto name : kFaceNames) map.emplace(std::string(name), std::string(name));
  std::vector<std::string> values;
  for (auto& [k, v] : map) values.push_back(v);
  values = ShuffleList(values);
  size_t k = 0;
  for (auto& [key, value] : map) value = values[k++];
  return map;
}

}  // namespace jade
