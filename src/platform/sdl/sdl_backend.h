#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace jade {

class Camera;
class Canvas;
class Image;
class ParticleSystem;
class SdlAudio;
class TextLabel;
class TextCache;
struct Sprite;
struct SdlTexture;

struct SdlOptions {
  int width = 1280;  // initial window size in window coordinates
  int height = 800;
  std::string title = "Jade Mahjong";
  int frameCap = 60;  // frames per second at most, vsync or not; 0 = no cap
  bool vsync = true;
  bool audio = true;
};

// The real backend: one window, its renderer, textures and fonts, the audio device and the
// input of the SDL2 family. SDL_RENDER_DRIVER picks the renderer as SDL documents it.
class SdlBackend : public Backend {
 public:
  explicit SdlBackend(SdlOptions options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when no window or renderer could be made; error() says why.
  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }

  // Hands the drawable size to the engine, so a scene built before the first frame lays out
  // against the real window.
  void Attach(Engine& engine);

  void PollInput() override;
  void Draw(Engine& engine) override;

  // The next Draw keeps a copy of its pixels (read before they are presented).
  void CaptureNextFrame() { captureNext_ = true; }
  // Writes the captured frame as PNG; without one, draws the attached engine's current state
  // again and writes that.
  bool SaveScreenshot(const std::string& pngPath);
  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
  };
  // A pixel of the captured frame in drawable pixels, origin top-left; zero outside it.
  Pixel CapturedPixel(int x, int y) const;
  int capturedWidth() const { return capturedW_; }
  int capturedHeight() const { return capturedH_; }

  // Window coordinates to engine screen pixels (drawable pixels, origin bottom-left, y up).
  Vec2 WindowToScreen(float x, float y) const;

  bool audioAvailable() const;
  const std::string& rendererName() const { return rendererName_; }
  bool vsyncActive() const { return vsync_; }
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // Texture cache entries alive (text); for tests of the eviction.
  size_t cachedTextCount() const;

 private:
  struct PointerEvent {
    enum Kind { Down, Up, Move } kind;
    Vec2 position;
  };
  void UpdateDrawableSize();
  void HandleEvent(const SDL_Event& e);
  void ApplyPointerEvents();
  void RenderScene(Engine& engine);
  void DrawWorld(Engine& engine);
  void DrawUiNode(Node& node);
  void DrawImage(const Image& image);
  void DrawText(const TextLabel& label);
  // World particles through the camera; canvas particles (camera null) in screen pixels.
  void DrawParticles(const ParticleSystem& ps, const Camera* camera);
  // A textured quad centred at (cx, cy) in drawable pixels, origin top-left; angle clockwise.
  void DrawQuad(SDL_Texture* texture, const SDL_Rect* source, float cx, float cy, float w, float h,
                float clockwiseDegrees, const Color& tint);
  SDL_Texture* TextureOf(const Sprite& sprite);
  // Forgets every texture (the renderer lost them, or it is going away).
  void DropTextures();
  bool ReadFrame();
  void Pace();

  SdlOptions options_;
  std::string error_;
  bool sdlStarted_ = false;
  bool ttfStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* white_ = nullptr;  // 1x1, for untextured images and particles
  std::string rendererName_;
  bool vsync_ = false;
  int drawW_ = 0, drawH_ = 0;

  std::vector<std::weak_ptr<SdlTexture>> textures_;
  std::unique_ptr<TextCache> text_;
  std::unique_ptr<SdlAudio> audio_;

  std::deque<PointerEvent> pointerQueue_;
  SDL_FingerID finger_ = 0;
  bool fingerDown_ = false;

  bool captureNext_ = false;
  std::vector<std::uint32_t> captured_;  // ARGB8888
  int capturedW_ = 0, capturedH_ = 0;

  std::uint64_t nextFrameAt_ = 0;
  long drawCount_ = 0;
};

}  // namespace jade
