#include <algorithm>

#include "audio/event_manager.h"
#include "game/play_fit.h"
#include "game/game_scene.h"
#include "platform/engine.h"
#include "platform/time.h"

namespace jade {

namespace {
constexpr float kZoomStep = 0.2f;
constexpr float kZoomMin = 3.0f;
constexpr float kZoomMax = 7.5f;
constexpr float kZoomDuration = 0.14f;
}  // namespace

void GameScene::UpdateCameraSize() {
  Camera* cam = camera();
  if (!cam) return;
  const Engine& e = node().engine();
  cam->orthographicSize = e.screenHeight() < e.screenWidth() ? 3.5f : 5.5f;
}

// Fits both dimensions of the board into the window, leaving the room the HUD takes there (the
// HUD lays itself out from the same fit). With no tile left there is nothing to fit and the size
// stays.
void GameScene::CameraAutoSize() {
  Camera* cam = camera();
  if (!cam) return;
  const Engine& e = node().engine();
  const Vec3 at = cam->node().position();
  const PlayScreenFit fit = FitPlayScreen(e.screenWidth(), e.screenHeight(), TileFootprints(tiles, {at.x, at.y}));
  if (fit.cameraSize > 0) cam->orthographicSize = fit.cameraSize;
}

Bounds GameScene::CameraBounds() const {
  Camera* cam = camera();
  if (!cam) return {};
  const Engine& e = node().engine();
  const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  Vec3 c = cam->node().position();
  Vec3 half(cam->orthographicSize * w / h, cam->orthographicSize, 0);
  return {c - half, c + half};
}

void GameScene::OnZoomIn() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  Camera* cam = camera();
  if (!cam) return;
  float end = std::clamp(cam->orthographicSize - kZoomStep, kZoomMin, kZoomMax);
  if (zoomCorotine) tasks().Stop(zoomCorotine);
  zoomCorotine = StartTask(ZoomTo(cam->orthographicSize, end));
}

void GameScene::OnZooOut() {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  Camera* cam = camera();
  if (!cam) return;
  float end = std::clamp(cam->orthographicSize + kZoomStep, kZoomMin, kZoomMax);
  if (zoomCorotine) tasks().Stop(zoomCorotine);
  zoomCorotine = StartTask(ZoomTo(cam->orthographicSize, end));
}

FrameTask GameScene::ZoomTo(float startZoom, float endZoom) {
  const double startTime = Time::timeExact();
  while (true) {
    Camera* cam = camera();
    if (!cam || cam->orthographicSize == endZoom) co_return;
    float f = Clamp01(static_cast<float>((Time::timeExact() - startTime) / kZoomDuration));
    cam->orthographicSize = f >= 1 ? endZoom : startZoom + (endZoom - startZoom) * f;
    co_await NextFrame();
  }
}

}  // namespace jade
