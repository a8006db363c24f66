// Play-screen UI: icon buttons, panels, sliders, the tray, the selection frame, particles.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "pieces.h"

namespace uiart {
namespace {

using namespace palette;
namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// ---- Icon buttons: a 128 px jade disc with a cream glyph drawn in a 128 px box. ----

constexpr int kButton = 128;
// With the 57 px radius IconButton uses, the disc spans y from 5 to 119, which leaves 5 px free
// above it and 9 px below.
constexpr double kCx = 64, kCy = 62;  // the disc sits a little high to leave room for its shadow
// Base line width for the glyphs. Branches in Glyph add or subtract a little, thinner where the
// drawing has more detail.
constexpr double kStroke = 9;

// Shared by zoom_in and zoom_out; only the vertical bar of the plus differs. The lens sits 6 px up
// and left of the disc centre so that lens and handle together look centred.
void Magnifier(cairo_t* cr, bool plus) {
  IconStroke(cr, kStroke);
  const double mx = kCx - 6, my = kCy - 6, r = 20;
  cairo_arc(cr, mx, my, r, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_set_line_width(cr, kStroke + 3);
  // The handle starts 17.4 px right of and below the lens centre, about 24.6 px along the
  // diagonal. That is just past the ring's outer edge at 20 + 4.5 px, so it touches the ring
  // without entering the glass.
  cairo_move_to(cr, mx + r * 0.72 + 3, my + r * 0.72 + 3);
  cairo_line_to(cr, mx + 34, my + 34);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 6.5);
  cairo_move_to(cr, mx - 10, my);
  cairo_line_to(cr, mx + 10, my);
  if (plus) {
    cairo_move_to(cr, mx, my - 10);
    cairo_line_to(cr, mx, my + 10);
  }
  // Both bars go out in one stroke, at the thinner 6.5 px width set before they were added.
  cairo_stroke(cr);
}

// Appends an open V to the current path and leaves the stroke to the caller, so several heads can
// share one. The angle is the direction the arrow points, in radians with y growing downward. The
// barbs lie 2.5 rad away from it: for angle 0 and size 12 they end about 9.6 px behind the tip and
// 7.2 px to either side.
void ArrowHead(cairo_t* cr, double tipX, double tipY, double angle, double size) {
  cairo_move_to(cr, tipX + size * std::cos(angle + 2.5), tipY + size * std::sin(angle + 2.5));
  cairo_line_to(cr, tipX, tipY);
  cairo_line_to(cr, tipX + size * std::cos(angle - 2.5), tipY + size * std::sin(angle - 2.5));
}

void GlyphPaths(cairo_t* cr, const std::string& name) {
  if (name == "hint") {
    // A light bulb: glass, neck, two base rings and three short rays.
    IconStroke(cr, kStroke - 1);
    const double bx = kCx, by = kCy - 9, r = 18;
    cairo_arc(cr, bx, by, r, kPi * 0.78, kPi * 2.22);
    cairo_line_to(cr, bx + 8, by + 24);
    cairo_line_to(cr, bx - 8, by + 24);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 6);
    cairo_move_to(cr, bx - 9, by + 33);
    cairo_line_to(cr, bx + 9, by + 33);
    cairo_move_to(cr, bx - 5, by + 41);
    cairo_line_to(cr, bx + 5, by + 41);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 5);
    for (double a : {-kPi / 2, -kPi / 2 - 0.75, -kPi / 2 + 0.75, -kPi / 2 - 1.5, -kPi / 2 + 1.5}) {
      if (std::abs(a + kPi / 2) > 1.2) continue;
      cairo_move_to(cr, bx + (r + 8) * std::cos(a), by + (r + 8) * std::sin(a));
      cairo_line_to(cr, bx + (r + 14) * std::cos(a), by + (r + 14) * std::sin(a));
    }
    cairo_stroke(cr);
  } else if (name == "shuffle") {
    // Two crossing arrows.
    IconStroke(cr, kStroke - 1);
    const double l = kCx - 30, rgt = kCx + 30, top = kCy - 16, bot = kCy + 16;
    cairo_move_to(cr, l, top);
    cairo_curve_to(cr, kCx - 6, top, kCx + 4, bot, rgt - 4, bot);
    cairo_move_to(cr, l, bot);
    cairo_curve_to(cr, kCx - 6, bot, kCx + 4, top, rgt - 4, top);
    cairo_stroke(cr);
    ArrowHead(cr, rgt, top, 0, 12);
    ArrowHead(cr, rgt, bot, 0, 12);
    cairo_stroke(cr);
  } else if (name == "zoom_in" || name == "zoom_out") {
    Magnifier(cr, name == "zoom_in");
  } else if (name == "fog") {
    // A cloud over two drifting lines.
    IconStroke(cr, kStroke - 2);
    const double y = kCy - 4;
    cairo_new_sub_path(cr);
    cairo_arc(cr, kCx - 14, y, 11, kPi * 0.5, kPi * 1.45);
    cairo_arc(cr, kCx + 1, y - 10, 15, kPi * 1.1, kPi * 1.95);
    cairo_arc(cr, kCx + 17, y + 1, 10, kPi * 1.4, kPi * 0.5);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 6);
    cairo_move_to(cr, kCx - 30, y + 22);
    cairo_line_to(cr, kCx + 16, y + 22);
    cairo_move_to(cr, kCx - 14, y + 33);
    cairo_line_to(cr, kCx + 30, y + 33);
    cairo_stroke(cr);
  } else if (name == "sound") {
    // A speaker and two sound waves.
    SetColor(cr, kIcon);
    const double sx = kCx - 26;
    cairo_move_to(cr, sx, kCy - 10);
    cairo_line_to(cr, sx + 13, kCy - 10);
    cairo_line_to(cr, sx + 29, kCy - 25);
    cairo_line_to(cr, sx + 29, kCy + 25);
    cairo_line_to(cr, sx + 13, kCy + 10);
    cairo_line_to(cr, sx, kCy + 10);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    IconStroke(cr, 6.5);
    for (double r : {14.0, 26.0}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, sx + 26, kCy, r, -0.85, 0.85);
    }
    cairo_stroke(cr);
  } else if (name == "pause") {
    SetColor(cr, kIcon);
    RoundedRect(cr, kCx - 19, kCy - 24, 13, 48, 4);
    RoundedRect(cr, kCx + 6, kCy - 24, 13, 48, 4);
    cairo_fill(cr);
  } else if (name == "main") {
    // A house: roof, walls, door.
    IconStroke(cr, kStroke - 1);
    cairo_move_to(cr, kCx - 30, kCy - 2);
    cairo_line_to(cr, kCx, kCy - 28);
    cairo_line_to(cr, kCx + 30, kCy - 2);
    cairo_stroke(cr);
    cairo_move_to(cr, kCx - 20, kCy - 8);
    cairo_line_to(cr, kCx - 20, kCy + 26);
    cairo_line_to(cr, kCx + 20, kCy + 26);
    cairo_line_to(cr, kCx + 20, kCy - 8);
    cairo_stroke(cr);
    SetColor(cr, kIcon);
    RoundedRect(cr, kCx - 7, kCy + 6, 14, 22, 3);
    cairo_fill(cr);
  } else if (name == "undo" || name == "redo") {
    // An arrow that heads left, then turns back under itself: a step taken back. Redo's is the
    // same arrow mirrored, a step taken again.
    if (name == "redo") {
      cairo_translate(cr, 2 * kCx, 0);
      cairo_scale(cr, -1, 1);
    }
    IconStroke(cr, kStroke);
    const double top = kCy - 12, r = 17;
    cairo_move_to(cr, kCx - 24, top);
    cairo_line_to(cr, kCx + 6, top);
    cairo_arc(cr, kCx + 6, top + r, r, -kPi / 2, kPi / 2);
    cairo_line_to(cr, kCx - 14, top + 2 * r);
    cairo_stroke(cr);
    ArrowHead(cr, kCx - 28, top, kPi, 20);
    cairo_stroke(cr);
  } else if (name == "help") {
    // A question mark: a hook over a short stem, and its dot.
    IconStroke(cr, kStroke);
    const double hy = kCy - 12, r = 15;
    cairo_arc(cr, kCx, hy, r, kPi * 1.05, kPi * 2.35);
    cairo_curve_to(cr, kCx + 6, hy + r + 2, kCx, hy + r + 4, kCx, hy + r + 12);
    cairo_stroke(cr);
    SetColor(cr, kIcon);
    cairo_arc(cr, kCx, kCy + 26, 6, 0, 2 * kPi);
    cairo_fill(cr);
  } else if (name == "back") {
    IconStroke(cr, kStroke + 1);
    cairo_move_to(cr, kCx + 26, kCy);
    cairo_line_to(cr, kCx - 24, kCy);
    cairo_stroke(cr);
    ArrowHead(cr, kCx - 27, kCy, kPi, 24);
    cairo_stroke(cr);
  }
}

