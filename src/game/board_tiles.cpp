#include "game/board_tiles.h"

#include "engine/sprite.h"

namespace jade {

namespace {

const std::string& FaceOf(const LayoutTileRecord& rec, const BoardTileOptions& o) {
  return o.relabel ? o.relabel->at(rec.type) : rec.type;
}

std::string Problem(const Engine& e, const LayoutData& layout, const BoardTileOptions& o) {
  if (!e.HasTemplate(kTileTemplate)) return std::string("no tile template ") + kTileTemplate;
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) {
      // Must come before FaceOf, whose at() throws for a type the relabelling lacks.
      if (o.relabel && !o.relabel->count(rec.type)) return "unknown face " + rec.type;
      if (o.sprites && !o.sprites->count(FaceOf(rec, o))) return "no sprite for face " + FaceOf(rec, o);
    }
  return {};
}

}  // namespace

BoardTiles BuildBoardTiles(Engine& e, const LayoutData& layout, const BoardTileOptions& o) {
  BoardTiles out;
  out.problem = Problem(e, layout, o);
  if (!out.problem.empty()) return out;
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) {
      const std::string& face = FaceOf(rec, o);
      const Vec3 rest{rec.x, rec.y, 0};
      NodePtr node = e.Instantiate(kTileTemplate, o.start ? o.start(rec) : rest, 0);
      auto tile = std::make_shared<Tile>(face, layer.id, node);
      if (!node || !tile->renderer || !tile->collider) {
        // This node is not in out.tiles yet, so the loop below would miss it.
        if (node) node->Destroy();
        for (const TilePtr& t : out.tiles) t->node->Destroy();
        out.tiles.clear();
        out.problem = std::string("the tile template ") + kTileTemplate + " gave no tile with a sprite and a box";
        return out;
      }
      if (o.sprites) tile->renderer->sprite = o.sprites->at(face);
      tile->renderer->sortingOrder = rec.s;
      // The node may have been made elsewhere by o.start; the rest position is kept here so that
      // the tile can be moved to it later.
      tile->normal_position = rest;
      // The family follows the relabelled face, not the type written in the record.
      tile->group = GroupOf(face);
      out.tiles.push_back(std::move(tile));
    }
  return out;
}

}  // namespace jade
