#pragma once
#include <array>
#include <string>

#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

class NameEntry;

// The main menu: three thumbnails that open the layout, tile-set and theme pickers. Its start-up
// also does the app-wide work no other screen repeats: the string table and the stored volumes.
class MainScene : public Component {
 public:
  MainScene();

  Image* fade = nullptr;
  Node* background = nullptr;
  // Play, tile sets, themes; each with a UI rectangle and a button calling OnThumb(index).
  std::array<Node*, 3> thumbs{};
  std::array<std::string, 3> scenes;
  // The daily deal under the row: today's, and beside it yesterday's while it is in progress
  // (it may still be finished for its own date). Each has a button calling OnDaily.
  Node* daily = nullptr;
  Node* dailyYesterday = nullptr;
  // Over today's entry while a best-times board is set: the name it shows; OnName asks for
  // another through the name panel.
  Node* dailyName = nullptr;
  NameEntry* nameEntry = nullptr;
  // The statistics, beside the daily deal's entries on the bottom line; a button calling OnStats.
  Node* stats = nullptr;
  TaskHandle showCorotine;
  Orientation orientation = Orientation::Unknown;

  void OnThumb(int i);
  // Plays today's daily deal, or yesterday's.
  void OnDaily(bool yesterday);
  void OnName();
  void OnStats();

  void Awake() override;
  void Start() override;
  void Update() override;
  // Acts only on the back key and on a turn of the screen, and both come as events that wake
  // the frame loop: at rest the screen asks for no frame.
  double QuietUntil() const override { return kNever; }

 private:
  FrameTask Show();
  void PlaceThumbs(float y);
  void ShowDaily();
  void ShowName();
  // The bottom line: today's daily deal, yesterday's when offered, the statistics.
  void PlaceEntries();
};

}  // namespace jade
