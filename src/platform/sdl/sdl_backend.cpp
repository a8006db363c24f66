#include "platform/sdl/sdl_backend.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/camera.h"
#include "platform/frame_task.h"
#include "platform/ui_scroll.h"
#include "platform/log.h"
#include "platform/os.h"
#include "platform/resources.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_screen_watch.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace jade {

// What a Sprite's backendData holds. The backend keeps a weak list of them so it can free every
// texture before its renderer goes, even while the resource cache still holds the sprites.
struct SdlTexture {
  SDL_Texture* texture = nullptr;
  const SdlBackend* owner = nullptr;
  std::uint64_t id = 0;
  bool opaque = false;
  ~SdlTexture() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

std::string FontDir() {
  if (const char* dir = std::getenv("JADE_FONT_DIR"); dir && *dir) return dir;
  return "/usr/share/fonts/truetype/dejavu";
}

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Engine* CurrentEngine() { return Engine::Exists() ? &Engine::Current() : nullptr; }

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

// Milliseconds since the process began, for the start-up figure; negative where unknown. The
// kernel keeps the start time in clock ticks (10 ms), so this reads up to a tick high.
double MsSinceProcessStart() {
#ifdef __linux__
  std::ifstream file("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the command name may hold spaces and parentheses
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string skip;
  for (int field = 3; field < 22; ++field) fields >> skip;  // state .. itrealvalue
  unsigned long long startTicks = 0;
  timespec now{};
  const long hz = sysconf(_SC_CLK_TCK);
  if (!(fields >> startTicks) || hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double nowSeconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  return (nowSeconds - static_cast<double>(startTicks) / static_cast<double>(hz)) * 1000.0;
#else
  return -1;
#endif
}

bool IsTopCanvas(const Node& n) {
  for (const Node* p = n.parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

// Particle systems outside every canvas: those draw with the world.
void CollectWorldParticles(Node* n, std::vector<ParticleSystem*>& out) {
  if (!n->activeInHierarchy() || n->GetComponent<Canvas>()) return;
  if (auto* ps = n->GetComponent<ParticleSystem>(); ps && ps->enabled() && !ps->particles().empty())
    out.push_back(ps);
  for (auto& ch : n->children()) CollectWorldParticles(ch.get(), out);
}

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
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    error_ = std::string("SDL_Init: ") + SDL_GetError();
    Log::Write(error_);
    return;
  }
  sdlStarted_ = true;
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) Log::Write(std::string("IMG_Init: ") + IMG_GetError());
  if (TTF_Init() == 0)
    ttfStarted_ = true;
  else
    Log::Write(std::string("TTF_Init: ") + TTF_GetError());

  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, options_.width), std::max(1, options_.height),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
    Log::Write(error_);
    return;
  }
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
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (white_) {
    Uint32 pixel = 0xFFFFFFFFu;
    SDL_UpdateTexture(white_, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
  text_ = std::make_unique<TextCache>(renderer_, FontDir());
  if (options_.audio) audio_ = std::make_unique<SdlAudio>();
  watch_ = ScreenWatch::FromEnvironment();
  UpdateDrawableSize();
  Log::Write("Renderer: " + rendererName_ + (vsync_ ? ", vsync" : ", no vsync") + ", " +
             std::to_string(drawW_) + "x" + std::to_string(drawH_) + " pixels");
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  text_.reset();
  DropTextures();
  if (white_) SDL_DestroyTexture(white_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfStarted_) TTF_Quit();
  if (sdlStarted_) {
    IMG_Quit();
    SDL_QuitSubSystem(kSubsystems);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

void SdlBackend::DropTextures() {
  for (auto& weak : textures_)
    if (auto t = weak.lock()) {
      if (t->texture) SDL_DestroyTexture(t->texture);
      t->texture = nullptr;
      t->owner = nullptr;  // loads again on next use
    }
  textures_.clear();
}

bool SdlBackend::audioAvailable() const { return audio_ && audio_->available(); }

size_t SdlBackend::cachedTextCount() const { return text_ ? text_->size() : 0; }

void SdlBackend::Attach(Engine& engine) {
  UpdateDrawableSize();
  if (drawW_ > 0 && drawH_ > 0) engine.SetScreenSize(drawW_, drawH_);
}

void SdlBackend::UpdateDrawableSize() {
  if (!renderer_) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  drawW_ = w;
  drawH_ = h;
  if (Engine* e = CurrentEngine(); e && (e->screenWidth() != w || e->screenHeight() != h))
    e->SetScreenSize(w, h);
}

Vec2 SdlBackend::WindowToScreen(float x, float y) const {
  int winW = 1, winH = 1;
  if (window_) SDL_GetWindowSize(window_, &winW, &winH);
  float sx = winW > 0 ? static_cast<float>(drawW_) / winW : 1.0f;
  float sy = winH > 0 ? static_cast<float>(drawH_) / winH : 1.0f;
  return {x * sx, static_cast<float>(drawH_ - 1) - y * sy};
}

// ---- input ----------------------------------------------------------------------------------

void SdlBackend::PollInput() {
  SDL_Event e;
  bool any = false;
  while (SDL_PollEvent(&e)) {
    HandleEvent(e);
    any = true;
  }
  if (any) lastActivity_ = SDL_GetPerformanceCounter();
  UpdateDrawableSize();
  ApplyPointerEvents();
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Os::Quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Os::Quit();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateDrawableSize();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
        redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      DropTextures();
      text_ = std::make_unique<TextCache>(renderer_, FontDir());
      redraw_ = true;
      break;
    case SDL_KEYDOWN:
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
        Input::BackKey();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; their mouse copies would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      pointerQueue_.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Down : PointerEvent::Up,
                               WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      pointerQueue_.push_back(
          {PointerEvent::Move, WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float amount = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      Input::Scroll(amount);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      int winW = 1, winH = 1;
      SDL_GetWindowSize(window_, &winW, &winH);
      Vec2 p = WindowToScreen(e.tfinger.x * winW, e.tfinger.y * winH);
      // The first finger down is the pointer until it lifts; other fingers are ignored.
      if (e.type == SDL_FINGERDOWN) {
        if (fingerDown_) break;
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        pointerQueue_.push_back({PointerEvent::Down, p});
      } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
        if (e.type == SDL_FINGERUP) fingerDown_ = false;
        pointerQueue_.push_back({e.type == SDL_FINGERUP ? PointerEvent::Up : PointerEvent::Move, p});
      }
      break;
    }
    default:
      break;
  }
}

// A frame sees at most one press and one release, press first: a quick click whose press and
// release arrive together is still a click, and a second press waits for the next frame instead
// of turning the first release into a click of the new press.
void SdlBackend::ApplyPointerEvents() {
  bool down = false, up = false;
  while (!pointerQueue_.empty()) {
    const PointerEvent& ev = pointerQueue_.front();
    if (up) break;
    if (ev.kind == PointerEvent::Down) {
      if (down) break;
      Input::PointerDown(ev.position);
      down = true;
    } else if (ev.kind == PointerEvent::Up) {
      Input::PointerUp(ev.position);
      up = true;
    } else {
      Input::PointerMove(ev.position);
    }
    pointerQueue_.pop_front();
  }
}

// ---- drawing --------------------------------------------------------------------------------

void SdlBackend::Draw(Engine& engine) {
  if (!renderer_) return;
  std::optional<std::string> shot;
  if (watch_) {
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    const float toWindowX = drawW_ > 0 ? static_cast<float>(winW) / drawW_ : 1.0f;
    const float toWindowY = drawH_ > 0 ? static_cast<float>(winH) / drawH_ : 1.0f;
    shot = watch_->Check(engine, SDL_GetTicks64(), toWindowX, toWindowY, drawH_);
  }
  bool hidden = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  if (!hidden || captureNext_ || shot) {
    Record(engine);
    bool same = !redraw_ && !captureNext_ && !shot && commands_.size() == shown_.size() &&
                clear_.r == shownClear_.r && clear_.g == shownClear_.g && clear_.b == shownClear_.b &&
                std::equal(commands_.begin(), commands_.end(), shown_.begin(),
                           [](const DrawCommand& a, const DrawCommand& b) { return a.SameAs(b); });
    if (!same) {
      Execute();
      if (captureNext_) {
        captureNext_ = false;
        ReadFrame();
      }
      if (shot) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        if (ReadPixels(pixels, w, h) && WritePng(pixels, w, h, *shot)) Log::Write("Screenshot: " + *shot);
      }
      SDL_RenderPresent(renderer_);
      if (++presented_ == 1) {
        const double ms = MsSinceProcessStart();
        if (ms >= 0)
          Log::Write("First frame on screen " + std::to_string(std::lround(ms)) + " ms after the process started (" +
                     engine.activeScene() + ")");
      }
      lastActivity_ = SDL_GetPerformanceCounter();
      redraw_ = false;
      std::swap(commands_, shown_);
      shownClear_ = clear_;
    }
  }
  text_->EndFrame();
  if (++drawCount_ % 600 == 0)
    std::erase_if(textures_, [](const std::weak_ptr<SdlTexture>& w) { return w.expired(); });
  Pace();
}

void SdlBackend::Pace() {
  idleWait_ = 0;
  if (options_.frameCap <= 0) return;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 period = freq / static_cast<Uint64>(options_.frameCap);
  Uint64 now = SDL_GetPerformanceCounter();
  // A task may wait on game time, which only frames advance: no long sleep while any is alive.
  if (lastActivity_ != 0 && now - lastActivity_ >= freq * kIdleAfterMs / 1000 &&
      TaskScheduler::Instance().Size() == 0) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(kIdleWaitMs));  // leaves the event queued
    const Uint64 woke = SDL_GetPerformanceCounter();
    idleWait_ = std::max(0.0, static_cast<double>(woke - now) / static_cast<double>(freq) -
                                  1.0 / static_cast<double>(options_.frameCap));
    // The next frame runs at once; the cadence starts again from it.
    nextFrameAt_ = woke + period;
    return;
  }
  // Deadlines follow each other by one period, so the rate holds on average although SDL_Delay
  // sleeps whole milliseconds; more than a frame late starts the count again rather than rushing.
  if (nextFrameAt_ == 0 || now > nextFrameAt_ + period) {
    nextFrameAt_ = now;
  } else if (now < nextFrameAt_) {
    auto ms = static_cast<Uint32>((nextFrameAt_ - now) * 1000 / freq);
    if (ms > 0) SDL_Delay(ms);
  }
  nextFrameAt_ += period;
}

