#pragma once
// Pictures made from finished tiles: the picker thumbnail and review contact sheets.
#include <string>
#include <vector>

#include "faces.h"
#include "paint.h"

namespace tileart {

// `tiles` holds one surface per entry of AllFaces(), in that order.
Surface MakeThumbnail(const std::vector<Surface>& tiles);
// All faces in rows by suit, each labelled with its name; tile images drawn at `scale`.
Surface MakeContactSheet(const std::vector<Surface>& tiles, double scale);

}  // namespace tileart
