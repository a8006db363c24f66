#include "scenes/tile_template.h"

#include "engine/sprite.h"

namespace jade {

void RegisterTileTemplate(Engine& engine) {
  engine.RegisterTemplate("Templates/Tile", [](Engine& e) {
    NodePtr n = e.CreateNode("Tile");
    n->AddComponent<SpriteRenderer>();
    n->AddComponent<BoxCollider2D>()->size = kTileBox;
    return n;
  });
}

}  // namespace jade
