#include "motifs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tileart {

namespace {

constexpr Font kLatin{"DejaVu Sans", true};
constexpr Font kCjk{"WenQuanYi Micro Hei", false};

// Cairo's y axis points down, so growing angles turn clockwise on screen: 0 points right, 90 down
// and -90 up.
double Rad(double degrees) { return degrees * M_PI / 180.0; }

void Fill(cairo_t* cr, const TileStyle& s, Colour c) {
  FillOutlined(cr, c, s.outline, s.outlineWidth);
}

// Stroked lines get a slightly thinner outline than filled shapes: an outlineWidth of 5 becomes 4
// here.
void Stroke(cairo_t* cr, const TileStyle& s, Colour c, double width) {
  StrokeOutlined(cr, c, width, s.outline, s.outlineWidth * 0.8);
}

// A CJK glyph thickened by a stroke of its own colour (the only CJK font has one weight).
void DrawCjk(cairo_t* cr, const TileStyle& s, const std::string& text, double cx, double cy,
             double size, Colour colour) {
  // One path serves all the passes below: the "preserve" calls keep it, and the last stroke
  // consumes it.
  CentredTextPath(cr, kCjk, size, text, cx, cy);
  if (s.outlineWidth > 0) {
    SetSource(cr, s.outline);
    // A stroke is centred on the glyph's edge, so only half of it lies outside. With cjkWeight 2
    // and outlineWidth 3 the line is 8 wide and reaches 4 out; the coloured stroke then covers 1
    // of that, which leaves 3 of outline.
    cairo_set_line_width(cr, s.cjkWeight + 2 * s.outlineWidth);
    cairo_stroke_preserve(cr);
  }
  SetSource(cr, colour);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, s.cjkWeight);
  cairo_stroke(cr);
}

void DrawCjkFitted(cairo_t* cr, const TileStyle& s, const std::string& text, Box box,
                   double maxSize, Colour colour) {
  // The box handed to FitSize is smaller by cjkWeight both ways, because the thickening stroke in
  // DrawCjk adds half of that on each side of the glyph.
  const double size = FitSize(cr, kCjk, maxSize, text, box.w - s.cjkWeight, box.h - s.cjkWeight);
  DrawCjk(cr, s, text, box.Cx(), box.Cy(), size, colour);
}

// ---- bamboo ---------------------------------------------------------------------------------

