#include "game/demo_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/game_scene.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "services/os.h"
#include "engine/time.h"
#include "ui/ui.h"

namespace jade {

namespace {
// A tile this close to its rest position counts as settled; a hint's sway stays within it.
constexpr float kRestTolerance = 0.1f;
// The pause after the board has settled before the next press.
constexpr double kSettle = 0.3;
constexpr double kReadPrompt = 1.0;
}  // namespace

void DemoDriver::Awake() {
  // The play screen as the engine's first scene is the app started on it (--shape); otherwise
  // the menus led here.
  quitWhenDone_ = node().engine().sceneLoads() <= 1;
  if (const char* env = std::getenv("JADE_DEMO_PACE"); env && *env) {
    float pace = 0;
    auto [end, ec] = std::from_chars(env, env + std::strlen(env), pace);
    // from_chars stops at the first character it cannot use, so "0.1s" parses as 0.1 and only the
    // test for the end of the string rejects it.
    if (ec == std::errc() && *end == '\0' && pace > 0)
      fixedPace = pace;
    else
      Log::Write(std::string("Demo: JADE_DEMO_PACE wants seconds, e.g. 0.1; not ") + env);
  }
}

float DemoDriver::Pace() const {
  if (fixedPace > 0) return fixedPace;
  // Press counts 0, 1 and 2 give 0.5, 0.6 and 0.7 seconds, and count 3 starts again at 0.5.
  return 0.5f + 0.1f * static_cast<float>(presses_ % 3);
}

bool DemoDriver::BoardAtRest() const {
  for (const TilePtr& t : game->boardTiles()) {
    const Vec3 p = t->node->position(), r = t->normal_position;
    if (std::fabs(p.x - r.x) > kRestTolerance || std::fabs(p.y - r.y) > kRestTolerance) return false;
  }
  return true;
}

bool DemoDriver::Showing(const Node* dialog) const {
  if (!dialog || !dialog->activeInHierarchy()) return false;
  const Vec3 p = dialog->position();
  const Engine& e = node().engine();
  // An active dialog whose position lies outside the screen counts as not showing.
  const bool onScreen = p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(e.screenWidth()) &&
                        p.y <= static_cast<float>(e.screenHeight());
  return onScreen && std::fabs(dialog->localScale().x - 1) < 1e-4f;
}

std::optional<Vec3> DemoDriver::PressPoint(const Tile& tile, const TileList& board) {
  const Bounds box = tile.box();
  const Vec3 c = box.Center(), half = box.Size() * 0.5f;
  // Offsets in halves of the box, centre first: in a box 1 wide, -0.4 lies 0.2 left of the centre,
  // well inside the edge.
  static constexpr float probes[][2] = {{0, 0},     {-0.4f, 0},     {0.4f, 0},     {0, 0.4f},   {0, -0.4f},
                                         {-0.4f, 0.4f}, {0.4f, 0.4f}, {-0.4f, -0.4f}, {0.4f, -0.4f}};
  for (const auto& probe : probes) {
    const Vec3 p{c.x + probe[0] * half.x, c.y + probe[1] * half.y, 0};
    bool covered = false;
    for (const TilePtr& other : board) {
      // Only tiles earlier in the list can take the press from this one, so the scan ends here.
      if (other.get() == &tile) break;
      if (other->box().Contains(p)) {
        covered = true;
        break;
      }
    }
    if (!covered) return p;
  }
  return std::nullopt;
}

void DemoDriver::Press(Vec2 screen) {
  // Down in the next frame, up in the one after: a tap, as the backend would deliver it.
  Input::InjectPointerDown(screen);
  Input::InjectPointerUp(screen);
  ++presses_;
}

bool DemoDriver::PressTile(const Tile& tile) {
  const Camera* cam = node().engine().mainCamera();
  std::optional<Vec3> p = PressPoint(tile, game->boardTiles());
  if (!cam || !p) return false;
  Press(cam->WorldToScreenPoint(*p));
  return true;
}

bool DemoDriver::PressNode(Node* n) {
  auto* rt = n ? n->GetComponent<RectTransform>() : nullptr;
  if (!rt || !n->activeInHierarchy()) return false;
  const Rect r = rt->WorldRect();
  // The centre of the rectangle is used as a screen point directly, without the camera conversion
  // a tile's world point needs.
  Press({r.x + 0.5f * r.width, r.y + 0.5f * r.height});
  return true;
}

void DemoDriver::Update() {
  if (!game) return;
  const double now = Time::timeExact();

  if (game->finish) {
    // A second tile still waiting belongs to the game that has ended.
    pending_.reset();
    if (Showing(game->finishDialog)) {
      if (finishShownAt_ < 0) {
        finishShownAt_ = now;
        Log::Write("Demo: finish dialog on screen");
      }
      // Update keeps running after the request, so quitAsked_ holds it to one.
      if (quitWhenDone_ && !quitAsked_ && now - finishShownAt_ >= quitDelay) {
        quitAsked_ = true;
        Log::Write("Demo: done");
        Os::Quit();
      }
    } else if (Showing(game->rateDialog)) {
      // Give the prompt a moment on screen, as a person reading it would.
      if (rateShownAt_ < 0) rateShownAt_ = now;
      // If the button cannot be pressed, the start time stays and the press is tried again next
      // frame; after a press, a prompt still showing gets a fresh wait.
      if (now - rateShownAt_ >= kReadPrompt && PressNode(rateNoButton)) {
        rateShownAt_ = -1;
        Log::Write("Demo: not now to the rate prompt");
      }
    }
    return;
  }

  const TileList& board = game->boardTiles();
  if (board.empty()) return;
  if (!BoardAtRest()) {
    // Pushed forward on each frame with a tile off its place, so the pause runs from the last such
    // frame. At the human pace it is 0.3 seconds; a fixed pace of 0.1 shortens it to 0.1.
    nextAt_ = std::max(nextAt_, now + std::min(kSettle, static_cast<double>(Pace())));
    return;
  }
  if (now < nextAt_) return;
  // Set before anything is pressed, so a failed press also waits a full pace before the next try.
  nextAt_ = now + Pace();

  if (pending_) {
    TilePtr second = std::move(pending_);
    pending_.reset();
    // The tile may have left the board since the first press, or have no uncovered point; either
    // way a new pair is searched for in this same frame.
    if (std::find(board.begin(), board.end(), second) != board.end() && PressTile(*second)) return;
  }
  TileList pair = game->SearchOpenPair();
  if (pair.size() == 2) {
    // The second tile is remembered only once the first has been pressed; otherwise the next turn
    // searches afresh.
    if (PressTile(*pair[0])) pending_ = pair[1];
    return;
  }
  if (PressNode(hintButton)) Log::Write("Demo: no free pair, asking for a hint");
}

}  // namespace jade
