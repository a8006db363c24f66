#pragma once
// The play screen on the headless engine with a hand-driven clock: a temporary assets folder with
// the layouts a test writes, a minimal tile set, a temporary preferences file, and a small scene
// that wires every field of the controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fresh_dir.h"
#include "ads/ads_manager.h"
#include "audio/event_manager.h"
#include "board/free_rule.h"
#include "game/game_scene.h"
#include "engine/camera.h"
#include "backends/headless/headless_app.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "engine/sprite.h"
#include "ui/ui.h"
#include "scenes/tile_template.h"
#include "text/strings.h"

namespace jade {

// The tiles' rest positions, as the fit takes them.
inline std::vector<Vec3> RestsOf(const TileList& tiles) {
  std::vector<Vec3> out;
  for (const TilePtr& t : tiles) out.push_back(t->normal_position);
  return out;
}

class GameSceneTestAccess {
 public:
  explicit GameSceneTestAccess(GameScene* g) : g(*g) {}
  GameScene& g;
  const TileList& tiles() const { return g.tiles; }
  // Tiles of the test's own become the board, each on its own place.
  void SetTiles(TileList list) { g.AdoptTiles(std::move(list)); }
  // The faces the test gave the tiles on the board become the board's.
  void Reface() {
    BoardState next = g.board_;
    for (size_t n = 0; n < g.views_.size(); ++n) next.faces[n] = FaceOf(g.views_[n]->type).value();
    g.ApplyBoard(std::move(next));
  }
  TileList& collected() { return g.collected_tiles; }
  TilePtr& first() { return g.first; }
  std::array<TilePtr, 2>& hintTiles() { return g.hintTiles; }
  float& timer() { return g.timer; }
  bool& pause() { return g.pause; }
  bool& soundPanelOpened() { return g.soundPanelOpened; }
  bool& shuffling() { return g.shuffling; }
  bool& fogging() { return g.fogging; }
  Color selectedColor() const { return g.selectedColor; }
  Color hintColor() const { return g.hintColor; }
  Vec2 tileSize() const { return g.tileSize; }
  void OnTouch(Vec3 p) { g.OnTouch(p); }
};

namespace testing {

// Collects the sound names raised on the hub.
struct SoundLog {
  std::vector<std::string> names;
  SoundLog() { EventManager::OnSoundEvent.Subscribe(handler); }
  ~SoundLog() { EventManager::OnSoundEvent.Unsubscribe(handler); }
  int Count(const std::string& n) const { return static_cast<int>(std::count(names.begin(), names.end(), n)); }
  void On(const std::string& n) { names.push_back(n); }
  EventManager::SoundEvent handler = EventManager::SoundEvent::Bind<&SoundLog::On>(this);
};

// The smallest valid PNG: 1x1, RGBA.
inline void WriteTinyPng(const std::filesystem::path& file) {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
      0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0x3F,
      0x00, 0x05, 0xFE, 0x02, 0xFE, 0xA7, 0x35, 0x81, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
      0x44, 0xAE, 0x42, 0x60, 0x82};
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
}

struct TestScene {
  GameScene* game = nullptr;
};

class GameFixture : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  HeadlessApp app{1280, 800};
  GameScene* game = nullptr;
  int mainLoads = 0, shapesLoads = 0;

