#pragma once
// A fresh deal of one layout: a new pairing of its places, made by the daily deal's dealer from
// a deal number the player can see and type in again. The number alone gives the deal, on every
// copy of the game, as long as the layout's places and faces stay as they are.
//   base    = Mix64(kFreshSalt ^ number)
//   seed[0] = base, seed[j + 1] = Mix64(seed[j] + kSeedStep)
//   the first seed of the chain whose DealOfSeed is proven (ProveDeal) stands; at most
//   kMaxDailySeeds are tried.
#include <cstdint>
#include <optional>
#include <string>

#include "board/daily_deal.h"

namespace jade {

inline constexpr std::uint32_t kFirstDealNumber = 1;
inline constexpr std::uint32_t kLastDealNumber = 999999;  // six digits: easy to note down
inline constexpr std::uint64_t kFreshSalt = 0x4672657368446c31;

constexpr bool IsDealNumber(std::uint64_t n) { return n >= kFirstDealNumber && n <= kLastDealNumber; }

struct FreshDealResult {
  std::optional<DailyDeal> deal;  // `seed` and `seedIndex` say which seed of the chain stood
  std::string error;
  explicit operator bool() const { return deal.has_value(); }
};
// The deal of `number` on `layout`, proven clearable; an error for a number out of range, a
// layout the dealer cannot pair, or a chain with no seed that deals it.
FreshDealResult MakeFreshDeal(const LayoutData& layout, std::uint32_t number);

// A deal number drawn from `entropy` (any bits), in range.
std::uint32_t DealNumberOf(std::uint64_t entropy);

}  // namespace jade