void Glyph(cairo_t* cr, const std::string& name) {
  cairo_save(cr);  // a mirrored glyph leaves the canvas as it was
  GlyphPaths(cr, name);
  cairo_restore(cr);
}

// Paints back to front: jade body, blurred glyph shadow, then the sharp glyph. The name both
// selects the glyph and becomes the file name.
void IconButton(const std::string& name, const fs::path& out) {
  Canvas canvas(kButton, kButton);
  cairo_t* cr = canvas.Cr();
  const double r = 57;
  ButtonBody(cr, kButton, kButton, kCx - r, kCy - r, 2 * r, 2 * r, r);
  // A soft dark copy of the glyph under it lifts it off the jade.
  PaintBlurred(cr, kButton, kButton, 3, kInk, 0.45, [&](cairo_t* c) {
    cairo_translate(c, 0, 2);
    // The group gathers all of the glyph's strokes and fills into one image before it is painted.
    // Popping it also restores the colour and line settings that Glyph changed. The 2 px shift
    // above applies inside the group, so the whole shadow moves down together.
    cairo_push_group(c);
    Glyph(c, name);
    cairo_pop_group_to_source(c);
    cairo_paint(c);
  });
  Glyph(cr, name);
  SavePng(canvas, out / "UI/Buttons" / (name + ".png"));
}

