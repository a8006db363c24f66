#include "engine/sprite.h"

#include <algorithm>

#include "engine/engine.h"

namespace jade {

namespace {
void Collect(Node* n, std::vector<SpriteRenderer*>& out) {
  if (!n->activeInHierarchy()) return;
  if (auto* r = n->GetComponent<SpriteRenderer>(); r && r->enabled() && r->sprite) out.push_back(r);
  for (auto& ch : n->children()) Collect(ch.get(), out);
}
}  // namespace

std::vector<SpriteRenderer*> WorldDrawOrder(Engine& engine) {
  std::vector<SpriteRenderer*> out;
  for (auto& root : engine.roots()) Collect(root.get(), out);
  std::stable_sort(out.begin(), out.end(),
                   [](SpriteRenderer* a, SpriteRenderer* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

}  // namespace jade
