#include "menus/name_entry.h"

#include "engine/input.h"
#include "engine/log.h"
#include "services/player_identity.h"
#include "services/preferences.h"
#include "services/text_prompt.h"
#include "text/pref_keys.h"
#include "text/strings.h"
#include "ui/ui.h"

namespace jade {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t CharCount(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += IsContinuation(c) ? 0 : 1;
  return n;
}

}  // namespace

std::string NameEntry::Edit(std::string text, const std::string& typed, int backspaces) {
  // Whole characters of the typed text, in order, while the name has room.
  for (std::size_t i = 0; i < typed.size();) {
    std::size_t len = 1;
    while (i + len < typed.size() && IsContinuation(static_cast<unsigned char>(typed[i + len]))) ++len;
    const auto first = static_cast<unsigned char>(typed[i]);
    const bool control = first < 0x20 || first == 0x7F;
    if (!control && CharCount(text) < kMaxDisplayNameChars) text.append(typed, i, len);
    i += len;
  }
  for (int k = 0; k < backspaces && !text.empty(); ++k) {
    std::size_t at = text.size() - 1;
    while (at > 0 && IsContinuation(static_cast<unsigned char>(text[at]))) --at;
    text.erase(at);
  }
  return text;
}

void NameEntry::Open() {
  if (HasSystemTextPrompt()) {
    const auto answer = SystemTextPrompt(Strings::Get("name_title"), DisplayName());
    if (!answer) return;
    if (const auto name = CleanDisplayName(*answer); name && SetDisplayName(*name)) {
      Preferences::Save();
      Log::Write("Name entry: kept");
      if (onKept) onKept(*name);
    } else {
      Log::Write("Name entry: refused");
    }
    return;
  }
  // A name never chosen starts empty: the default is there to be replaced, not added to.
  text_ = Preferences::HasKey(PrefKeys::DISPLAY_NAME) ? DisplayName() : std::string();
  open_ = true;
  if (panel) panel->SetActive(true);
  Show();
  Log::Write("Name entry: open");
}

void NameEntry::Confirm() {
  if (!open_) return;
  const auto name = CleanDisplayName(text_);
  if (!name || !SetDisplayName(*name)) {
    Log::Write("Name entry: refused");
    return;
  }
  Preferences::Save();  // kept at once, as every choice on the menus is
  open_ = false;
  if (panel) panel->SetActive(false);
  Log::Write("Name entry: kept");
  if (onKept) onKept(*name);
}

void NameEntry::Cancel() {
  if (!open_) return;
  open_ = false;
  if (panel) panel->SetActive(false);
  Log::Write("Name entry: cancelled");
}

void NameEntry::Show() {
  // The caret stands still: a blinking one would keep the screen from resting.
  if (field) field->text = text_ + "_";
}

void NameEntry::Update() {
  if (!open_) return;  // Escape and the back key reach it as its back layer (the menu's builder)
  int backspaces = 0;
  for (const KeyPress& k : Input::keysDown())
    if (k.key == Key::Backspace) ++backspaces;
  const std::string edited = Edit(text_, Input::textInput(), backspaces);
  if (edited != text_) {
    text_ = edited;
    Show();
  }
  if (Input::GetKeyDown(Key::Enter)) Confirm();
}

}  // namespace jade
