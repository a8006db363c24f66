#pragma once
// The HTTP face of the best-times board: the three /v1/daily routes, the server's own policy
// (which dates, how fast a human can be, rate limits, the salted player hash) and the answers.
// The game's rules come in through DailyRules and results go to a Store; the server keeps no
// state between requests but its rate-limit buckets.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "daily_rules.h"
#include "rate_limit.h"
#include "store.h"

namespace httplib {
class Server;
}

namespace jade::scores {

struct ServerConfig {
  int threads = 32;  // each keeps one client connection at a time
  // Replays faster than a person can press are refused: the whole game may not average under
  // kMinMsPerPair a pair, and no pair may come sooner than kMinMsBetweenPairs after the one
  // before (the first after the board's first frame).
  std::uint32_t minMsPerPair = 250;
  std::uint32_t minMsBetweenPairs = 100;
  // Posts per player id, and requests of any kind per client address; per minute, with a burst.
  double idPerMinute = 6, idBurst = 10;
  double addressPerMinute = 1200, addressBurst = 200;
  std::size_t maxLimiterKeys = 200000;
  // Peers (e.g. the nginx in front) whose X-Real-IP header names the client; no one else's is
  // believed.
  std::vector<std::string> trustedProxies;
  // Web pages' origins (scheme://host[:port]) whose scripts may read answers and post results;
  // a request from any other origin gets no CORS headers, so the browser keeps the answer from it.
  std::vector<std::string> allowedOrigins;
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

class ScoresServer {
 public:
  ScoresServer(Store& store, const DailyRules& rules, std::string salt, ServerConfig config);
  ~ScoresServer();
  ScoresServer(const ScoresServer&) = delete;
  ScoresServer& operator=(const ScoresServer&) = delete;

  // Binds host:port (port 0: any free one) and returns the port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when the listener failed.
  bool Run();
  // Takes no new connection; Run() still waits for kept-alive connections to go idle out.
  void Stop();
  // Stop(), then waits until every request already read has its answer written, for at most
  // `grace`; false when some did not. Idle kept-alive connections are not waited for: a process
  // may end after this without losing an answer it owes.
  bool StopAnswering(std::chrono::milliseconds grace);

  // An origin as --allow-origin takes it: http or https, a host, an optional port, nothing else
  // (a trailing slash is dropped); empty when it is not one.
  static std::string NormalOrigin(std::string_view text);

 private:
  class Http;
  void Routes();
  bool AllowedOrigin(const std::string& origin) const;

  Store& store_;
  const DailyRules& rules_;
  std::string salt_;
  ServerConfig config_;
  RateLimiter byId_, byAddress_;
  std::unique_ptr<Http> http_;
  // Requests between their routing and their answer's log line (the library's last step).
  std::atomic<int> answering_{0};
};

}  // namespace jade::scores
