// jade-scores: the best-times board of the daily deal. See docs/scores-server.md.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "board_rules.h"
#include "scores_server.h"
#include "secrets.h"

namespace {

constexpr const char* kUsage = R"(usage: jade-scores [options]
  --db URL              sqlite:PATH (default sqlite:jade-scores.db) or postgresql://...
  --listen HOST:PORT    where to listen (default 127.0.0.1:8470; port 0: any free port)
  --salt-file PATH      the player-id salt, made on first start (default jade-scores.salt);
                        $JADE_SCORES_SALT (hex) is used instead when set
  --threads N           request threads, one client connection each (default 32)
  --db-connections N    database connections (default: SQLite the threads, PostgreSQL 8)
  --id-limit N          posts per player id a minute (default 6; 0: no limit)
  --id-burst N          posts per player id at once (default 10)
  --address-limit N     requests per client address a minute (default 1200; 0: no limit)
  --address-burst N     requests per client address at once (default 200)
  --trusted-proxy ADDR  a peer whose X-Real-IP names the client (repeatable)
  --allow-origin ORIGIN a web page's origin (http[s]://host[:port]) whose scripts may post
                        and read (CORS; repeatable; $JADE_SCORES_ALLOW_ORIGIN: a comma list)
  --assets DIR          the game's assets, whose Shapes/ the deals are made from (default:
                        $JADE_ASSETS, else the installed game's, else the build's)
)";

namespace fs = std::filesystem;

// As the game finds its assets: an installed server finds the installed game's beside its own
// folder (<prefix>/bin and <prefix>/share/jade-mahjong/assets) before the build's, which may be
// stale or gone.
fs::path AssetsFolder(const std::string& flag) {
  if (!flag.empty()) return flag;
  if (const char* env = std::getenv("JADE_ASSETS"); env && *env) return env;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = self.parent_path() / JADE_INSTALLED_ASSETS;
    if (fs::is_directory(installed, ec)) return installed.lexically_normal();
  }
  return JADE_DEFAULT_ASSETS;
}

bool Number(const char* text, double& out) {
  const char* end = text + std::strlen(text);
  const auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end && out >= 0;
}

bool AllowOrigin(const std::string& text, jade::scores::ServerConfig& config) {
  std::string origin = jade::scores::ScoresServer::NormalOrigin(text);
  if (origin.empty()) return false;
  config.allowedOrigins.push_back(std::move(origin));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace jade::scores;
  std::string db = "sqlite:jade-scores.db", listen = "127.0.0.1:8470", saltFile = "jade-scores.salt", assets;
  ServerConfig config;
  double connections = 0;
  if (const char* env = std::getenv("JADE_SCORES_ALLOW_ORIGIN"); env && *env) {
    std::string list = env;
    for (std::size_t at = 0; at <= list.size();) {
      std::size_t end = list.find(',', at);
      if (end == std::string::npos) end = list.size();
      std::string item = list.substr(at, end - at);
      item.erase(0, item.find_first_not_of(' '));
      item.erase(item.find_last_not_of(' ') + 1);
      if (!item.empty() && !AllowOrigin(item, config)) {
        std::fprintf(stderr, "jade-scores: JADE_SCORES_ALLOW_ORIGIN: not an origin: %s\n", item.c_str());
        return 2;
      }
      at = end + 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "jade-scores: %s needs a value\n%s", flag.c_str(), kUsage);
      return 2;
    }
    const char* value = argv[++i];
    double n = 0;
    bool ok = true;
    if (flag == "--db") {
      db = value;
    } else if (flag == "--listen") {
      listen = value;
    } else if (flag == "--assets") {
      assets = value;
    } else if (flag == "--salt-file") {
      saltFile = value;
    } else if (flag == "--allow-origin") {
      ok = AllowOrigin(value, config);
    } else if (flag == "--trusted-proxy") {
      config.trustedProxies.emplace_back(value);
    } else if ((ok = Number(value, n))) {
      if (flag == "--threads" && n >= 1)
        config.threads = static_cast<int>(n);
      else if (flag == "--db-connections" && n >= 1)
        connections = n;
      else if (flag == "--id-limit")
        config.idPerMinute = n;
      else if (flag == "--id-burst" && n >= 1)
        config.idBurst = n;
      else if (flag == "--address-limit")
        config.addressPerMinute = n;
      else if (flag == "--address-burst" && n >= 1)
        config.addressBurst = n;
      else
        ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "jade-scores: bad option %s %s\n%s", flag.c_str(), value, kUsage);
      return 2;
    }
  }

  // HOST:PORT, the host of an IPv6 address in brackets.
  const auto colon = listen.rfind(':');
  int port = -1;
  std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
  if (colon != std::string::npos) {
    const auto [p, ec] = std::from_chars(listen.data() + colon + 1, listen.data() + listen.size(), port);
    if (ec != std::errc() || p != listen.data() + listen.size() || port > 65535) port = -1;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || port < 0) {
    std::fprintf(stderr, "jade-scores: --listen wants HOST:PORT, not %s\n", listen.c_str());
    return 2;
  }

  // SIGINT and SIGTERM stop the server from a thread of their own, after the blocks below are
  // inherited by every request thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    // The 36 layouts, read once: every deal is made from them and the date alone.
    const fs::path assetsDir = AssetsFolder(assets);
    const BoardRules rules(assetsDir);
    const bool sqlite = db.rfind("sqlite:", 0) == 0;
    const int pool = connections > 0 ? static_cast<int>(connections) : sqlite ? config.threads : 8;
    auto store = OpenStore(db, pool);
    const std::string salt = LoadSalt(saltFile);
    ScoresServer server(*store, rules, salt, config);
    const int bound = server.Bind(host, port);
    if (bound < 0) {
      std::fprintf(stderr, "jade-scores: cannot listen on %s: %s\n", listen.c_str(), std::strerror(errno));
      return 1;
    }
    // The answers owed are written, then the process ends: kept-alive connections idle in the
    // library's threads would hold it for their whole keep-alive time, and every acknowledged
    // result is committed already.
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      const bool answered = server.StopAnswering(std::chrono::seconds(10));
      if (!answered) std::fprintf(stderr, "jade-scores: stopped with requests unanswered\n");
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(answered ? 0 : 1);
    });
    stopper.detach();
    // The line tests and scripts wait for; the store is named by kind only, as a URL may hold a
    // password.
    std::printf("jade-scores: listening on %s:%d (%s store; layouts from %s)\n",
                host.find(':') != std::string::npos ? ("[" + host + "]").c_str() : host.c_str(), bound,
                sqlite ? "SQLite" : "PostgreSQL", assetsDir.c_str());
    std::fflush(stdout);
    return server.Run() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jade-scores: %s\n", e.what());
    return 1;
  }
}
