// The SDL backend's window and renderer, and the frame: draw the list unless it is on screen
// already, present, pace.
#include "backends/sdl/sdl_backend.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <SDL_image.h>
#include <SDL_ttf.h>

#ifndef __EMSCRIPTEN__
#include <semaphore.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>
#include <string>
#include <string_view>

#include "engine/draw_damage.h"
#include "engine/log.h"
#include "engine/loop_wake.h"
#include "backends/sdl/sdl_audio.h"
#include "backends/sdl/sdl_x11_put.h"
#include "backends/sdl/sdl_scaled_pictures.h"
#include "backends/sdl/sdl_screen_watch.h"
#include "backends/sdl/sdl_text.h"
#include "backends/sdl/sdl_x11.h"
#include "services/startup_trace.h"

#ifdef __EMSCRIPTEN__
#include "backends/web/web_wake.h"
#endif

namespace jade {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
[[maybe_unused]] constexpr float kTouchTargetCss = 44;

// Mesa's CPU rasterisers behind an OpenGL renderer (Xvfb, a machine without a GPU driver) cost
// several times what SDL's own software renderer needs for the same 2D frame.
bool IsCpuOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string_view text(reinterpret_cast<const char*>(name));
  return text.find("llvmpipe") != text.npos || text.find("softpipe") != text.npos ||
         text.find("Software Rasterizer") != text.npos;
}

// Without a GPU device node Mesa can only draw on the CPU, so trying OpenGL first would load its
// drivers (tens of megabytes, a thread per core, tens of milliseconds) only to drop them again.
bool GpuDevicePresent() {
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}

// A stored place is used only when the window's title bar would land on a display.
bool OnSomeDisplay(int x, int y, int w) {
  const SDL_Rect bar{x, y, std::max(1, std::min(w, 200)), 32};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&bar, &bounds)) return true;
  }
  return false;
}

#ifndef __EMSCRIPTEN__
// SDL's handlers of SIGINT and SIGTERM only mark a quit for the next poll, and a rest without a
// timeout would never reach it: a thread of ours hears the signal (the handler only posts a
// semaphore, which a signal handler may) and pushes the quit, which ends the rest.
sem_t gQuitSignal;

void OnQuitSignal(int) { sem_post(&gQuitSignal); }

struct sigaction gSdlQuitActions[2];
constexpr int kQuitSignals[2] = {SIGINT, SIGTERM};

// While a backend lives; the thread stays for the next one.
void BridgeQuitSignals() {
  static const bool ready = [] {
    if (sem_init(&gQuitSignal, 0, 0) != 0) return false;
    try {
      std::thread([] {
        for (;;) {
          while (sem_wait(&gQuitSignal) != 0) {
          }
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
        }
      }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }();
  if (!ready) return;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kQuitSignals[i], &action, &gSdlQuitActions[i]);
}

// SDL's own handlers again (SDL takes them away as it quits).
void UnbridgeQuitSignals() {
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    if (sigaction(kQuitSignals[i], nullptr, &current) == 0 && current.sa_handler == OnQuitSignal)
      sigaction(kQuitSignals[i], &gSdlQuitActions[i], nullptr);
  }
}

// A worker's result ends the rest as input does: an event of the backend's own (read and
// dropped by the next poll).
Uint32 gWakeEvent = static_cast<Uint32>(-1);

void PushWake() {
  SDL_Event e{};
  e.type = gWakeEvent;
  SDL_PushEvent(&e);
}
#endif

#ifdef __EMSCRIPTEN__
// The page's handlers queue every event (pointer, touch, keys, wheel, resize, focus) as it comes:
// each one ends a rest of the frame loop. The mark each poll leaves in the queue is none.
int WakeOnEvent(void*, SDL_Event* e) {
#if SDL_VERSION_ATLEAST(2, 0, 22)
  if (e->type == SDL_POLLSENTINEL) return 0;
#endif
  web::Wake();
  return 0;
}
#endif

}  // namespace

SdlBackend::SdlBackend(SdlOptions options) : options_(std::move(options)) {
  // Linear filtering, so tiles drawn smaller than their art stay smooth.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // One press per touch: touches still make mouse events (ignored by their id), but the mouse
  // never makes touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The software renderer would otherwise present through an OpenGL texture on X11, which
  // under Mesa's llvmpipe costs more than the drawing itself.
  if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER); driver && SDL_strcasecmp(driver, "software") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL 2.26 reads the window's class from these variables alone (no hint), as its video starts.
  if (!options_.windowClass.empty()) {
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str(), 0);
  }
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    error_ = std::string("SDL_Init: ") + SDL_GetError();
    Log::Write(error_);
    return;
  }
  sdlStarted_ = true;
#ifdef __EMSCRIPTEN__
  SDL_AddEventWatch(WakeOnEvent, nullptr);
#else
  BridgeQuitSignals();
  if (gWakeEvent == static_cast<Uint32>(-1)) gWakeEvent = SDL_RegisterEvents(1);
  if (gWakeEvent != static_cast<Uint32>(-1)) SetLoopWakeHandler(PushWake);