// ---- Panels ----

struct PanelCorners {
  // Radii in pixels, clockwise from the top left, the order RoundedRect is given them in. Zero
  // means a square corner.
  double topLeft, topRight, bottomRight, bottomLeft;
};

// Builds the panel outline moved inward by inset, without painting it. The radii shrink by the
// same amount, so nested outlines stay parallel: a 48 px corner becomes 36 at inset 12 and 26 at
// inset 22. The clamp keeps square corners at zero instead of going negative.
void PanelPath(cairo_t* cr, double x, double y, double w, double h, PanelCorners c, double inset) {
  auto in = [&](double r) { return std::max(0.0, r - inset); };
  RoundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, in(c.topLeft),
              in(c.topRight), in(c.bottomRight), in(c.bottomLeft));
}

// Cream paper with a jade border, a gold inner line and small fret ornaments in the corners.
Canvas Panel(int w, int h, PanelCorners corners, bool bottomEdge, double shadowMargin) {
  Canvas canvas(w, h);
  cairo_t* cr = canvas.Cr();
  const double m = shadowMargin;
  // With a bottom edge the panel stops early to leave room for the shadow, which is drawn 4 px
  // lower: for h = 700 and m = 16 it ends at 680 and the shadow's shape at 684. Without one it
  // runs to the last row of the canvas.
  const double px = m, py = m, pw = w - 2 * m, ph = bottomEdge ? h - 2 * m - 4 : h - m;
  PaintBlurred(cr, w, h, m * 0.6, kInk, 0.5, [&](cairo_t* c) {
    PanelPath(c, px, py + 4, pw, ph, corners, 0);
    cairo_fill(c);
  });
  // The whole outline is filled with jade first; the paper laid over it 12 px further in leaves
  // the border showing.
  PanelPath(cr, px, py, pw, ph, corners, 0);
  FillVertical(cr, py, py + ph, Shade(kJade, -0.1), kJadeDark);
  cairo_new_path(cr);
  const double border = 12;
  // The inset also lifts the bottom by 12 px. An open-bottomed panel adds that height back, so the
  // paper reaches the canvas edge and no jade strip shows there.
  PanelPath(cr, px, py, pw, bottomEdge ? ph : ph + border, corners, border);
  FillVertical(cr, py, py + ph, Hex(0xfdf8ec), Hex(0xf1e5c9));
  cairo_new_path(cr);
  // Paper fibre: a faint noise so large panels do not look flat.
  cairo_surface_flush(canvas.Surface());
  {
    // Built on the first call and reused by the later panels, so they share one grain.
    static const NoiseField paper(16, 16, 2, 77);
    unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
    const int stride = cairo_image_surface_get_stride(canvas.Surface());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = data + y * stride + x * 4;
        // Skips the shadow and the antialiased rim. Cairo stores colours multiplied by alpha, so a
        // channel may not exceed its pixel's alpha; clamping to 255 is only right for opaque
        // pixels. The jade border is opaque too and gets the same grain.
        if (p[3] != 255) continue;
        // All three colour channels get the same offset, so the brightness changes but not the
        // tint. The cast below drops the fraction, so offsets smaller than 1 leave the pixel as it
        // was.
        double n = paper.At(x, y) * 5.0;
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<unsigned char>(std::clamp(p[c] + static_cast<int>(n), 0, 255));
      }
    // Cairo must be told that the pixels changed behind its back before it draws on them again.
    // The gold line and the frets come later, so the grain does not touch them.
    cairo_surface_mark_dirty(canvas.Surface());
  }
  const double line = border + 10;
  // For an open bottom the added 2 * line puts the lower edge of this outline 22 px below the
  // canvas, so the gold line runs off the image instead of closing across it.
  PanelPath(cr, px, py, pw, bottomEdge ? ph : ph + 2 * line, corners, line);
  SetColor(cr, kGold, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // Corner frets, square spirals in gold just inside the line.
  auto fret = [&](double cx, double cy, double sx, double sy) {
    // The unit of the fret: the arms are four units, 28 px, long. The signs sx and sy mirror the
    // figure so that its arms point into the panel from whichever corner it is placed in.
    const double u = 7;
    cairo_move_to(cr, cx, cy + sy * 4 * u);
    cairo_line_to(cr, cx, cy);
    cairo_line_to(cr, cx + sx * 4 * u, cy);
    cairo_move_to(cr, cx + sx * u * 1.5, cy + sy * 4 * u);
    cairo_line_to(cr, cx + sx * u * 1.5, cy + sy * u * 1.5);
    cairo_line_to(cr, cx + sx * 4 * u, cy + sy * u * 1.5);
    // This segment is almost without length. The round line cap set below turns it into a dot at
    // the centre of the spiral.
    cairo_move_to(cr, cx + sx * u * 3, cy + sy * u * 3);
    cairo_line_to(cr, cx + sx * u * 3, cy + sy * u * 3.01);
  };
  // Rounder corners push the frets further in, to keep them off the curve of the gold line: with a
  // 48 px radius the offset is 22 + 16 + 14.4 = 52.4 px. The top left radius stands for all four
  // corners.
  const double f = line + 16 + std::max(corners.topLeft, 0.0) * 0.3;
  SetColor(cr, kGoldDark, 0.8);
  cairo_set_line_width(cr, 3.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  fret(px + f, py + f, 1, 1);
  fret(px + pw - f, py + f, -1, 1);
  // An open-bottomed panel has no lower corners to decorate.
  if (bottomEdge) {
    fret(px + f, py + ph - f, 1, -1);
    fret(px + pw - f, py + ph - f, -1, -1);
  }
  cairo_stroke(cr);
  return canvas;
}

// The "best time" ribbon: a red band with folded swallow-tail ends and gold edges.
void Ribbon(const fs::path& file) {
  const int w = 500, h = 160;
  Canvas canvas(w, h);
  cairo_t* cr = canvas.Cr();
  const double bandTop = 22, bandBot = 112, tailTop = 52, tailBot = 142;
  // One swallow tail, left for sign -1 and right for 1. The middle point lies 34 px in from the
  // outer edge and cuts the notch: on the left the edge is at 6 and the notch at 40. The inner end
  // at 96 reaches 26 px under the band, which starts at 70, so no gap can show.
  auto tail = [&](cairo_t* c, double sign) {
    double edge = sign < 0 ? 6 : w - 6;
    double inner = sign < 0 ? 96 : w - 96;
    cairo_move_to(c, inner, tailTop);
    cairo_line_to(c, edge, tailTop);
    cairo_line_to(c, edge - sign * 34, (tailTop + tailBot) / 2);
    cairo_line_to(c, edge, tailBot);
    cairo_line_to(c, inner, tailBot);
    cairo_close_path(c);
  };
  // The small dark triangle that joins the band's lower corner to the bottom of the tail and reads
  // as the ribbon's underside.
  auto fold = [&](cairo_t* c, double sign) {
    double x = sign < 0 ? 70 : w - 70;
    double inner = sign < 0 ? 96 : w - 96;
    cairo_move_to(c, x, bandBot);
    cairo_line_to(c, inner, tailBot);
    cairo_line_to(c, inner, bandBot);
    cairo_close_path(c);
  };
  PaintBlurred(cr, w, h, 6, kInk, 0.4, [&](cairo_t* c) {
    cairo_translate(c, 0, 5);
    tail(c, -1);
    tail(c, 1);
    cairo_rectangle(c, 70, bandTop, w - 140, bandBot - bandTop);
    cairo_fill(c);
  });
  for (double s : {-1.0, 1.0}) {
    // Tails first, folds over them, and the band last, because it has to cover the inner ends of
    // the tails.
    tail(cr, s);
    FillVertical(cr, tailTop, tailBot, Shade(kRed, -0.18), Shade(kRed, -0.35));
    cairo_new_path(cr);
    fold(cr, s);
    SetColor(cr, Shade(kRed, -0.6));
    cairo_fill(cr);
  }
  // The band bows slightly upward in the middle.
  auto band = [&](cairo_t* c) {
    cairo_move_to(c, 70, bandTop);
    // A cubic curve rises by three quarters of its control points' lift, so 12 px here gives a bow
    // of 9 px and the top reaches y = 13. The gradient starts at 12 for that reason. The lower
    // edge has the same lift, which keeps the band equally high along its length.
    cairo_curve_to(c, 180, bandTop - 12, w - 180, bandTop - 12, w - 70, bandTop);
    cairo_line_to(c, w - 70, bandBot);
    cairo_curve_to(c, w - 180, bandBot - 12, 180, bandBot - 12, 70, bandBot);
    cairo_close_path(c);
  };
  band(cr);
  FillVertical(cr, bandTop - 10, bandBot, Shade(kRed, 0.15), Shade(kRed, -0.15));
  cairo_new_path(cr);
  // Gold lines follow both edges of the band just inside it.
  for (double edgeY : {bandTop + 9, bandBot - 9}) {
    cairo_move_to(cr, 70, edgeY);
    cairo_curve_to(cr, 180, edgeY - 12, w - 180, edgeY - 12, w - 70, edgeY);
  }
  SetColor(cr, kGold);
  cairo_set_line_width(cr, 3.5);
  cairo_stroke(cr);
  // A sheen along the top of the band.
  band(cr);
  // The white fades out at 45% of the way from 12 to 112, at y = 57, so the lower half of the band
  // keeps its colour.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, bandTop - 10, 0, bandBot);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.22);
  cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0.0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to its source, so this only gives up ours.
  cairo_pattern_destroy(p);
  SavePng(canvas, file);
}

// A language-neutral "paused" caption: two bars in a ring on a dark disc.
void PauseCaption(const fs::path& file) {
  const int s = 300;
  Canvas canvas(s, s);
  cairo_t* cr = canvas.Cr();
  // The shadow disc sits 4 px lower than the caption's disc; the 130 px radius leaves a 20 px
  // margin around the latter for the blur.
  PaintBlurred(cr, s, s, 10, kInk, 0.5, [&](cairo_t* c) {
    cairo_arc(c, 150, 154, 130, 0, 2 * kPi);
    cairo_fill(c);
  });
  cairo_arc(cr, 150, 150, 130, 0, 2 * kPi);
  SetColor(cr, Shade(kJadeDark, -0.45), 0.82);
  cairo_fill(cr);
  cairo_arc(cr, 150, 150, 114, 0, 2 * kPi);
  IconStroke(cr, 10);
  cairo_stroke(cr);
  SetColor(cr, kIcon);
  // The bars end about 72 px from the centre at their corners, well inside the ring, whose inner
  // edge is at 109.
  RoundedRect(cr, 150 - 46, 150 - 56, 30, 112, 8);
  RoundedRect(cr, 150 + 16, 150 - 56, 30, 112, 8);
  cairo_fill(cr);
  SavePng(canvas, file);
}

// ---- Sliders ----

void Sliders(const fs::path& out) {
  // Track and fill have the same size and the same outer capsule, so one can lie exactly over the
  // other. A radius of half the height makes the ends fully round.
  const int w = 600, h = 32;
  {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.Cr();
    RoundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2.0);
    FillVertical(cr, 1, h - 1, Shade(kInk, 0.05), Shade(kInk, 0.25), 0.85);
    cairo_new_path(cr);
    // Inner shadow at the top edge, a light lip at the bottom: the groove reads as sunk in.
    cairo_save(cr);
    RoundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2.0);
    cairo_clip(cr);
    // This outline starts 4 px lower than the groove and ends below the canvas, so within the clip
    // its dark stroke shows at the top and round the ends but not along the bottom.
    RoundedRect(cr, 1, 5, w - 2, h + 6, h / 2.0);
    SetColor(cr, Rgb{0, 0, 0}, 0.35);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_restore(cr);
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, (h - 3) / 2.0);
    SetColor(cr, Rgb{1, 1, 1}, 0.25);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    SavePng(canvas, out / "UI/Slider/track.png");
  }
  {
    Canvas canvas(w, h);
    cairo_t* cr = canvas.Cr();
    RoundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2.0);
    FillVertical(cr, 1, h - 1, Shade(kGold, 0.25), Shade(kGoldDark, 0.05));
    cairo_new_path(cr);
    RoundedRect(cr, 8, 4, w - 16, h * 0.36, h * 0.18);
    SetColor(cr, Rgb{1, 1, 1}, 0.35);
    cairo_fill(cr);
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, (h - 3) / 2.0);
    SetColor(cr, Shade(kGoldDark, -0.3), 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    SavePng(canvas, out / "UI/Slider/fill.png");
  }
  {
    const int s = 72;
    Canvas canvas(s, s);
    cairo_t* cr = canvas.Cr();
    PaintBlurred(cr, s, s, 4, kInk, 0.55, [&](cairo_t* c) {
      cairo_arc(c, 36, 38, 30, 0, 2 * kPi);
      cairo_fill(c);
    });
    cairo_arc(cr, 36, 35, 30, 0, 2 * kPi);
    FillVertical(cr, 5, 65, Shade(kGold, 0.1), kGoldDark);
    cairo_new_path(cr);
    // The cream disc is 5 px smaller than the gold one under it, which leaves a gold ring.
    cairo_arc(cr, 36, 35, 25, 0, 2 * kPi);
    FillVertical(cr, 10, 60, Hex(0xfffaf0), kCreamDark);
    cairo_new_path(cr);
    cairo_arc(cr, 36, 35, 8, 0, 2 * kPi);
    SetColor(cr, kJade);
    cairo_fill(cr);
    SavePng(canvas, out / "UI/Slider/handle.png");
  }
}

