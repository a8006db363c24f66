// The deployment store: PostgreSQL through libpqxx, one pool of connections per server copy and
// any number of copies on one database. Every statement is prepared; values travel as
// parameters. A Submit commits (synchronous_commit as the server is configured, on by default)
// before it returns.
#include <pqxx/pqxx>
#include <type_traits>

#include "pool.h"
#include "store.h"

namespace jade::scores {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
  day         integer NOT NULL,
  player      text    NOT NULL,
  name        text    NOT NULL,
  time_ms     integer NOT NULL,
  reached_us  bigint  NOT NULL,
  digest      text    NOT NULL,
  answer_rank integer NOT NULL,
  PRIMARY KEY (day, player)
);
CREATE INDEX IF NOT EXISTS entries_by_time ON entries (day, time_ms, reached_us) INCLUDE (name);
CREATE TABLE IF NOT EXISTS day_counts (
  day    integer NOT NULL,
  second integer NOT NULL,
  n      bigint  NOT NULL,
  PRIMARY KEY (day, second)
);
)";

// Copies starting together would race on CREATE ... IF NOT EXISTS; they take turns instead.
constexpr long kSchemaLock = 0x6a616465;

std::unique_ptr<pqxx::connection> Connect(const std::string& url) {
  auto c = std::make_unique<pqxx::connection>(url);
  c->prepare("find", "SELECT name, time_ms, digest, answer_rank FROM entries WHERE day = $1 AND player = $2");
  c->prepare("find_locked",
             "SELECT time_ms, digest, answer_rank FROM entries WHERE day = $1 AND player = $2 FOR UPDATE");
  // Rank without counting every better entry of a day of millions: whole seconds from the
  // per-second counts, then the entries of the entry's own second from the index.
  c->prepare("rank",
             "SELECT coalesce((SELECT sum(n) FROM day_counts WHERE day = $1 AND second < $2), 0) + "
             "(SELECT count(*) FROM entries WHERE day = $1 AND time_ms >= $3 AND time_ms < $4)");
  // A count row is locked until commit; a better time moves one down a second and up another,
  // always the lower second first, so two posts never wait on each other in a circle.
  c->prepare("bump",
             "INSERT INTO day_counts (day, second, n) VALUES ($1, $2, $3) "
             "ON CONFLICT (day, second) DO UPDATE SET n = day_counts.n + excluded.n");
  c->prepare("insert",
             "INSERT INTO entries (day, player, name, time_ms, reached_us, digest, answer_rank) "
             "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (day, player) DO NOTHING RETURNING day");
  c->prepare("update",
             "UPDATE entries SET name = $3, time_ms = $4, reached_us = $5, digest = $6, answer_rank = $7 "
             "WHERE day = $1 AND player = $2");
  c->prepare("top", "SELECT name, time_ms FROM entries WHERE day = $1 ORDER BY time_ms, reached_us LIMIT $2");
  c->prepare("count", "SELECT count(*) FROM entries WHERE day = $1");
  return c;
}

class PostgresStore final : public Store {
 public:
  PostgresStore(const std::string& url, int connections) : pool_(connections, [url] { return Connect(url); }) {
    Run([](pqxx::connection& c) {
      pqxx::work w(c);
      w.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")");
      w.exec(kSchema);
      w.commit();
      return 0;
    });
  }

  SubmitAnswer Submit(const Submission& s) override {
    return Run([&](pqxx::connection& c) {
      pqxx::work w(c);
      // Two first posts of one player at once: the second insert finds the first's row and
      // goes round again to compare with it.
      for (;;) {
        const pqxx::result found = w.exec_prepared("find_locked", s.date.days, s.player);
        if (!found.empty()) {
          const auto stored = found[0][0].as<std::uint32_t>();
          if (found[0][1].as<std::string>() == s.digest)
            return SubmitAnswer{found[0][2].as<std::uint32_t>(), stored, true};
          if (stored <= s.timeMs) return SubmitAnswer{RankOf(w, s.date, stored), stored, false};
          const std::uint32_t rank = RankOf(w, s.date, s.timeMs);
          w.exec_prepared("update", s.date.days, s.player, s.name, s.timeMs, NowMicros(), s.digest, rank);
          w.exec_prepared("bump", s.date.days, s.timeMs / 1000, 1);
          w.exec_prepared("bump", s.date.days, stored / 1000, -1);
          w.commit();
          return SubmitAnswer{rank, s.timeMs, true};
        }
        const std::uint32_t rank = RankOf(w, s.date, s.timeMs);
        if (!w.exec_prepared("insert", s.date.days, s.player, s.name, s.timeMs, NowMicros(), s.digest, rank).empty()) {
          w.exec_prepared("bump", s.date.days, s.timeMs / 1000, 1);
          w.commit();
          return SubmitAnswer{rank, s.timeMs, true};
        }
      }
    });
  }

  std::vector<TopEntry> Top(Date date, int n) override {
    return Run([&](pqxx::connection& c) {
      pqxx::nontransaction q(c);
      std::vector<TopEntry> out;
      for (const auto& row : q.exec_prepared("top", date.days, n)) {
        TopEntry e{row[0].as<std::string>(), row[1].as<std::uint32_t>(), static_cast<std::uint32_t>(out.size() + 1)};
        if (!out.empty() && out.back().timeMs == e.timeMs) e.rank = out.back().rank;
        out.push_back(std::move(e));
      }
      return out;
    });
  }

  std::optional<StoredEntry> Find(Date date, const std::string& player) override {
    return Run([&](pqxx::connection& c) -> std::optional<StoredEntry> {
      pqxx::nontransaction q(c);
      const pqxx::result r = q.exec_prepared("find", date.days, player);
      if (r.empty()) return std::nullopt;
      return StoredEntry{r[0][0].as<std::string>(), r[0][1].as<std::uint32_t>(), r[0][2].as<std::string>()};
    });
  }

  std::uint64_t Count(Date date) override {
    return Run([&](pqxx::connection& c) {
      pqxx::nontransaction q(c);
      return q.exec_prepared("count", date.days)[0][0].as<std::uint64_t>();
    });
  }

 private:
  static std::uint32_t RankOf(pqxx::work& w, Date date, std::uint32_t timeMs) {
    return w.exec_prepared("rank", date.days, timeMs / 1000, timeMs / 1000 * 1000, timeMs)[0][0].as<std::uint32_t>() + 1;
  }

  // One call on a pooled connection; a connection that broke is dropped, and every libpqxx
  // failure becomes a StoreError (the caller answers 503 and the client tries again).
  template <class F>
  std::invoke_result_t<F&, pqxx::connection&> Run(F&& f) {
    try {
      auto c = pool_.Take();
      try {
        return f(*c);
      } catch (const pqxx::broken_connection&) {
        c.Discard();
        throw;
      }
    } catch (const pqxx::failure& e) {
      throw StoreError(std::string("postgresql: ") + e.what());
    } catch (const pqxx::usage_error& e) {
      throw StoreError(std::string("postgresql: ") + e.what());
    }
  }

  Pool<pqxx::connection> pool_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections) {
  return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace jade::scores
