#include "scores_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "secrets.h"

namespace jade::scores {
namespace {

using json = nlohmann::json;

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Error(httplib::Response& res, int status, const std::string& why) { Answer(res, status, json{{"error", why}}); }

const char* Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such resource";
    case 405: return "method not allowed";
    case 413: return "body is larger than " "262144" " bytes";
    case 414: return "request target too long";
    case 429: return "too many requests";
    case 503: return "store unavailable";
    default: return status >= 500 ? "internal error" : "request refused";
  }
}

}  // namespace

// The library's server with a deeper listen queue: its own is 5, which drops connections when a
// crowd (or a load balancer's pool) connects at once. Linux lets listen() be called again on a
// listening socket to change it.
class ScoresServer::Http : public httplib::Server {
 public:
  void DeepenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

ScoresServer::ScoresServer(Store& store, const DailyRules& rules, std::string salt, ServerConfig config)
    : store_(store),
      rules_(rules),
      salt_(std::move(salt)),
      config_(std::move(config)),
      byId_(config_.idPerMinute, config_.idBurst, config_.maxLimiterKeys),
      byAddress_(config_.addressPerMinute, config_.addressBurst, config_.maxLimiterKeys),
      http_(std::make_unique<Http>()) {
  static_assert(kMaxBodyBytes == 262144, "the 413 message names the bound");
  const int threads = std::max(1, config_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_keep_alive_max_count(100000);
  http_->set_keep_alive_timeout(10);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  http_->set_tcp_nodelay(true);
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Error(res, res.status, Reason(res.status));
  });
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const StoreError& e) {
      std::fprintf(stderr, "jade-scores: %s\n", e.what());
      Error(res, 503, "store unavailable, try again");
      res.set_header("Retry-After", "5");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "jade-scores: internal error: %s\n", e.what());
      Error(res, 500, "internal error");
    } catch (...) {
      Error(res, 500, "internal error");
    }
  });
  // CORS for the allowed origins, on every answer (errors too, so a page can read why it was
  // refused). Vary tells caches the answer depends on Origin.
  http_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // A preflight's answer is the OPTIONS route's alone: a refused one names no origin.
    if (config_.allowedOrigins.empty() || req.method == "OPTIONS") return;
    res.set_header("Vary", "Origin");
    const std::string origin = req.get_header_value("Origin");
    if (!AllowedOrigin(origin)) return;
    res.set_header("Access-Control-Allow-Origin", origin);
  });
  // A request counts from its routing until the library's logger, called once its answer is
  // written. Both run on the connection's thread; a mark left by an answer the library gave up
  // writing is settled by that thread's next request.
  static thread_local bool counted = false;
  http_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    if (!counted) ++answering_;
    counted = true;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_logger([this](const httplib::Request&, const httplib::Response&) {
    if (counted) --answering_;
    counted = false;
  });
  Routes();
}

std::string ScoresServer::NormalOrigin(std::string_view text) {
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return {};
  std::string out;
  for (char c : text.substr(0, sep)) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (out != "http" && out != "https") return {};
  const std::string_view authority = text.substr(sep + 3);
  if (authority.empty()) return {};
  for (char c : authority) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
                    c == '[' || c == ']' || (c >= 'A' && c <= 'Z');
    if (!ok) return {};
  }
  // Browsers send the host in lower case.
  out += "://";
  for (char c : authority) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

bool ScoresServer::AllowedOrigin(const std::string& origin) const {
  return !origin.empty() &&
         std::find(config_.allowedOrigins.begin(), config_.allowedOrigins.end(), origin) != config_.allowedOrigins.end();
}

ScoresServer::~ScoresServer() = default;

int ScoresServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (bound > 0) http_->DeepenBacklog();
  return bound;
}

bool ScoresServer::Run() { return http_->listen_after_bind(); }

void ScoresServer::Stop() { http_->stop(); }