// ---- The tray removed tiles fly into: front view, open top, lacquered wood. ----

void Box(const fs::path& file) {
  const int w = 520, h = 320;
  Canvas canvas(w, h);
  cairo_t* cr = canvas.Cr();
  // The opening narrows from the full width at frontTop to 34 px less on each side at backTop,
  // which gives the view its depth. The parts are painted from back to front, so the front wall
  // covers the lower ends of the others.
  const double backTop = 70, frontTop = 190, bottom = 300;
  const double backInset = 34, side = 10;
  PaintBlurred(cr, w, h, 9, kInk, 0.5, [&](cairo_t* c) {
    RoundedRect(c, side + 6, frontTop, w - 2 * side - 12, bottom - frontTop + 10, 18);
    cairo_fill(c);
  });
  // Inside: the back wall and the floor, darker toward the back.
  cairo_move_to(cr, side + backInset, backTop);
  cairo_line_to(cr, w - side - backInset, backTop);
  cairo_line_to(cr, w - side, frontTop);
  cairo_line_to(cr, side, frontTop);
  cairo_close_path(cr);
  FillVertical(cr, backTop, frontTop, Hex(0x3a1410), Hex(0x6b231c));
  cairo_new_path(cr);
  // A jade cloth lining on the floor, where the tiles rest.
  cairo_move_to(cr, side + backInset * 0.55, backTop + 60);
  // Halfway up the opening the inner wall is 17 px in from the front corner. The cloth is 18.7 px
  // in at that height, so it stays just inside the walls.
  cairo_line_to(cr, w - side - backInset * 0.55, backTop + 60);
  cairo_line_to(cr, w - side - 4, frontTop);
  cairo_line_to(cr, side + 4, frontTop);
  cairo_close_path(cr);
  FillVertical(cr, backTop + 60, frontTop, Shade(kJadeDark, -0.35), Shade(kJadeDark, -0.05));
  cairo_new_path(cr);
  // The back rim.
  cairo_move_to(cr, side + backInset - 4, backTop);
  cairo_line_to(cr, w - side - backInset + 4, backTop);
  SetColor(cr, kGold, 0.85);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  // Side walls seen edge-on.
  for (double s : {-1.0, 1.0}) {
    // The sign mirrors one wall shape to both sides: thin at the back and 14 px wide at the front,
    // as the near end looks larger.
    double outer = s < 0 ? side : w - side;
    double back = s < 0 ? side + backInset : w - side - backInset;
    cairo_move_to(cr, back - s * 4, backTop - 2);
    cairo_line_to(cr, back, backTop - 2);
    cairo_line_to(cr, outer + s * 2, frontTop);
    cairo_line_to(cr, outer - s * 12, frontTop);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x8e2a22));
    cairo_fill(cr);
  }
  // The front wall: red lacquer, gold trim and a faint lattice band.
  RoundedRect(cr, side, frontTop, w - 2 * side, bottom - frontTop, 6, 6, 20, 20);
  FillVertical(cr, frontTop, bottom, Hex(0xb8362c), Hex(0x7e1f19));
  cairo_new_path(cr);
  // The gold lip repeats the wall's upper corner radii and has square lower corners, so it sits
  // flush on the wall.
  RoundedRect(cr, side, frontTop, w - 2 * side, 14, 6, 6, 0, 0);
  FillVertical(cr, frontTop, frontTop + 14, Shade(kGold, 0.3), kGoldDark);
  cairo_new_path(cr);
  RoundedRect(cr, side + 22, frontTop + 32, w - 2 * side - 44, bottom - frontTop - 52, 10);
  SetColor(cr, kGold, 0.8);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_save(cr);
  RoundedRect(cr, side + 28, frontTop + 38, w - 2 * side - 56, bottom - frontTop - 64, 6);
  cairo_clip(cr);
  // Each step adds an X that is 50 px wide, and neighbours overlap because the step is 22 px.
  // Starting 60 px left of the clip fills its left edge with crossings too.
  for (double x = side + 28 - 60; x < w; x += 22) {
    cairo_move_to(cr, x, frontTop + 38);
    cairo_line_to(cr, x + 50, bottom - 26);
    cairo_move_to(cr, x + 50, frontTop + 38);
    cairo_line_to(cr, x, bottom - 26);
  }
  SetColor(cr, kGold, 0.18);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
  // Sheen on the front wall.
  RoundedRect(cr, side + 6, frontTop + 16, w - 2 * side - 12, 12, 6);
  SetColor(cr, Rgb{1, 1, 1}, 0.12);
  cairo_fill(cr);
  SavePng(canvas, file);
}

