// The desktop app: flags, folders, the SDL window, the scenes and the frame loop.
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/ads_sdk.h"
#include "services/app_identity.h"
#include "services/data_folder_lock.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/os.h"
#include "services/preferences.h"
#include "engine/resources.h"
#include "game/daily_post.h"
#include "services/player_identity.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/sdl_image_decoder.h"
#include "services/startup_trace.h"
#include "scenes/app_options.h"
#include "scenes/scenes.h"
#include "scenes/services.h"
#include "scenes/sound_manager_builder.h"
#include "text/pref_keys.h"
#include "text/strings.h"

#ifdef __EMSCRIPTEN__
#include "backends/web/web_assets.h"
#include "backends/web/web_frame_loop.h"
#endif

namespace {

namespace fs = std::filesystem;

std::string Usage() {
  const std::string folder = jade::AppIdentity::kDataFolder;
  return "Usage: jade [options]\n"
         "  --assets DIR      resource folder (default: $JADE_ASSETS, else the installed assets\n"
         "                    (../share/" +
         folder +
         "/assets from the binary), else the build's assets,\n"
         "                    else 'assets' next to the binary)\n"
         "  --data DIR        folder for preferences.txt and jade.log (default: $JADE_DATA_DIR,\n"
         "                    else $XDG_DATA_HOME/" +
         folder + ", else ~/.local/share/" + folder +
         ")\n"
         "  --log-stderr      write the debug log to stderr instead of jade.log\n"
         "  --size WxH        window size (default: as the window was left, else 1280x800)\n"
         "  --lang XX         texts in one of EN, RU, SP (or ES), FR, IT, whatever the system's\n"
         "                    language\n"
         "  --shape N         start on the play screen with the layout ShapeN\n"
         "  --demo            attract mode: the game plays itself\n"
         "  --scores-server URL  post finished daily deals to this best-times server (default:\n"
         "                    $JADE_SCORES_SERVER; none: nothing is sent)\n"
         "  --name NAME       the name the best-times board shows (kept; 1 to 24 characters)\n"
         "  --frames N        quit after N frames\n"
         "  --screenshot PNG  save the last frame as PNG on quitting\n"
         "  --help            this text\n";
}

struct Flags {
  std::string assets;
  std::string data;
  bool logStderr = false;
  int width = 1280;
  int height = 800;
  bool sized = false;  // --size given: it wins over the stored window
  std::optional<jade::Os::SystemLanguage> language;
  int shape = -1;
  bool demo = false;
  std::string scoresServer;
  std::optional<std::string> name;
  long frames = 0;
  std::string screenshot;
  bool help = false;
};

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseSize(std::string_view text, int& w, int& h) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  return ParseNumber(text.substr(0, x), w) && ParseNumber(text.substr(x + 1), h) && w > 0 && h > 0 &&
         w <= 16384 && h <= 16384;
}

// Null and a message on a bad command line.
std::optional<Flags> ParseFlags(int argc, char** argv, std::string& error) {
  Flags f;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      f.help = true;
    } else if (arg == "--log-stderr") {
      f.logStderr = true;
    } else if (arg == "--demo") {
      f.demo = true;
    } else if (arg == "--assets" || arg == "--data" || arg == "--screenshot") {
      auto v = value();
      if (!v) return std::nullopt;
      (arg == "--assets" ? f.assets : arg == "--data" ? f.data : f.screenshot) = std::string(*v);
    } else if (arg == "--scores-server") {
      auto v = value();
      if (!v) return std::nullopt;
      f.scoresServer = std::string(*v);
    } else if (arg == "--name") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!jade::CleanDisplayName(*v)) {
        error = "--name wants 1 to 24 printable characters";
        return std::nullopt;
      }
      f.name = std::string(*v);
    } else if (arg == "--size") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!ParseSize(*v, f.width, f.height)) {
        error = "--size wants WxH, e.g. 1280x800";
        return std::nullopt;
      }
      f.sized = true;
    } else if (arg == "--lang") {
      auto v = value();
      if (!v) return std::nullopt;
      f.language = jade::Strings::LanguageOfCode(*v);
      if (!f.language) {
        error = "--lang wants one of EN, RU, SP, FR, IT";
        return std::nullopt;
      }
    } else if (arg == "--shape") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!ParseNumber(*v, f.shape) || f.shape < 0) {
        error = "--shape wants a layout number";
        return std::nullopt;
      }
    } else if (arg == "--frames") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!ParseNumber(*v, f.frames) || f.frames <= 0) {
        error = "--frames wants a positive number";
        return std::nullopt;
      }
    } else {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  return f;
}

