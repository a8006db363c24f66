#include "board/fresh_deal.h"

namespace jade {

FreshDealResult MakeFreshDeal(const LayoutData& layout, std::uint32_t number) {
  FreshDealResult r;
  if (!IsDealNumber(number)) {
    r.error = "deal number " + std::to_string(number) + " is out of range";
    return r;
  }
  std::uint64_t seed = Mix64(kFreshSalt ^ number);
  for (int j = 0; j < kMaxDailySeeds; ++j, seed = Mix64(seed + kSeedStep)) {
    std::optional<DailyDeal> d = DealOfSeed(layout, seed);
    if (!d || !ProveDeal(*d)) continue;
    d->seedIndex = j;
    r.deal = std::move(d);
    return r;
  }
  r.error = "no seed of deal number " + std::to_string(number) + " dealt the layout";
  return r;
}

std::uint32_t DealNumberOf(std::uint64_t entropy) {
  DailyRng rng(entropy);
  return kFirstDealNumber + static_cast<std::uint32_t>(rng.Below(kLastDealNumber - kFirstDealNumber + 1));
}

}  // namespace jade
