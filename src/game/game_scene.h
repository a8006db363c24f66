#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "board/daily_deal.h"
#include "board/free_rule.h"
#include "board/game_record.h"
#include "board/replay_check.h"
#include "game/tile.h"
#include "engine/camera.h"
#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "ui/ui.h"

namespace jade {

// The play screen's controller. One instance lives on a node of the scene "GameScene" and holds
// the state of one game; its behaviour is spread over one source file per feature.
class GameScene : public Component {
 public:
  GameScene();

  // Nodes and components wired by the scene builder.
  Image* fade = nullptr;
  TextLabel* timerLabel = nullptr;
  Node* soundPanel = nullptr;
  Node* background = nullptr;
  Node* rateDialog = nullptr;
  Node* finishDialog = nullptr;
  Node* pauseLabel = nullptr;
  Node* box = nullptr;
  Node* boxPoint1 = nullptr;
  Node* boxPoint2 = nullptr;
  ParticleSystem* boxParticles = nullptr;
  Node* starsParticles = nullptr;
  Node* finishDialogRibbon = nullptr;
  std::array<TextLabel*, 4> finishDialogLabels{};
  // The question before N or R throws pairs taken off away: its message label
  // ("ConfirmMessageLabel") and buttons ("ButtonConfirmYes", "ButtonConfirmNo", captions on
  // "...Label") are found by name.
  Node* confirmDialog = nullptr;
  // The help card over the dimmed board; its labels are found by name ("HelpTitle", "HelpRules",
  // "HelpKeys", "HelpActions", "HelpClose").
  Node* helpOverlay = nullptr;

  bool finish = false;
  // Set by the scene builder when the attract mode plays this game. The game runs as any other
  // but leaves the player's data alone: no results stored, no advert decision (which counts
  // starts), no rate prompt (which counts them too).
  bool attractMode = false;

  // The daily deal of this date is played (DailyPlay, taken at the start-up); none: the layout
  // stored under "shape". The attract mode never plays one.
  const std::optional<DailyDate>& dailyDate() const { return daily_; }
  // The fresh deal's number being played (board/fresh_deal.h); 0: the layout's own deal or a
  // daily one. Known once the board is dealt.
  std::uint32_t dealNumber() const { return dealNumber_; }
  // A daily game's events so far, as the scores server checks them; empty for other games.
  const std::vector<ReplayEvent>& DailyReplay() const;

  // Engine hooks: start-up, frame step, end step.
  void Start() override;
  void Update() override;
  // At rest the frame step changes only the clock's text, once a whole second has passed.
  double QuietUntil() const override;
  void OnDisable() override;

  // Button and slider handlers.
  void OnHint();
  void OnShuffle();
  void OnZoomIn();
  void OnZooOut();
  void OnFogging();
  void OnMain();
  void OnPause();
  void OnSound();
  void OnSoundSlider();
  void OnMusicSlider();
  void OnContinue();
  void OnReplay();
  void OnRateYes();
  void OnRateNo();
  // Opens the help card, or closes it when it is up.
  void OnHelp();
  bool helpShown() const { return helpOpen; }

