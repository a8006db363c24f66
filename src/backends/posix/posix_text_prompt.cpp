// The desktop has no prompt of its own for the game to use: its panels ask.
#include "services/text_prompt.h"

namespace jade {

bool HasSystemTextPrompt() { return false; }

std::optional<std::string> SystemTextPrompt(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace jade