// ---- Selection frame: a warm glow hugging a rounded rectangle, the centre left clear. ----

void SelectionFrame(const fs::path& file) {
  const int s = 400;
  Canvas canvas(s, s);
  cairo_t* cr = canvas.Cr();
  const double m = 50, r = 44;
  // Three strokes of the same outline, from wide and soft to narrow and sharp, build up the glow:
  // 26 px, 14 px and then the 8 px bright core.
  PaintBlurred(cr, s, s, 22, Hex(0xffc94a), 1.0, [&](cairo_t* c) {
    RoundedRect(c, m, m, s - 2 * m, s - 2 * m, r);
    cairo_set_line_width(c, 26);
    cairo_stroke(c);
  });
  PaintBlurred(cr, s, s, 6, Hex(0xffe08a), 0.9, [&](cairo_t* c) {
    RoundedRect(c, m, m, s - 2 * m, s - 2 * m, r);
    cairo_set_line_width(c, 14);
    cairo_stroke(c);
  });
  RoundedRect(cr, m, m, s - 2 * m, s - 2 * m, r);
  SetColor(cr, Hex(0xfff6d6));
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  // Keep the middle fully clear so the tile face shows untouched.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The cleared area runs from 90 to 310 in both directions, well inside the core line at 50. It
  // has to come last, since it erases whatever the glows spread into the middle.
  RoundedRect(cr, m + 40, m + 40, s - 2 * m - 80, s - 2 * m - 80, r * 0.5);
  cairo_fill(cr);
  SavePng(canvas, file);
}