  // Moves of this game taken back and done again, a new deal of the layout, and this deal from
  // its first position. A move is a step of the history: a pair removed, a shuffle or a restart;
  // MovesMade counts them and UndoTo takes them back. All apply at once, also while tiles fly:
  // the flights turn towards the new position. Like presses on the board they do nothing while
  // the time scale is 0, while paused, while the rate prompt is up and once the game has ended
  // (a finished game has nothing to undo). A restart is one step, taken back as a whole; a new
  // deal starts a new game (a new load of the scene, as the replay button) with an empty history,
  // and works on the finish dialog too.
  void OnUndo();
  void OnRedo();
  void OnNewDeal();
  // How dark the new deal's fade-out starts.
  static constexpr float kNewDealFadeFrom = 0.35f;
  void OnRestart();
  // The keys N and R: with a pair off the board they ask first (not in the attract mode, which
  // must play on); otherwise, and once confirmed, OnNewDeal and OnRestart.
  void AskNewDeal();
  void AskRestart();
  void OnConfirmYes();
  void OnConfirmNo();
  bool confirmShown() const { return asking_ != Asking::None; }
  // Takes moves back until `moves` are left; nothing when that is further back than the history
  // keeps (the oldest steps of a very long game are dropped, see TrimHistory).
  void UndoTo(size_t moves);
  size_t MovesMade() const;
  // Waits until the saved game's writes and removals so far have reached the disk.
  void FlushSaves();
  // The board after the first `moves` moves; empty when the history does not reach that far.
  BoardState BoardAt(size_t moves) const;
  bool CanUndo() const;
  bool CanRedo() const;

  // Counts every change of the board list: a deal, a pair leaving, a shuffle handing out places,
  // an undo or a redo. Whatever derives from the board compares it with the value it saw last.
  uint64_t boardVersion() const { return boardVersion_; }

  // A press on the board at a world point.
  void OnTouch(Vec3 position);

  // Hint and shuffle.
  void Hint();
  // Board positions of a free pair whose removal keeps the board of this version clearable, as
  // the board's verdict found it: the hint shows that pair rather than the first its search meets.
  void KnowKeepingPair(uint64_t version, std::pair<size_t, size_t> positions);
  void Shuffle();

  // Camera.
  void UpdateCameraSize();
  // Fits the camera to the tiles on the board (a new window: what was taken off no longer counts).
  void CameraAutoSize();
  // The rest places the camera was last fitted to: the whole layout when a game is dealt or taken
  // up again, the tiles then on the board at a later refit. The HUD lays itself out from the same.
  const std::vector<Vec3>& FittedPlaces() const { return fittedPlaces_; }
  Bounds CameraBounds() const;
  // The wheel: zooms by `notches` steps (up zooms in) keeping the world point under `screen`
  // where it is on screen.
  void ZoomAbout(Vec2 screen, float notches);
  FrameTask ZoomAboutTo(Vec2 screen, float endZoom);
  // Moves the view by a drag of `screenDelta` pixels, within the board's bounds.
  void PanBy(Vec2 screenDelta);
  // The camera's place is the scene's own plus the player's pan, which only exists while the
  // view is zoomed in past the fit and never lets the board leave the view.
  void ClampPan();

  // Game time and its text ("m:ss").
  void Timer();
  static std::string TimeText(float seconds);

  // Timed behaviour.
  FrameTask LoadXML();
  FrameTask MoveOnPositions();
  FrameTask FinishCorotine();
  FrameTask HintTileCorotine(TilePtr tile, float sigma);
  FrameTask ShuffleCorotine(bool hintAfter);
  FrameTask ZoomTo(float startZoom, float endZoom);
  FrameTask CollectEffect(TilePtr tile, TilePtr second);
  FrameTask ShakeEffect(TilePtr tile);
  FrameTask Rate();
  void LoadSprites();

  // The board list, read-only (the attract mode and tests read it).
  const TileList& boardTiles() const { return tiles; }
  // The board as a value, the one the rules judge: the tile at position k is boardTiles()[k].
  const BoardState& BoardValue() const { return board_; }
  Vec2 TileSize() const { return tileSize; }

  // Free-tile rules on this board.
  bool IsOpen(const Tile& tile) const;
  static Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles);
  TileList SearchOpenPair() const;
  // All of its work happens in the first step, inside the start call.
  FrameTask Fogging();

  template <class T>
  static std::vector<T> ShuffleList(std::vector<T>& list) {
    return jade::ShuffleList(list);
  }

 private:
  friend class GameSceneTestAccess;

