#include <algorithm>
#include <set>

#include "anim/ui_helpers.h"
#include "board/layout_file.h"
#include "game/game_scene.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "text/pref_keys.h"

namespace jade {

namespace {
// Every tile must visibly fly in: a flight of 12 units or more would get no time at all.
constexpr float kMinDealDuration = 0.3f;

// What the file asks for that this tile set or scene cannot give; empty when the board can be
// built. Checked before anything is created, so a bad file never leaves half a board.
std::string BoardProblem(const LayoutData& layout, const std::map<std::string, std::string>& relabel,
                         const std::map<std::string, SpritePtr>& sprites) {
  for (const auto& layer : layout.layerElements)
    for (const auto& t : layer.tiles) {
      auto it = relabel.find(t.type);
      if (it == relabel.end()) return "unknown face " + t.type;
      if (!sprites.count(it->second)) return "no sprite for face " + it->second;
    }
  return {};
}
}  // namespace

void GameScene::LoadSprites() {
  const int set = Preferences::GetInt(PrefKeys::TILES, PrefKeys::TILES_DEFAULT);
  for (const SpritePtr& sprite : Resources::LoadSprites("Sprites/Tileset" + std::to_string(set)))
    sprites.emplace(sprite->name, sprite);  // a name given twice keeps its first sprite
}

FrameTask GameScene::LoadXML() {
  co_await NextFrame();
  Engine& e = node().engine();
  std::map<std::string, std::string> relabel = ChangeTypes();
  const std::string path =
      "Shapes/" + Preferences::GetString(PrefKeys::SHAPE, PrefKeys::SHAPE_DEFAULT);
  Log::Write(path);

  std::optional<std::string> text = Resources::LoadText(path);
  if (!text) {
    Log::Write("XML document error");
    co_return;
  }
  LayoutReadResult read = ParseLayout(*text);
  std::string problem = read ? BoardProblem(*read.layout, relabel, sprites) : read.error;
  if (!problem.empty()) {
    Log::Write("XML document error");
    Log::Write("Layout " + path + ": " + problem);
    co_return;
  }
  const LayoutData& layout = *read.layout;

  NodePtr mahjong = e.CreateNode("Mahjong");
  std::vector<Node*> layerNodes;
  for (int i = 0; i < layout.layers; ++i) {
    NodePtr layerNode = e.CreateNode("Layer " + std::to_string(i));
    layerNode->SetPosition({0, 0, static_cast<float>(i)});
    layerNode->SetParent(mahjong.get(), true);
    layerNodes.push_back(layerNode.get());
  }
  const Bounds view = CameraBounds();
  for (const auto& layer : layout.layerElements) {
    Node* layerNode = layerNodes[static_cast<size_t>(layer.id)];
    for (const auto& rec : layer.tiles) {
      const std::string& face = relabel.at(rec.type);
      Vec3 startPos = rec.y >= 0 ? Vec3(rec.x, view.max.y + 2, 0) : Vec3(rec.x, view.min.y - 2, 0);
      NodePtr tileNode = e.Instantiate("Templates/Tile", startPos, 0);
      if (!tileNode) {
        Log::Write("XML document error");
        co_return;
      }
      tileNode->SetParent(layerNode, true);
      if (auto* r = tileNode->GetComponent<SpriteRenderer>()) {
        r->sprite = sprites.at(face);
        r->sortingOrder = rec.s;
      }
      auto tile = std::make_shared<Tile>(face, layer.id, tileNode);
      tile->normal_position = {rec.x, rec.y, 0};
      tiles.push_back(tile);
    }
  }
  SortBoardOrder(tiles);
  for (const TilePtr& t : tiles) t->group = GroupOf(t->type);
  CameraAutoSize();
  TaskHandle flight = StartTask(MoveOnPositions());
  co_await flight;
}

FrameTask GameScene::MoveOnPositions() {
  co_await WaitSeconds(0.5f);
  float longest = 0;
  for (const TilePtr& t : tiles) {
    float d = Vec3::Distance(t->node->position(), t->normal_position);
    float duration = std::max(1.0f - d / 12.0f, kMinDealDuration);
    MoveTile(*t, t->normal_position, duration);
    longest = std::max(longest, duration);
  }
  co_await WaitSeconds(longest + 0.01f);
  StartTask(Fogging());
}

}  // namespace jade