#endif
  StartupTrace::Mark("SDL video");
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) Log::Write(std::string("IMG_Init: ") + IMG_GetError());
  if (TTF_Init() == 0)
    ttfStarted_ = true;
  else
    Log::Write(std::string("TTF_Init: ") + TTF_GetError());
  StartupTrace::Mark("image and font libraries");

  const int winW = std::max(1, options_.width), winH = std::max(1, options_.height);
  const bool placed = options_.hasPosition && OnSomeDisplay(options_.x, options_.y, winW);
  window_ = SDL_CreateWindow(options_.title.c_str(), placed ? options_.x : SDL_WINDOWPOS_CENTERED,
                             placed ? options_.y : SDL_WINDOWPOS_CENTERED, winW, winH,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                 (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
    Log::Write(error_);
    return;
  }
  state_ = {options_.x, options_.y, placed, winW, winH, options_.fullscreen};
  // Until the window manager has framed and placed it, SDL reports the place it asked for, which
  // the system takes as the frame's (see TrackWindowState).
  if (!options_.fullscreen) {
    SDL_GetWindowPosition(window_, &state_.x, &state_.y);
    SDL_GetWindowSize(window_, &state_.width, &state_.height);
    state_.hasPosition = true;
  } else {
    CoverDisplayWithoutWindowManager(window_);
  }
  Log::Write("Window: " + std::to_string(state_.width) + "x" + std::to_string(state_.height) +
             (state_.hasPosition ? " at " + std::to_string(state_.x) + "," + std::to_string(state_.y) : "") +
             (state_.fullscreen ? ", full screen" : ""));
  StartupTrace::Mark("window");
  if (!options_.iconPng.empty()) {
    if (SDL_Surface* icon = IMG_Load(options_.iconPng.c_str())) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    } else {
      Log::Write("No window icon: " + options_.iconPng + ": " + IMG_GetError());
    }
  }
  StartupTrace::Mark("window icon");
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool userChose = chosen && *chosen;
  const bool tryAccelerated = userChose || GpuDevicePresent();
  if (!tryAccelerated) {
    Log::Write("No GPU device here: using the software renderer");
  } else {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
  }
  if (renderer_ && !userChose && IsCpuOpenGl(renderer_)) {
    Log::Write("OpenGL draws on the CPU here: using the software renderer");
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  } else if (!renderer_ && tryAccelerated) {
    Log::Write(std::string("Hardware renderer unavailable: ") + SDL_GetError());
  }
  if (!renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    error_ = std::string("SDL_CreateRenderer: ") + SDL_GetError();
    Log::Write(error_);
    return;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    rendererName_ = info.name ? info.name : "";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    regionRedraw_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  if (regionRedraw_) x11Put_ = X11Put::For(window_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  CreateDrawingResources();
  StartupTrace::Mark("renderer");
  if (options_.audio) audio_ = std::make_unique<SdlAudio>();
  StartupTrace::Mark("audio");
  watch_ = ScreenWatch::FromEnvironment();
  UpdateDrawableSize();
  Log::Write("Renderer: " + rendererName_ + (vsync_ ? ", vsync" : ", no vsync") + ", " +
             std::to_string(drawW_) + "x" + std::to_string(drawH_) + " pixels");
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  text_.reset();
  x11Put_.reset();
  DropTextures();
  if (white_) SDL_DestroyTexture(white_);
  if (regionTarget_) SDL_DestroyTexture(regionTarget_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfStarted_) TTF_Quit();
  if (sdlStarted_) {
#ifdef __EMSCRIPTEN__
    SDL_DelEventWatch(WakeOnEvent, nullptr);
#else
    SetLoopWakeHandler(nullptr);
    UnbridgeQuitSignals();
#endif
    IMG_Quit();
    SDL_QuitSubSystem(kSubsystems);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

bool SdlBackend::audioAvailable() const { return audio_ && audio_->available(); }

size_t SdlBackend::cachedTextCount() const { return text_ ? text_->size() : 0; }

long SdlBackend::textsMade() const { return text_ ? text_->made() : 0; }

bool SdlBackend::WantsButtons() const { return watch_ != nullptr; }

Vec2 SdlBackend::WindowScale() const {
  int winW = 0, winH = 0;
  if (window_) SDL_GetWindowSize(window_, &winW, &winH);
  if (winW <= 0 || winH <= 0 || drawW_ <= 0 || drawH_ <= 0) return {1, 1};
  return {static_cast<float>(winW) / static_cast<float>(drawW_), static_cast<float>(winH) / static_cast<float>(drawH_)};
}

void SdlBackend::UpdateDrawableSize() {
  if (!renderer_) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  drawW_ = w;
  drawH_ = h;
#ifdef __EMSCRIPTEN__
  // On a touch screen every control takes presses over at least 44 CSS pixels a side (the
  // platforms' minimum), whatever the pixel density.
  static const bool touchScreen = EM_ASM_INT({
    return (typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches) ||
           navigator.maxTouchPoints > 0 ? 1 : 0;
  }) != 0;
  int winW = 0, winH = 0;
  SDL_GetWindowSize(window_, &winW, &winH);
  screen_.touchTarget =
      touchScreen && winW > 0 ? kTouchTargetCss * static_cast<float>(w) / static_cast<float>(winW) : 0;
#endif
  screen_.width = w;
  screen_.height = h;
  screen_.windowScale = WindowScale();
  // Bigger windows draw bigger copies.
  if (scaled_ && !budgetOverride_) scaled_->SetBudget(ScaledPictures::BudgetFor(w, h));
}

bool SdlBackend::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlBackend::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen()) return;
  // The windowed geometry is read before it changes: full screen keeps it for the way back.
  TrackWindowState();
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Write(std::string("Full screen: ") + SDL_GetError());
    return;
  }
  Log::Write(on ? "Window: full screen" : "Window: windowed");
  state_.fullscreen = fullscreen();
  if (on) CoverDisplayWithoutWindowManager(window_);
  // Not every video driver gives the window its old size back by itself.
  if (!on) {
    SDL_SetWindowSize(window_, state_.width, state_.height);
    if (state_.hasPosition) SDL_SetWindowPosition(window_, state_.x + frameLeft_, state_.y + frameTop_);
  }
  redraw_ = true;
  UpdateDrawableSize();
  if (onState_) onState_(state_);
}