bool SdlBackend::DrawCommand::SameAs(const DrawCommand& o) const {
  return textureId == o.textureId && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w &&
         dst.h == o.dst.h && clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w &&
         clip.h == o.clip.h && angle == o.angle && flip == o.flip && tint.r == o.tint.r &&
         tint.g == o.tint.g && tint.b == o.tint.b && tint.a == o.tint.a;
}

void SdlBackend::Execute() {
  SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
  SDL_RenderClear(renderer_);
  for (const DrawCommand& c : commands_) {
    if (!c.texture) {
      SDL_RenderSetClipRect(renderer_, c.clip.w > 0 ? &c.clip : nullptr);
      continue;
    }
    SDL_SetTextureColorMod(c.texture, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(c.texture, c.tint.a);
    // Opaque art copies straight: the software renderer blends several times slower.
    SDL_SetTextureBlendMode(c.texture, c.opaque && c.tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (c.angle == 0 && c.flip == SDL_FLIP_NONE)
      SDL_RenderCopyF(renderer_, c.texture, nullptr, &c.dst);
    else
      SDL_RenderCopyExF(renderer_, c.texture, nullptr, &c.dst, c.angle, nullptr,
                        static_cast<SDL_RendererFlip>(c.flip));
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlBackend::Clip(const SDL_Rect* clip) {
  DrawCommand c;
  if (clip) c.clip = *clip;
  commands_.push_back(c);
}

void SdlBackend::Record(Engine& engine) {
  commands_.clear();
  Camera* cam = engine.mainCamera();
  Color bg = cam ? cam->background : Color{0, 0, 0, 1};
  clear_ = {ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255};

  // UiDrawOrder lists each top-level canvas's node followed by its subtree, canvases by sort
  // order; the ones marked behindWorld go under the world sprites.
  std::vector<Node*> ui = UiDrawOrder(engine);
  struct Group {
    size_t begin, end;
    bool behind;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < ui.size(); ++i) {
    auto* canvas = ui[i]->GetComponent<Canvas>();
    if (!canvas || !IsTopCanvas(*ui[i])) continue;
    if (!groups.empty()) groups.back().end = i;
    groups.push_back({i, ui.size(), canvas->behindWorld});
  }
  for (const Group& g : groups)
    if (g.behind)
      for (size_t i = g.begin; i < g.end; ++i) DrawUiNode(*ui[i]);
  DrawWorld(engine);
  for (const Group& g : groups)
    if (!g.behind)
      for (size_t i = g.begin; i < g.end; ++i) DrawUiNode(*ui[i]);
}

void SdlBackend::DrawQuad(const TextureRef& texture, float cx, float cy, float w, float h,
                          float clockwiseDegrees, const Color& tint) {
  Uint8 alpha = ToByte(tint.a);
  if (!texture.texture || alpha == 0 || w == 0 || h == 0) return;
  int flip = SDL_FLIP_NONE;
  if (w < 0) {
    flip |= SDL_FLIP_HORIZONTAL;
    w = -w;
  }
  if (h < 0) {
    flip |= SDL_FLIP_VERTICAL;
    h = -h;
  }
  DrawCommand c;
  c.texture = texture.texture;
  c.textureId = texture.id;
  c.opaque = texture.opaque;
  c.dst = {cx - w * 0.5f, cy - h * 0.5f, w, h};
  c.angle = clockwiseDegrees;
  c.flip = flip;
  c.tint = {ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), alpha};
  commands_.push_back(c);
}

SdlBackend::TextureRef SdlBackend::TextureOf(const Sprite& sprite) {
  if (auto held = std::static_pointer_cast<SdlTexture>(sprite.backendData); held && held->owner == this)
    return {held->texture, held->id, held->opaque};  // null when it failed to load: logged once
  auto held = std::make_shared<SdlTexture>();
  held->owner = this;
  held->id = NewTextureId();
  const bool decoded = sprite.rgba && sprite.width > 0 && sprite.height > 0 &&
                       sprite.rgba->size() == static_cast<size_t>(sprite.width) * sprite.height * 4;
  if (decoded) {  // decoded off the frame thread already
    held->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, sprite.width,
                                      sprite.height);
    if (held->texture && (SDL_UpdateTexture(held->texture, nullptr, sprite.rgba->data(), sprite.width * 4) != 0 ||
                          SDL_SetTextureBlendMode(held->texture, SDL_BLENDMODE_BLEND) != 0)) {
      SDL_DestroyTexture(held->texture);
      held->texture = nullptr;
    }
  } else if (sprite.encoded && !sprite.encoded->empty())  // a downloaded picture
    held->texture = IMG_LoadTexture_RW(
        renderer_, SDL_RWFromConstMem(sprite.encoded->data(), static_cast<int>(sprite.encoded->size())), 1);
  else
    held->texture = IMG_LoadTexture(renderer_, sprite.file.c_str());
  if (held->texture) {
    Uint32 format = 0;
    SDL_QueryTexture(held->texture, &format, nullptr, nullptr, nullptr);
    held->opaque = !SDL_ISPIXELFORMAT_ALPHA(format);
    if (decoded) {  // a picture without transparency draws without blending, as from a file
      held->opaque = true;
      for (size_t i = 3; i < sprite.rgba->size() && held->opaque; i += 4) held->opaque = (*sprite.rgba)[i] == 255;
    }
    SDL_SetTextureScaleMode(held->texture, SDL_ScaleModeLinear);
  } else {
    Log::Write("Texture unavailable: " + (sprite.file.empty() ? sprite.name : sprite.file.string()) + ": " +
               IMG_GetError());
  }
  sprite.backendData = held;
  textures_.push_back(held);
  return {held->texture, held->id, held->opaque};
}

void SdlBackend::DrawWorld(Engine& engine) {
  const Camera* cam = engine.mainCamera();
  if (!cam) return;
  const float upp = cam->UnitsPerPixel();
  const float screenH = static_cast<float>(drawH_), screenW = static_cast<float>(drawW_);
  std::vector<SpriteRenderer*> sprites = WorldDrawOrder(engine);
  std::vector<ParticleSystem*> particles;
  for (auto& root : engine.roots()) CollectWorldParticles(root.get(), particles);
  std::stable_sort(particles.begin(), particles.end(),
                   [](ParticleSystem* a, ParticleSystem* b) { return a->sortingOrder < b->sortingOrder; });

  size_t nextParticles = 0;
  for (SpriteRenderer* r : sprites) {
    while (nextParticles < particles.size() && particles[nextParticles]->sortingOrder < r->sortingOrder)
      DrawParticles(*particles[nextParticles++], cam);
    const Sprite& s = *r->sprite;
    if (s.pixelsPerUnit <= 0 || r->color.a <= 0) continue;
    TextureRef texture = TextureOf(s);
    if (!texture.texture) continue;
    const Node& n = r->node();
    Vec3 scale = n.lossyScale();
    float w = s.width / s.pixelsPerUnit * scale.x / upp;
    float h = s.height / s.pixelsPerUnit * scale.y / upp;
    Vec2 p = cam->WorldToScreenPoint(n.position());
    float cx = p.x, cy = screenH - p.y;
    float reach = 0.5f * (std::fabs(w) + std::fabs(h));  // covers any rotation
    if (cx + reach < 0 || cx - reach > screenW || cy + reach < 0 || cy - reach > screenH) continue;
    // Ours turns counter-clockwise with y up; SDL's clockwise with y down.
    DrawQuad(texture, cx, cy, w, h, -n.rotation(), r->color);
  }
  while (nextParticles < particles.size()) DrawParticles(*particles[nextParticles++], cam);
}

void SdlBackend::DrawParticles(const ParticleSystem& ps, const Camera* camera) {
  if (ps.particles().empty()) return;
  TextureRef texture = ps.sprite ? TextureOf(*ps.sprite) : White();
  if (!texture.texture) return;
  float aspect = ps.sprite && ps.sprite->width > 0 ? static_cast<float>(ps.sprite->height) / ps.sprite->width : 1.0f;
  const Node* parent = ps.node().parent();
  float parentScale = parent ? std::fabs(parent->lossyScale().x) : 1.0f;
  float parentRotation = parent ? parent->rotation() : 0.0f;
  float toPixels = camera ? 1.0f / camera->UnitsPerPixel() : 1.0f;
  for (const ParticleSystem::Particle& p : ps.particles()) {
    Vec3 at = parent ? parent->TransformPoint(p.position) : p.position;
    Vec2 screen = camera ? camera->WorldToScreenPoint(at) : Vec2{at.x, at.y};
    float size = p.size * parentScale * toPixels;
    Color c = ps.color;
    c.a *= 1.0f - Clamp01(p.life > 0 ? p.age / p.life : 1.0f);
    DrawQuad(texture, screen.x, drawH_ - screen.y, size, size * aspect, -(p.rotation + parentRotation), c);
  }
}

void SdlBackend::DrawUiNode(Node& node) {
  // Content under a mask (the scrolling layout list) is cut to the mask's rectangle.
  std::optional<Rect> mask = UiClipRect(node);
  if (mask) {
    if (mask->width <= 0 || mask->height <= 0) return;
    SDL_Rect clip{static_cast<int>(std::floor(mask->x)), static_cast<int>(std::floor(drawH_ - mask->y - mask->height)),
                  static_cast<int>(std::ceil(mask->width)), static_cast<int>(std::ceil(mask->height))};
    Clip(&clip);
  }
  if (auto* image = node.GetComponent<Image>(); image && image->enabled()) DrawImage(*image);
  if (auto* label = node.GetComponent<TextLabel>(); label && label->enabled()) DrawText(*label);
  if (auto* ps = node.GetComponent<ParticleSystem>(); ps && ps->enabled()) DrawParticles(*ps, nullptr);
  if (mask) Clip(nullptr);
}

void SdlBackend::DrawImage(const Image& image) {
  if (image.color.a <= 0) return;
  const Node& n = image.node();
  const auto* rt = n.GetComponent<RectTransform>();
  if (!rt) return;
  SpritePtr sprite = image.activeSprite();
  TextureRef texture = sprite ? TextureOf(*sprite) : White();
  if (!texture.texture) return;
  Rect local = rt->rect();
  Vec3 scale = n.lossyScale();
  float w = local.width * scale.x, h = local.height * scale.y;
  Vec3 centre = n.TransformPoint({local.x + local.width * 0.5f, local.y + local.height * 0.5f, 0});
  float cx = centre.x, cy = drawH_ - centre.y;

  if (sprite && image.type == Image::Type::Tiled && sprite->width > 0 && sprite->height > 0) {
    // Repeated at the art's own pixel size from the top-left corner, clipped to the rect.
    float aw = std::fabs(w), ah = std::fabs(h);
    float left = cx - aw * 0.5f, top = cy - ah * 0.5f;
    float tw = static_cast<float>(sprite->width), th = static_cast<float>(sprite->height);
    if (std::ceil(aw / tw) * std::ceil(ah / th) <= 4096) {
      SDL_Rect clip{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                    static_cast<int>(std::ceil(left + aw) - std::floor(left)),
                    static_cast<int>(std::ceil(top + ah) - std::floor(top))};
      Clip(&clip);
      for (float y = top; y < top + ah; y += th)
        for (float x = left; x < left + aw; x += tw)
          DrawQuad(texture, x + tw * 0.5f, y + th * 0.5f, tw, th, 0, image.color);
      Clip(nullptr);
      return;
    }
  }
  if (sprite && image.preserveAspect && sprite->width > 0 && sprite->height > 0 && w != 0 && h != 0) {
    float aspect = static_cast<float>(sprite->width) / sprite->height;
    if (std::fabs(w) / std::fabs(h) > aspect)
      w = std::copysign(std::fabs(h) * aspect, w);
    else
      h = std::copysign(std::fabs(w) / aspect, h);
  }
  DrawQuad(texture, cx, cy, w, h, -n.rotation(), image.color);
}

void SdlBackend::DrawText(const TextLabel& label) {
  if (label.text.empty() || label.color.a <= 0 || !text_) return;
  const Node& n = label.node();
  const auto* rt = n.GetComponent<RectTransform>();
  if (!rt) return;
  Vec3 scale = n.lossyScale();
  // Font sizes are canvas units: scaled with the canvas (and any tween scaling the label).
  int pixels = static_cast<int>(std::lround(label.fontSize * std::fabs(scale.y)));
  if (pixels <= 0) return;
  pixels = std::min(pixels, 512);
  Rect local = rt->rect();
  float w = std::fabs(local.width * scale.x);
  int align = label.align == TextLabel::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
              : label.align == TextLabel::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER;
  int wrap = w >= 1 ? static_cast<int>(w) : 0;
  TextCache::Rendered r = text_->Get(label.text, pixels, label.bold, align, wrap);
  if (!r.texture) return;
  Vec3 centre = n.TransformPoint({local.x + local.width * 0.5f, local.y + local.height * 0.5f, 0});
  float cx = centre.x, cy = drawH_ - centre.y;
  float x = label.align == TextLabel::Align::Left    ? cx - w * 0.5f
            : label.align == TextLabel::Align::Right ? cx + w * 0.5f - r.width
                                                     : cx - r.width * 0.5f;
  float y = cy - r.height * 0.5f;  // centred vertically
  // Whole pixels keep the glyphs as crisp as they were rendered.
  x = std::round(x);
  y = std::round(y);
  DrawQuad({r.texture, r.id, false}, x + r.width * 0.5f, y + r.height * 0.5f, static_cast<float>(r.width),
           static_cast<float>(r.height), -n.rotation(), label.color);
}

// ---- screenshots ----------------------------------------------------------------------------

bool SdlBackend::ReadPixels(std::vector<std::uint32_t>& pixels, int& w, int& h) {
  w = h = 0;
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  pixels.assign(static_cast<size_t>(ow) * oh, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), ow * 4) != 0) {
    Log::Write(std::string("Reading the frame failed: ") + SDL_GetError());
    pixels.clear();
    return false;
  }
  // A screen has no transparency, whatever the window surface says about alpha.
  for (auto& px : pixels) px |= 0xFF000000u;
  w = ow;
  h = oh;
  return true;
}

bool SdlBackend::ReadFrame() { return ReadPixels(captured_, capturedW_, capturedH_); }

SdlBackend::Pixel SdlBackend::CapturedPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= capturedW_ || y >= capturedH_) return {};
  std::uint32_t v = captured_[static_cast<size_t>(y) * capturedW_ + x];
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
          static_cast<std::uint8_t>(v >> 24)};
}

bool SdlBackend::SaveScreenshot(const std::string& pngPath) {
  if (!renderer_) return false;
  if (captured_.empty()) {
    Engine* e = CurrentEngine();
    if (!e) return false;
    Record(*e);
    Execute();
    if (!ReadFrame()) return false;
  }
  return WritePng(captured_, capturedW_, capturedH_, pngPath);
}

bool SdlBackend::WritePng(const std::vector<std::uint32_t>& pixels, int w, int h, const std::string& pngPath) {
  if (pixels.empty()) return false;
  // SDL only reads the pixels here, whatever the signature says.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), w, h, 32,
                                                            w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = IMG_SavePNG(surface, pngPath.c_str()) == 0;
  if (!ok) Log::Write("Screenshot not saved: " + pngPath + ": " + IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace jade
