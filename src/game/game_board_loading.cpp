#include <algorithm>
#include <set>

#include "anim/ui_helpers.h"
#include "board/layout_file.h"
#include "game/game_scene.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "text/pref_keys.h"
#include "text/strings.h"

namespace jade {

namespace {
// Every tile must visibly fly in: a flight of 12 units or more would get no time at all.
constexpr float kMinDealDuration = 0.3f;
constexpr const char* kTileTemplate = "Templates/Tile";

// What the file asks for that this tile set or scene cannot give; empty when the board can be
// built. Checked before anything is created, so a bad file never leaves half a board.
std::string BoardProblem(const Engine& e, const LayoutData& layout, const std::map<std::string, std::string>& relabel,
                         const std::map<std::string, SpritePtr>& sprites) {
  if (!e.HasTemplate(kTileTemplate)) return std::string("no tile template ") + kTileTemplate;
  for (const auto& layer : layout.layerElements)
    for (const auto& t : layer.tiles) {
      auto it = relabel.find(t.type);
      if (it == relabel.end()) return "unknown face " + t.type;
      if (!sprites.count(it->second)) return "no sprite for face " + it->second;
    }
  return {};
}

// The board stays empty: the log says why, and the player is told over the empty board.
void RefuseLayout(Engine& e, const std::string& path, const std::string& problem) {
  Log::Write("XML document error");
  Log::Write("Layout " + path + ": " + problem);
  if (Node* message = e.Find("LayoutError")) {
    if (auto* label = message->GetComponentInChildren<TextLabel>()) label->text = Strings::Get("layout_error");
    message->SetActive(true);
  }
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
    RefuseLayout(e, path, "not found");
    co_return;
  }
  LayoutReadResult read = ParseLayout(*text);
  std::string problem = read ? BoardProblem(e, *read.layout, relabel, sprites) : read.error;
  if (!problem.empty()) {
    RefuseLayout(e, path, problem);
    co_return;
  }
  const LayoutData& layout = *read.layout;

  // The tiles first, as loose nodes: a template that still fails part-way leaves nothing behind.
  const Bounds view = CameraBounds();
  TileList made;
  for (const auto& layer : layout.layerElements)
    for (const auto& rec : layer.tiles) {
      const std::string& face = relabel.at(rec.type);
      Vec3 startPos = rec.y >= 0 ? Vec3(rec.x, view.max.y + 2, 0) : Vec3(rec.x, view.min.y - 2, 0);
      NodePtr tileNode = e.Instantiate(kTileTemplate, startPos, 0);
      auto tile = std::make_shared<Tile>(face, layer.id, tileNode);
      if (!tileNode || !tile->renderer || !tile->collider) {
        if (tileNode) tileNode->Destroy();
        for (const TilePtr& t : made) t->node->Destroy();
        RefuseLayout(e, path, std::string("the tile template ") + kTileTemplate + " gave no tile with a sprite and a box");
        co_return;
      }
      tile->renderer->sprite = sprites.at(face);
      tile->renderer->sortingOrder = rec.s;
      tile->normal_position = {rec.x, rec.y, 0};
      made.push_back(std::move(tile));
    }

  NodePtr mahjong = e.CreateNode("Mahjong");
  std::vector<Node*> layerNodes;
  for (int i = 0; i < layout.layers; ++i) {
    NodePtr layerNode = e.CreateNode("Layer " + std::to_string(i));
    layerNode->SetPosition({0, 0, static_cast<float>(i)});
    layerNode->SetParent(mahjong.get(), true);
    layerNodes.push_back(layerNode.get());
  }
  for (const TilePtr& t : made) t->node->SetParent(layerNodes[static_cast<size_t>(t->layer)], true);
  tiles.insert(tiles.end(), made.begin(), made.end());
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