void DrawStick(cairo_t* cr, const TileStyle& s, double cx, double cy, double length, double width,
               double angle, Colour c) {
  // From here on the stick lies in its own frame, centred on the origin with its length along y,
  // so a quarter turn lays it flat.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  const double hw = width / 2;
  const double hl = length / 2;
  if (s.geometric) {
    // One flat body with a darker joint band: the stick must read as one unit, or counts blur.
    RoundedRectPath(cr, {-hw, -hl, width, length}, hw * 0.8);
    Fill(cr, s, c);
    // Short sticks go without the band. The bird's stalk, 124 by 13, gets one because 124 is more
    // than 41.6.
    if (length > 3.2 * width) {
      const Colour band = s.outlineWidth > 0 ? s.outline : Darker(c, 0.35);
      // The band is 1.12 times the stick's width and centred, so it juts out by 6 percent of that
      // width on each side.
      RoundedRectPath(cr, {-hw * 1.12, -width * 0.11, width * 1.12, width * 0.22}, width * 0.11);
      SetSource(cr, band);
      cairo_fill(cr);
    }
    // This early exit needs its own restore, or the shift and rotation would carry over to
    // whatever is drawn next.
    cairo_restore(cr);
    return;
  }
  RoundedRectPath(cr, {-hw, -hl, width, length}, hw * 0.9);
  // The gradient runs across the stick in the rotated frame, so the light streak turns with the
  // stick. It is brightest at 0.3, left of the middle, which makes the flat shape look round.
  cairo_pattern_t* grad = cairo_pattern_create_linear(-hw, 0, hw, 0);
  const Colour dark = Darker(c, 0.35);
  const Colour light = Lighter(c, 0.35);
  cairo_pattern_add_color_stop_rgb(grad, 0.0, dark.r, dark.g, dark.b);
  cairo_pattern_add_color_stop_rgb(grad, 0.3, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(grad, 0.6, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(grad, 1.0, dark.r, dark.g, dark.b);
  cairo_set_source(cr, grad);
  cairo_fill(cr);
  // The context holds its own reference to the pattern while it is the source; this drops the one
  // from the create call, which would otherwise leak.
  cairo_pattern_destroy(grad);
  // Joints: the middle one and, on long sticks, two more.
  std::vector<double> joints = {0.0};
  if (length > 3.2 * width) {
    // The outer joints sit at 0.62 of the half length: a stick 100 long has them at -31 and 31.
    joints.push_back(-hl * 0.62);
    joints.push_back(hl * 0.62);
  }
  for (double y : joints) {
    RoundedRectPath(cr, {-hw * 1.18, y - width * 0.14, width * 1.18, width * 0.28}, width * 0.14);
    SetSource(cr, Darker(c, 0.45));
    cairo_fill(cr);
    // A thin light line across each joint gives it a ridge. It is shorter than the joint is wide,
    // so the dark ends still show.
    cairo_move_to(cr, -hw * 0.7, y + width * 0.02);
    cairo_line_to(cr, hw * 0.7, y + width * 0.02);
    SetSource(cr, Lighter(c, 0.55));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
  // End caps.
  for (double sign : {-1.0, 1.0}) {
    // The cap is a thick line set in from the tip. Its centre is 0.2 widths inside and it is 0.22
    // widths thick, so it covers 0.09 to 0.31 widths from the end and leaves the rounded tip
    // visible.
    cairo_move_to(cr, -hw * 0.75, sign * (hl - width * 0.2));
    cairo_line_to(cr, hw * 0.75, sign * (hl - width * 0.2));
    SetSource(cr, Darker(c, 0.45));
    cairo_set_line_width(cr, width * 0.22);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

struct StickPlace {
  // `u` and `v` are positions across and down the motif box, with 0.5 in the middle. `angle` is in
  // degrees and goes through Rad before drawing.
  double u, v, angle;
  int ink;  // 0 green, 1 red, 2 blue
};

// Used for both the bamboo and the dot tables, so an ink number means the same in each. Numbers
// other than 1 and 2 give green.
Colour SuitInk(const TileStyle& s, int ink) {
  switch (ink) {
    case 1: return s.red;
    case 2: return s.blue;
    default: return s.green;
  }
}

// Bamboo one: a bird perched on a stalk.
void DrawBird(cairo_t* cr, const TileStyle& s, Box b) {
  // The bird is laid out on a field of 150 by 150 units, and `k` fits that to the smaller side of
  // the box: 120 gives 0.8.
  const double k = std::min(b.w, b.h) / 150.0;
  cairo_save(cr);
  // The figure reaches further right (tail tips near x = 96) than left (beak at -70), so its
  // origin is moved left of the box centre to balance it.
  cairo_translate(cr, b.Cx() - 10 * k, b.Cy() - 6 * k);
  cairo_scale(cr, k, k);
  const double ow = s.outlineWidth;  // outlines are given in tile pixels: undo the scale
  TileStyle local = s;
  // Done on a copy, so the caller's style keeps its width. With k = 0.8 an outline of 4 is stored
  // as 5, and the scale brings it back to 4.
  local.outlineWidth = ow / k;

  // Drawn first so the bird covers it. Lying flat, the stalk runs from x = -54 to 70 with its
  // upper edge at 51.5, just under the feet at y = 50.
  DrawStick(cr, local, 8, 58, 124, 13, M_PI / 2, s.green);

  // Tail feathers fan out behind the body.
  const std::array<double, 3> tailAngles = {16, 36, 56};
  const std::array<Colour, 3> tailInks = {s.blue, s.green, s.red};
  for (size_t i = 0; i < tailAngles.size(); ++i) {
    // The feathers spread from the point (30, 12). Each is an ellipse centred 34 units out and
    // turned to point away from there, with a gold eye 62 units out, near its tip.
    const double a = Rad(tailAngles[i]);
    const double cx = 30 + 34 * std::cos(a);
    const double cy = 12 + 34 * std::sin(a);
    EllipsePath(cr, cx, cy, 36, 9, a);
    Fill(cr, local, tailInks[i]);
    CirclePath(cr, 30 + 62 * std::cos(a), 12 + 62 * std::sin(a), 6);
    Fill(cr, local, s.gold);
  }
  // Legs.
  cairo_move_to(cr, -8, 20);
  cairo_line_to(cr, -12, 50);
  cairo_move_to(cr, 8, 20);
  cairo_line_to(cr, 8, 50);
  // Both legs are separate pieces of one path, so a single stroke paints them.
  Stroke(cr, local, s.brown, 4);
  // Body, breast, wing.
  EllipsePath(cr, 0, 0, 42, 28, Rad(-24));
  Fill(cr, local, s.green);
  EllipsePath(cr, -14, 8, 22, 14, Rad(-30));
  Fill(cr, local, s.shaded ? Lighter(s.gold, 0.35) : s.gold);
  cairo_move_to(cr, -12, -12);
  cairo_curve_to(cr, 6, -26, 32, -14, 40, 6);
  cairo_curve_to(cr, 22, 6, 2, 4, -12, -12);
  cairo_close_path(cr);
  Fill(cr, local, s.red);
  // Head with crest, beak and eye.
  cairo_move_to(cr, -50, -36);
  cairo_line_to(cr, -70, -26);
  cairo_line_to(cr, -48, -22);
  cairo_close_path(cr);
  Fill(cr, local, s.gold);
  EllipsePath(cr, -28, -56, 6, 12, Rad(30));
  Fill(cr, local, s.red);
  // The head comes after the beak and crest so that it hides their inner ends.
  CirclePath(cr, -34, -32, 19);
  Fill(cr, local, s.green);
  CirclePath(cr, -39, -35, 6);
  Fill(cr, local, s.paper);
  // The pupil sits one unit nearer the beak than the white of the eye, so the bird looks ahead.
  CirclePath(cr, -40, -35, 3);
  SetSource(cr, s.ink);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawBamboo(cairo_t* cr, const TileStyle& s, int n, Box b) {
  if (n == 1) {
    DrawBird(cr, s, b);
    return;
  }
  // Indexed by `n` itself, which is why entries 0 and 1 are empty: there is no tile 0, and 1 is
  // the bird. Entry n has to hold exactly n sticks, since the player reads the tile by counting
  // them.
  static const std::array<std::vector<StickPlace>, 10> layouts = {{
      {},
      {},
      {{.5, .25, 0, 2}, {.5, .75, 0, 0}},
      {{.5, .25, 0, 2}, {.3, .75, 0, 0}, {.7, .75, 0, 0}},
      {{.3, .25, 0, 0}, {.7, .25, 0, 2}, {.3, .75, 0, 2}, {.7, .75, 0, 0}},
      {{.18, .25, 0, 0}, {.18, .75, 0, 2}, {.82, .25, 0, 2}, {.82, .75, 0, 0}, {.5, .5, 0, 1}},
      {{.2, .25, 0, 0}, {.5, .25, 0, 0}, {.8, .25, 0, 0},
       {.2, .75, 0, 2}, {.5, .75, 0, 2}, {.8, .75, 0, 2}},
      {{.5, .17, 0, 1},
       {.2, .5, 0, 0}, {.5, .5, 0, 0}, {.8, .5, 0, 0},
       {.2, .83, 0, 0}, {.5, .83, 0, 0}, {.8, .83, 0, 0}},
      {{.1, .25, 0, 0}, {.36, .25, -18, 1}, {.64, .25, 18, 1}, {.9, .25, 0, 0},
       {.1, .75, 0, 0}, {.36, .75, 18, 2}, {.64, .75, -18, 2}, {.9, .75, 0, 0}},
      {{.2, .17, 0, 0}, {.5, .17, 0, 1}, {.8, .17, 0, 2},
       {.2, .5, 0, 0}, {.5, .5, 0, 1}, {.8, .5, 0, 2},
       {.2, .83, 0, 0}, {.5, .83, 0, 1}, {.8, .83, 0, 2}},
  }};
  // These layouts have rows 0.33 of the height apart, so a length of 0.29 leaves a gap of 0.04.
  // The others with rows at .25 and .75 can use 0.44 and still keep 0.06 free.
  const bool threeRows = n == 7 || n == 9;
  const double length = threeRows ? b.h * 0.29 : b.h * 0.44;
  // Eight puts four sticks in a row, two of them slanted, so its sticks are the thinnest.
  const double width = n == 8 ? 16 : (threeRows ? 18 : 20);
  for (const StickPlace& p : layouts[static_cast<size_t>(n)]) {
    DrawStick(cr, s, b.U(p.u), b.V(p.v), length, width, Rad(p.angle), SuitInk(s, p.ink));
  }
}

// ---- dots -----------------------------------------------------------------------------------

void DrawPip(cairo_t* cr, const TileStyle& s, double cx, double cy, double r, Colour c) {
  if (s.geometric) {
    // Discs go from large to small, each covering the middle of the one before. What stays visible
    // is a ring from 0.5 to 1 of `r` and a dot of 0.24.
    CirclePath(cr, cx, cy, r);
    Fill(cr, s, c);
    CirclePath(cr, cx, cy, r * 0.5);
    Fill(cr, s, s.paper);
    CirclePath(cr, cx, cy, r * 0.24);
    SetSource(cr, c);
    cairo_fill(cr);
    return;
  }
  CirclePath(cr, cx, cy, r);
  SetSource(cr, c);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.8);
  SetSource(cr, s.paper);
  cairo_fill(cr);
  // A rosette of petals inside the ring.
  for (int i = 0; i < 8; ++i) {
    const double a = Rad(i * 45.0 + 22.5);
    // Petals cover 0.35 to 0.69 of `r`, which fits between the centre dot (0.34) and the inner
    // edge of the ring (0.8). All eight are collected in one path and filled together.
    CirclePath(cr, cx + r * 0.52 * std::cos(a), cy + r * 0.52 * std::sin(a), r * 0.17);
  }
  SetSource(cr, Mix(c, s.paper, 0.25));
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.34);
  SetSource(cr, c);
  cairo_fill(cr);
  // A small light spot, up and to the left of the centre, makes the middle look like a raised
  // bead.
  CirclePath(cr, cx - r * 0.1, cy - r * 0.1, r * 0.11);
  SetSource(cr, Lighter(c, 0.6));
  cairo_fill(cr);
}

void DrawBigDot(cairo_t* cr, const TileStyle& s, Box b) {
  const double cx = b.Cx();
  const double cy = b.Cy();
  // A radius of 0.47 makes the dot 94 percent of the smaller side, leaving 3 percent free at each
  // end.
  const double r = std::min(b.w, b.h) * 0.47;
  if (s.geometric) {
    const std::array<std::pair<double, Colour>, 5> rings = {
        {{1.0, s.green}, {0.78, s.paper}, {0.62, s.red}, {0.36, s.paper}, {0.2, s.green}}};
    // The order in `rings` is the drawing order. It has to run from large to small, because a
    // larger disc drawn later would hide the smaller ones.
    for (const auto& [f, c] : rings) {
      CirclePath(cr, cx, cy, r * f);
      Fill(cr, s, c);
    }
    return;
  }
  CirclePath(cr, cx, cy, r);
  SetSource(cr, s.green);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.88);
  SetSource(cr, s.paper);
  cairo_fill(cr);
  for (int i = 0; i < 16; ++i) {
    const double a = Rad(i * 22.5);
    // The beads point outwards and reach from 0.59 to 0.85 of `r`, inside the paper band between
    // the red disc (0.54) and the green rim (0.88).
    EllipsePath(cr, cx + r * 0.72 * std::cos(a), cy + r * 0.72 * std::sin(a), r * 0.13,
                r * 0.07, a);
  }
  SetSource(cr, s.blue);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.54);
  SetSource(cr, s.red);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.42);
  SetSource(cr, s.paper);
  cairo_fill(cr);
  for (int i = 0; i < 8; ++i) {
    const double a = Rad(i * 45.0);
    // These dots reach from 0.16 to 0.36 of `r`, clear of both the red centre (0.14) and the red
    // ring that starts at 0.42.
    CirclePath(cr, cx + r * 0.26 * std::cos(a), cy + r * 0.26 * std::sin(a), r * 0.1);
  }
  SetSource(cr, s.green);
  cairo_fill(cr);
  CirclePath(cr, cx, cy, r * 0.14);
  SetSource(cr, s.red);
  cairo_fill(cr);
}

// A StickPlace without the angle, since a pip looks the same whichever way up it is placed; `ink`
// is a SuitInk number.
struct DotPlace {
  double u, v;
  int ink;
};

void DrawDots(cairo_t* cr, const TileStyle& s, int n, Box b) {
  if (n == 1) {
    DrawBigDot(cr, s, b);
    return;
  }
  // As with the bamboo table, the index is `n`, and entry n has to hold exactly n pips.
  static const std::array<std::vector<DotPlace>, 10> layouts = {{
      {},
      {},
      {{.5, .26, 0}, {.5, .74, 2}},
      {{.2, .18, 2}, {.5, .5, 1}, {.8, .82, 0}},
      {{.27, .26, 2}, {.73, .26, 0}, {.27, .74, 0}, {.73, .74, 2}},
      {{.22, .2, 2}, {.78, .2, 0}, {.5, .5, 1}, {.22, .8, 0}, {.78, .8, 2}},
      {{.3, .17, 0}, {.7, .17, 0}, {.3, .5, 1}, {.7, .5, 1}, {.3, .83, 1}, {.7, .83, 1}},
      {{.2, .11, 0}, {.5, .25, 0}, {.8, .39, 0},
       {.3, .64, 1}, {.7, .64, 1}, {.3, .88, 1}, {.7, .88, 1}},
      {{.3, .12, 2}, {.7, .12, 2}, {.3, .37, 2}, {.7, .37, 2},
       {.3, .63, 2}, {.7, .63, 2}, {.3, .88, 2}, {.7, .88, 2}},
      {{.18, .17, 0}, {.5, .17, 0}, {.82, .17, 0},
       {.18, .5, 1}, {.5, .5, 1}, {.82, .5, 1},
       {.18, .83, 2}, {.5, .83, 2}, {.82, .83, 2}},
  }};
  // Pip radius for each `n`, as a fraction of the smaller side, so this table and the layouts must
  // change together. The rows of eight are at least 0.25 of the height apart, and a radius of
  // 0.105 takes up 0.21 of that.
  static const std::array<double, 10> radii = {0, 0, .2, .15, .17, .14, .14, .105, .105, .13};
  const double unit = std::min(b.w, b.h);
  for (const DotPlace& p : layouts[static_cast<size_t>(n)]) {
    DrawPip(cr, s, b.U(p.u), b.V(p.v), unit * radii[static_cast<size_t>(n)], SuitInk(s, p.ink));
  }
}

// ---- characters, winds, dragons ---------------------------------------------------------------

void DrawCharacter(cairo_t* cr, const TileStyle& s, int n, Box b) {
  static const std::array<const char*, 9> numerals = {"一", "二", "三", "四", "五",
                                                      "六", "七", "八", "九"};
  // The numeral goes above the split and 萬 below it. For a box 100 high the split is at 42, the
  // numeral gets about 36, and the lower box starts at 45 with 55 left.
  const double split = b.h * 0.42;
  const Box top{b.x + b.w * 0.15, b.y, b.w * 0.7, split * 0.86};
  const Box bottom{b.x + b.w * 0.06, b.y + split + 3, b.w * 0.88, b.h - split - 3};
  // One size for every numeral so "一" stays a stroke instead of swelling to the box.
  const double size = FitSize(cr, kCjk, b.h * 0.46, "八", top.w, top.h);
  DrawCjk(cr, s, numerals[static_cast<size_t>(n - 1)], top.Cx(), top.Cy(), size, s.ink);
  DrawCjkFitted(cr, s, "萬", bottom, b.h * 0.7, s.red);
}

void DrawWind(cairo_t* cr, const TileStyle& s, int n, Box b) {
  // The order has to match the "ESWN" in IndexLabel, or the corner letter and the glyph would name
  // different winds.
  static const std::array<const char*, 4> glyphs = {"東", "南", "西", "北"};
  DrawCjkFitted(cr, s, glyphs[static_cast<size_t>(n - 1)], b.Inset(b.w * 0.06), b.h,
                s.ink);
}

// A rectangle with its corners cut off, traced clockwise from the top edge. `cut` has to stay
// below half the shorter side, or neighbouring corners would cross; DrawBonus passes 0.16 of the
// width.
void FramePath(cairo_t* cr, Box b, double cut) {
  cairo_move_to(cr, b.x + cut, b.y);
  cairo_line_to(cr, b.x + b.w - cut, b.y);
  cairo_line_to(cr, b.x + b.w, b.y + cut);
  cairo_line_to(cr, b.x + b.w, b.y + b.h - cut);
  cairo_line_to(cr, b.x + b.w - cut, b.y + b.h);
  cairo_line_to(cr, b.x + cut, b.y + b.h);
  cairo_line_to(cr, b.x, b.y + b.h - cut);
  cairo_line_to(cr, b.x, b.y + cut);
  cairo_close_path(cr);
}

void DrawDragon(cairo_t* cr, const TileStyle& s, int n, Box b) {
  // The numbers follow the "RGW" order in IndexLabel: 1 is red, 2 is green and the rest falls
  // through to the white frame.
  if (n == 1) {
    DrawCjkFitted(cr, s, "中", b.Inset(b.w * 0.06), b.h, s.red);
    return;
  }
  if (n == 2) {
    DrawCjkFitted(cr, s, "發", b.Inset(b.w * 0.04), b.h, s.green);
    return;
  }
  // White dragon: an empty frame.
  const Colour frame = s.outlineWidth > 0 ? s.ink : s.blue;
  const Box outer = b.Inset(12);
  RoundedRectPath(cr, outer, 6);
  // The outline width passed is 0, so styles with an outline set the frame apart by its ink colour
  // instead.
  StrokeOutlined(cr, frame, 10, s.outline, 0);
  RoundedRectPath(cr, outer.Inset(14), 3);
  StrokeOutlined(cr, s.outlineWidth > 0 ? s.green : frame, 4, s.outline, 0);
}

// ---- flowers and seasons ----------------------------------------------------------------------

// A pointed petal or leaf from `base` along `angle` (0 = up).
void BladePath(cairo_t* cr, double bx, double by, double angle, double length, double width,
               double bend = 0) {
  // Only the path is built in the turned frame. Cairo does not save the path along with the rest
  // of its state, so it outlives the restore and the caller can fill it in normal coordinates.
  cairo_save(cr);
  cairo_translate(cr, bx, by);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0, 0);
  // The base stays at the origin and the tip is at (bend, -length), so `bend` curves the blade
  // sideways without moving its root. `width` sets the control points, so the blade itself is
  // narrower than twice that value.
  cairo_curve_to(cr, -width, -length * 0.3, -width * 0.8 + bend, -length * 0.75, bend, -length);
  cairo_curve_to(cr, width * 0.8 + bend, -length * 0.75, width, -length * 0.3, 0, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// A unit coordinate system centred in `b`: one unit is half the smaller side.
struct Unit {
  // The centre in tile coordinates and the length of one unit. With cx = 60 and k = 40, X(0.5) is
  // 80.
  double cx, cy, k;
  double X(double u) const { return cx + u * k; }
  double Y(double v) const { return cy + v * k; }
};

void DrawBlossom(cairo_t* cr, const TileStyle& s, double cx, double cy, double r, double turn) {
  for (int i = 0; i < 5; ++i) {
    // The first petal points up and the rest follow every 72 degrees. `turn` is added after the
    // conversion, so it is in radians: 0.4 is about 23 degrees.
    const double a = Rad(-90 + 72.0 * i) + turn;
    CirclePath(cr, cx + r * 0.55 * std::cos(a), cy + r * 0.55 * std::sin(a), r * 0.48);
    // Each petal is filled by itself so that it gets its own outline; the highlights below share
    // one path and one fill.
    Fill(cr, s, s.pink);
  }
  if (s.shaded) {
    for (int i = 0; i < 5; ++i) {
      const double a = Rad(-90 + 72.0 * i) + turn;
      CirclePath(cr, cx + r * 0.6 * std::cos(a), cy + r * 0.6 * std::sin(a), r * 0.26);
    }
    SetSource(cr, Lighter(s.pink, 0.35));
    cairo_fill(cr);
  }
  CirclePath(cr, cx, cy, r * 0.26);
  Fill(cr, s, s.gold);
  for (int i = 0; i < 7; ++i) {
    const double a = Rad(i * 360.0 / 7);
    // The stamens lie from 0.30 to 0.42 of `r`, just outside the gold centre of 0.26.
    CirclePath(cr, cx + r * 0.36 * std::cos(a), cy + r * 0.36 * std::sin(a), r * 0.06);
  }
  SetSource(cr, Darker(s.gold, 0.4));
  cairo_fill(cr);
}

void DrawPlum(cairo_t* cr, const TileStyle& s, Unit u) {
  cairo_move_to(cr, u.X(-0.85), u.Y(0.95));
  cairo_curve_to(cr, u.X(-0.4), u.Y(0.45), u.X(0.0), u.Y(0.3), u.X(0.75), u.Y(-0.8));
  // The side twig starts on the main branch, so a change to that curve has to move this point too.
  cairo_move_to(cr, u.X(-0.25), u.Y(0.42));
  cairo_curve_to(cr, u.X(-0.5), u.Y(0.1), u.X(-0.55), u.Y(-0.2), u.X(-0.6), u.Y(-0.55));
  Stroke(cr, s, s.brown, u.k * 0.09);
  // The blossoms and buds come after the branches and cover them where they cross.
  DrawBlossom(cr, s, u.X(0.02), u.Y(0.08), u.k * 0.56, 0);
  DrawBlossom(cr, s, u.X(0.55), u.Y(-0.58), u.k * 0.34, 0.4);
  CirclePath(cr, u.X(-0.6), u.Y(-0.6), u.k * 0.13);
  Fill(cr, s, s.pink);
  CirclePath(cr, u.X(-0.55), u.Y(0.68), u.k * 0.11);
  Fill(cr, s, s.pink);
}

void DrawOrchid(cairo_t* cr, const TileStyle& s, Unit u) {
  const double bx = u.X(-0.1);
  const double by = u.Y(0.95);
  // All three leaves grow from one root. The sign of the bend matches the sign of the angle, so
  // each leaf droops further to the side it already leans to.
  BladePath(cr, bx, by, Rad(-40), u.k * 1.35, u.k * 0.16, -u.k * 0.35);
  Fill(cr, s, s.leaf);
  BladePath(cr, bx, by, Rad(35), u.k * 1.2, u.k * 0.15, u.k * 0.4);
  Fill(cr, s, s.shaded ? Darker(s.leaf, 0.2) : s.leaf);
  BladePath(cr, bx, by, Rad(-8), u.k * 1.5, u.k * 0.13, -u.k * 0.2);
  Fill(cr, s, s.leaf);
  // Stem and the flower.
  cairo_move_to(cr, bx, by);
  cairo_curve_to(cr, u.X(0.05), u.Y(0.4), u.X(0.2), u.Y(0.0), u.X(0.35), u.Y(-0.35));
  Stroke(cr, s, Darker(s.leaf, 0.2), u.k * 0.05);
  const double fx = u.X(0.35);
  const double fy = u.Y(-0.42);
  for (int i = 0; i < 5; ++i) {
    // The petals start at the flower's centre, a little above the end of the stem, so they hide
    // where the stem stops.
    BladePath(cr, fx, fy, Rad(72.0 * i), u.k * 0.58, u.k * 0.2);
    Fill(cr, s, s.purple);
  }
  EllipsePath(cr, fx, fy + u.k * 0.1, u.k * 0.16, u.k * 0.12);
  Fill(cr, s, s.shaded ? Lighter(s.purple, 0.6) : s.paper);
  CirclePath(cr, fx, fy, u.k * 0.07);
  Fill(cr, s, s.gold);
}

void DrawChrysanthemum(cairo_t* cr, const TileStyle& s, Unit u) {
  cairo_move_to(cr, u.X(0), u.Y(0.95));
  cairo_curve_to(cr, u.X(0.05), u.Y(0.6), u.X(-0.05), u.Y(0.4), u.X(0), u.Y(0.1));
  Stroke(cr, s, Darker(s.leaf, 0.15), u.k * 0.07);
  BladePath(cr, u.X(0.0), u.Y(0.7), Rad(-60), u.k * 0.55, u.k * 0.16);
  Fill(cr, s, s.leaf);
  BladePath(cr, u.X(0.0), u.Y(0.62), Rad(60), u.k * 0.5, u.k * 0.15);
  Fill(cr, s, s.leaf);
  const double cx = u.X(0);
  const double cy = u.Y(-0.22);
  const double r = u.k * 0.68;
  // Outlines take up room, so styles that have them get fewer petals: 14 are about 26 degrees
  // apart, 20 are 18 apart.
  const int outer = s.outlineWidth > 0 ? 14 : 20;
  for (int i = 0; i < outer; ++i) {
    const double a = Rad(i * 360.0 / outer);
    EllipsePath(cr, cx + r * 0.58 * std::cos(a), cy + r * 0.58 * std::sin(a), r * 0.42,
                r * 0.1, a);
    Fill(cr, s, s.gold);
  }
  const Colour inner = Mix(s.gold, s.red, 0.45);
  for (int i = 0; i < 12; ++i) {
    // The inner petals are 30 degrees apart and start at 15, and they lie over the inner ends of
    // the outer ones.
    const double a = Rad(i * 30.0 + 15);
    EllipsePath(cr, cx + r * 0.3 * std::cos(a), cy + r * 0.3 * std::sin(a), r * 0.26, r * 0.09,
                a);
    Fill(cr, s, s.outlineWidth > 0 ? s.red : inner);
  }
  CirclePath(cr, cx, cy, r * 0.14);
  // The centre is darkened from the mixed colour in every style, even where the inner petals
  // themselves are plain red.
  Fill(cr, s, Darker(inner, 0.3));
}

void DrawLotus(cairo_t* cr, const TileStyle& s, Unit u) {
  // Water and the pad.
  for (double y : {0.78, 0.92}) {
    cairo_move_to(cr, u.X(-0.85), u.Y(y));
    for (int i = 0; i < 4; ++i) {
      // Four waves of 0.425 units each take the line from -0.85 to 0.85. The control points lie
      // first above and then below the line, which gives each wave one crest and one trough.
      const double x0 = -0.85 + i * 0.425;
      cairo_curve_to(cr, u.X(x0 + 0.1), u.Y(y - 0.07), u.X(x0 + 0.32), u.Y(y + 0.07),
                     u.X(x0 + 0.425), u.Y(y));
    }
    Stroke(cr, s, s.sky, u.k * 0.05);
  }
  EllipsePath(cr, u.X(0), u.Y(0.52), u.k * 0.82, u.k * 0.2);
  Fill(cr, s, s.leaf);
  const double bx = u.X(0);
  const double by = u.Y(0.45);
  const Colour light = Lighter(s.pink, s.outlineWidth > 0 ? 0.0 : 0.35);
  // Petals are painted in pairs from the outside in, so the upright one ends up in front.
  BladePath(cr, bx, by, Rad(-62), u.k * 0.8, u.k * 0.3);
  Fill(cr, s, light);
  BladePath(cr, bx, by, Rad(62), u.k * 0.8, u.k * 0.3);
  Fill(cr, s, light);
  BladePath(cr, bx, by, Rad(-28), u.k * 1.0, u.k * 0.34);
  Fill(cr, s, s.pink);
  BladePath(cr, bx, by, Rad(28), u.k * 1.0, u.k * 0.34);
  Fill(cr, s, s.pink);
  BladePath(cr, bx, by, 0, u.k * 1.12, u.k * 0.34);
  Fill(cr, s, s.shaded ? Lighter(s.pink, 0.2) : s.pink);
}

void DrawButterfly(cairo_t* cr, const TileStyle& s, Unit u) {
  for (double side : {-1.0, 1.0}) {
    // `side` mirrors both the position and the tilt, so one set of numbers describes the left and
    // the right wing.
    EllipsePath(cr, u.X(side * 0.42), u.Y(-0.28), u.k * 0.46, u.k * 0.34, side * Rad(-30));
    Fill(cr, s, s.sky);
    EllipsePath(cr, u.X(side * 0.34), u.Y(0.36), u.k * 0.3, u.k * 0.24, side * Rad(35));
    Fill(cr, s, s.gold);
    CirclePath(cr, u.X(side * 0.5), u.Y(-0.32), u.k * 0.13);
    Fill(cr, s, s.outlineWidth > 0 ? s.paper : Darker(s.sky, 0.45));
    CirclePath(cr, u.X(side * 0.36), u.Y(0.4), u.k * 0.08);
    Fill(cr, s, s.outlineWidth > 0 ? s.ink : s.red);
  }
  // The body comes after the wings to cover the place where they meet.
  EllipsePath(cr, u.X(0), u.Y(0.05), u.k * 0.08, u.k * 0.55);
  Fill(cr, s, s.ink);
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, u.X(0), u.Y(-0.45));
    cairo_curve_to(cr, u.X(side * 0.05), u.Y(-0.7), u.X(side * 0.2), u.Y(-0.85), u.X(side * 0.32),
                   u.Y(-0.9));
    SetSource(cr, s.ink);
    cairo_set_line_width(cr, u.k * 0.04);
    cairo_stroke(cr);
    CirclePath(cr, u.X(side * 0.32), u.Y(-0.9), u.k * 0.06);
    SetSource(cr, s.ink);
    cairo_fill(cr);
  }
}

