#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/event_manager.h"
#include "game/play_fit.h"
#include "game/game_scene.h"
#include "game/script_lines.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/time.h"

namespace jade {

namespace {
constexpr float kZoomStep = 0.2f;
constexpr float kZoomMin = 3.0f;
constexpr float kZoomMax = 7.5f;  // raised to the fitted size where that is larger (a tall window)
constexpr float kZoomDuration = 0.14f;
// How far the board's edge may come in from the view's edge when panned, as a share of half the
// view: enough to bring an edge tile out from under the HUD, never enough to lose the board.
constexpr float kPanSlack = 0.25f;
constexpr float kDragThreshold = 10;  // screen pixels a press may move and still be a press

// The range of one axis of the view's centre: the board's extent [lo, hi] less the half view
// (plus the slack) on each side; the home position always belongs to it, so the fitted view is
// never pushed aside, and when the view is wider than the board it may only move between home
// and the board's middle.
std::pair<float, float> PanRange(float boardMin, float boardMax, float half, float home) {
  const float lo = boardMin + half * (1 - kPanSlack), hi = boardMax - half * (1 - kPanSlack);
  if (lo <= hi) return {std::min(home, lo), std::max(home, hi)};
  const float mid = 0.5f * (boardMin + boardMax);
  return {std::min(home, mid), std::max(home, mid)};
}
}  // namespace

void GameScene::UpdateCameraSize() {
  Camera* cam = camera();
  if (!cam) return;
  const Engine& e = node().engine();
  cam->orthographicSize = e.screenHeight() < e.screenWidth() ? 3.5f : 5.5f;
}

void GameScene::CameraAutoSize() {
  std::vector<Vec3> rests;
  rests.reserve(tiles.size());
  for (const TilePtr& t : tiles) rests.push_back(t->normal_position);
  FitCamera(std::move(rests));
}

// Fits both dimensions of the tiles resting at `rests` into the window, leaving the room the HUD
// takes there (the HUD lays itself out from the same places). With no tile there is nothing to
// fit and the size stays.
void GameScene::FitCamera(std::vector<Vec3> rests) {
  Camera* cam = camera();
  if (!cam) return;
  const Engine& e = node().engine();
  // The fit is measured from where the scene put the camera, never from a pan.
  if (pan != Vec2{}) {
    pan = {};
    if (cameraHomeSet) cam->node().SetPosition(cameraHome);
  }
  fittedPlaces_ = std::move(rests);
  const Vec3 at = cam->node().position();
  const PlayScreenFit fit = FitPlayScreen(e.screenWidth(), e.screenHeight(), TileFootprints(fittedPlaces_, {at.x, at.y}));
  if (fit.cameraSize > 0) cam->orthographicSize = fittedSize = fit.cameraSize;
}

// Zooming in brings a fitted size beyond the range into it at once; zooming out always reaches
// the fitted view again, however tall the window makes it.
float GameScene::ZoomOutLimit() const { return std::max(kZoomMax, fittedSize); }

bool GameScene::ZoomedIn() const {
  const Camera* cam = camera();
  return cam && fittedSize > 0 && cam->orthographicSize < fittedSize - 1e-4f;
}

void GameScene::SetPan(Vec2 want) {
  Camera* cam = camera();
  if (!cam || !cameraHomeSet) return;
  Vec2 next{};
  if (ZoomedIn() && !tiles.empty()) {
    Bounds board = TileFootprint(tiles.front()->normal_position);
    for (const TilePtr& t : tiles) {
      const Bounds b = TileFootprint(t->normal_position);
      board.min = {std::min(board.min.x, b.min.x), std::min(board.min.y, b.min.y), 0};
      board.max = {std::max(board.max.x, b.max.x), std::max(board.max.y, b.max.y), 0};
    }
    const Engine& e = node().engine();
    const float halfH = cam->orthographicSize;
    const float halfW = halfH * static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
    const auto [x0, x1] = PanRange(board.min.x, board.max.x, halfW, cameraHome.x);
    const auto [y0, y1] = PanRange(board.min.y, board.max.y, halfH, cameraHome.y);
    next = {std::clamp(cameraHome.x + want.x, x0, x1) - cameraHome.x,
            std::clamp(cameraHome.y + want.y, y0, y1) - cameraHome.y};
  }
  if (next == pan) return;
  pan = next;
  cam->node().SetPosition({cameraHome.x + pan.x, cameraHome.y + pan.y, cameraHome.z});
}

void GameScene::ClampPan() {
  if (pan != Vec2{}) SetPan(pan);
}

void GameScene::PanBy(Vec2 screenDelta) {
  const Camera* cam = camera();
  if (!cam) return;
  const float upp = cam->UnitsPerPixel();
  SetPan({pan.x - screenDelta.x * upp, pan.y - screenDelta.y * upp});
}

void GameScene::TrackDrag() {
  if (!press_.active) return;
  // Released in a frame that never reached the board step (a pause came first): forgotten.
  if (!Input::GetMouseButton() && !Input::GetMouseButtonUp()) {
    press_.active = false;
    return;
  }
  const Vec2 p = Input::mousePosition();
  // A press that became a pinch presses no tile; the pinch moves the view, not this finger.
  if (Input::pinching()) {
    press_.dragging = true;
    press_.last = p;
    return;
  }
  const Vec2 moved = p - press_.down;
  const float slop = PressSlop(kDragThreshold);
  if (!press_.dragging && moved.x * moved.x + moved.y * moved.y > slop * slop)
    press_.dragging = true;
  if (press_.dragging) {
    PanBy(p - press_.last);
    press_.last = p;
  }
}

std::optional<Vec3> GameScene::EndPress() {
  if (!press_.active || (Input::GetMouseButton() && !Input::GetMouseButtonUp())) return std::nullopt;
  press_.active = false;
  if (press_.dragging) return std::nullopt;
  return press_.world;
}

void GameScene::ZoomAbout(Vec2 screen, float notches) {
  if (Time::timeScale() == 0) return;
  Camera* cam = camera();
  if (!cam) return;
  const float end = std::clamp(cam->orthographicSize - kZoomStep * notches, kZoomMin, notches > 0 ? kZoomMax : ZoomOutLimit());
  if (zoomCorotine) tasks().Stop(zoomCorotine);
  zoomTarget_ = end;
  zoomCorotine = StartTask(ZoomAboutTo(screen, end));
}

FrameTask GameScene::ZoomAboutTo(Vec2 screen, float endZoom) {
  const double startTime = Time::timeExact();
  Camera* cam = camera();
  if (!cam) co_return;
  const float startZoom = cam->orthographicSize;
  const Vec3 pivot = cam->ScreenToWorldPoint(screen);
  while (true) {
    cam = camera();
    if (!cam || cam->orthographicSize == endZoom) co_return;
    const float f = Clamp01(static_cast<float>((Time::timeExact() - startTime) / kZoomDuration));
    cam->orthographicSize = f >= 1 ? endZoom : startZoom + (endZoom - startZoom) * f;
    // The pivot stays under the pointer: the view's centre is the pivot less the pointer's
    // offset from the window's centre at the new size.
    const Engine& e = node().engine();
    const float upp = cam->UnitsPerPixel();
    const Vec2 centre{pivot.x - (screen.x - 0.5f * static_cast<float>(e.screenWidth())) * upp,
                      pivot.y - (screen.y - 0.5f * static_cast<float>(e.screenHeight())) * upp};
    SetPan({centre.x - cameraHome.x, centre.y - cameraHome.y});
    co_await NextFrame();
  }
}

// Two fingers zoom about their midpoint, which also carries the view along as it moves, the
// board point under the fingers staying under them.
void GameScene::PinchZoom() {
  if (!Input::pinching() || Time::timeScale() == 0) return;
  const Input::Pinch& p = Input::pinch();
  Camera* cam = camera();
  if (!cam || !(p.scale > 0) || (p.scale == 1 && p.centre == p.lastCentre)) return;
  if (zoomCorotine) {
    tasks().Stop(zoomCorotine);
    zoomCorotine = {};
  }
  const Vec3 pivot = cam->ScreenToWorldPoint(p.lastCentre);
  cam->orthographicSize = std::clamp(cam->orthographicSize / p.scale, kZoomMin, ZoomOutLimit());
  const Engine& e = node().engine();
  const float upp = cam->UnitsPerPixel();
  const Vec2 centre{pivot.x - (p.centre.x - 0.5f * static_cast<float>(e.screenWidth())) * upp,
                    pivot.y - (p.centre.y - 0.5f * static_cast<float>(e.screenHeight())) * upp};
  SetPan({centre.x - cameraHome.x, centre.y - cameraHome.y});
}

// For scripts: the view once it has come to rest after a zoom, a pinch, a pan or a refit.
void GameScene::ReportView() {
  if (!ScriptLinesWanted()) return;
  const Camera* cam = camera();
  if (!cam || fittedSize <= 0 || Input::pinching() || (zoomCorotine && !zoomCorotine.Done())) return;
  if (cam->orthographicSize == reportedView_.size && pan == reportedView_.pan) return;
  reportedView_ = {cam->orthographicSize, pan};
  char line[160];
  std::snprintf(line, sizeof line, "View: size %.3f, fitted %.3f, pan %.3f,%.3f", cam->orthographicSize, fittedSize,
                pan.x, pan.y);
  Log::Write(line);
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

// Key and button presses step from where the last press was heading, not from the size on
// screen, so quick presses during the animation all count; a step that would pass the fitted size
// stops on it, so the whole board always comes back by steps.
float GameScene::NextZoomTarget(float step) const {
  const Camera* cam = camera();
  const bool moving = zoomCorotine && !zoomCorotine.Done();
  const float from = moving ? zoomTarget_ : cam->orthographicSize;
  float to = from + step;
  if (fittedSize > 0) {
    const bool crosses = (from - fittedSize) * (to - fittedSize) < 0;
    if (crosses || std::fabs(to - fittedSize) < 1e-4f) to = fittedSize;
  }
  return std::clamp(to, kZoomMin, step < 0 ? kZoomMax : ZoomOutLimit());
}

void GameScene::StepZoom(float step) {
  if (Time::timeScale() == 0) return;
  EventManager::Sound("touch");
  Camera* cam = camera();
  if (!cam) return;
  const float end = NextZoomTarget(step);
  if (zoomCorotine) tasks().Stop(zoomCorotine);
  zoomTarget_ = end;
  zoomCorotine = StartTask(ZoomTo(cam->orthographicSize, end));
}

void GameScene::OnZoomIn() { StepZoom(-kZoomStep); }

void GameScene::OnZooOut() { StepZoom(kZoomStep); }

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