void SdlBackend::TrackWindowState() {
  if (!window_) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  WindowState s = state_;
  s.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if ((flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0) {
    // A new window's place is its frame's (the window manager puts the frame's corner where the
    // window was asked to go), but SDL reports where the picture inside the frame is: the place
    // kept is the frame's, or every start would move the window down by its title bar.
    int left = 0, top = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
      frameLeft_ = left;
      frameTop_ = top;
    }
    SDL_GetWindowPosition(window_, &s.x, &s.y);
    s.x -= frameLeft_;
    s.y -= frameTop_;
    SDL_GetWindowSize(window_, &s.width, &s.height);
    s.hasPosition = true;
  }
  if (s == state_) return;
  state_ = s;
  if (onState_) onState_(state_);
}

void SdlBackend::Draw(const DrawList& list, const DrawnScene& scene) {
  if (!renderer_) return;
  // The rest of the first frame is drawing (textures made on first use) and presenting.
  if (!StartupTrace::Done()) StartupTrace::Mark("first frame stepped");
  std::optional<std::string> shot;
  if (watch_) {
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    const float toWindowX = drawW_ > 0 ? static_cast<float>(winW) / drawW_ : 1.0f;
    const float toWindowY = drawH_ > 0 ? static_cast<float>(winH) / drawH_ : 1.0f;
    shot = watch_->Check(scene, SDL_GetTicks64(), toWindowX, toWindowY, drawH_);
  }
  bool hidden = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  if (!hidden || captureNext_ || shot) {
    if (redraw_ || captureNext_ || shot || !(list == shown_)) {
      if (scene.name != scene_) {  // the pictures kept scaled were the last scene's
        scene_ = scene.name;
        scaled_->Clear();
      }
      Damage damage = Damage::Full();
      if (regionRedraw_ && !redraw_)
        damage = ChangedRegion(shown_, list, drawW_, drawH_, [this](const TextRun& t) { return TextSize(t); });
      PrepareCopies(list, damage);
      if (damage.full)
        Execute(list);
      else
        for (const PixelRect& r : damage.rects) Execute(list, &r);
      if (captureNext_) {
        captureNext_ = false;
        ReadFrame();
      }
      if (shot) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        if (ReadPixels(pixels, w, h) && WritePng(pixels, w, h, *shot)) Log::Write("Screenshot: " + *shot);
      }
      if (damage.full) {
        SDL_RenderPresent(renderer_);
      } else {
        // The surface holds the whole frame; the window is sent only the rectangles that changed.
        SDL_RenderFlush(renderer_);
        std::vector<SDL_Rect> rects;
        long pixels = 0;
        for (const PixelRect& r : damage.rects) {
          rects.push_back({r.x, r.y, r.w, r.h});
          pixels += static_cast<long>(r.w) * r.h;
        }
        const int n = static_cast<int>(rects.size());
        if (n > 0 && !(x11Put_ && pixels <= X11Put::kMaxPixels &&
                       x11Put_->Put(SDL_GetWindowSurface(window_), rects.data(), n)))
          SDL_UpdateWindowSurfaceRects(window_, rects.data(), n);
        ++regionFrames_;
      }
      ++presented_;
      // The first frame of a scene: one drawn while the first scene waits for its assets is none.
      if (!firstFrameTold_ && !scene.name.empty()) {
        firstFrameTold_ = true;
        StartupTrace::FirstFrame(scene.name);
      }
      redraw_ = false;
      shown_ = list;
      // Only drawn frames age the text cache: a still screen keeps its labels rendered.
      text_->EndFrame();
      scaled_->EndFrame();
    } else {
      scaled_->Still();
    }
  }
  if (++drawCount_ % 600 == 0)
    std::erase_if(textures_, [](const std::weak_ptr<SdlTexture>& w) { return w.expired(); });
  Pace();
}

}  // namespace jade