// An installed game finds its assets from where its binary is (<prefix>/bin and
// <prefix>/share/jade-mahjong/assets), before the build's folder it was built with, which may
// be stale or gone.
fs::path AssetsFolder(const Flags& flags) {
  if (!flags.assets.empty()) return flags.assets;
  if (const char* env = std::getenv("JADE_ASSETS"); env && *env) return env;
  fs::path base;
  if (char* b = SDL_GetBasePath()) {
    base = b;
    SDL_free(b);
  }
  std::error_code ec;
  if (!base.empty()) {
    const fs::path installed = base / JADE_INSTALLED_ASSETS;
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
  }
  if (fs::is_directory(JADE_DEFAULT_ASSETS, ec)) return JADE_DEFAULT_ASSETS;
  return base.empty() ? fs::path("assets") : base / "assets";
}

// The window as the player left it, unless the command line says otherwise; a stored size too
// small or too large to be a window is ignored.
void RestoreWindow(const Flags& flags, jade::SdlOptions& options) {
  using jade::Preferences;
  namespace keys = jade::PrefKeys;
  options.width = flags.width;
  options.height = flags.height;
  if (!flags.sized && Preferences::HasKey(keys::WINDOW_WIDTH) && Preferences::HasKey(keys::WINDOW_HEIGHT)) {
    const int w = Preferences::GetInt(keys::WINDOW_WIDTH), h = Preferences::GetInt(keys::WINDOW_HEIGHT);
    if (w >= 64 && h >= 64 && w <= 16384 && h <= 16384) {
      options.width = w;
      options.height = h;
    }
  }
  if (Preferences::HasKey(keys::WINDOW_X) && Preferences::HasKey(keys::WINDOW_Y)) {
    options.hasPosition = true;
    options.x = Preferences::GetInt(keys::WINDOW_X);
    options.y = Preferences::GetInt(keys::WINDOW_Y);
  }
  options.fullscreen = Preferences::GetInt(keys::WINDOW_FULLSCREEN, 0) == 1;
}

// Written as it changes; saved with the next save of the game's preferences, at the latest when
// the game ends.
void StoreWindow(const jade::WindowState& s) {
  using jade::Preferences;
  namespace keys = jade::PrefKeys;
  if (s.hasPosition) {
    Preferences::SetInt(keys::WINDOW_X, s.x);
    Preferences::SetInt(keys::WINDOW_Y, s.y);
  }
  Preferences::SetInt(keys::WINDOW_WIDTH, s.width);
  Preferences::SetInt(keys::WINDOW_HEIGHT, s.height);
  Preferences::SetInt(keys::WINDOW_FULLSCREEN, s.fullscreen ? 1 : 0);
}

// The frame captured for it, or else the scene as it stands after the last frame.
bool SaveScreenshot(jade::SdlBackend& backend, jade::Engine& engine, const std::string& path) {
  jade::DrawList now;
  jade::BuildDrawList(engine, now);
  return backend.SaveScreenshot(path, &now);
}

// Why the game does not start: on stderr, and in a message box when there is a display to show
// one on.
void TellNotStarting(const std::string& text, Uint32 kind) {
  std::fprintf(stderr, "jade: %s\n", text.c_str());
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  std::string_view d = driver ? driver : "";
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (display && d != "dummy" && d != "offscreen")
    SDL_ShowSimpleMessageBox(kind, jade::AppIdentity::kName, text.c_str(), nullptr);
}

