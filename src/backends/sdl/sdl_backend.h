#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/app_identity.h"
#include "engine/backend.h"
#include "engine/math.h"
#include "engine/window_state.h"
#include "backends/sdl/sdl_scaled_pictures.h"

namespace jade {

struct Damage;
class ScreenWatch;
class X11Put;
class SdlAudio;
class TextCache;
struct PixelRect;
struct Quad;
struct TextRun;
struct Sprite;

struct SdlOptions {
  int width = 1280;  // initial window size in window coordinates
  int height = 800;
  // Where the window's top-left corner goes; centred when absent or off every display.
  bool hasPosition = false;
  int x = 0, y = 0;
  bool fullscreen = false;
  std::string iconPng;  // the window's icon, a PNG file; none when empty
  std::string title = AppIdentity::kName;
  // The window's class (X11's WM_CLASS, Wayland's app id), by which a desktop ties the window to
  // its menu entry; SDL's default, the binary's file name, when empty. SDL's own variables for it
  // (SDL_VIDEO_X11_WMCLASS...) set in the environment still win.
  std::string windowClass;
  int frameCap = 60;  // frames per second at most, vsync or not; 0 = no cap
  bool vsync = true;
  bool audio = true;
  // Waits for input while no frame can change the picture (see Rest).
  bool rest = true;
};

// The real backend: one window, its renderer, textures and fonts, the audio device and the
// input of the SDL2 family. SDL_RENDER_DRIVER picks the renderer as SDL documents it. It draws
// what the engine's draw list says and knows nothing of the scene. Its members are defined by
// concern: sdl_backend.cpp (window, renderer, the frame), sdl_input.cpp, sdl_draw.cpp (the list
// to renderer calls, textures; sdl_scaled_pictures.cpp keeps pictures at their size on screen),
// sdl_pacing.cpp, sdl_screenshot.cpp.
class SdlBackend : public Backend {
 public:
  explicit SdlBackend(SdlOptions options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when no window or renderer could be made; error() says why.
  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }

  void PollInput() override;
  // The drawable's size as last read (at start, and with every PollInput and full-screen switch).
  ScreenState screen() const override { return screen_; }
  // The screen watch reports the buttons on screen (sdl_screen_watch.h).
  bool WantsButtons() const override;
  // Draws and presents the list unless it equals the frame on screen (a still scene), so an
  // idle game costs next to nothing; then paces the frame.
  void Draw(const DrawList& list, const DrawnScene& scene) override;
  // Renders the list's texts into the text cache and reads its pictures (and their copies at
  // the sizes the list draws them), and keeps them until the next call.
  void Prepare(const DrawList& list) override;
  // With a frame cap, waits for input or a worker's wake (engine/loop_wake.h) until the engine's
  // next change, when that is more than a frame away: a screen whose clock ticks once a second
  // draws once a second, and one that only input can change waits for it.
  // In a browser it asks the frame loop for no animation frame until then (web::RestAfterFrame).
  void Rest(double seconds) override;

  // The next Draw keeps a copy of its pixels (read before they are presented).
  void CaptureNextFrame() { captureNext_ = true; }
  // Writes the captured frame as PNG; without one, draws `current` (the scene as it stands now)
  // and writes that. False when neither is there or the file could not be written.
  bool SaveScreenshot(const std::string& pngPath, const DrawList* current = nullptr);
  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
  };
  // A pixel of the captured frame in drawable pixels, origin top-left; zero outside it.
  Pixel CapturedPixel(int x, int y) const;
  int capturedWidth() const { return capturedW_; }
  int capturedHeight() const { return capturedH_; }

  // Full screen on the window's display (at the desktop's resolution), or back to the window.
  bool fullscreen() const;
  void SetFullscreen(bool on);
  // The windowed geometry (also while full screen) and the full-screen flag, now. The place is
  // the top-left corner of the window's frame, where a window made there goes.
  WindowState windowState() const { return state_; }
  // Reads the window's geometry again (as every window event does).
  void RefreshWindowState() { TrackWindowState(); }
  // Called whenever windowState() changes: the window was moved, resized, or went full screen.
  void SetWindowStateListener(std::function<void(const WindowState&)> listener) { onState_ = std::move(listener); }

  // Window coordinates to engine screen pixels (drawable pixels, origin bottom-left, y up).
  Vec2 WindowToScreen(float x, float y) const;
  // Window coordinates per drawable pixel (Engine::windowScale).
  Vec2 WindowScale() const;

  bool audioAvailable() const;
  // The mixer device (installed as the process's AudioDevice while the backend lives).
  SdlAudio* audio() const { return audio_.get(); }
  const std::string& rendererName() const { return rendererName_; }
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // Texture cache entries alive (text); for tests of the eviction.
  size_t cachedTextCount() const;
  // Texts rendered so far (each new one a texture made).
  long textsMade() const;
  // Pictures drawn scaled are kept at their size on screen (software renderer only): at most
  // this many bytes of such copies; 0 draws every picture scaled anew; none, as the window's
  // size asks (ScaledPictures::BudgetFor).
  void SetScaledPictureBudget(std::optional<size_t> bytes);
  size_t scaledPictureBudget() const;
  size_t scaledPictureBytes() const;
  // Scaled copies made so far.
  long scaledCopiesMade() const;
  // Pictures read from their files so far (again, after being let go for their copies); bytes
  // of pictures held at their own size now; the most of those read from files held at once.
  long pictureLoads() const;
  size_t heldPictureBytes() const;
  size_t peakFilePictureBytes() const;
  // Frames actually drawn and presented (a still scene is presented once).
  long presentedFrames() const { return presented_; }
  // Of those, the frames of which only the changed part was drawn and pushed to the window.
  long regionFrames() const { return regionFrames_; }
  // The put of small regions straight to an X11 window, if the window is one (for tests).
  const X11Put* x11Put() const { return x11Put_.get(); }
  // The next drawn frame is drawn whole, as after the window lost its picture.
  void ForceRedraw() { redraw_ = true; }
  // The last captured frame, ARGB8888 rows top-down.
  const std::vector<std::uint32_t>& capturedPixels() const { return captured_; }
  // Seconds the last frame's rest waited for input because nothing could change; the app lets
  // the next frame step be that much longer than its usual limit, so game time keeps up.
  double idleWaitSeconds() const { return idleWait_; }