bool ScoresServer::StopAnswering(std::chrono::milliseconds grace) {
  Stop();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (answering_.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void ScoresServer::Routes() {
  // Every request spends a token of its client's address before anything else. Checked in the
  // routes, after the library has read the body: a refusal before that would leave the body on a
  // kept-alive connection to be read as the next request.
  auto limited = [this](const httplib::Request& req, httplib::Response& res) {
    std::string address = req.remote_addr;
    if (req.has_header("X-Real-IP") &&
        std::find(config_.trustedProxies.begin(), config_.trustedProxies.end(), address) != config_.trustedProxies.end())
      address = req.get_header_value("X-Real-IP");
    if (byAddress_.Allow(address)) return false;
    Error(res, 429, "too many requests from this address, try again later");
    res.set_header("Retry-After", "30");
    return true;
  };

  auto dateOf = [](const httplib::Request& req, httplib::Response& res) -> std::optional<Date> {
    auto date = ParseDate(req.matches[1].str());
    if (!date) Error(res, 400, "the date must be YYYY-MM-DD");
    return date;
  };

  // The preflight of a cross-origin JSON POST (or GET). Refused, it carries no CORS headers and
  // the browser sends nothing more. No credentials are asked for or allowed.
  http_->Options(R"(/v1/daily/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string method = req.get_header_value("Access-Control-Request-Method");
    if (!AllowedOrigin(req.get_header_value("Origin")) || (method != "GET" && method != "POST"))
      return Error(res, 403, "cross-origin requests from that origin are not allowed");
    res.status = 204;
    res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
    res.set_header("Access-Control-Allow-Methods", "GET, POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
  });

  http_->Get(R"(/v1/daily/([^/]+))", [this, dateOf, limited](const httplib::Request& req, httplib::Response& res) {
    if (limited(req, res)) return;
    const auto date = dateOf(req, res);
    if (!date) return;
    const DealInfo deal = rules_.Deal(*date);
    if (!deal.error.empty()) {
      std::fprintf(stderr, "jade-scores: no deal for %s: %s\n", date->ToString().c_str(), deal.error.c_str());
      return Error(res, 500, "no deal for that date");
    }
    Answer(res, 200, json{{"date", date->ToString()}, {"layout", deal.layout}, {"seed", deal.seed}, {"version", deal.version}});
  });

  http_->Get(R"(/v1/daily/([^/]+)/top)", [this, dateOf, limited](const httplib::Request& req, httplib::Response& res) {
    if (limited(req, res)) return;
    const auto date = dateOf(req, res);
    if (!date) return;
    int n = 10;
    if (req.has_param("n")) {
      const std::string text = req.get_param_value("n");
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 100)
        return Error(res, 400, "n must be a whole number from 1 to 100");
    }
    json entries = json::array();
    for (const TopEntry& e : store_.Top(*date, n))
      entries.push_back(json{{"rank", e.rank}, {"name", e.name}, {"time_ms", e.timeMs}});
    Answer(res, 200, json{{"date", date->ToString()}, {"entries", std::move(entries)}});
    res.set_header("Cache-Control", "max-age=2");
  });

  http_->Post(R"(/v1/daily/([^/]+)/results)", [this, dateOf, limited](const httplib::Request& req, httplib::Response& res) {
    if (limited(req, res)) return;
    res.set_header("Cache-Control", "no-store");
    const auto date = dateOf(req, res);
    if (!date) return;
    ParsedReplay parsed = ParseReplay(req.body);
    if (!parsed.replay) return Error(res, 400, parsed.error);
    const Replay& replay = *parsed.replay;
    if (replay.date != *date) return Error(res, 400, "the replay's date is not the date of the address");

    const std::string player = PlayerHash(salt_, replay.player);
    if (!byId_.Allow(player)) {
      Error(res, 429, "too many posts from this player, try again later");
      res.set_header("Retry-After", "60");
      return;
    }

    const Date today = UtcDate(config_.now());
    if (*date > today) return Error(res, 422, "that date's deal has not started yet (dates are UTC)");
    if (*date < Date{today.days - 1}) return Error(res, 422, "only today's and yesterday's deals take results (UTC)");

    std::uint32_t pairs = 0, lastPair = 0;
    for (const ReplayStep& s : replay.steps) {
      if (s.kind != ReplayStep::Kind::Pair) continue;
      if (s.t - lastPair < config_.minMsBetweenPairs)
        return Error(res, 422, "two pairs closer together than " + std::to_string(config_.minMsBetweenPairs) + " ms");
      lastPair = s.t;
      ++pairs;
    }
    if (static_cast<std::uint64_t>(replay.FinishMs()) < static_cast<std::uint64_t>(pairs) * config_.minMsPerPair)
      return Error(res, 422, "faster than " + std::to_string(config_.minMsPerPair) + " ms a pair");

    const CheckResult check = rules_.Check(*date, replay);
    if (!check.cleared) return Error(res, 422, "the replay does not clear the deal: " + check.reason);

    const SubmitAnswer answer =
        store_.Submit(Submission{*date, player, replay.name, replay.FinishMs(), Sha256Hex(CanonicalForm(replay))});
    Answer(res, 201, json{{"date", date->ToString()}, {"rank", answer.rank}, {"time_ms", answer.timeMs},
                          {"new_best", answer.newBest}});
  });
}

}  // namespace jade::scores
