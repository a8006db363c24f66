#pragma once
#include <string>
#include <string_view>

#include "engine/frame_task.h"
#include "engine/input.h"
#include "engine/node.h"
#include "ui/ui.h"
#include "ui/ui_scroll.h"

namespace jade {

// The layout picker: a scrolling grid of every layout's thumbnail with its count of finished
// games and a mark on those with a game in progress. A tap stores the layout (and where the list
// stood) and starts a game on it, which resumes the game in progress (or plays the deal number
// typed in).
class ShapesScene : public Component {
 public:
  ShapesScene();

  Image* fade = nullptr;
  ScrollView* scrollRect = nullptr;
  Node* content = nullptr;  // carries the grid; the thumbnails become its children
  Node* backButton = nullptr;
  Node* background = nullptr;
  std::string shapeThumbTemplate;  // template resource path
  int SHAPES_COUNT;
  TaskHandle showCorotine2;
  Orientation orientation = Orientation::Unknown;
  // The kind of deal new games get, and the deal number field: digits typed on the keyboard go
  // in, Backspace takes one back; a tap on the field brings up a phone's on-screen keyboard. A
  // layout picked with a number in the field plays that deal.
  TextLabel* dealKindLabel = nullptr;
  TextLabel* dealEntryLabel = nullptr;

  void OnBack();
  void OnDealKind();
  void OnDealEntry();
  const std::string& typedDeal() const { return typed_; }
  // Back button scale and grid cells for the current orientation.
  void UpdateControllsSize();

  void Awake() override;
  void Start() override;
  void Update() override;
  // Acts only on the back key and on a turn of the screen, and both come as events that wake
  // the frame loop: at rest the screen asks for no frame.
  double QuietUntil() const override { return kNever; }
  void OnDisable() override;

 private:
  void CreateThumbs();
  void OnThumbClickListener(const std::string& name);
  FrameTask ShowBack();
  void ShowDealChoice();
  std::string typed_;
  // Adds the digits of `text` a deal number may take; true when any went in.
  bool TypeDigits(std::string_view text);
  bool entryFocused_ = false;
};

}  // namespace jade
