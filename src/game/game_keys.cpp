// The play screen's keys. Each one calls the handler its button calls, so the handlers' own
// guards (time scale 0) hold for keys too; the frame step reaches this only while the game is
// neither over nor behind an advert, and while paused only the pause and help keys act, as only
// they would be reachable with the board dimmed.
#include <string_view>
#include <vector>

#include "game/game_keys.h"
#include "game/game_scene.h"
#include "engine/input.h"

namespace jade {

namespace {

enum class KeyAction { None, Hint, Shuffle, Pause, Fog, ZoomIn, ZoomOut, Undo, Redo, NewDeal, Restart, Help };

// Every key the play screen acts on. A key comes either as a key press (with exactly these
// modifiers; letters also with Shift: Caps Lock, a held Shift) or as a typed character, for those
// whose key differs between layouts ('=' shares its key with '+' where '+' needs Shift). With Ctrl,
// Alt or a system key a letter belongs to someone else unless listed.
struct Binding {
  GameKeyName name;
  Key key = Key::Other;
  unsigned mods = kModNone;
  char typed = 0;
  KeyAction action = KeyAction::None;
};
constexpr Binding kBindings[] = {
    {{"H"}, Key::H, kModNone, 0, KeyAction::Hint},
    {{"S"}, Key::S, kModNone, 0, KeyAction::Shuffle},
    {{"P"}, Key::P, kModNone, 0, KeyAction::Pause},
    {{"Space", "key_space"}, Key::Space, kModNone, 0, KeyAction::Pause},
    {{"F"}, Key::F, kModNone, 0, KeyAction::Fog},
    {{"N"}, Key::N, kModNone, 0, KeyAction::NewDeal},
    {{"R"}, Key::R, kModNone, 0, KeyAction::Restart},
    {{"F1"}, Key::F1, kModNone, 0, KeyAction::Help},
    {{"Ctrl+Z"}, Key::Z, kModCtrl, 0, KeyAction::Undo},
    {{"Ctrl+Y"}, Key::Y, kModCtrl, 0, KeyAction::Redo},
    {{"Ctrl+Shift+Z"}, Key::Z, kModCtrl | kModShift, 0, KeyAction::Redo},
    {{"+"}, Key::Other, kModNone, '+', KeyAction::ZoomIn},
    {{"="}, Key::Other, kModNone, '=', KeyAction::ZoomIn},
    {{"\u2212"}, Key::Other, kModNone, '-', KeyAction::ZoomOut},
    {{"?"}, Key::Other, kModNone, '?', KeyAction::Help},
};

bool IsLetter(Key k) { return k >= Key::A && k <= Key::Z; }

KeyAction ActionOf(const KeyPress& k) {
  for (const Binding& b : kBindings)
    if (!b.typed && b.key == k.key &&
        (k.mods == b.mods || (b.mods == kModNone && k.mods == kModShift && IsLetter(k.key))))
      return b.action;
  return KeyAction::None;
}

KeyAction ActionOf(char c) {
  for (const Binding& b : kBindings)
    if (b.typed && b.typed == c) return b.action;
  return KeyAction::None;
}

}  // namespace

std::vector<GameKeyName> GameKeyNames() {
  std::vector<GameKeyName> names;
  for (const Binding& b : kBindings) names.push_back(b.name);
  // The backend's own: full screen on every screen, and the back key.
  names.push_back({"F11"});
  names.push_back({"Esc", "key_escape"});
  return names;
}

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