void TellAlreadyRunning(const fs::path& data) {
  TellNotStarting(std::string(jade::AppIdentity::kName) + " is already running with the data folder " + data.string() +
                      ". Only one copy can use a data folder at a time, so that no result is lost.",
                  SDL_MESSAGEBOX_INFORMATION);
}

void TellCannotLock(const fs::path& data, const std::string& why) {
  TellNotStarting(std::string(jade::AppIdentity::kName) + " cannot make sure that it is the only copy using the data folder " +
                      data.string() + " (" + why + "), so it does not start: two copies would lose each other's results. " +
                      "Remove what is in the way, or choose another folder with --data.",
                  SDL_MESSAGEBOX_ERROR);
}

// The game from its data folder on: returns when it ends (in a browser, only when it cannot start).
int Run(const Flags& flags, const fs::path& data) {
  using namespace jade;
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) std::fprintf(stderr, "jade: cannot create %s: %s\n", data.c_str(), ec.message().c_str());
  // Two copies on one folder would each save their own view of the results over the other's.
  DataFolderLock folderLock(data);
  if (folderLock.state() == DataFolderLock::State::Busy) {
    TellAlreadyRunning(data);
    return 1;
  }
  if (folderLock.state() == DataFolderLock::State::Blocked) {
    TellCannotLock(data, folderLock.error());
    return 1;
  }
  if (folderLock.state() == DataFolderLock::State::Unavailable)
    std::fprintf(stderr, "jade: cannot lock the data folder (%s); not guarding against a second copy\n",
                 folderLock.error().c_str());
  StartupTrace::Mark("data folder locked");
  FileLogSink logSink(flags.logStderr ? std::string() : (data / "jade.log").string());
  StartupTrace::Mark("log open");

  fs::path assets = AssetsFolder(flags);
  Resources::SetRoot(assets);
  Log::Write(std::string(AppIdentity::kName) + ": assets " + assets.string() + ", data " + data.string());
  if (!fs::is_directory(assets, ec)) {
    std::fprintf(stderr, "jade: no assets folder at %s (use --assets DIR)\n", assets.c_str());
    return 1;
  }

  Preferences::Open(data / "preferences.txt");
  if (flags.shape >= 0) Preferences::SetString(PrefKeys::SHAPE, PrefKeys::LayoutName(flags.shape));
  AppOptions::demo = flags.demo;
  if (flags.name) SetDisplayName(*flags.name);
  StartupTrace::Mark("preferences read");

  if (flags.language) {
    Os::SetSystemLanguageOverride(*flags.language);
    Log::Write("Language: " + Strings::LanguageCode() + " (--lang)");
  }

  SdlOptions options;
  RestoreWindow(flags, options);
  options.iconPng = (assets / "UI/Icon/icon_128.png").string();
#ifdef JADE_DESKTOP_ID
  // The desktop entry's StartupWMClass, whatever the binary's file is called.
  options.windowClass = JADE_DESKTOP_ID;
#endif
  // Scripts that quit after N frames count on the frames following each other at the frame rate.
  options.rest = flags.frames == 0;
#ifdef __EMSCRIPTEN__
  // The browser's animation frames pace the loop; nothing may sleep, and a rest asks for none.
  options.frameCap = 0;
