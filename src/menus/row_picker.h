#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/node.h"
#include "ui/ui.h"

namespace jade {

// What the tile-set and theme pickers share: a row of thumbnails that drops in, a frame on the
// chosen one, a back button that slides up, and the back transition to the main menu. The two
// differ in their number of thumbnails, the key they store, the intro's pace and what a pick does.
class RowPicker : public Component {
 public:
  Image* fade = nullptr;
  Node* border = nullptr;  // the selection frame: always a child of the selected thumbnail
  Node* backButton = nullptr;
  Node* background = nullptr;
  // Index = the number stored for that choice; each has a UI rectangle and a button calling
  // OnThumb(index).
  std::vector<Node*> thumbs;
  TaskHandle showCorotine1;
  TaskHandle showCorotine2;
  Orientation orientation = Orientation::Unknown;

  virtual void OnThumb(int i) = 0;
  void OnBack();

  void Awake() override;
  void Start() override;
  void Update() override;
  // Acts only on the back key and on a turn of the screen, and both come as events that wake
  // the frame loop: at rest the screen asks for no frame.
  double QuietUntil() const override { return kNever; }

 protected:
  RowPicker(int slots, float dropDuration, float dropGap);
  // The preference key of the choice (an int, 0 when never stored).
  virtual std::string_view choiceKey() const = 0;
  void UpdateControllsSize();
  // Moves the frame onto thumbnail i and makes it that thumbnail's child; a number without a
  // thumbnail hides the frame.
  void MoveBorderTo(int i);
  bool IsThumb(int i) const { return i >= 0 && i < static_cast<int>(thumbs.size()) && thumbs[static_cast<size_t>(i)]; }
  RectTransform* ThumbRect(int i) const;

 private:
  FrameTask Show();
  FrameTask ShowBack();
  void PlaceThumbs(float y);

  float dropDuration_;
  float dropGap_;
};

}  // namespace jade
