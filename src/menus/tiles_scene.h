#pragma once
#include "menus/row_picker.h"

namespace jade {

// The tile-set picker: one thumbnail per tile set. A pick is stored and saved at once (the next
// game loads "Sprites/Tileset" + number) and the player stays on the screen.
class TilesScene : public RowPicker {
 public:
  TilesScene();
  void OnThumb(int i) override;

 protected:
  std::string_view choiceKey() const override;
};

}  // namespace jade