#endif
  SdlBackend backend(options);
  if (!backend.ok()) {
    std::fprintf(stderr, "jade: %s\n", backend.error().c_str());
    return 1;
  }
  StoreWindow(backend.windowState());
  backend.SetWindowStateListener(StoreWindow);
  InstallSdlImageDecoder();
  StartupTrace::Mark("backend ready");
  int rc = 0;
  {
    Engine engine(&backend);
    RegisterScenes(engine);
    std::string first = flags.shape >= 0 ? "GameScene" : FirstScene();
    if (!engine.HasScene(first)) {
      std::fprintf(stderr, "jade: no scene named %s\n", first.c_str());
      return 1;
    }
    // The sound and ads managers must exist before the first sound and the first play-screen
    // start, also when the game starts straight on the play screen. The main menu makes them
    // too; a second copy removes itself.
    CreateSoundManager(engine);
    CreateSurvivingServices(engine);
    // Results waiting from earlier runs go as soon as the server answers.
    // The address is checked as any other link the game opens: http or https, printable, a host.
    if (std::string server = DailyPoster::ServerFrom(flags.scoresServer); !server.empty()) {
      if (Os::IsOpenableUrl(server)) {
        Log::Write("Daily results go to " + server);
        DailyPoster::Install(std::make_unique<DailyPoster>(server, data / "daily-queue"));
      } else {
        Log::Write("Daily results are not sent: the scores server is not an http or https address");
      }
    }
    StartupTrace::Mark("sound and ads services");
    // In the browser the first screen's assets may still be on their way: then it is built in
    // the first frame that finds them in.
    if (engine.SceneAssetsReady(first))
      engine.LoadSceneNow(first);
    else
      engine.LoadScene(first);
    StartupTrace::Mark("first scene built");

#ifdef __EMSCRIPTEN__
    // Returns to the browser for good: the engine, the backend and this frame's locals live on.
    web::RunFrameLoop(
        [&engine, &backend](float dt) {
          engine.Frame(dt);
          if (!Os::QuitRequested()) return true;
          StoreWindow(backend.windowState());
          Log::Write(std::string(AppIdentity::kName) + ": bye");
          return false;
        },
        [] { Preferences::Save(); });
#endif
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    long frames = 0;
    while (!Os::QuitRequested()) {
      Uint64 now = SDL_GetPerformanceCounter();
      // A stall (a debugger, a dragged window) must not become one giant step of game time; a
      // sleep the backend chose while nothing moved is real time that passed, though.
      const float longest = 0.1f + static_cast<float>(backend.idleWaitSeconds());
      float dt = std::min(static_cast<float>((now - last) / frequency), longest);
      last = now;
      if (!flags.screenshot.empty() && flags.frames > 0 && frames + 1 == flags.frames) backend.CaptureNextFrame();
      engine.Frame(dt);
      if (flags.frames > 0 && ++frames >= flags.frames) break;
    }
    if (!flags.screenshot.empty() && !SaveScreenshot(backend, engine, flags.screenshot)) {
      std::fprintf(stderr, "jade: screenshot not saved to %s\n", flags.screenshot.c_str());
      rc = 1;
    }
    backend.RefreshWindowState();
    StoreWindow(backend.windowState());
    Preferences::Save();  // reports its own failure; the game still ends normally
    DailyPoster::Install(nullptr);  // its tasks end with the engine; the queue stays for next time
  }
  // Joins the advert worker thread while the log still exists.
  ads::AdsSdk::Install(nullptr);
  Log::Write(std::string(AppIdentity::kName) + ": bye");
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace jade;
  StartupTrace::Mark("main");
#ifdef __GLIBC__
  // Pictures are decoded and converted through blocks of hundreds of kilobytes to megabytes. A
  // fixed threshold keeps every such block in a mapping of its own, handed back when freed;
  // glibc's sliding one would put them in the heap after the first was freed, where the holes
  // they leave keep megabytes resident for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  std::string error;
  std::optional<Flags> parsed = ParseFlags(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "jade: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  const Flags& flags = *parsed;
  if (flags.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  const fs::path data = flags.data.empty() ? Preferences::DefaultDataDir() : fs::path(flags.data);
#ifdef __EMSCRIPTEN__
  // The page's console is the browser's log: tests and developers read it there.
  parsed->logStderr = true;
  web::InstallAssetFetcher();
  // The data folder loads from IndexedDB first; nothing may read it before.
  web::StartWhenStorageReady(data.string(), [flags = *parsed, data] {
    if (Run(flags, data) != 0) web::Stopped();
  });
#else
  return Run(flags, data);
#endif
}
