#pragma once
#include "menus/row_picker.h"

namespace jade {

// The theme picker: one thumbnail per background theme. A pick is stored and saved at once, and
// this screen's own background changes to it straight away.
class ThemesScene : public RowPicker {
 public:
  ThemesScene();
  void OnThumb(int i) override;

 protected:
  std::string_view choiceKey() const override;
};

}  // namespace jade
