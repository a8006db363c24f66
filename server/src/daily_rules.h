#pragma once
// What the server needs to know of the game: the deal of a date and whether a replay clears it.
// The server owns everything else (dates allowed, pace, ids, storage); an implementation only
// answers for the game's rules and must be safe to call from many threads at once.
#include <cstdint>
#include <string>

#include "date.h"
#include "replay.h"

namespace jade::scores {

struct DealInfo {
  std::string layout;  // the layout file's name
  std::string seed;    // the deal's seed under the rule, as text (a JSON number cannot hold 64 bits)
  int version = 0;     // the rule's version; a change of rule is a new version
  std::string error;   // set when the rule deals nothing for the date
};

struct CheckResult {
  bool cleared = false;
  std::string reason;  // when not: which step fails and why, for the client's developer
};

class DailyRules {
 public:
  virtual ~DailyRules() = default;
  virtual DealInfo Deal(Date date) const = 0;
  // Whether the steps, applied in order to that date's deal under the game's rules, clear the
  // board with the last step.
  virtual CheckResult Check(Date date, const Replay& replay) const = 0;
};

}  // namespace jade::scores