  GameFixture() {
    dir = FreshTempDir("jade-game");
    std::filesystem::create_directories(dir / "assets/Shapes");
    for (auto face : kFaceNames) WriteTinyPng(dir / "assets/Sprites/Tileset0" / (std::string(face) + ".png"));
    std::filesystem::copy(std::filesystem::path(JADE_SOURCE_ASSETS) / "XML", dir / "assets/XML",
                          std::filesystem::copy_options::recursive);
    Strings::Reset();
    ADSManager::advertisementTime = false;  // no advert decision: no manager in these scenes
    Resources::SetRoot(dir / "assets");
    Preferences::Open(dir / "prefs.txt");
    RegisterTileTemplate(app.engine());
    app.engine().RegisterScene("GameScene", [this](Engine& e) { game = Build(e); });
    app.engine().RegisterScene("MainScene", [this](Engine&) { ++mainLoads; });
    app.engine().RegisterScene("ShapesScene", [this](Engine&) { ++shapesLoads; });
  }
  ~GameFixture() override {
    Preferences::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void WriteLayout(const std::string& name, const std::string& xml) {
    std::ofstream(dir / "assets/Shapes" / (name + ".xml")) << xml;
  }
  // Tiles as (x, y, layer, face).
  struct T {
    float x, y;
    int layer;
    const char* face;
  };
  void WriteTiles(const std::string& name, std::initializer_list<T> tiles, int layers = 0) {
    int maxLayer = 0;
    for (auto& t : tiles) maxLayer = std::max(maxLayer, t.layer);
    std::string xml = "<set layers=\"" + std::to_string(layers ? layers : maxLayer + 1) + "\">";
    for (int l = 0; l <= maxLayer; ++l) {
      xml += "<layer id=\"" + std::to_string(l) + "\">";
      int s = 0;
      for (auto& t : tiles)
        if (t.layer == l)
          xml += "<tile x=\"" + std::to_string(t.x) + "\" y=\"" + std::to_string(t.y) + "\" s=\"" +
                 std::to_string(l * 100 + s++) + "\" type=\"" + t.face + "\"/>";
      xml += "</layer>";
    }
    WriteLayout(name, xml + "</set>");
  }

  // Starts the play screen on a layout and runs until the deal-in has ended.
  void StartGame(const std::string& layout, float settle = 2.0f) {
    Preferences::SetString("shape", layout);
    app.engine().LoadSceneNow("GameScene");
    app.RunFor(settle);
  }

  GameSceneTestAccess state() { return GameSceneTestAccess(game); }
  Camera* camera() { return app.engine().mainCamera(); }
  Vec2 ScreenOf(const TilePtr& t) { return camera()->WorldToScreenPoint(t->node->position()); }
  void PressTile(const TilePtr& t) {
    Vec2 p = ScreenOf(t);
    app.PointerDown(p);
    app.Step();
    app.PointerUp(p);
    app.Step();
  }
  // Removes every pair the rules offer, pausing `gap` seconds between moves.
  void PlayToTheEnd(float gap = 0.1f) {
    for (int moves = 0; moves < 200 && !game->finish; ++moves) {
      TileList pair = game->SearchOpenPair();
      if (pair.empty()) break;
      PressTile(pair[0]);
      PressTile(pair[1]);
      app.RunFor(gap);
    }
    app.RunFor(2.5f);
  }

  GameScene* Build(Engine& e) {
    NodePtr cam = e.CreateNode("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->SetPosition({0, 0, -10});

    NodePtr canvas = e.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    auto widget = [&](const char* name, Node* parent, Vec2 anchor, Vec2 pivot, Vec2 size) {
      NodePtr n = e.CreateNode(name, parent ? parent : canvas.get());
      n->AddComponent<RectTransform>()->Anchor(anchor, pivot, size);
      return n.get();
    };
    auto label = [&](const char* name, Node* parent) {
      return widget(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 40})->AddComponent<TextLabel>();
    };
    NodePtr gameNode = e.CreateNode("GameScene");
    auto* g = gameNode->AddComponent<GameScene>();
    g->background = widget("Background", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {1280, 800});
    g->background->AddComponent<Image>()->raycastTarget = false;
    g->timerLabel = label("Timer", nullptr);
    g->soundPanel = widget("SoundPanel", nullptr, {0.5f, 0}, {0.5f, 0}, {800, 200});
    g->soundPanel->AddComponent<Image>();
    for (const char* s : {"SoundSlider", "MusicSlider"}) {
      Node* n = widget(s, g->soundPanel, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 30});
      n->AddComponent<Image>();
      n->AddComponent<Slider>();
    }
    label("SoundLabel", g->soundPanel);
    label("MusicLabel", g->soundPanel);
    Node* fadeNode = widget("Fade", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {1280, 800});
    g->fade = fadeNode->AddComponent<Image>();
    g->fade->color = {0, 0, 0, 1};
    g->fade->raycastTarget = false;
    g->pauseLabel = widget("PauseLabel", nullptr, {0, 0}, {0.5f, 0.5f}, {100, 100});
    g->finishDialog = widget("FinishDialog", nullptr, {0, 0}, {0.5f, 0.5f}, {600, 400});
    g->finishDialogRibbon = widget("Ribbon", g->finishDialog, {0.5f, 1}, {0.5f, 0.5f}, {300, 80});
    for (int i = 0; i < 4; ++i) g->finishDialogLabels[static_cast<size_t>(i)] = label("Line", g->finishDialog);
    label("ButtonContinueLabel", g->finishDialog);
    label("ButtonReplayLabel", g->finishDialog);
    g->rateDialog = widget("RateDialog", nullptr, {0, 0}, {0.5f, 0.5f}, {600, 400});
    label("ButtonRateYesLabel", g->rateDialog);
    label("ButtonRateNoLabel", g->rateDialog);
    label("RateMessageLabel", g->rateDialog);
    g->helpOverlay = widget("HelpOverlay", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {480, 680});
    for (const char* s : {"HelpTitle", "HelpRules", "HelpKeys", "HelpActions", "HelpClose"}) label(s, g->helpOverlay);
    g->starsParticles = widget("Stars", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10});
    g->starsParticles->AddComponent<ParticleSystem>();

    NodePtr box = e.CreateNode("Box");
    box->SetPosition({0, -6, 0});
    box->SetLocalScale({0.6f / 84, 0.6f / 84, 1});
    g->box = box.get();
    g->boxPoint1 = e.CreateNode("BoxPoint1", box.get()).get();
    g->boxPoint1->SetPosition({-0.4f, -6, 0});
    g->boxPoint2 = e.CreateNode("BoxPoint2", box.get()).get();
    g->boxPoint2->SetPosition({0.4f, -6, 0});
    g->boxParticles = e.CreateNode("BoxParticles")->AddComponent<ParticleSystem>();
    return g;
  }

 private:
};

}  // namespace testing
}  // namespace jade
