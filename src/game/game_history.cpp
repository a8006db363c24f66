#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "anim/ui_helpers.h"
#include "audio/event_manager.h"
#include "board/game_history.h"
#include "board/daily_deal.h"
#include "game/daily_play.h"
#include "board/saved_game.h"
#include "game/board_tiles.h"
#include "game/game_scene.h"
#include "game/play_stats.h"
#include "services/atomic_file.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/time.h"
#include "text/pref_keys.h"

namespace jade {

namespace {
constexpr float kReturnFlight = 0.35f;  // seconds: an undone tile's way back to its place
constexpr float kBoxScale = 84.0f;      // local scale of a tile settled in the box
constexpr int kBoxLeftOrder = 900, kBoxRightOrder = 901;
}  // namespace

// Everything here is plain bookkeeping on the frame thread, apart from the file writes, which the
// writer does on its own thread one at a time.
struct GameScene::History {
  GameHistory game;
  std::optional<std::filesystem::path> file;  // none: nothing is saved (attract mode)
  bool started = false;  // the board is dealt and its record begun
  bool over = false;     // finished, or left for a new deal: nothing to undo, nothing to save
  bool dealing = false;  // a new deal is on its way
  std::vector<TilePtr> byId;
  std::unordered_map<const Tile*, std::uint16_t> idOf;
  std::vector<Node*> layerNodes;
  struct Collect {
    TaskHandle effect, scale;
  };
  std::unordered_map<const Tile*, Collect> collecting;
  atomic_file::BackgroundWriter writer{"Saved game"};

