#include "faces.h"

namespace tileart {

const std::vector<Face>& AllFaces() {
  static const std::vector<Face> faces = [] {
    std::vector<Face> list;
    const auto add = [&list](const char* prefix, Suit suit, int count) {
      for (int n = 1; n <= count; ++n) {
        list.push_back({std::string(prefix) + "_" + std::to_string(n), suit, n});
      }
    };
    add("bamboo", Suit::Bamboo, 9);
    add("dot", Suit::Dot, 9);
    add("simbol", Suit::Character, 9);
    add("wind", Suit::Wind, 4);
    add("dragon", Suit::Dragon, 3);
    add("flower", Suit::Flower, 4);
    add("season", Suit::Season, 4);
    return list;
  }();
  return faces;
}

std::string IndexLabel(const Face& face) {
  switch (face.suit) {
    case Suit::Wind: return std::string(1, "ESWN"[face.number - 1]);
    case Suit::Dragon: {
      static const char* const colours[] = {"R", "G", "Wh"};
      return colours[face.number - 1];
    }
    case Suit::Bamboo: return std::to_string(face.number) + "B";
    case Suit::Dot: return std::to_string(face.number) + "D";
    case Suit::Character: return std::to_string(face.number) + "C";
    case Suit::Flower: return std::to_string(face.number) + "F";
    case Suit::Season: return std::to_string(face.number) + "S";
  }
  return {};
}

}  // namespace tileart
