#include "board/daily_deal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "board/free_rule.h"
#include "engine/log.h"

namespace jade {

namespace {

constexpr std::int64_t kLastDay = 2932896;  // 9999-12-31

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// FNV-1a over 64 bits, fed integers byte by byte, low byte first.
struct Fnv64 {
  std::uint64_t h = 0xcbf29ce484222325;
  void Byte(std::uint8_t b) { h = (h ^ b) * 0x100000001b3; }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Text(std::string_view s) {
    U64(s.size());
    for (char c : s) Byte(static_cast<std::uint8_t>(c));
  }
};

// The float's bits (the browser's standard library has no std::bit_cast).
std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

template <class T>
void FisherYates(std::vector<T>& v, DailyRng& rng) {
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(rng.Below(i))]);
}

// Two distinct entries of `from`, the first Below(n), the second Below(n - 1) among the rest.
std::pair<size_t, size_t> PickTwo(const std::vector<size_t>& from, DailyRng& rng) {
  const std::uint64_t n = from.size();
  const std::uint64_t i = rng.Below(n);
  std::uint64_t j = rng.Below(n - 1);
  if (j >= i) ++j;
  return {from[static_cast<size_t>(i)], from[static_cast<size_t>(j)]};
}

// Takes pairs off `index` (built over a board whose positions are the entries) until none is
// left: each step two free entries get the next pair. False at a dead end. `took` gets the
// entries in the order they left.
bool Construct(rules::BoardIndex& index, size_t pairs, DailyRng& rng, std::vector<std::pair<size_t, size_t>>& took) {
  const size_t n = index.entries();
  std::vector<bool> present(n, true);
  for (size_t e = 0; e < n; ++e) index.Restore(index.TileOf(e));
  took.clear();
  std::vector<size_t> free;
  for (size_t step = 0; step < pairs; ++step) {
    free.clear();
    for (size_t e = 0; e < n; ++e)
      if (present[e] && index.IsOpen(e)) free.push_back(e);
    if (free.size() < 2) return false;
    const auto [a, b] = PickTwo(free, rng);
    present[a] = present[b] = false;
    index.Remove(index.TileOf(a));
    index.Remove(index.TileOf(b));
    took.emplace_back(a, b);
  }
  return true;
}

struct Seeded {
  std::optional<DailyDeal> deal;
  std::string unfit;  // why no seed can deal this layout
};

Seeded Deal(const LayoutData& layout, std::uint64_t seed) {
  Seeded out;
  DailyDeal d;
  d.seed = seed;
  // The faces as written, numbered as the board numbers them (names outside the 42 past them).
  std::map<std::string, Face> others;
  std::map<Face, std::string> nameOf;
  std::vector<Face> written;
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) {
      const auto n = static_cast<std::uint16_t>(d.board.places.size());
      d.board.places.push_back({layer.id, rec.x, rec.y, rec.s});
      std::optional<Face> face = FaceOf(rec.type);
      if (!face)
        face = others.try_emplace(rec.type, static_cast<Face>(kFaceNames.size() + others.size())).first->second;
      nameOf.try_emplace(*face, rec.type);
      written.push_back(*face);
      d.board.board.push_back({n, n});
    }
  const size_t n = written.size();
  if (n == 0 || n % 2 != 0 || n > static_cast<size_t>(kMaxLayoutTiles)) {
    out.unfit = "has " + std::to_string(n) + " tiles";
    return out;
  }

  // Pairs of identical faces; a flower or season left over pairs with another of its family.
  std::sort(written.begin(), written.end());
  std::vector<std::pair<Face, Face>> pairs;
  std::vector<Face> left;
  for (size_t i = 0; i < n;) {
    if (i + 1 < n && written[i] == written[i + 1]) {
      pairs.emplace_back(written[i], written[i]);
      i += 2;
    } else {
      left.push_back(written[i++]);
    }
  }
  for (size_t i = 0; i < left.size(); i += 2) {
    if (i + 1 >= left.size() || !(IsFlower(left[i]) || IsSeason(left[i])) || !FacesMatch(left[i], left[i + 1])) {
      out.unfit = "has faces that do not pair";
      return out;
    }
    pairs.emplace_back(left[i], left[i + 1]);
  }

  DailyRng rng(seed);
  FisherYates(pairs, rng);
  d.board.faces.assign(n, 0);
  rules::BoardIndex index(d.board);  // tile order: entry e is tile e
  std::vector<std::pair<size_t, size_t>> took;
  {
    const Log::Quiet quiet;  // the free test's lines are the game's, not the dealer's
    if (!Construct(index, pairs.size(), rng, took)) return out;
  }
  for (size_t k = 0; k < took.size(); ++k) {
    const auto [a, b] = took[k];
    d.board.faces[a] = pairs[k].first;
    d.board.faces[b] = pairs[k].second;
    d.construction.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
  }
  d.faces.reserve(n);
  for (Face f : d.board.faces) d.faces.push_back(nameOf.at(f));
  out.deal = std::move(d);
  return out;
}

}  // namespace

