// Prints the pairs that clear DATE's deal, one "a b" line each in the order to take them (the
// order the deal was built to be cleared in): the load script builds every post's steps from them.
#include <cstdio>
#include <exception>

#include "board_rules.h"
#include "date.h"

int main(int argc, char** argv) {
  using namespace jade::scores;
  const auto date = argc > 2 ? ParseDate(argv[2]) : std::nullopt;
  if (!date) {
    std::fprintf(stderr, "usage: jade_scores_pairs ASSETS_DIR YYYY-MM-DD\n");
    return 2;
  }
  try {
    const BoardRules rules{std::filesystem::path(argv[1])};
    const auto deal = rules.DealOf(*date);
    if (!deal) {
      std::fprintf(stderr, "jade_scores_pairs: no deal for %s\n", argv[2]);
      return 1;
    }
    for (const auto& [a, b] : deal->construction) std::printf("%d %d\n", a, b);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jade_scores_pairs: %s\n", e.what());
    return 1;
  }
}
