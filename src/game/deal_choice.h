#pragma once
// Which kind of deal a new game on a layout gets: the layout's own pairing with its faces
// renamed, or a fresh pairing from a deal number (board/fresh_deal.h). The layout picker sets
// the kind, which is remembered; a number typed there plays that deal on the next layout picked.
#include <cstdint>
#include <optional>

namespace jade {

enum class DealKind { Layout = 0, Fresh = 1 };

struct DealChoice {
  static DealKind Kind();  // the stored preference; the layout's own when absent or unknown
  static void SetKind(DealKind kind);  // stored and saved at once
  // The deal number the next play screen deals (taken once); none: the kind decides. Not a
  // preference: a number typed and never played is not worth keeping.
  static void SetTyped(std::optional<std::uint32_t> number);
  static std::optional<std::uint32_t> TakeTyped();
  // A new number for a fresh deal, from the process's random generator.
  static std::uint32_t DrawNumber();
};

}  // namespace jade
