#pragma once
// The real jade-scores binary on 127.0.0.1 for tests, on a fresh store of the kind the run asks
// for: SQLite in a fresh folder, or, when $JADE_SCORES_TEST_PG_SOCKET names the socket folder of
// the PostgreSQL that with_postgres.sh started, a fresh database there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <vector>

#include "date.h"
#include "replay.h"
#include "board/faces.h"
#include "board/layout_solver.h"
#include "board_rules.h"
#include "secrets.h"
#include "support/fresh_dir.h"

namespace jade::scores::testing {

// Known to the tests so they can look entries up by the hash the server stores.
inline constexpr const char* kTestSalt = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

inline std::string TestPlayerHash(const std::string& player) {
  std::string salt;
  for (std::size_t i = 0; kTestSalt[i]; i += 2) salt += static_cast<char>(std::stoi(std::string(kTestSalt + i, 2), nullptr, 16));
  return PlayerHash(salt, player);
}

inline std::string PgSocket() {
  const char* dir = std::getenv("JADE_SCORES_TEST_PG_SOCKET");
  return dir ? dir : "";
}

// A store URL nobody else uses.
inline std::string FreshStoreUrl(const std::filesystem::path& dir) {
  const std::string socket = PgSocket();
  if (socket.empty()) return "sqlite:" + (dir / "scores.db").string();
  static std::atomic<int> counter{0};
  const std::string name = "scores_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const std::string admin = "postgresql:///postgres?host=" + socket + "&user=jade";
  pqxx::connection c(admin);
  pqxx::nontransaction(c).exec("CREATE DATABASE " + name);
  return "postgresql:///" + name + "?host=" + socket + "&user=jade";
}

class ServerProcess {
 public:
  // Starts the binary on a free port and waits for its "listening" line.
  ServerProcess(const std::string& db, const std::filesystem::path& dir, std::vector<std::string> flags = {},
                bool envSalt = true) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {JADE_SCORES_BINARY, "--db", db, "--listen", "127.0.0.1:0",
                                     "--salt-file", (dir / "jade-scores.salt").string()};
    args.insert(args.end(), flags.begin(), flags.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      if (envSalt)
        ::setenv("JADE_SCORES_SALT", kTestSalt, 1);
      else
        ::unsetenv("JADE_SCORES_SALT");
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto at = line.find("127.0.0.1:");
    if (at == std::string::npos) {
      Kill(SIGKILL);
      throw std::runtime_error("jade-scores did not start: " + line);
    }
    port_ = std::atoi(line.c_str() + at + 10);
  }
  ~ServerProcess() { Kill(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);  // else headers and body wait for a delayed ACK: 40 ms a post
    return c;
  }

  // Sends the signal and waits for the process; the exit status, or -1 once it is gone.
  int Kill(int sig) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

inline Date Today() { return UtcDate(std::chrono::system_clock::now()); }

// A player id of the required form, different for every n.
inline std::string PlayerId(unsigned n) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", n, 0x5eed1234u, n * 2654435761u, ~n);
  return buf;
}

// The rules the server runs, on the same layouts it reads.
inline const BoardRules& Rules() {
  static const BoardRules rules{std::filesystem::path(JADE_TEST_ASSETS)};
  return rules;
}

inline std::shared_ptr<const DailyDeal> DealOf(Date date) {
  auto deal = Rules().DealOf(date);
  if (!deal) throw std::runtime_error("no deal for " + date.ToString());
  return deal;
}

// An order that clears the board under the game's matching (flowers with flowers, seasons with
// seasons), by tile; none when the solver finds none.
inline std::optional<std::vector<TilePair>> SolveBoard(const BoardState& board) {
  const SolveResult solved = jade::SolveBoard(ByMatchFaces(board));
  if (!solved.cleared) return std::nullopt;
  std::vector<TilePair> out;
  for (const auto& [a, b] : solved.order)
    out.emplace_back(board.board[static_cast<std::size_t>(a)].tile, board.board[static_cast<std::size_t>(b)].tile);
  return out;
}

inline ReplayStep PairStep(std::uint32_t t, TilePair p) { return ReplayStep{ReplayStep::Kind::Pair, t, p.first, p.second, {}}; }

// An honest game of the date's deal: its pairs taken in the order the deal was built to be
// cleared in, evenly over finishMs (the last one at finishMs).
inline Replay ClearingReplay(Date date, const std::string& player, std::uint32_t finishMs, std::string name = "Ann") {
  Replay r{date, player, std::move(name), {}};
  const std::vector<TilePair> order = DealOf(date)->construction;
  for (std::size_t k = 0; k < order.size(); ++k)
    r.steps.push_back(PairStep(static_cast<std::uint32_t>(finishMs * (k + 1) / order.size()), order[k]));
  return r;
}

// The board a shuffle leaves after the first `taken` pairs of the deal's clearing order, as a
// replay names it.
inline std::vector<std::uint16_t> ShuffleAfter(const DailyDeal& deal, std::size_t taken) {
  BoardState board = deal.board;
  for (std::size_t k = 0; k < taken; ++k)
    std::erase_if(board.board, [&](const BoardEntry& e) {
      return e.tile == deal.construction[k].first || e.tile == deal.construction[k].second;
    });
  DailyShuffle(board, deal.seed);
  return TilesByPlace(board);
}

}  // namespace jade::scores::testing