  // A change further away than this (a day) is waited for as for none: until input or a wake.
  static constexpr double kLongestTimedRestMs = 86400e3;

 private:
  struct PointerEvent {
    enum Kind { Down, Up, Move } kind;
    Vec2 position;
  };
  void UpdateDrawableSize();
  // Reads the window's geometry into state_ (unless it is full screen or maximised) and tells
  // the listener of a change.
  void TrackWindowState();

  // Input.
  void HandleEvent(const SDL_Event& e);
  void ApplyPointerEvents();
  void HandleFinger(Uint32 type, SDL_FingerID id, Vec2 screen);

  // Drawing.
  struct TextureRef {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // no alpha channel
    SdlTexture* picture = nullptr;  // a sprite's, which may be kept scaled
  };
  // The 1x1 white texture and the text cache.
  void CreateDrawingResources();
  // Whether the list begins with opaque pictures, unclipped and unturned, that cover `area`
  // (window pixels) wholly: the background under them is never seen.
  bool OpaqueFromTheStart(const DrawList& list, const PixelRect& area);
  // Clears to the list's background and draws its items; with a region, only inside it.
  void Execute(const DrawList& list, const PixelRect* region = nullptr);
  void Copy(const TextureRef& texture, const SDL_FRect& dst, float clockwiseDegrees, bool flipX, bool flipY,
            Tint tint);
  // Draws a copy with an alpha channel, untinted, as its parts (ScaledCopy::parts) at the pixels
  // the whole would take.
  void CopyParts(const ScaledCopy& copy, const SDL_FRect& dst);
  // Draws a one-coloured picture's band copy (ScaledCopy::bandRows) down the height it stands for.
  void CopyBands(const ScaledCopy& copy, const SDL_FRect& dst, Tint tint, bool opaque);
  TextureRef TextureOf(const Sprite& sprite);
  // The scaled copy a quad of `picture` is drawn from, if any: on screen, neither turned nor
  // flipped; an opaque tint goes into the copy.
  std::optional<ScaledPictures::Want> CopyWanted(const Quad& quad, SdlTexture& picture) const;
  // Makes the copies the list's quads lack before any is drawn, a picture at a time; only for
  // the quads that reach into `damage`, which are the ones drawn.
  void PrepareCopies(const DrawList& list, const Damage& damage);
  TextureRef White() const { return {white_, true, nullptr}; }
  // A render target of that size for drawing a region (kept for the next region of that size).
  SDL_Texture* RegionTarget(int w, int h);
  // The size of a text's bitmap as drawn (0 x 0 when it cannot be rendered).
  std::pair<int, int> TextSize(const TextRun& text);
  // Forgets every texture (the renderer lost them, or it is going away).
  void DropTextures();
  // After the renderer lost its textures: every picture and text is made again on next use.
  void ResetTextures();

  // Screenshots.
  bool ReadFrame();
  bool ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h);
  bool WritePng(const std::vector<std::uint32_t>& pixels, int w, int h, const std::string& pngPath);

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
  ScreenState screen_;  // what the engine takes

  std::vector<std::weak_ptr<SdlTexture>> textures_;
  std::unique_ptr<TextCache> text_;
  std::unique_ptr<ScaledPictures> scaled_;
  std::optional<size_t> budgetOverride_;  // the copies' budget set by hand, else the window's
  std::string scene_;  // the scene of the last drawn frame
  std::unique_ptr<SdlAudio> audio_;

  std::deque<PointerEvent> pointerQueue_;
  struct Finger {
    bool down = false;
    SDL_FingerID id = 0;
    Vec2 at;
  };
  std::array<Finger, 2> fingers_{};  // the pointer's finger, and the second one of a pinch

  DrawList shown_;      // the frame on screen
  bool redraw_ = true;  // the window needs a fresh frame whatever the list says
  long presented_ = 0;
  bool firstFrameTold_ = false;
  // The software renderer draws on the window's surface, which keeps the last frame: a frame can
  // redraw the part that changed and push just that to the window.
  bool regionRedraw_ = false;
  SDL_Texture* regionTarget_ = nullptr;
  long regionFrames_ = 0;
  std::unique_ptr<X11Put> x11Put_;  // small regions of a still screen, with no round trip

  bool captureNext_ = false;
  std::vector<std::uint32_t> captured_;  // ARGB8888
  int capturedW_ = 0, capturedH_ = 0;

  std::uint64_t nextFrameAt_ = 0;
  long drawCount_ = 0;
  double idleWait_ = 0;
  std::uint64_t frameStart_ = 0;  // performance counter when the frame's input was read

  WindowState state_;
  // The frame's left and top edges around the window as last seen windowed (0 with no window
  // manager, or before it has framed the window).
  int frameLeft_ = 0, frameTop_ = 0;
  std::function<void(const WindowState&)> onState_;

  std::unique_ptr<ScreenWatch> watch_;  // debug aid, see sdl_screen_watch.h
};

}  // namespace jade
