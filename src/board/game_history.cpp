#include "board/game_history.h"

#include <algorithm>

namespace jade {

void GameHistory::Begin(std::string layout, LayoutPlaces places, const std::array<std::uint8_t, 42>& relabel,
                        std::vector<std::uint16_t> first) {
  layout_ = std::move(places);
  record_ = {};
  record_.layout = std::move(layout);
  record_.fingerprint = layout_.fingerprint;
  record_.relabel = relabel;
  record_.first = std::move(first);
  Shown();
}

void GameHistory::Shown() {
  shown_ = ShownFaces(record_, layout_);
  faces_.clear();
  faces_.reserve(shown_.size());
  for (const std::string& face : shown_) faces_.push_back(FaceOf(face).value_or(0));
}

void GameHistory::Resume(LayoutPlaces places, GameRecord record) {
  layout_ = std::move(places);
  record_ = std::move(record);
  Shown();
  TrimHistory(record_, shown_);  // a file of an older writer may hold more than is kept now
}

void GameHistory::AddEvent(ReplayEvent event) {
  if (!record_.daily || record_.replay.size() >= kMaxReplayEvents) return;
  if (event.kind == ReplayEvent::Kind::Shuffle &&
      std::count_if(record_.replay.begin(), record_.replay.end(),
                    [](const ReplayEvent& e) { return e.kind == ReplayEvent::Kind::Shuffle; }) >=
          static_cast<std::ptrdiff_t>(kMaxReplayShuffles))
    return;
  record_.replay.push_back(std::move(event));
}

void GameHistory::Push(GameStep step) {
  record_.steps.resize(record_.done);
  record_.steps.push_back(std::move(step));
  record_.done = record_.steps.size();
  TrimHistory(record_, shown_);
}

ReplayResult GameHistory::GoTo(size_t done) {
  ReplayResult at = Replay(record_, done, shown_);
  if (at) record_.done = done;
  return at;
}

bool GameHistory::AtDeal() const {
  GamePosition dealt;
  for (std::uint16_t id : record_.first) dealt.board.push_back({id, id});
  return Now().position == dealt;
}

BoardState GameHistory::StateOf(const GamePosition& position) const {
  BoardState out;
  out.places = layout_.places;
  out.faces = faces_;
  out.board = position.board;
  return out;
}

BoardState GameHistory::BoardAt(size_t moves) const {
  if (moves < Dropped() || moves - Dropped() > record_.done) return {};
  const ReplayResult at = Replay(record_, moves - Dropped(), shown_);
  if (!at) return {};
  return StateOf(at.position);
}

}  // namespace jade
