// The play screen's keys. Each one calls the handler its button calls, so the handlers' own
// guards (time scale 0) hold for keys too; the frame step reaches this only while the game is
// neither over nor behind an advert, and while paused only the pause and help keys act, as only
// they would be reachable with the board dimmed.
#include <string_view>

#include "game/game_scene.h"
#include "engine/input.h"

namespace jade {

namespace {

enum class KeyAction { None, Hint, Shuffle, Pause, Fog, ZoomIn, ZoomOut, Undo, Redo, NewDeal, Restart, Help };

// Letters act bare or with Shift (Caps Lock, a held Shift); with Ctrl, Alt or a system key they
// belong to someone else unless listed.
KeyAction ActionOf(const KeyPress& k) {
  const bool bare = k.mods == kModNone || k.mods == kModShift;
  if (k.mods == kModCtrl && k.key == Key::Z) return KeyAction::Undo;
  if ((k.mods == kModCtrl && k.key == Key::Y) || (k.mods == (kModCtrl | kModShift) && k.key == Key::Z))
    return KeyAction::Redo;
  if (!bare) return KeyAction::None;
  switch (k.key) {
    case Key::H: return KeyAction::Hint;
    case Key::S: return KeyAction::Shuffle;
    case Key::P: return KeyAction::Pause;
    case Key::Space: return k.mods == kModNone ? KeyAction::Pause : KeyAction::None;
    case Key::F: return KeyAction::Fog;
    case Key::N: return KeyAction::NewDeal;
    case Key::R: return KeyAction::Restart;
    case Key::F1: return k.mods == kModNone ? KeyAction::Help : KeyAction::None;
    default: return KeyAction::None;
  }
}

// Characters whose key differs between layouts. '=' shares its key with '+' where '+' needs
// Shift.
KeyAction ActionOf(char c) {
  switch (c) {
    case '+':
    case '=': return KeyAction::ZoomIn;
    case '-': return KeyAction::ZoomOut;
    case '?': return KeyAction::Help;
    default: return KeyAction::None;
  }
}

}  // namespace

void GameScene::HandleKeys() {
  const std::vector<KeyPress>& keys = Input::keysDown();
  const std::string& text = Input::textInput();
  if (keys.empty() && text.empty()) return;

  std::vector<KeyAction> actions;
  for (const KeyPress& k : keys) actions.push_back(ActionOf(k));
  for (char c : text) actions.push_back(ActionOf(c));

  for (size_t i = 0; i < actions.size(); ++i) {
    // The question N or R opened takes the frame's further keys as its answer.
    if (confirmShown()) {
      if (i < keys.size()) ConfirmKey(keys[i]);
      continue;
    }
    const KeyAction a = actions[i];
    if (a == KeyAction::None) continue;
    // The sound panel holds the board until it is closed by a press; a pause lets the pause and
    // help keys through. Read anew each time: a key may have just paused the game.
    if (soundPanelOpened) return;
    if (pause && a != KeyAction::Pause && a != KeyAction::Help) continue;
    switch (a) {
      case KeyAction::Hint: OnHint(); break;
      case KeyAction::Shuffle: OnShuffle(); break;
      case KeyAction::Pause: OnPause(); break;
      case KeyAction::Fog: OnFogging(); break;
      case KeyAction::ZoomIn: OnZoomIn(); break;
      case KeyAction::ZoomOut: OnZooOut(); break;
      case KeyAction::Undo: OnUndo(); break;
      case KeyAction::Redo: OnRedo(); break;
      case KeyAction::NewDeal: AskNewDeal(); break;
      case KeyAction::Restart: AskRestart(); break;
      case KeyAction::Help: OnHelp(); break;
      case KeyAction::None: break;
    }
    // The help card takes the rest of the frame's input.
    if (helpOpen) return;
  }
}

}  // namespace jade
