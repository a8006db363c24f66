#include "game/deal_choice.h"

#include <utility>

#include "board/fresh_deal.h"
#include "services/os.h"
#include "services/preferences.h"
#include "text/pref_keys.h"

namespace jade {

namespace {
std::optional<std::uint32_t>& Next() {
  static std::optional<std::uint32_t> number;
  return number;
}
}  // namespace

DealKind DealChoice::Kind() {
  return Preferences::GetInt(PrefKeys::DEAL_KIND, PrefKeys::DEAL_KIND_DEFAULT) == static_cast<int>(DealKind::Fresh)
             ? DealKind::Fresh
             : DealKind::Layout;
}

void DealChoice::SetKind(DealKind kind) {
  Preferences::SetInt(PrefKeys::DEAL_KIND, static_cast<int>(kind));
  Preferences::Save();
}

void DealChoice::SetTyped(std::optional<std::uint32_t> number) {
  Next() = number && IsDealNumber(*number) ? number : std::nullopt;
}
std::optional<std::uint32_t> DealChoice::TakeTyped() { return std::exchange(Next(), std::nullopt); }

std::uint32_t DealChoice::DrawNumber() {
  std::mt19937& rng = Os::Random();
  const std::uint64_t bits = (static_cast<std::uint64_t>(rng()) << 32) ^ rng();
  return DealNumberOf(bits);
}

}  // namespace jade
