#pragma once
#include <array>
#include <map>
#include <string>

#include "board/tile.h"
#include "platform/frame_task.h"
#include "platform/node.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace jade {

// The play screen's controller. One instance lives on a node of the scene "GameScene" and holds
// the state of one game; its behaviour is spread over one source file per feature.
class GameScene : public Component {
 public:
  GameScene();

  // Nodes and components wired by the scene builder.
  Image* fade = nullptr;
  TextLabel* timerLabel = nullptr;
  Node* soundPanel = nullptr;
  Node* background = nullptr;
  Node* rateDialog = nullptr;
  Node* finishDialog = nullptr;
  Node* pauseLabel = nullptr;
  Node* box = nullptr;
  Node* boxPoint1 = nullptr;
  Node* boxPoint2 = nullptr;
  ParticleSystem* boxParticles = nullptr;
  Node* starsParticles = nullptr;
  Node* finishDialogRibbon = nullptr;
  std::array<TextLabel*, 4> finishDialogLabels{};

  bool finish = false;

  // Free-tile rules on this board.
  bool IsOpen(const Tile& tile) const;
  static bool IsOpenAbove(const Tile& m_tile, const TileList& m_tiles);
  static Tile* GetTileAtPosition(Vec3 m_position, const Tile& m_tile, const TileList& m_tiles);
  TileList SearchOpenPair() const;
  // All of its work happens in the first step, inside the start call.
  FrameTask Fogging();

  template <class T>
  static std::vector<T> ShuffleList(std::vector<T>& list) {
    return jade::ShuffleList(list);
  }

 private:
  friend class GameSceneTestAccess;

  std::map<std::string, std::string> ChangeTypes() const { return jade::ChangeTypes(); }

  TilePtr first;
  TileList tiles;
  std::map<std::string, SpritePtr> sprites;
  Vec2 tileSize{0.82f, 1.0f};
  TileList collected_tiles;
  Color selectedColor{0.7f, 0.85f, 0.7f, 1};
  Color hintColor{0.7f, 0.85f, 0.7f, 1};
  bool fogging = true;
  bool shuffling = false;
  std::array<TilePtr, 2> hintTiles{};
  float timer = 0;
  bool pause = false;
  bool soundPanelOpened = false;
  float screenWidth = 0;
  TaskHandle zoomCorotine;
};

}  // namespace jade