  void IsTilesPair(const TilePtr& second);
  // Stops a hinted tile's sway and puts it back at rest.
  void ClearHintSlot(int slot, bool whiten);
  // Flies a tile's node to a world position; a flight it was on stops first.
  TaskHandle MoveTile(Tile& tile, Vec3 position, float duration);
  void StopMotion(Tile& tile);
  static bool Flying(const Tile& tile) { return tile.motion && !tile.motion.Done(); }
  // Nothing to hint or re-deal: the board is empty or the game has ended.
  bool BoardOver() const { return tiles.empty() || finish; }
  void BoardChanged() { ++boardVersion_; }
  Camera* camera() const;
  Node* FindSceneNode(std::string_view name) const;
  void LeaveTo(const char* scene, float fadeFrom);
  // The things the back key closes before it leaves, by how they lie on each other (game_back.cpp).
  static constexpr int kSoundPanelLayer = 10, kHelpLayer = 20, kConfirmLayer = 30;
  void AddBackLayers();
  // Keys of this frame to the handlers the buttons call (game_keys.cpp).
  void HandleKeys();
  void CloseHelp();
  void FitHelp();
  void SetHelpTexts();
  // Has the card's picture and texts made ready ahead, at rest (Engine::PrepareAtRest).
  void PrepareHelp();
  bool ZoomedIn() const;
  float ZoomOutLimit() const;
  // The size a zoom press by `step` heads for (negative: in).
  float NextZoomTarget(float step) const;
  void StepZoom(float step);
  void FitCamera(std::vector<Vec3> rests);
  // Puts the camera at cameraHome + `want`, brought within the bounds first.
  void SetPan(Vec2 want);
  // A press while zoomed in waits for its release: moved far enough it was a drag that panned,
  // else it is a press on the board where it went down. Returns that board point.
  void TrackDrag();
  void PinchZoom();
  void ReportView();
  std::optional<Vec3> EndPress();

  std::map<std::string, std::string> ChangeTypes() const { return jade::ChangeTypes(); }

  // The game's history and its saved copy (game_history.cpp). The loader begins it with the
  // deal or with the saved game it resumes; the pair removal, the shuffle and the finish report
  // to it.
  struct History;
  std::optional<GameRecord> SavedGameFor(const LayoutPlaces& places) const;
  void BeginHistory(LayoutPlaces places, const TileList& fileOrder,
                    const std::map<std::string, std::string>& relabel, std::vector<Node*> layerNodes,
                    std::optional<GameRecord> saved);
  void RecordPair(const TilePtr& a, const TilePtr& b);
  void RecordShuffle();
  // One event of a daily game's replay, at the game time now.
  void RecordEvent(ReplayEvent::Kind kind);
  void RecordEvent(ReplayEvent event);
  // The saved game's name: the layout's, or the daily deal's.
  std::string GameName() const;
  // The layout to deal, with the daily deal's faces on its tiles when one is played; none (and
  // the reason) when it cannot be had.
  std::optional<LayoutData> LayoutToDeal(std::string& source, std::string& problem);
  // Which deal of the layout to play: a typed number, the game in progress's, or one by the
  // stored kind; 0 is the layout's own.
  std::uint32_t ChooseDeal(const std::string& layout);
  // The deal number beside the timer, and in the finish dialog.
  void ShowDealNumber();
  void FinishDaily();
  void GameOver();
  // A game set aside by a new deal or a restart counts as played once a pair is off its board.
  void CountGivenUp();
  void SaveGame();
  // Starts the collect flights of a removed pair, kept so that an undo can stop them.
  void StartCollect(const TilePtr& a, const TilePtr& b);
  void KeepCollectScale(const Tile& tile, TaskHandle scale);
  // Which box point a tile at tp, removed with one at sp, lands on: -1 the left, 1 the right.
  static float BoxSide(Vec3 tp, Vec3 sp);
  bool HistoryLocked() const;
  // Shows the position after `done` of the steps kept (MovesMade also counts those dropped).
  void GoTo(size_t done);
  void ShowPosition(const GamePosition& target);
  // What worked on the board as it was ends: the selection, the hint, a running shuffle.
  void EndWorkOnTheBoard();
  // The last pair taken off in the box: flying in (a redo) or put there at once.
  void ShowLastPair(const std::array<BoardEntry, 2>& last, bool fliesIn, TileList inTheBox);
  void DropTile(const TilePtr& tile);
  void StopCollect(const Tile& tile);
  bool RenewNode(Tile& tile, Vec3 position);
  void PutInBox(Tile& tile, float side);

