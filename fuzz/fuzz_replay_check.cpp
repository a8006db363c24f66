// libFuzzer target for the check of a posted replay: the bytes are read as events on a small
// deal (pairs found on the board, pairs of any numbers, undo, redo, restart, shuffles claimed
// right or wrong, times going back). The check must never crash, and it must agree with a plain
// model of the game's history, played from the deal again at every event: it accepts exactly the
// replays that model plays to the end of the game (an empty board, or two tiles left stacked),
// and refuses the others at the same event.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "board/replay_check.h"
#include "engine/log.h"

using namespace jade;

namespace {

// Tiles 12 and 15 are the stack off to the side. Its two tiles match in the deal taken, so that a
// game may take the rest and leave them (the corpus's stacked_end does).
bool SideStackMatches(const DailyDeal& deal) { return FacesMatch(deal.board.faces[12], deal.board.faces[15]); }

// Twenty-four tiles on three layers; the flowers and seasons, written once each, pair by family.
// Off to the side one tile lies on another and on nothing else, so a game can end on those two,
// and two stand alone.
const DailyDeal& Deal() {
  static const DailyDeal deal = [] {
    LayoutData d;
    d.layers = 3;
    const char* low[12] = {"dot_1", "dot_2", "dot_3", "dot_4", "dot_5", "bamboo_1",
                           "dot_1", "dot_2", "dot_3", "dot_4", "dot_5", "bamboo_1"};
    const char* mid[6] = {"flower_1", "flower_2", "flower_3", "flower_4", "season_1", "season_2"};
    d.layerElements.push_back({"0", 0, {}});
    for (int i = 0; i < 12; ++i)
      d.layerElements[0].tiles.push_back({0.82f * static_cast<float>(i % 4), static_cast<float>(i / 4), i, low[i]});
    d.layerElements[0].tiles.push_back({5, 1, 12, "bamboo_2"});
    d.layerElements[0].tiles.push_back({7, 1, 13, "bamboo_3"});
    d.layerElements[0].tiles.push_back({9, 1, 14, "bamboo_3"});
    d.layerElements.push_back({"1", 1, {{5, 1, 26, "bamboo_2"}}});
    for (int i = 0; i < 6; ++i)
      d.layerElements[1].tiles.push_back({0.41f + 0.82f * static_cast<float>(i % 3), 0.5f + static_cast<float>(i / 3), 20 + i, mid[i]});
    d.layerElements.push_back({"2", 2, {{0.82f, 1, 30, "season_3"}, {1.64f, 1, 31, "season_4"}}});
    for (std::uint64_t seed = 1;; ++seed)
      if (std::optional<DailyDeal> deal = DealOfSeed(d, seed); deal && ProveDeal(*deal) && SideStackMatches(*deal))
        return *deal;
  }();
  return deal;
}

// The game's history in its plainest form: the steps made then the redo list, and the position
// played again from the deal (from the last restart) whenever it is asked for.
struct Model {
  struct Step {
    ReplayEvent::Kind kind;
    std::uint16_t a = 0, b = 0;
    std::vector<std::uint16_t> order;
  };
  std::vector<Step> steps;
  size_t done = 0;