bool IsValidDailyDate(DailyDate date) {
  return date.year >= 1970 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysIn(date.year, date.month);
}

std::optional<DailyDate> ParseDailyDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const DailyDate d{number(0, 4), number(5, 2), number(8, 2)};
  if (!IsValidDailyDate(d)) return std::nullopt;
  return d;
}

std::string FormatDailyDate(DailyDate date) {
  std::string s(10, '0');
  auto put = [&](size_t end, int v, int len) {
    for (int i = 0; i < len; ++i, v /= 10) s[end - static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
  };
  put(3, date.year, 4);
  s[4] = '-';
  put(6, date.month, 2);
  s[7] = '-';
  put(9, date.day, 2);
  return s;
}

// The civil-calendar conversions over the proleptic Gregorian calendar, in whole days.
std::int64_t DaysSinceEpoch(DailyDate date) {
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = y / 400;  // years from 1969 on: never negative
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = date.month;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<DailyDate> DateOfDays(std::int64_t days) {
  if (days < 0 || days > kLastDay) return std::nullopt;
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return DailyDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

std::optional<DailyDate> DateOfUnixTime(std::int64_t seconds) {
  if (seconds < 0) return std::nullopt;
  return DateOfDays(seconds / 86400);
}

std::optional<DailyDeal> DealOfSeed(const LayoutData& layout, std::uint64_t seed) { return Deal(layout, seed).deal; }

bool ProveDeal(const DailyDeal& deal, std::string* why) {
  // The replay pairs identical faces: the game's matching, flowers with flowers.
  const BoardState board = ByMatchFaces(deal.board);
  ClearingOrder order;
  order.reserve(deal.construction.size());
  for (const auto& [a, b] : deal.construction) {
    const std::optional<size_t> pa = board.Find(a), pb = board.Find(b);
    if (!pa || !pb) {
      if (why) *why = "the construction names a tile not on the board";
      return false;
    }
    order.emplace_back(static_cast<int>(*pa), static_cast<int>(*pb));
  }
  const Log::Quiet quiet;
  return ReplayClears(board, order, why);
}

std::uint64_t DailyBaseSeed(std::int64_t day) { return Mix64(kDailySalt ^ static_cast<std::uint64_t>(day)); }

int DailyLayoutOf(std::int64_t day) {
  DailyRng rng(Mix64(DailyBaseSeed(day) ^ kLayoutTag));
  return static_cast<int>(rng.Below(kDailyLayoutCount));
}

DailyDealResult MakeDailyDeal(std::span<const LayoutData> layouts, DailyDate date) {
  DailyDealResult r;
  if (layouts.size() != static_cast<size_t>(kDailyLayoutCount)) {
    r.error = "the daily deal needs the " + std::to_string(kDailyLayoutCount) + " layouts, got " +
              std::to_string(layouts.size());
    return r;
  }
  if (!IsValidDailyDate(date)) {
    r.error = "not a date from 1970-01-01 to 9999-12-31";
    return r;
  }
  const std::int64_t day = DaysSinceEpoch(date);
  const int layout = DailyLayoutOf(day);
  std::uint64_t seed = DailyBaseSeed(day);
  for (int j = 0; j < kMaxDailySeeds; ++j, seed = Mix64(seed + kSeedStep)) {
    Seeded s = Deal(layouts[static_cast<size_t>(layout)], seed);
    if (!s.unfit.empty()) {
      r.error = "layout Shape" + std::to_string(layout) + " " + s.unfit;
      return r;
    }
    if (!s.deal || !ProveDeal(*s.deal)) continue;
    DailyDeal& d = *s.deal;
    d.date = date;
    d.day = day;
    d.layout = layout;
    d.layoutName = "Shape" + std::to_string(layout);
    d.seedIndex = j;
    r.deal = std::move(d);
    return r;
  }
  r.error = "no seed of " + FormatDailyDate(date) + " dealt layout Shape" + std::to_string(layout);
  return r;
}

std::uint64_t DailyFingerprint(const DailyDeal& deal) {
  Fnv64 f;
  f.U64(static_cast<std::uint64_t>(deal.ruleVersion));
  f.U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(deal.layout)));
  f.U64(deal.seed);
  f.U64(deal.board.places.size());
  for (size_t t = 0; t < deal.board.places.size(); ++t) {
    const BoardPlace& p = deal.board.places[t];
    f.U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(p.layer)));
    f.U64(Bits(p.x));
    f.U64(Bits(p.y));
    f.U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(p.s)));
    f.Text(t < deal.faces.size() ? deal.faces[t] : std::string_view{});
  }
  return f.h;
}

