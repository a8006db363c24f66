#include "stand_in_rules.h"

#include <algorithm>
#include <numeric>

namespace jade::scores {
namespace {

std::uint32_t SeedOf(Date date) {
  // A fixed integer hash of the day number (splitmix-style finaliser), so every date differs.
  std::uint64_t z = static_cast<std::uint64_t>(static_cast<std::uint32_t>(date.days)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

}  // namespace

DealInfo StandInRules::Deal(Date date) const {
  return DealInfo{"Shape" + std::to_string(static_cast<std::uint32_t>(date.days) % 36), SeedOf(date), 0};
}

std::array<std::uint16_t, StandInRules::kTiles> StandInRules::Partners(Date date) {
  std::array<std::uint16_t, kTiles> order;
  std::iota(order.begin(), order.end(), std::uint16_t{0});
  std::uint32_t x = SeedOf(date) | 1;
  for (int i = kTiles - 1; i > 0; --i) {  // Fisher-Yates on xorshift32: fixed forever for version 0
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    std::swap(order[static_cast<std::size_t>(i)], order[x % static_cast<std::uint32_t>(i + 1)]);
  }
  std::array<std::uint16_t, kTiles> partner{};
  for (std::size_t i = 0; i < kTiles; i += 2) {
    partner[order[i]] = order[i + 1];
    partner[order[i + 1]] = order[i];
  }
  return partner;
}

CheckResult StandInRules::Check(Date date, const Replay& replay) const {
  const auto partner = Partners(date);
  auto fail = [](std::size_t i, const std::string& why) {
    return CheckResult{false, "step " + std::to_string(i) + ": " + why};
  };
  // Steps made so far (kinds that change the position), and how many of them are in effect.
  std::vector<const ReplayStep*> made;
  std::size_t done = 0;
  auto position = [&] {
    std::array<bool, kTiles> present;
    present.fill(true);
    for (std::size_t k = 0; k < done; ++k) {
      const ReplayStep& s = *made[k];
      if (s.kind == ReplayStep::Kind::Restart) present.fill(true);
      if (s.kind == ReplayStep::Kind::Pair) present[s.a] = present[s.b] = false;
    }
    return present;
  };
  std::array<bool, kTiles> present = position();
  for (std::size_t i = 0; i < replay.steps.size(); ++i) {
    const ReplayStep& s = replay.steps[i];
    switch (s.kind) {
      case ReplayStep::Kind::Undo:
        if (done == 0) return fail(i, "nothing to undo");
        --done;
        present = position();
        continue;
      case ReplayStep::Kind::Redo:
        if (done == made.size()) return fail(i, "nothing to redo");
        ++done;
        present = position();
        continue;
      case ReplayStep::Kind::Pair:
        if (s.a >= kTiles || s.b >= kTiles) return fail(i, "no such tile");
        if (s.a == s.b) return fail(i, "a tile cannot pair with itself");
        if (!present[s.a] || !present[s.b]) return fail(i, "tile already removed");
        if (partner[s.a] != s.b) return fail(i, "tiles do not match");
        present[s.a] = present[s.b] = false;
        break;
      case ReplayStep::Kind::Restart:
        present.fill(true);
        break;
      case ReplayStep::Kind::Shuffle: {
        // The new board order must hold each tile still on the board exactly once.
        std::array<bool, kTiles> seen{};
        std::size_t count = 0;
        for (std::uint16_t t : s.order) {
          if (t >= kTiles || !present[t] || seen[t]) return fail(i, "shuffle order is not the tiles on the board");
          seen[t] = true;
          ++count;
        }
        if (count != static_cast<std::size_t>(std::count(present.begin(), present.end(), true)))
          return fail(i, "shuffle order is not the tiles on the board");
        break;
      }
    }
    made.resize(done);  // a new step drops the redo list
    made.push_back(&s);
    done = made.size();
    if (std::none_of(present.begin(), present.end(), [](bool p) { return p; })) {
      if (i + 1 != replay.steps.size()) return fail(i + 1, "steps after the board is cleared");
      return CheckResult{true, ""};
    }
  }
  return CheckResult{false, "the board is not cleared"};
}

}  // namespace jade::scores