// ---- A generic download badge: dark pill, arrow into a tray, one word. ----

void StoreBadge(const fs::path& file) {
  const int w = 300, h = 90;
  Canvas canvas(w, h);
  cairo_t* cr = canvas.Cr();
  RoundedRect(cr, 3, 3, w - 6, h - 6, 18);
  FillVertical(cr, 3, h - 3, Hex(0x1f2322), Hex(0x0c0e0e));
  // No new path is started after the fill, so the stroke follows the same pill outline.
  SetColor(cr, Hex(0xb9bdbb));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  const double ax = 50, ay = 45;
  IconStroke(cr, 6);
  cairo_move_to(cr, ax, ay - 24);
  cairo_line_to(cr, ax, ay + 6);
  cairo_stroke(cr);
  cairo_move_to(cr, ax - 13, ay - 7);
  cairo_line_to(cr, ax, ay + 7);
  cairo_line_to(cr, ax + 13, ay - 7);
  cairo_stroke(cr);
  cairo_move_to(cr, ax - 22, ay + 10);
  cairo_line_to(cr, ax - 22, ay + 22);
  cairo_line_to(cr, ax + 22, ay + 22);
  cairo_line_to(cr, ax + 22, ay + 10);
  cairo_stroke(cr);
  SetColor(cr, kIcon);
  CentredText(cr, "Download", "DejaVu Sans", 34, true, 182, 46);
  SavePng(canvas, file);
}

