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

inline constexpr HelpArrangement kTallHelp{{480, 680},
                                           {{{"HelpTitle", {400, 44}, {0, 296}},
                                             {"HelpRules", {408, 170}, {0, 180}},
                                             {"HelpKeys", {170, 334}, {-128, -82}},
                                             {"HelpActions", {240, 334}, {92, -82}},
                                             {"HelpClose", {408, 26}, {0, -284}}}}};
inline constexpr HelpArrangement kWideHelp{{690, 440},
                                           {{{"HelpTitle", {600, 44}, {0, 180}},
                                             {"HelpRules", {196, 320}, {-223, -6}},
                                             {"HelpKeys", {170, 320}, {-16, -6}},
                                             {"HelpActions", {240, 320}, {201, -6}},
                                             {"HelpClose", {560, 26}, {0, -190}}}}};

}  // namespace jade
