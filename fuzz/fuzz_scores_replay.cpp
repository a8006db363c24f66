// Arbitrary bytes as the body of a posted replay: the reader never crashes, refuses with a
// reason, and what it accepts keeps every bound and reads back the same from its own writing;
// the server's check then plays it on its date's real deal, and never crashes either.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board_rules.h"
#include "replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jade::scores;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const ParsedReplay parsed = ParseReplay(body);
  (void)NameProblem(body);
  if (!parsed.replay) {
    if (parsed.error.empty()) std::abort();
    return 0;
  }
  const Replay& r = *parsed.replay;
  if (r.steps.empty() || r.steps.size() > kMaxSteps || r.player.size() != kPlayerIdChars) std::abort();
  if (r.name != kDefaultName && NameProblem(r.name)) std::abort();
  for (std::size_t i = 0; i < r.steps.size(); ++i) {
    const ReplayStep& s = r.steps[i];
    if (s.t > kMaxStepTimeMs || (i > 0 && s.t < r.steps[i - 1].t) || s.a > kMaxTileIndex || s.b > kMaxTileIndex ||
        s.order.size() > kMaxShuffleOrder)
      std::abort();
  }
  static const jade::scores::BoardRules rules{std::filesystem::path(JADE_FUZZ_ASSETS)};
  const CheckResult check = rules.Check(r.date, r);
  if (check.cleared == !check.reason.empty() || (check.cleared && r.steps.back().kind != ReplayStep::Kind::Pair))
    std::abort();
  const ParsedReplay again = ParseReplay(WriteReplay(r));
  if (!again.replay || again.replay->steps != r.steps || again.replay->name != r.name ||
      again.replay->player != r.player || again.replay->date != r.date || CanonicalForm(*again.replay) != CanonicalForm(r))
    std::abort();
  return 0;
}