// ---- Particles: white so the game can tint them. ----

void Particles(const fs::path& out) {
  const int s = 64;
  {
    Canvas canvas(s, s);
    cairo_t* cr = canvas.Cr();
    // A few overlapping lumps, blurred into one soft cloud that fades out well inside the edge.
    PaintBlurred(cr, s, s, 6, Rgb{1, 1, 1}, 0.95, [&](cairo_t* c) {
      // Each entry is centre x, centre y and radius. Together the lumps stay between 13 and 51 px,
      // which leaves the blur 13 px on each side to fade out.
      const double lumps[][3] = {{32, 32, 14}, {21, 29, 8}, {43, 30, 8}, {29, 21, 8}, {38, 42, 8}, {24, 40, 7}};
      for (const auto& l : lumps) {
        // Keeps the circles from being linked by straight lines. One fill then covers them all, so
        // overlaps do not become denser than the rest.
        cairo_new_sub_path(c);
        cairo_arc(c, l[0], l[1], l[2], 0, 2 * kPi);
      }
      cairo_fill(c);
    });
    SavePng(canvas, out / "UI/Particles/puff.png");
  }
  {
    Canvas canvas(s, s);
    cairo_t* cr = canvas.Cr();
    PaintBlurred(cr, s, s, 6, Rgb{1, 1, 1}, 0.7, [&](cairo_t* c) {
      // The halo star is slightly larger than the sharp one drawn over it, so the glow shows
      // around its edge.
      Star(c, 32, 33, 24, 10, 5);
      cairo_fill(c);
    });
    Star(cr, 32, 33, 22, 9, 5);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    SavePng(canvas, out / "UI/Particles/star.png");
  }
}

}  // namespace

