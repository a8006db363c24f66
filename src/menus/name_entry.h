#pragma once
// The panel that asks for the name the daily best-times board shows: the name as typed so far
// with a caret, OK and Cancel. Typed text comes through the engine's text input (the keyboard's
// layout applied); Backspace takes back the last character, Enter keeps the name, Escape and the
// back key cancel (through a back layer the builder gives it). Where the platform has a prompt of
// its own (a browser, a phone's keyboard), Open asks with that instead and the panel never shows.
#include <functional>
#include <string>

#include "engine/node.h"

namespace jade {

class TextLabel;

class NameEntry : public Component {
 public:
  Node* panel = nullptr;       // shown while asking
  TextLabel* field = nullptr;  // the name being typed
  // Called with the name kept (a valid one, see CleanDisplayName) after OK or Enter.
  std::function<void(const std::string&)> onKept;

  void Open();
  bool open() const { return open_; }
  // OK: keeps the typed name when it is a valid one (else the panel stays, saying nothing new).
  void Confirm();
  void Cancel();

  void Update() override;
  double QuietUntil() const override { return kNever; }  // keys and text come as events

  // The typed text after one frame's input: `typed` appended (control characters dropped, at
  // most kMaxDisplayNameChars characters in all), then one character taken back per backspace.
  static std::string Edit(std::string text, const std::string& typed, int backspaces);

 private:
  void Show();
  std::string text_;
  bool open_ = false;
};

}  // namespace jade
