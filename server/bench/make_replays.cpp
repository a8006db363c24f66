// Prints the steps of a replay that clears DATE's deal (stand-in rules), one pair every MS ms, as
// the JSON array the load script puts into every post.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "date.h"
#include "stand_in_rules.h"

int main(int argc, char** argv) {
  using namespace jade::scores;
  const auto date = argc > 1 ? ParseDate(argv[1]) : std::nullopt;
  const long ms = argc > 2 ? std::atol(argv[2]) : 0;
  if (!date || ms <= 0) {
    std::fprintf(stderr, "usage: jade_scores_replays YYYY-MM-DD MS_PER_PAIR\n");
    return 2;
  }
  const auto partner = StandInRules::Partners(*date);
  std::vector<bool> gone(StandInRules::kTiles);
  nlohmann::json steps = nlohmann::json::array();
  long t = 0;
  for (int a = 0; a < StandInRules::kTiles; ++a) {
    if (gone[static_cast<std::size_t>(a)]) continue;
    gone[static_cast<std::size_t>(a)] = gone[partner[static_cast<std::size_t>(a)]] = true;
    t += ms;
    steps.push_back({{"op", "pair"}, {"t", t}, {"a", a}, {"b", partner[static_cast<std::size_t>(a)]}});
  }
  std::puts(steps.dump().c_str());
}
