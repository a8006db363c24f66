#pragma once
#include "menus/row_picker.h"

namespace jade {

// The theme picker: one thumbnail per background theme. A pick is stored and saved at once, and
// this screen's own background changes to it straight away (in the web build, once the theme
// has been fetched).
class ThemesScene : public RowPicker {
 public:
  ThemesScene();
  void OnThumb(int i) override;

 protected:
  std::string_view choiceKey() const override;

 private:
  FrameTask ShowTheme(int i);
  TaskHandle showTheme_;
};

}  // namespace jade
