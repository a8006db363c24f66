#pragma once
#include <vector>

namespace jade {

// A key the play screen knows, as the help card names it: `text`, or the string `stringId` in the
// player's language where the key's name is a word (Space, Esc).
struct GameKeyName {
  const char* text;
  const char* stringId = nullptr;
};

// Every key the play screen acts on, those of its key handler and those the backend handles for
// every screen (full screen, back); the help card lists each.
std::vector<GameKeyName> GameKeyNames();

}  // namespace jade