  // The one place a move reaches the board: the new value becomes the board, the rules' index is
  // filed from it, and the tile views on it take their places (layer, rest position, drawing
  // order) in `tiles`, in board order. Their flights are the mover's.
  void ApplyBoard(BoardState next);
  // The tile views by tile number, for the boards to come.
  void SetViews(TileList views);
  std::optional<size_t> PositionOf(const Tile& tile) const;
  // A list of tiles of the caller's own becomes the board, each on its own place (tests).
  void AdoptTiles(TileList list);

  TilePtr first;
  TileList tiles;  // the tile views on the board, in board order: board_ shown
  BoardState board_;
  rules::BoardIndex index_;  // board_ filed
  TileList views_;           // by tile number
  std::vector<size_t> positionOf_;  // by tile number: on board_, or kOffBoard
  static constexpr size_t kOffBoard = SIZE_MAX;
  std::map<std::string, SpritePtr> sprites;
  Vec2 tileSize{0.82f, 1.0f};
  TileList collected_tiles;
  Color selectedColor{0.7f, 0.85f, 0.7f, 1};
  Color hintColor{0.7f, 0.85f, 0.7f, 1};
  bool fogging = true;
  bool shuffling = false;
  bool hintAfterShuffle = false;  // a hint found no pair while a shuffle ran: it follows that one
  std::array<TilePtr, 2> hintTiles{};
  std::optional<std::pair<uint64_t, std::pair<size_t, size_t>>> keepingPair_;  // board version, positions
  // The known pair that keeps the board clearable, while it is still this board's; else empty.
  TileList KeepingPair() const;
  float timer = 0;
  bool pause = false;
  bool soundPanelOpened = false;
  float screenWidth = 0;
  TaskHandle zoomCorotine;
  float zoomTarget_ = 0;  // where the running zoom animation heads
  float screenHeight = 0;  // with screenWidth, the window size of the last fit
  uint64_t boardVersion_ = 0;
  std::shared_ptr<History> history_;  // shared: the type is complete in its own file only
  TaskHandle shuffleTask_;  // the running shuffle, which an undo stops

  std::optional<DailyDate> daily_;
  std::uint64_t dailySeed_ = 0;  // the daily deal's seed: its shuffles are drawn from it
  std::uint32_t dealNumber_ = 0;
  bool resumeSaved_ = true;  // false: a typed deal number replaces the layout's game in progress

  bool helpOpen = false;
  enum class Asking { None, NewDeal, Restart };
  Asking asking_ = Asking::None;
  TaskHandle confirmDim_;
  void OpenConfirm(Asking what);
  // Ends the question; the dimming goes unless the answer leaves the screen.
  void CloseConfirm(bool undim);
  // A key while the question is up: Enter or Y confirms, Escape cancels, any other does nothing.
  void ConfirmKey(const KeyPress& k);
  Vec3 cameraHome{};      // where the scene put the camera
  bool cameraHomeSet = false;
  Vec2 pan{};             // the player's offset from cameraHome
  float fittedSize = 0;   // the camera size of the last fit; 0 before the board is dealt
  struct {
    float size = 0;
    Vec2 pan;
  } reportedView_;
  std::vector<Vec3> fittedPlaces_;
  struct Press {
    bool active = false;
    bool dragging = false;
    Vec2 down, last;
    Vec3 world;
  } press_;
};

}  // namespace jade
