/*
 * Fills one table of colours and measures per look and hands the tables out by set number. Each
 * builder starts from a value-initialised TileStyle and assigns its fields one by one, so a field
 * added to the struct keeps its default until all three builders set it. StyleForSet returns
 * references into one shared array, so callers neither copy nor own a style.
 */
#include "tile_style.h"

#include <array>
#include <stdexcept>

namespace tileart {

namespace {

TileStyle Classic() {
  TileStyle s{};
  s.faceTop = Hex(0xFBF5E2);
  s.faceBottom = Hex(0xEFE2BF);
  s.faceRim = Hex(0xCDB98A);
  s.faceRimWidth = 1.5;
  s.slabNear = Hex(0xE3D1A5);
  s.slabFar = Hex(0x2E7052);
  // PaintSlab gives a layer slabFar once its depth exceeds this: with kSlab at 12, layers 1 to 4
  // are ivory and 5 to 12 green.
  s.slabNearDepth = 4;
  s.slabLine = Hex(0x1C4A35);
  s.cornerRadius = 16;
  s.geometric = false;
  s.shaded = true;
  s.outline = Hex(0x000000);
  s.outlineWidth = 0;
  s.cjkWeight = 2.6;
  s.ink = Hex(0x1E1A17);
  s.paper = Hex(0xF8F0DA);
  s.green = Hex(0x1E7A3E);
  s.red = Hex(0xB8262B);
  s.blue = Hex(0x1E4C9A);
  s.gold = Hex(0xD99A1E);
  s.pink = Hex(0xD4587E);
  s.purple = Hex(0x7A3E9D);
  s.brown = Hex(0x6B4226);
  s.sky = Hex(0x3C8DC8);
  s.leaf = Hex(0x3F8A36);
  s.indexSize = 44;
  s.stripHeight = 40;
  s.indexColour = Hex(0x7A1E1E);
  return s;
}

TileStyle Modern() {
  TileStyle s{};
  s.faceTop = Hex(0xFFFFFF);
  s.faceBottom = Hex(0xFFFFFF);
  s.faceRim = Hex(0xD5DCE4);
  s.faceRimWidth = 2;
  s.slabNear = Hex(0xE4E9EF);
  s.slabFar = Hex(0x2B8A8A);
  s.slabNearDepth = 3;
  s.slabLine = Hex(0x1D6464);
  s.cornerRadius = 20;
  s.geometric = true;
  s.shaded = false;
  s.outline = Hex(0x000000);
  s.outlineWidth = 0;
  s.cjkWeight = 3.4;
  s.ink = Hex(0x1F2A3A);
  s.paper = Hex(0xFFFFFF);
  s.green = Hex(0x1FA55B);
  s.red = Hex(0xE5383B);
  s.blue = Hex(0x2F6FE0);
  s.gold = Hex(0xF5A623);
  s.pink = Hex(0xF2668B);
  s.purple = Hex(0x8E5BD8);
  s.brown = Hex(0x8A5A3B);
  s.sky = Hex(0x38B2E8);
  s.leaf = Hex(0x34B36A);
  s.indexSize = 44;
  s.stripHeight = 40;
  s.indexColour = Hex(0x1F2A3A);
  return s;
}

// Black, blue and orange stay apart for deuteranopia and protanopia; every shape gets a dark
// contour so it also stands on its own in grey.
TileStyle HighContrast() {
  TileStyle s{};
  s.faceTop = Hex(0xFFFFFF);
  s.faceBottom = Hex(0xFFFFFF);
  s.faceRim = Hex(0x000000);
  // PaintFace insets the rim path by half this width, so the 4 px line stays inside the face and
  // its path radius becomes 14 - 2 = 12.
  s.faceRimWidth = 4;
  s.slabNear = Hex(0xA8A8A8);
  s.slabFar = Hex(0x3A3A3A);
  s.slabNearDepth = 3;
  s.slabLine = Hex(0x000000);
  s.cornerRadius = 14;
  s.geometric = true;
  s.shaded = false;
  s.outline = Hex(0x000000);
  s.outlineWidth = 3;
  s.cjkWeight = 3.6;
  s.ink = Hex(0x000000);
  s.paper = Hex(0xFFFFFF);
  // Roles share hues here: green, purple and leaf are one blue, red and pink one orange. A motif
  // cannot rely on colour alone to separate them.
  s.green = Hex(0x0066CC);   // blue
  s.red = Hex(0xF07800);     // orange
  s.blue = Hex(0x000000);    // black
  s.gold = Hex(0xFFC20A);
  s.pink = Hex(0xF07800);
  s.purple = Hex(0x0066CC);
  s.brown = Hex(0x000000);
  s.sky = Hex(0x5EB8F0);
  s.leaf = Hex(0x0066CC);
  s.indexSize = 52;
  s.stripHeight = 46;
  s.indexColour = Hex(0x000000);
  return s;
}

}  // namespace

const TileStyle& StyleForSet(int set) {
  // The position in this list is the set number, so reordering it changes which look a number
  // selects.
  static const std::array<TileStyle, kSetCount> styles = {Classic(), Modern(), HighContrast()};
  if (set < 0 || set >= kSetCount) throw std::out_of_range("no such tile set");
  return styles[static_cast<size_t>(set)];
}

}  // namespace tileart
