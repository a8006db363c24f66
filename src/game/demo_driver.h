#pragma once
#include <optional>

#include "game/tile.h"
#include "engine/math.h"
#include "engine/node.h"

namespace jade {

class GameScene;

// The attract mode: plays the board by itself at a human pace, through the same pointer path as
// a player's presses. Each move asks the board for a removable pair (the search the hint uses)
// and presses its two tiles one after the other; a board without one gets a press on the hint
// button, which shuffles. The play screen keeps the player's results and counters out of its
// games and so shows it no rate prompt; one that came anyway would get "not now". Once the
// finish dialog is on screen it logs so. When the app started straight on the play screen it
// then waits a moment and asks the app to quit; a game reached through the menus leaves the
// dialog up, so whoever drives the menus can carry on from it.
//
// JADE_DEMO_PACE=SECONDS replaces the human pace with a fixed one (scripted runs go faster).
class DemoDriver : public Component {
 public:
  GameScene* game = nullptr;
  Node* hintButton = nullptr;
  Node* rateNoButton = nullptr;
  // Seconds of game time the finish dialog stays up before the quit request.
  float quitDelay = 1.5f;
  // Seconds between presses instead of the human pace; 0 = the human pace.
  float fixedPace = 0;

  void Awake() override;
  void Update() override;

  // Presses made so far, tiles and buttons.
  int presses() const { return presses_; }

  // A world point that presses `tile`: inside its box and outside the box of every tile before
  // it in board order (a press takes the first tile in board order whose box holds the point).
  // None when every probe is covered.
  static std::optional<Vec3> PressPoint(const Tile& tile, const TileList& board);

 private:
  bool BoardAtRest() const;
  void Press(Vec2 screen);
  bool PressTile(const Tile& tile);
  bool PressNode(Node* n);
  // Active, placed on the screen and done popping in.
  bool Showing(const Node* dialog) const;
  // 0.5 to 0.7 seconds, varied so the rhythm does not look mechanical, unless fixedPace is set.
  float Pace() const;

  TilePtr pending_;  // the second tile of the pair being taken
  double nextAt_ = 0;
  double finishShownAt_ = -1;
  double rateShownAt_ = -1;
  bool quitAsked_ = false;
  bool quitWhenDone_ = true;
  int presses_ = 0;
};

}  // namespace jade