void WriteControls(const fs::path& out) {
  for (const char* name :
       {"hint", "shuffle", "zoom_in", "zoom_out", "fog", "sound", "pause", "main", "back", "undo", "redo", "help"})
    IconButton(name, out);
  {
    const int w = 400, h = 120;
    Canvas canvas(w, h);
    ButtonBody(canvas.Cr(), w, h, 6, 5, w - 12, h - 14, 40);
    SavePng(canvas, out / "UI/Buttons/button.png");
  }
  SavePng(Panel(1000, 360, {48, 48, 0, 0}, false, 14), out / "UI/Panels/sound_panel.png");
  SavePng(Panel(900, 700, {48, 48, 48, 48}, true, 16), out / "UI/Panels/finish_dialog.png");
  SavePng(Panel(900, 560, {48, 48, 48, 48}, true, 16), out / "UI/Panels/rate_dialog.png");
  SavePng(Panel(960, 1480, {48, 48, 48, 48}, true, 16), out / "UI/Panels/help_dialog.png");
  Ribbon(out / "UI/Panels/ribbon.png");
  PauseCaption(out / "UI/Panels/pause.png");
  Sliders(out);
  Box(out / "UI/Box/box.png");
  SelectionFrame(out / "UI/Frame/selection.png");
  StoreBadge(out / "UI/Badge/store.png");
  Particles(out);
  {
    Canvas canvas(8, 8);
    cairo_set_source_rgb(canvas.Cr(), 1, 1, 1);
    cairo_paint(canvas.Cr());
    SavePng(canvas, out / "UI/fade.png");
  }
}

}  // namespace uiart
