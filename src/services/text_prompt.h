#pragma once
// The platform's own prompt for a line of text, where it has one: in a browser the page's prompt,
// which brings up a phone's keyboard where a canvas cannot. Elsewhere the game asks with a panel
// of its own, typed into through the engine's text input.
#include <optional>
#include <string>
#include <string_view>

namespace jade {

bool HasSystemTextPrompt();
// The text the player gave, or none when they cancelled (or there is no prompt).
std::optional<std::string> SystemTextPrompt(std::string_view question, std::string_view initial);

}  // namespace jade
