#pragma once
#include <array>
#include <string_view>

#include "engine/math.h"

namespace jade {

// The help card's two arrangements, in window pixels at scale 1 (the card is scaled to the
// window): tall, the title over the rules over the keys beside what they do; and wide, for a
// window too short for the tall card at a readable size, the rules beside the keys.
struct HelpPlace {
  std::string_view name;  // of the card's child
  Vec2 size, at;          // its size and its centre's offset from the card's centre
};
struct HelpArrangement {
  Vec2 size;
  std::array<HelpPlace, 5> places;
};

inline constexpr HelpArrangement kTallHelp{{480, 740},
                                           {{{"HelpTitle", {400, 44}, {0, 326}},
                                             {"HelpRules", {408, 170}, {0, 210}},
                                             {"HelpKeys", {170, 394}, {-128, -80}},
                                             {"HelpActions", {240, 394}, {92, -80}},
                                             {"HelpClose", {408, 26}, {0, -314}}}}};
inline constexpr HelpArrangement kWideHelp{{690, 500},
                                           {{{"HelpTitle", {600, 44}, {0, 210}},
                                             {"HelpRules", {196, 380}, {-223, -6}},
                                             {"HelpKeys", {170, 380}, {-16, -6}},
                                             {"HelpActions", {240, 380}, {201, -6}},
                                             {"HelpClose", {560, 26}, {0, -220}}}}};

}  // namespace jade
