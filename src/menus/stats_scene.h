#pragma once
#include <string>

#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/node.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

namespace jade {

// The player's results: the days in a row with a cleared game (and the daily deal's own), then a
// scrolling list of every layout with its games played and cleared and its five best times, each
// with its day. It only reads; the back button and the back key return to the main menu.
class StatsScene : public Component {
 public:
  StatsScene();

  Image* fade = nullptr;
  ScrollView* scrollRect = nullptr;
  Node* content = nullptr;  // carries the grid; a row per layout becomes its child
  Node* backButton = nullptr;
  Node* background = nullptr;
  std::string rowTemplate;  // template resource path
  int SHAPES_COUNT;
  TaskHandle showCorotine;
  Orientation orientation = Orientation::Unknown;

  void OnBack();
  // The rows' cells and the back button's scale for the current orientation.
  void UpdateControllsSize();

  void Awake() override;
  void Start() override;
  void Update() override;
  double QuietUntil() const override { return kNever; }

  // The row of layout `number` once the screen has started (none before).
  Node* Row(int number) const;

 private:
  void ShowSummary();
  void CreateRows();
  FrameTask ShowBack();
};

}  // namespace jade
