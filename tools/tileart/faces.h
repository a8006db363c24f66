#pragma once
// The 42 tile faces, named as the game's sprite groups name them.
#include <string>
#include <vector>

namespace tileart {

enum class Suit { Bamboo, Dot, Character, Wind, Dragon, Flower, Season };

struct Face {
  std::string name;  // "bamboo_3", also the PNG's file name
  Suit suit;
  int number;  // 1..9 for suits, 1..4 winds (E S W N), 1..3 dragons (red, green, white), 1..4 bonus tiles
};

const std::vector<Face>& AllFaces();
// The corner index a player reads without knowing the glyphs, one of its own for every face: the
// number and the suit's initial for the numbered faces ("7B" bamboo, "7D" dot, "7C" character,
// "2F" flower, "2S" season), the wind's initial (E S W N), the dragon's colour (R, G, "Wh": white
// is not West).
std::string IndexLabel(const Face& face);

}  // namespace tileart