std::string HexSeed(std::uint64_t seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, seed >>= 4) s[static_cast<size_t>(i)] = kDigits[seed & 0xf];
  return s;
}

LayoutData DealtLayout(const LayoutData& layout, const DailyDeal& deal) {
  LayoutData out = layout;
  size_t t = 0;
  for (LayoutLayerRecord& layer : out.layerElements)
    for (LayoutTileRecord& rec : layer.tiles) {
      if (t < deal.faces.size()) rec.type = deal.faces[t];
      ++t;
    }
  return out;
}

std::vector<std::uint16_t> TilesByPlace(const BoardState& board) {
  std::vector<BoardEntry> entries = board.board;
  std::sort(entries.begin(), entries.end(), [](const BoardEntry& a, const BoardEntry& b) { return a.place < b.place; });
  std::vector<std::uint16_t> tiles;
  tiles.reserve(entries.size());
  for (const BoardEntry& e : entries) tiles.push_back(e.tile);
  return tiles;
}

void DailyShuffle(BoardState& board, std::uint64_t dealSeed) {
  const size_t n = board.size();
  if (n == 0) return;
  // The draw is made over the places in ascending number, so a board list in any order (the play
  // screen's sort is not stable) gets the same tiles on the same places.
  std::vector<size_t> at(n);
  std::iota(at.begin(), at.end(), size_t{0});
  std::sort(at.begin(), at.end(), [&](size_t a, size_t b) { return board.board[a].place < board.board[b].place; });
  BoardState canon;
  canon.places = board.places;
  canon.faces = board.faces;
  canon.board.reserve(n);
  for (size_t k : at) canon.board.push_back(board.board[k]);

  Fnv64 f;
  f.U64(dealSeed ^ kShuffleTag);
  f.U64(n);
  for (const BoardEntry& e : canon.board) {
    f.U64(e.place);
    f.U64(e.tile);
  }
  const std::uint64_t position = Mix64(f.h);

  std::vector<std::uint16_t> dealt(n);  // by canonical position
  auto finish = [&] {
    for (size_t k = 0; k < n; ++k) board.board[at[k]].tile = dealt[k];
  };

  // The tiles by the face they match under, each family in tile order.
  std::map<Face, std::vector<std::uint16_t>> families;
  for (const BoardEntry& e : canon.board) families[MatchFace(board.faces[e.tile])].push_back(e.tile);
  for (auto& [face, tiles] : families) std::sort(tiles.begin(), tiles.end());
  const bool paired = std::all_of(families.begin(), families.end(), [](const auto& fam) { return fam.second.size() % 2 == 0; });

  const Log::Quiet quiet;
  rules::BoardIndex index(canon);  // entry k is canonical position k
  if (paired) {
    std::vector<std::pair<size_t, size_t>> took;
    for (int attempt = 0; attempt < kDailyShuffleTries; ++attempt) {
      DailyRng rng(Mix64(position + static_cast<std::uint64_t>(attempt) * kSeedStep));
      std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
      for (const auto& [face, tiles] : families) {
        std::vector<std::uint16_t> order = tiles;
        FisherYates(order, rng);
        for (size_t i = 0; i + 1 < order.size(); i += 2) pairs.emplace_back(order[i], order[i + 1]);
      }
      FisherYates(pairs, rng);
      if (!Construct(index, pairs.size(), rng, took)) continue;
      for (size_t k = 0; k < took.size(); ++k) {
        dealt[took[k].first] = pairs[k].first;
        dealt[took[k].second] = pairs[k].second;
      }
      finish();
      return;
    }
  }

  // No construction came through (places that no dealing can clear): plain draws, as the game's
  // own shuffle makes them.
  index.Rebuild(canon);
  std::vector<size_t> freePlaces;
  for (size_t k = 0; k < n; ++k)
    if (index.IsOpen(k)) freePlaces.push_back(k);
  std::vector<std::uint16_t> draw;
  draw.reserve(n);
  for (const BoardEntry& e : canon.board) draw.push_back(e.tile);
  DailyRng rng(Mix64(position ^ kFallbackTag));
  std::map<Face, int> seen;
  for (int i = 0; i < kDailyShuffleDraws; ++i) {
    FisherYates(draw, rng);
    seen.clear();
    bool passes = false;
    for (size_t k : freePlaces)
      if (++seen[MatchFace(board.faces[draw[k]])] == 2) {
        passes = true;
        break;
      }
    if (passes) break;
  }
  dealt = draw;
  finish();
}

}  // namespace jade