void DrawSun(cairo_t* cr, const TileStyle& s, Unit u) {
  const double cx = u.X(0);
  const double cy = u.Y(0);
  for (int i = 0; i < 12; ++i) {
    const double a = Rad(i * 30.0);
    // The corners of a ray sit at 0.6 units, just outside the disc of 0.58. They are 0.16 radians
    // (about 9 degrees) to either side, so a ray fills about 18 of its 30 degrees.
    cairo_move_to(cr, cx + u.k * 0.6 * std::cos(a - 0.16), cy + u.k * 0.6 * std::sin(a - 0.16));
    cairo_line_to(cr, cx + u.k * 0.95 * std::cos(a), cy + u.k * 0.95 * std::sin(a));
    cairo_line_to(cr, cx + u.k * 0.6 * std::cos(a + 0.16), cy + u.k * 0.6 * std::sin(a + 0.16));
    cairo_close_path(cr);
    Fill(cr, s, s.red);
  }
  CirclePath(cr, cx, cy, u.k * 0.58);
  Fill(cr, s, s.gold);
  if (s.shaded) {
    CirclePath(cr, cx, cy, u.k * 0.44);
    SetSource(cr, Lighter(s.gold, 0.35));
    cairo_fill(cr);
  } else {
    CirclePath(cr, cx, cy, u.k * 0.4);
    cairo_set_line_width(cr, u.k * 0.06);
    SetSource(cr, s.paper);
    cairo_stroke(cr);
  }
}

