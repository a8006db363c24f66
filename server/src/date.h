#pragma once
// A UTC calendar date, as the daily deal and its results are keyed by it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jade::scores {

struct Date {
  std::int32_t days = 0;  // since 1970-01-01

  auto operator<=>(const Date&) const = default;
  std::string ToString() const;  // YYYY-MM-DD
};

// Exactly YYYY-MM-DD with a real day of a year from 2000 to 9999; anything else is none.
std::optional<Date> ParseDate(std::string_view text);

// The UTC date at `now`.
Date UtcDate(std::chrono::system_clock::time_point now);

}  // namespace jade::scores
