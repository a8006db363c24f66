#pragma once
// The face artwork: one routine per kind of face, parameterised by the set's style.
#include <cairo.h>

#include "faces.h"
#include "paint.h"
#include "tile_style.h"

namespace tileart {

constexpr double kFaceWidth = 164;
constexpr double kFaceHeight = 200;

// Draws the corner index and the motif of `face` in face coordinates (origin at the face's
// top-left corner, kFaceWidth x kFaceHeight). The face background is already painted.
void DrawFaceContent(cairo_t* cr, const TileStyle& style, const Face& face);

}  // namespace tileart