void DrawMaple(cairo_t* cr, const TileStyle& s, Unit u) {
  const double cx = u.X(0);
  const double cy = u.Y(0.02);
  // Turns an angle in degrees and a distance in units into a point measured from the leaf's
  // centre; 90 is straight down, towards the stem.
  const auto at = [&](double deg, double r) {
    return std::pair{cx + r * u.k * std::cos(Rad(deg)), cy + r * u.k * std::sin(Rad(deg))};
  };
  cairo_move_to(cr, at(90, 0.2).first, at(90, 0.2).second);
  const std::array<std::pair<double, double>, 5> lobes = {
      {{145, 0.62}, {-148, 0.9}, {-90, 0.98}, {-32, 0.9}, {35, 0.62}}};
  for (size_t i = 0; i < lobes.size(); ++i) {
    const auto [a, r] = lobes[i];
    // Five points shape a lobe: two shoulders, two dips and the tip. For the top lobe, with r =
    // 0.98, the distances are about 0.63, 0.55, 0.98, 0.55 and 0.63.
    const std::array<std::pair<double, double>, 5> teeth = {
        {{a - 22, 0.64 * r}, {a - 11, 0.56 * r}, {a, r}, {a + 11, 0.56 * r}, {a + 22, 0.64 * r}}};
    for (const auto& [ta, tr] : teeth) {
      const auto [x, y] = at(ta, tr);
      cairo_line_to(cr, x, y);
    }
    if (i + 1 < lobes.size()) {
      const auto [x, y] = at((a + lobes[i + 1].first) / 2, 0.34);
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
  const Colour leafInk = s.outlineWidth > 0 ? s.red : Mix(s.red, s.gold, 0.35);
  Fill(cr, s, leafInk);
  // Veins and stem.
  for (const auto& [a, r] : lobes) {
    // Veins stop at 0.8 of the lobe's length, short of the tip. They all start from one point
    // below the centre, where the stem begins too.
    const auto [x, y] = at(a, r * 0.8);
    cairo_move_to(cr, cx, cy + u.k * 0.1);
    cairo_line_to(cr, x, y);
  }
  SetSource(cr, s.outlineWidth > 0 ? s.ink : Darker(leafInk, 0.35));
  cairo_set_line_width(cr, u.k * 0.035);
  cairo_stroke(cr);
  cairo_move_to(cr, cx, cy + u.k * 0.1);
  cairo_curve_to(cr, u.X(0.02), u.Y(0.5), u.X(0.08), u.Y(0.75), u.X(0.2), u.Y(0.95));
  Stroke(cr, s, s.brown, u.k * 0.06);
}

void DrawSnowflake(cairo_t* cr, const TileStyle& s, Unit u) {
  const double cx = u.X(0);
  const double cy = u.Y(0);
  const Colour c = s.outlineWidth > 0 ? s.sky : Darker(s.sky, 0.15);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 6; ++i) {
      const double a = Rad(-90 + 60.0 * i);
      // Gives a point by its distance along the current arm and its offset across it, so the same
      // numbers draw all six arms.
      const auto point = [&](double along, double side) {
        return std::pair{cx + u.k * (along * std::cos(a) - side * std::sin(a)),
                         cy + u.k * (along * std::sin(a) + side * std::cos(a))};
      };
      auto [x0, y0] = point(0, 0);
      auto [x1, y1] = point(0.9, 0);
      cairo_move_to(cr, x0, y0);
      cairo_line_to(cr, x1, y1);
      for (const auto& [at, len] : {std::pair{0.42, 0.24}, std::pair{0.66, 0.18}}) {
        auto [bx, by] = point(at, 0);
        for (double side : {-1.0, 1.0}) {
          // Equal steps along and across make the barbs branch off at 45 degrees. The first pair
          // leaves the arm at 0.42 and ends at 0.588 along it, 0.168 to the side.
          auto [tx, ty] = point(at + len * 0.7, side * len * 0.7);
          cairo_move_to(cr, bx, by);
          cairo_line_to(cr, tx, ty);
        }
      }
    }
    // The outline pass draws all arms wider first so crossings stay clean.
    if (pass == 0) {
      if (s.outlineWidth > 0) {
        SetSource(cr, s.outline);
        cairo_set_line_width(cr, u.k * 0.11 + 2 * s.outlineWidth);
        cairo_stroke(cr);
      } else {
        // With no outline to draw, the path is dropped here; otherwise the second pass would add
        // every arm to it again.
        cairo_new_path(cr);
      }
    } else {
      SetSource(cr, c);
      cairo_set_line_width(cr, u.k * 0.11);
      cairo_stroke(cr);
    }
  }
  // A disc over the middle hides the point where the six arms meet.
  CirclePath(cr, cx, cy, u.k * 0.14);
  Fill(cr, s, s.paper);
}