  BoardState Position() const {
    const DailyDeal& d = Deal();
    size_t from = 0;
    for (size_t i = done; i-- > 0;)
      if (steps[i].kind == ReplayEvent::Kind::Restart) {
        from = i + 1;
        break;
      }
    BoardState b = d.board;
    for (size_t i = from; i < done; ++i) {
      const Step& s = steps[i];
      if (s.kind == ReplayEvent::Kind::Pair) {
        b.RemoveAt(*b.Find(s.a), *b.Find(s.b));
      } else if (s.kind == ReplayEvent::Kind::Shuffle) {
        std::sort(b.board.begin(), b.board.end(), [](const BoardEntry& x, const BoardEntry& y) { return x.place < y.place; });
        for (size_t k = 0; k < b.board.size(); ++k) b.board[k].tile = s.order[k];
      }
    }
    return b;
  }
  void Push(Step s) {
    steps.resize(done);
    steps.push_back(std::move(s));
    done = steps.size();
  }
  // Whether the event fits the position; makes it when it does.
  bool Apply(const ReplayEvent& e) {
    const BoardState now = Position();
    switch (e.kind) {
      case ReplayEvent::Kind::Pair: {
        const std::optional<size_t> ka = now.Find(e.a), kb = now.Find(e.b);
        if (e.a == e.b || !ka || !kb || !rules::IsOpen(now, *ka) || !rules::IsOpen(now, *kb) ||
            !FacesMatch(now.faces[e.a], now.faces[e.b]))
          return false;
        Push({e.kind, e.a, e.b, {}});
        return true;
      }
      case ReplayEvent::Kind::Undo:
        if (done == 0) return false;
        --done;
        return true;
      case ReplayEvent::Kind::Redo:
        if (done == steps.size()) return false;
        ++done;
        return true;
      case ReplayEvent::Kind::Restart: {
        bool dealt = now.size() == Deal().board.size();
        for (const BoardEntry& x : now.board) dealt = dealt && x.tile == x.place;
        if (dealt) return false;
        Push({e.kind, 0, 0, {}});
        return true;
      }
      case ReplayEvent::Kind::Shuffle: {
        BoardState drawn = now;
        DailyShuffle(drawn, Deal().seed);
        if (TilesByPlace(drawn) != e.order) return false;
        Push({e.kind, 0, 0, e.order});
        return true;
      }
    }
    return false;
  }
};

// The game ends when the board is empty or its last two tiles lie one on the other.
bool Over(const BoardState& b) { return b.empty() || rules::EndsStacked(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Log::Quiet quiet;
  const DailyDeal& deal = Deal();
  const auto n = static_cast<std::uint16_t>(deal.board.size());
  size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

  // Events made from the bytes, each judged by the model as it comes (a refused one leaves the
  // model where it was, and later events are made from that position).
  Model model;
  std::vector<ReplayEvent> events;
  std::optional<size_t> refusedAt, overBound;
  size_t shuffles = 0;
  std::int64_t time = 0, last = 0;
  while (at < size && events.size() <= kMaxReplayEvents) {
    const std::uint8_t op = next();
    const BoardState now = model.Position();
    ReplayEvent e;
    time += op / 10;
    e.timeMs = time;
    switch (op % 10) {
      case 0:
      case 1:
        e.kind = ReplayEvent::Kind::Pair;
        if (auto p = rules::SearchOpenPair(now)) {
          e.a = now.board[p->first].tile;
          e.b = now.board[p->second].tile;
        }
        break;
      case 2: {
        e.kind = ReplayEvent::Kind::Pair;
        const std::vector<size_t> free = rules::FreeIndices(now);
        const std::uint8_t i = next(), j = next();
        if (!free.empty()) {
          e.a = now.board[free[i % free.size()]].tile;
          e.b = now.board[free[j % free.size()]].tile;
        }
        break;
      }
      case 3:
        e.kind = ReplayEvent::Kind::Pair;
        e.a = static_cast<std::uint16_t>(next() % (n + 3));
        e.b = static_cast<std::uint16_t>(next() % (n + 3));
        break;
      case 4: e.kind = ReplayEvent::Kind::Undo; break;
      case 5: e.kind = ReplayEvent::Kind::Redo; break;
      case 6: e.kind = ReplayEvent::Kind::Restart; break;
      case 7:
      case 8: {
        e.kind = ReplayEvent::Kind::Shuffle;
        BoardState drawn = now;
        DailyShuffle(drawn, deal.seed);
        e.order = TilesByPlace(drawn);
        if (op % 10 == 8 && !e.order.empty()) {
          const std::uint8_t how = next();
          if (how % 3 == 0) e.order.pop_back();
          if (how % 3 == 1) std::swap(e.order[how / 3 % e.order.size()], e.order[0]);
          if (how % 3 == 2) e.order = TilesByPlace(now);
        }
        break;
      }
      case 9:
        e.kind = ReplayEvent::Kind::Undo;
        e.timeMs = last - 1 - op / 10;
        time = last;
        break;
    }
    const size_t i = events.size();
    events.push_back(e);
    // The bounds hold for the whole replay, before any event is played.
    if (e.kind == ReplayEvent::Kind::Shuffle && ++shuffles == kMaxReplayShuffles + 1) overBound = i;
    if (refusedAt) continue;
    if (Over(now) || e.timeMs < last || !model.Apply(e)) refusedAt = i;
    last = std::max(last, e.timeMs);
  }
  if (!refusedAt && !Over(model.Position())) refusedAt = events.size();
  if (overBound) refusedAt = overBound;
  if (events.size() > kMaxReplayEvents) refusedAt = kMaxReplayEvents;

  const ReplayVerdict v = CheckReplay(deal, events);
  if (v.cleared() != !refusedAt) std::abort();
  if (refusedAt && v.event != *refusedAt) std::abort();
  if (v.cleared() && (events.empty() || v.finalMs != events.back().timeMs)) std::abort();
  return 0;
}
