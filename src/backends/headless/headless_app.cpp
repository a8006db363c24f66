#include "backends/headless/headless_app.h"

#include "engine/input.h"

namespace jade {

class HeadlessApp::Backend : public jade::Backend {};

HeadlessApp::HeadlessApp(int width, int height)
    : backend_(std::make_unique<Backend>()), engine_(std::make_unique<Engine>(backend_.get())) {
  engine_->SetScreenSize(width, height);
}

HeadlessApp::~HeadlessApp() { engine_.reset(); }

void HeadlessApp::Step(float dt) { engine_->Frame(dt); }

void HeadlessApp::RunFrames(int n, float dt) {
  for (int i = 0; i < n; ++i) Step(dt);
}

void HeadlessApp::RunFor(float seconds, float dt) {
  for (float t = 0; t < seconds - 1e-6f; t += dt) Step(dt);
}

void HeadlessApp::Click(Vec2 screen) {
  PointerDown(screen);
  Step();
  PointerUp(screen);
  Step();
}

void HeadlessApp::PointerDown(Vec2 screen) { Input::PointerDown(screen); }
void HeadlessApp::PointerUp(Vec2 screen) { Input::PointerUp(screen); }
void HeadlessApp::PressBack() { Input::BackKey(); }
void HeadlessApp::PressKey(Key key, unsigned mods) {
  if (key == Key::Escape) Input::BackKey();
  Input::KeyDown(key, mods);
}
void HeadlessApp::Type(std::string_view utf8) { Input::Text(utf8); }
void HeadlessApp::Wheel(Vec2 screen, float notches) {
  Input::PointerMove(screen);
  Input::Scroll(notches);
}
void HeadlessApp::Resize(int width, int height) { engine_->SetScreenSize(width, height); }

}  // namespace jade