void DrawBonus(cairo_t* cr, const TileStyle& s, const Face& face, Box b) {
  const bool flower = face.suit == Suit::Flower;
  const bool contour = s.outlineWidth > 0;
  const Colour frame = contour ? s.ink : (flower ? s.red : s.blue);
  const Box outer = b.Inset(3);
  // Flowers sit in a rounded medallion, seasons in a cut-corner frame: the group shows even
  // where the motif is too small to read.
  const auto framePath = [&](Box f) {
    if (flower) {
      RoundedRectPath(cr, f, f.w * 0.45);
    } else {
      FramePath(cr, f, f.w * 0.16);
    }
  };
  framePath(outer);
  StrokeOutlined(cr, frame, contour ? 5 : 4, s.outline, 0);
  framePath(outer.Inset(7));
  StrokeOutlined(cr, frame, 1.6, s.outline, 0);

  const Box inner = outer.Inset(contour ? 13 : 11);
  const Unit u{inner.Cx(), inner.Cy(), std::min(inner.w, inner.h) / 2};
  cairo_save(cr);
  // The motif is clipped just inside the inner frame line. That line is 1.6 wide around an inset
  // of 7, so it reaches 7.8, and a motif clipped at 8 cannot paint over it.
  framePath(outer.Inset(8));
  cairo_clip(cr);
  if (flower) {
    switch (face.number) {
      case 1: DrawPlum(cr, s, u); break;
      case 2: DrawOrchid(cr, s, u); break;
      case 3: DrawChrysanthemum(cr, s, u); break;
      default: DrawLotus(cr, s, u); break;
    }
  } else {
    switch (face.number) {
      case 1: DrawButterfly(cr, s, u); break;
      case 2: DrawSun(cr, s, u); break;
      case 3: DrawMaple(cr, s, u); break;
      default: DrawSnowflake(cr, s, u); break;
    }
  }
  // The restore also lifts the clip, which would otherwise cut off everything drawn on this
  // context later.
  cairo_restore(cr);
}

