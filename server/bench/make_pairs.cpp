// Prints the pairs that clear DATE's deal under the stand-in rules, one "a b" line each in the
// order to take them: the load script builds every post's steps from them.
#include <cstdio>
#include <cstdlib>

#include "date.h"
#include "stand_in_rules.h"

int main(int argc, char** argv) {
  using namespace jade::scores;
  const auto date = argc > 1 ? ParseDate(argv[1]) : std::nullopt;
  if (!date) {
    std::fprintf(stderr, "usage: jade_scores_pairs YYYY-MM-DD\n");
    return 2;
  }
  const auto partner = StandInRules::Partners(*date);
  std::vector<bool> gone(StandInRules::kTiles);
  for (int a = 0; a < StandInRules::kTiles; ++a) {
    if (gone[static_cast<std::size_t>(a)]) continue;
    gone[static_cast<std::size_t>(a)] = gone[partner[static_cast<std::size_t>(a)]] = true;
    std::printf("%d %d\n", a, partner[static_cast<std::size_t>(a)]);
  }
}