  std::uint16_t Id(const Tile& t) const { return idOf.at(&t); }
  size_t Dropped() const { return game.Dropped(); }
  const GameRecord& record() const { return game.record(); }
  const LayoutPlaces& layout() const { return game.layout(); }
};

namespace {
// The saved games live in the data folder, beside the preferences.
std::filesystem::path DataFolder() { return Preferences::File().parent_path(); }
}  // namespace

float GameScene::BoxSide(Vec3 tp, Vec3 sp) {
  const Vec3 m = tp + (sp - tp).Normalized() * (Vec3::Distance(tp, sp) * 0.5f);
  float side = tp.x < m.x ? -1.0f : 1.0f;
  if (tp.y == m.y) side = tp.x > m.x ? 1.0f : -1.0f;
  if (tp.x == m.x) side = tp.y > m.y ? -1.0f : 1.0f;
  return side;
}

std::optional<GameRecord> GameScene::SavedGameFor(const LayoutPlaces& places) const {
  // The attract mode plays a deal of its own and leaves the player's game where it is.
  if (attractMode || !resumeSaved_) return std::nullopt;
  return LoadSavedGame(DataFolder(), GameName(), places);
}

std::string GameScene::GameName() const {
  return daily_ ? DailyGameName(*daily_) : Preferences::GetString(PrefKeys::SHAPE, PrefKeys::SHAPE_DEFAULT);
}

const std::vector<ReplayEvent>& GameScene::DailyReplay() const {
  static const std::vector<ReplayEvent> none;
  return history_ && daily_ ? history_->record().replay : none;
}

void GameScene::RecordEvent(ReplayEvent::Kind kind) {
  ReplayEvent event;
  event.kind = kind;
  RecordEvent(std::move(event));
}

void GameScene::RecordEvent(ReplayEvent event) {
  if (!daily_ || !history_) return;
  // The game time: it stands while the game is paused, and goes on from where it stood when a
  // saved game is taken up again.
  event.timeMs = static_cast<std::int64_t>(std::llround(static_cast<double>(timer) * 1000.0));
  history_->game.AddEvent(std::move(event));
}

void GameScene::BeginHistory(LayoutPlaces places, const TileList& fileOrder,
                             const std::map<std::string, std::string>& relabel, std::vector<Node*> layerNodes,
                             std::optional<GameRecord> saved) {
  if (!history_) history_ = std::make_shared<History>();
  History& h = *history_;
  const std::string layout = GameName();
  if (!attractMode) h.file = SavedGameFile(DataFolder(), layout);
  h.layerNodes = std::move(layerNodes);
  h.byId = fileOrder;
  for (size_t i = 0; i < fileOrder.size(); ++i) h.idOf[fileOrder[i].get()] = static_cast<std::uint16_t>(i);
  SetViews(fileOrder);

  if (!saved) {
    for (const TilePtr& t : fileOrder) t->node->SetParent(h.layerNodes[static_cast<size_t>(t->layer)], true);
    BoardState deal = StateOfTiles(fileOrder);
    SortBoardOrder(deal);
    std::vector<std::uint16_t> first;
    for (const BoardEntry& e : deal.board) first.push_back(e.tile);
    h.game.Begin(layout, std::move(places), RelabelIndices(relabel).value_or(std::array<std::uint8_t, 42>{}),
                 std::move(first));
    if (daily_) h.game.MarkDaily();
    h.game.MarkDeal(dealNumber_);
    ApplyBoard(h.game.StateOf(h.game.Now().position));
    h.started = true;
    return;
  }

  // A resumed game: the tiles on the board wait above or below their places, as in every deal,
  // and fly in with the deal-in; the last pair removed lies in the box.
  h.game.Resume(std::move(places), std::move(*saved));
  if (daily_) h.game.MarkDaily();
  ReplayResult at = h.game.Now();
  ApplyBoard(h.game.StateOf(at.position));
  const Bounds view = CameraBounds();
  for (const TilePtr& t : tiles) {
    const Vec3 rest = t->normal_position;
    t->node->SetPosition(rest.y >= 0 ? Vec3(rest.x, view.max.y + 2, 0) : Vec3(rest.x, view.min.y - 2, 0));
    t->node->SetParent(h.layerNodes[static_cast<size_t>(t->layer)], true);
  }
  std::vector<bool> kept(fileOrder.size(), false);
  for (const BoardEntry& e : at.position.board) kept[e.tile] = true;
  if (!at.position.removed.empty() && box) {
    const auto& [a, b] = at.position.removed.back();
    const BoardPlace &pa = h.layout().places[a.place], &pb = h.layout().places[b.place];
    PutInBox(*h.byId[a.tile], BoxSide({pa.x, pa.y, 0}, {pb.x, pb.y, 0}));
    PutInBox(*h.byId[b.tile], BoxSide({pb.x, pb.y, 0}, {pa.x, pa.y, 0}));
    collected_tiles = {h.byId[a.tile], h.byId[b.tile]};
    kept[a.tile] = kept[b.tile] = true;
  }
  for (size_t i = 0; i < fileOrder.size(); ++i)
    if (!kept[i]) fileOrder[i]->node->Destroy();
  timer = h.record().timer;
  fogging = h.record().fogging;
  h.started = true;
  Log::Write("Resumed the saved game on " + h.record().layout + ": " + std::to_string(MovesMade()) + " steps made, " +
             std::to_string(h.record().steps.size() - h.record().done) + " to redo");
}

void GameScene::PutInBox(Tile& tile, float side) {
  Node* point = side > 0 ? boxPoint2 : boxPoint1;
  Node& n = *tile.node;
  n.SetRotation(0);
  n.SetParent(nullptr, true);
  n.SetLocalScale({1, 1, 1});
  n.SetPosition(point ? point->position() : box->position());
  n.SetParent(box, true);
  n.SetLocalScale({kBoxScale, kBoxScale, kBoxScale});
  tile.renderer->sortingOrder = side > 0 ? kBoxRightOrder : kBoxLeftOrder;
  tile.SetColor(Color::White());
}

bool GameScene::RenewNode(Tile& tile, Vec3 position) {
  // The collect flight destroys the nodes of earlier pairs; an undo brings the tile back with a
  // new node of the same template, face and drawing order.
  NodePtr n = node().engine().Instantiate(kTileTemplate, position, 0);
  auto* collider = n ? n->GetComponent<BoxCollider2D>() : nullptr;
  auto* renderer = n ? n->GetComponent<SpriteRenderer>() : nullptr;
  if (!collider || !renderer) {
    if (n) n->Destroy();
    return false;
  }
  if (auto it = sprites.find(tile.type); it != sprites.end()) renderer->sprite = it->second;
  tile.node = std::move(n);
  tile.collider = collider;
  tile.renderer = renderer;
  tile.motion = TaskHandle();
  tile.corotine = TaskHandle();
  return true;
}

void GameScene::StartCollect(const TilePtr& a, const TilePtr& b) {
  TaskHandle ha = StartTask(CollectEffect(a, b));
  TaskHandle hb = StartTask(CollectEffect(b, a));
  if (!history_) return;
  history_->collecting[a.get()].effect = ha;
  history_->collecting[b.get()].effect = hb;
}

void GameScene::KeepCollectScale(const Tile& tile, TaskHandle scale) {
  if (!history_) return;
  if (auto it = history_->collecting.find(&tile); it != history_->collecting.end()) it->second.scale = scale;
}

void GameScene::StopCollect(const Tile& tile) {
  if (!history_) return;
  if (auto it = history_->collecting.find(&tile); it != history_->collecting.end()) {
    if (it->second.effect) tasks().Stop(it->second.effect);
    if (it->second.scale) tasks().Stop(it->second.scale);
    history_->collecting.erase(it);
  }
}

void GameScene::DropTile(const TilePtr& tile) {
  StopCollect(*tile);
  StopMotion(*tile);
  if (tile->node && !tile->node->destroyed()) tile->node->Destroy();
}

void GameScene::RecordPair(const TilePtr& a, const TilePtr& b) {
  if (!history_ || !history_->started || history_->over) return;
  GameStep step;
  step.a = history_->Id(*a);
  step.b = history_->Id(*b);
  ReplayEvent event;
  event.a = step.a;
  event.b = step.b;
  history_->game.Push(std::move(step));
  RecordEvent(std::move(event));
  SaveGame();
}

void GameScene::RecordShuffle() {
  if (!history_ || !history_->started || history_->over) return;
  GameStep step;
  step.kind = GameStep::Kind::Shuffle;
  for (const TilePtr& t : tiles) step.order.push_back(history_->Id(*t));
  history_->game.Push(std::move(step));
  ReplayEvent event;
  event.kind = ReplayEvent::Kind::Shuffle;
  event.order = TilesByPlace(board_);
  RecordEvent(std::move(event));
  SaveGame();
}

void GameScene::GameOver() {
  if (!history_ || history_->over) return;
  history_->over = true;
  if (history_->file) history_->writer.Remove(*history_->file);
}

void GameScene::CountGivenUp() {
  // The attract mode's games are not the player's; a daily deal's results are its own.
  if (attractMode || daily_ || finish || !history_ || !history_->started || history_->over) return;
  if (tiles.size() >= history_->byId.size()) return;  // nothing taken off: a deal looked at, not played
  PlayStats::GivenUp(GameName());
  Preferences::Save();
}

void GameScene::SaveGame() {
  if (!history_) return;
  History& h = *history_;
  // A game in which nothing was done yet has nothing worth resuming.
  if (!h.started || h.over || !h.file || !h.game.Begun()) return;
  h.game.SetTimer(timer, fogging);
  h.writer.Write(*h.file, SerializeRecord(h.game.record()));
}

// The board is frozen while the time scale is 0, while paused (the sound panel too), while the
// rate prompt is up and once the game has ended, as it is for presses on the tiles.
bool GameScene::HistoryLocked() const {
  return Time::timeScale() == 0 || pause || finish || !history_ || !history_->started || history_->over;
}

BoardState GameScene::BoardAt(size_t moves) const {
  if (!history_ || !history_->started || tiles.empty()) return {};
  return history_->game.BoardAt(moves);
}

void GameScene::FlushSaves() {
  if (history_) history_->writer.Flush();
}

size_t GameScene::MovesMade() const { return history_ ? history_->game.MovesMade() : 0; }

bool GameScene::CanUndo() const { return history_ && history_->started && !history_->over && history_->game.CanUndo(); }

bool GameScene::CanRedo() const { return history_ && history_->started && !history_->over && history_->game.CanRedo(); }

void GameScene::OnUndo() {
  if (HistoryLocked()) return;
  EventManager::Sound("touch");
  if (!CanUndo()) return;
  RecordEvent(ReplayEvent::Kind::Undo);
  GoTo(history_->record().done - 1);
}

void GameScene::OnRedo() {
  if (HistoryLocked()) return;
  EventManager::Sound("touch");
  if (!CanRedo()) return;
  RecordEvent(ReplayEvent::Kind::Redo);
  GoTo(history_->record().done + 1);
}

void GameScene::UndoTo(size_t moves) {
  // Moves older than the history keeps are out of reach.
  if (HistoryLocked() || moves >= MovesMade() || moves < history_->Dropped()) return;
  for (size_t k = moves; k < MovesMade(); ++k) RecordEvent(ReplayEvent::Kind::Undo);
  GoTo(moves - history_->Dropped());
}

void GameScene::OnRestart() {
  if (HistoryLocked()) return;
  EventManager::Sound("touch");
  History& h = *history_;
  if (h.game.AtDeal()) return;  // already the first position
  CountGivenUp();
  GameStep step;
  step.kind = GameStep::Kind::Restart;
  h.game.Push(std::move(step));
  RecordEvent(ReplayEvent::Kind::Restart);
  // The clock starts again as at a new start. A daily deal's replay is timed from its first frame
  // and may not go back in time, so its clock runs on.
  if (!daily_) {
    timer = 0;
    if (timerLabel) timerLabel->text = TimeText(timer);
  }
  GoTo(h.record().done);
}

void GameScene::OnNewDeal() {
  // Like the finish dialog's replay, also once the game has ended; not behind the pause or the
  // rate prompt, whose dimming covers the board.
  if (Time::timeScale() == 0 || pause || (rateDialog && rateDialog->activeSelf())) return;
  if (history_ && history_->dealing) return;
  if (daily_) return;  // one deal a day: there is no other to deal
  EventManager::Sound("touch");
  if (history_) {
    // The game is dropped as a whole: the next load deals anew, and nothing of this one is
    // saved any more.
    CountGivenUp();
    history_->dealing = true;
    GameOver();
  }
  if (finishDialog) finishDialog->SetActive(false);
  // The fade starts part-dark, so the frame after the key already shows the answer; from 0 its
  // first steps are too faint to see, and the key seems to be ignored for several frames.
  LeaveTo("GameScene", std::max(fade ? fade->color.a : 0.0f, kNewDealFadeFrom));
}

void GameScene::AskNewDeal() {
  // Where the new deal would not come (a pause, the rate prompt, a daily deal, one on its way)
  // there is nothing to ask either.
  const bool wouldDeal = Time::timeScale() != 0 && !pause && !(rateDialog && rateDialog->activeSelf()) &&
                         !(history_ && history_->dealing) && !daily_;
  if (!wouldDeal || attractMode || tiles.size() == views_.size()) return OnNewDeal();
  OpenConfirm(Asking::NewDeal);
}

void GameScene::AskRestart() {
  if (HistoryLocked() || history_->game.AtDeal() || attractMode || tiles.size() == views_.size())
    return OnRestart();
  OpenConfirm(Asking::Restart);
}

// `done`: of the steps kept.
void GameScene::GoTo(size_t done) {
  ReplayResult at = history_->game.GoTo(done);
  if (!at) {  // every step was checked when it was made or read
    Log::Write("History: " + at.error);
    return;
  }
  ShowPosition(at.position);
  SaveGame();
}

void GameScene::EndWorkOnTheBoard() {
  if (first) {
    first->SetColor(Color::White());
    first.reset();
  }
  for (int slot = 0; slot < 2; ++slot) ClearHintSlot(slot, true);
  if (shuffling) {
    if (shuffleTask_) tasks().Stop(shuffleTask_);
    shuffling = false;
    hintAfterShuffle = false;
  }
}

void GameScene::ShowPosition(const GamePosition& target) {
  History& h = *history_;
  EndWorkOnTheBoard();

  const size_t n = h.byId.size();
  std::vector<bool> onBoard(n, false), inBox(n, false), wasOnBoard(n, false);
  for (const BoardEntry& e : target.board) onBoard[e.tile] = true;
  const std::array<BoardEntry, 2>* last = target.removed.empty() ? nullptr : &target.removed.back();
  if (last) inBox[(*last)[0].tile] = inBox[(*last)[1].tile] = true;
  for (const TilePtr& t : tiles) wasOnBoard[h.Id(*t)] = true;
  // A pair taken off again (a redo) flies into the box as a removed pair does; the box keeps
  // showing the pair before it until it lands.
  const bool pairFliesIn = last && wasOnBoard[(*last)[0].tile];

  // The views that leave: those neither on the new board nor in the box.
  TileList inTheBox;
  for (const TilePtr& t : collected_tiles) {
    const std::uint16_t id = h.Id(*t);
    if (onBoard[id]) continue;
    if (inBox[id] || (pairFliesIn && inTheBox.size() < 2 && !t->node->destroyed())) {
      inTheBox.push_back(t);
      continue;
    }
    DropTile(t);
  }
  for (const TilePtr& t : tiles)
    if (!onBoard[h.Id(*t)] && !inBox[h.Id(*t)]) DropTile(t);

  // The tiles coming back from the box, where their nodes had already gone, get new ones.
  GamePosition shown = target;
  std::erase_if(shown.board, [&](const BoardEntry& e) {
    Tile& t = *h.byId[e.tile];
    StopCollect(t);
    if (t.node && !t.node->destroyed()) return false;
    Node* from = boxPoint1 ? boxPoint1 : box;
    return !RenewNode(t, from ? from->position() : h.layout().places[e.place].rest());
  });
  ApplyBoard(h.game.StateOf(shown));
  // The views on the board fly to their places from wherever they are.
  for (const TilePtr& t : tiles) {
    Node* layerNode = h.layerNodes[static_cast<size_t>(t->layer)];
    if (t->node->parent() != layerNode) t->node->SetParent(layerNode, true);
    t->SetColor(Color::White());
    // Full size at once: a tile on the board is drawn at its place's size.
    t->node->SetLocalScale({1, 1, 1});
    if (t->node->position() != t->normal_position || Flying(*t)) MoveTile(*t, t->normal_position, kReturnFlight);
  }
  if (last)
    ShowLastPair(*last, pairFliesIn, std::move(inTheBox));
  else
    collected_tiles.clear();
  StartTask(Fogging());
}

void GameScene::ShowLastPair(const std::array<BoardEntry, 2>& last, bool fliesIn, TileList inTheBox) {
  History& h = *history_;
  const TilePtr& a = h.byId[last[0].tile];
  const TilePtr& b = h.byId[last[1].tile];
  if (fliesIn) {
    a->SetColor(Color::White());
    b->SetColor(Color::White());
    inTheBox.push_back(a);
    inTheBox.push_back(b);
    collected_tiles = std::move(inTheBox);
    StartCollect(a, b);
    return;
  }
  const Vec3 ra = h.layout().places[last[0].place].rest(), rb = h.layout().places[last[1].place].rest();
  for (const auto& [t, side] : {std::pair{a, BoxSide(ra, rb)}, std::pair{b, BoxSide(rb, ra)}}) {
    if (std::find(inTheBox.begin(), inTheBox.end(), t) != inTheBox.end()) continue;  // there or on its way
    if (!box || !RenewNode(*t, box->position())) continue;
    PutInBox(*t, side);
    inTheBox.push_back(t);
  }
  collected_tiles = std::move(inTheBox);
}

}  // namespace jade