// ---- index ----------------------------------------------------------------------------------

void DrawIndex(cairo_t* cr, const TileStyle& s, const Face& face) {
  // The first letter or the number at full size, the rest smaller on the same baseline: the
  // number still reads first, the suit's initial tells the faces apart.
  const std::string label = IndexLabel(face);
  const std::string head = label.substr(0, 1), tail = label.substr(1);
  const Box ink = InkBounds(cr, kLatin, s.indexSize, head);
  const double baseline = 7 - ink.y;
  cairo_move_to(cr, 10 - ink.x, baseline);
  cairo_text_path(cr, head.c_str());
  if (!tail.empty()) {
    const double small = s.indexSize * 0.62;
    const Box tailInk = InkBounds(cr, kLatin, small, tail);
    cairo_move_to(cr, 10 + ink.w + s.indexSize * 0.06 - tailInk.x, baseline);
    cairo_text_path(cr, tail.c_str());
  }
  SetSource(cr, s.indexColour);
  cairo_fill(cr);
  if (face.suit == Suit::Flower || face.suit == Suit::Season) {
    static const std::array<const char*, 4> flowers = {"梅", "蘭", "菊", "蓮"};
    static const std::array<const char*, 4> seasons = {"春", "夏", "秋", "冬"};
    const size_t i = static_cast<size_t>(face.number - 1);
    const std::string name = face.suit == Suit::Flower ? flowers[i] : seasons[i];
    const double size = s.stripHeight * 0.72;
    TileStyle plain = s;
    plain.outlineWidth = 0;
    plain.cjkWeight = s.cjkWeight * 0.4;
    DrawCjk(cr, plain, name, kFaceWidth - 10 - size / 2, 7 + size / 2, size,
            face.suit == Suit::Flower ? s.red : s.blue);
  }
}

}  // namespace

// Expects the origin of `cr` at the top left corner of the face. The motif box leaves 8 free at
// the left, right and bottom, and the index strip takes the top. A suit without a case in the
// switch would get its index but no motif.
void DrawFaceContent(cairo_t* cr, const TileStyle& style, const Face& face) {
  const Box motif{8, style.stripHeight, kFaceWidth - 16, kFaceHeight - style.stripHeight - 8};
  DrawIndex(cr, style, face);
  switch (face.suit) {
    case Suit::Bamboo: DrawBamboo(cr, style, face.number, motif); break;
    case Suit::Dot: DrawDots(cr, style, face.number, motif); break;
    case Suit::Character: DrawCharacter(cr, style, face.number, motif); break;
    case Suit::Wind: DrawWind(cr, style, face.number, motif); break;
    case Suit::Dragon: DrawDragon(cr, style, face.number, motif); break;
    case Suit::Flower:
    case Suit::Season: DrawBonus(cr, style, face, motif); break;
  }
}

}  // namespace tileart
