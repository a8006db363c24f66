// Used only while no scene registry is linked in: jade_game's RegisterScenes wins whenever it
// exists, because this library comes after it on the link line and is searched only for what is
// still undefined. It shows a static board so the window, renderer and pacing can be tried.
#include <string>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace jade {

namespace {

void BuildPlaceholder(Engine& engine) {
  NodePtr camNode = engine.CreateNode("Main Camera");
  camNode->tag = "MainCamera";
  camNode->SetPosition({0, 0, -10});
  auto* cam = camNode->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->background = {0.08f, 0.22f, 0.16f, 1};

  NodePtr back = engine.CreateNode("Background");
  auto* backCanvas = back->AddComponent<Canvas>();
  backCanvas->behindWorld = true;
  NodePtr fill = engine.CreateNode("Fill", back.get());
  fill->AddComponent<RectTransform>()->Stretch();
  auto* image = fill->AddComponent<Image>();
  image->sprite = Resources::LoadSprite("UI/Backgrounds/theme0");
  image->type = Image::Type::Tiled;
  image->raycastTarget = false;

  auto faces = Resources::LoadSprites("Sprites/Tileset0");
  int k = 0;
  for (int layer = 0; layer < 3; ++layer)
    for (int row = -2 + layer; row <= 2 - layer; ++row)
      for (int col = -4 + layer; col <= 4 - layer; ++col) {
        if (faces.empty()) break;
        NodePtr tile = engine.CreateNode("Tile");
        tile->SetPosition({col * 0.96f - layer * 0.1f, row * 1.14f + layer * 0.1f, 0});
        auto* r = tile->AddComponent<SpriteRenderer>();
        r->sprite = faces[static_cast<size_t>(k++) % faces.size()];
        r->sortingOrder = layer * 100 + (2 - row) * 10 + col + 5;
      }

  NodePtr ui = engine.CreateNode("Canvas");
  auto* canvas = ui->AddComponent<Canvas>();
  canvas->referenceResolution = {1280, 800};
  canvas->Layout(engine.screenWidth(), engine.screenHeight());
  NodePtr title = engine.CreateNode("Title", ui.get());
  auto* titleRect = title->AddComponent<RectTransform>();
  titleRect->Anchor({0.5f, 1}, {0.5f, 1}, {1000, 80});
  titleRect->SetAnchoredPosition({0, -20});
  auto* label = title->AddComponent<TextLabel>();
  label->text = "Jade Mahjong";
  label->fontSize = 48;
  label->bold = true;
  label->color = {1, 1, 1, 1};
}

}  // namespace

__attribute__((weak)) void RegisterScenes(Engine& engine) { engine.RegisterScene("Placeholder", BuildPlaceholder); }

__attribute__((weak)) const char* FirstScene() { return "Placeholder"; }

}  // namespace jade
