#include <algorithm>
#include <set>

#include "anim/ui_helpers.h"
#include "board/daily_deal.h"
#include "board/faces.h"
#include "board/fresh_deal.h"
#include "board/game_record.h"
#include "board/saved_game.h"
#include "game/deal_choice.h"
#include "board/layout_file.h"
#include "game/board_tiles.h"
#include "game/game_scene.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "ui/ui.h"
#include "text/pref_keys.h"
#include "text/settings.h"
#include "text/strings.h"

namespace jade {

namespace {
// Every tile must visibly fly in: a flight of 12 units or more would get no time at all.
constexpr float kMinDealDuration = 0.3f;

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
  std::vector<SpritePtr> loaded = Resources::LoadSprites("Sprites/Tileset" + std::to_string(set));
  // A tile set that is not there (the web build offline, before it was ever fetched): the game
  // is played with one that is rather than on faceless tiles.
  for (int other = 0; loaded.empty() && other < Settings::TILES_COUNT; ++other) {
    if (other == set) continue;
    loaded = Resources::LoadSprites("Sprites/Tileset" + std::to_string(other));
    if (!loaded.empty())
      Log::Write("Tile set " + std::to_string(set) + " is not at hand; playing with tile set " + std::to_string(other));
  }
  for (const SpritePtr& sprite : loaded)
    sprites.emplace(sprite->name, sprite);  // a name given twice keeps its first sprite
}

std::uint32_t GameScene::ChooseDeal(const std::string& layout) {
  const std::optional<std::uint32_t> saved = SavedGameDeal(Preferences::File().parent_path(), layout);
  if (const std::optional<std::uint32_t> typed = DealChoice::TakeTyped()) {
    resumeSaved_ = saved == typed;
    return *typed;
  }
  if (saved) return *saved;
  return DealChoice::Kind() == DealKind::Fresh ? DealChoice::DrawNumber() : 0;
}

std::optional<LayoutData> GameScene::LayoutToDeal(std::string& source, std::string& problem) {
  auto read = [&](const std::string& path) -> std::optional<LayoutData> {
    std::optional<std::filesystem::path> file = Resources::FindText(path);
    if (!file) {
      problem = path + " not found";
      return std::nullopt;
    }
    LayoutReadResult r = ReadLayoutFile(*file);
    if (!r) {
      problem = r.error;
      return std::nullopt;
    }
    return std::move(*r.layout);
  };
  if (!daily_) {
    const std::string name = Preferences::GetString(PrefKeys::SHAPE, PrefKeys::SHAPE_DEFAULT);
    source = "Shapes/" + name;
    std::optional<LayoutData> layout = read(source);
    if (!layout || attractMode) return layout;
    const std::uint32_t number = ChooseDeal(name);
    if (number == 0) return layout;
    FreshDealResult made = MakeFreshDeal(*layout, number);
    if (!made) {
      // The layout's own deal is still a game; the log says why there is no fresh one.
      Log::Write("No fresh deal of " + name + ": " + made.error);
      resumeSaved_ = true;
      return layout;
    }
    dealNumber_ = number;
    Log::Write("Deal " + std::to_string(number) + " of " + name + ", seed " + HexSeed(made.deal->seed));
    return DealtLayout(*layout, *made.deal);
  }
  // The rule picks among all the layouts, so it is handed all of them.
  source = "the daily deal of " + FormatDailyDate(*daily_);
  std::vector<LayoutData> layouts;
  for (int k = 0; k < kDailyLayoutCount; ++k) {
    std::optional<LayoutData> l = read("Shapes/" + PrefKeys::LayoutName(k));
    if (!l) return std::nullopt;
    layouts.push_back(std::move(*l));
  }
  DailyDealResult made = MakeDailyDeal(layouts, *daily_);
  if (!made) {
    problem = made.error;
    return std::nullopt;
  }
  const DailyDeal& deal = *made.deal;
  dailySeed_ = deal.seed;
  Log::Write("Daily deal " + FormatDailyDate(*daily_) + ": " + deal.layoutName + ", seed " + HexSeed(deal.seed));
  return DealtLayout(layouts[static_cast<size_t>(deal.layout)], deal);
}

FrameTask GameScene::LoadXML() {
  co_await NextFrame();
  Engine& e = node().engine();
  std::map<std::string, std::string> relabel = ChangeTypes();
  std::string path, problem;
  std::optional<LayoutData> read = LayoutToDeal(path, problem);
  Log::Write(path);
  if (!read) {
    RefuseLayout(e, path, problem);
    co_return;
  }
  // A daily or fresh deal shows the faces it was dealt: they are its puzzle.
  if (daily_ || dealNumber_ != 0)
    for (std::string_view face : kFaceNames) relabel[std::string(face)] = std::string(face);
  const LayoutData& layout = *read;
  // A game in progress on this layout goes on with its own relabelling; one that does not fit
  // the layout any more is set aside before anything is built.
  LayoutPlaces places = PlacesOf(layout);
  std::optional<GameRecord> saved = SavedGameFor(places);
  if (saved) relabel = RelabelMap(saved->relabel);

  // The tiles first, as loose nodes: a board that cannot be built leaves nothing behind.
  const Bounds view = CameraBounds();
  BoardTileOptions options;
  options.relabel = &relabel;
  options.sprites = &sprites;
  options.start = [&view](const LayoutTileRecord& rec) {
    return rec.y >= 0 ? Vec3(rec.x, view.max.y + 2, 0) : Vec3(rec.x, view.min.y - 2, 0);
  };
  BoardTiles made = BuildBoardTiles(e, layout, options);
  if (!made) {
    RefuseLayout(e, path, made.problem);
    co_return;
  }

  NodePtr mahjong = e.CreateNode("Mahjong");
  std::vector<Node*> layerNodes;
  for (int i = 0; i < layout.layers; ++i) {
    NodePtr layerNode = e.CreateNode("Layer " + std::to_string(i));
    layerNode->SetPosition({0, 0, static_cast<float>(i)});
    layerNode->SetParent(mahjong.get(), true);
    layerNodes.push_back(layerNode.get());
  }
  // A resumed game is fitted as a new deal is, to every place of the layout: the tiles an undo
  // brings back must land in view too.
  std::vector<Vec3> wholeLayout;
  wholeLayout.reserve(made.tiles.size());
  for (const TilePtr& t : made.tiles) wholeLayout.push_back(t->normal_position);
  BeginHistory(std::move(places), made.tiles, relabel, std::move(layerNodes), std::move(saved));
  FitCamera(std::move(wholeLayout));
  ShowDealNumber();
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
