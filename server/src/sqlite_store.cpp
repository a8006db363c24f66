// The embedded store: one SQLite file in WAL mode. synchronous=FULL: a commit is on the disk
// (WAL fsynced) before Submit returns, so neither a killed server nor a lost machine loses an
// acknowledged result. Writes are serialised in the process (SQLite has one writer anyway) so
// they queue on a mutex rather than in SQLite's sleeping busy handler; readers run beside them.
#include <sqlite3.h>

#include <mutex>

#include "pool.h"
#include "store.h"

namespace jade::scores {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
  day         INTEGER NOT NULL,
  player      TEXT    NOT NULL,
  name        TEXT    NOT NULL,
  time_ms     INTEGER NOT NULL,
  reached_us  INTEGER NOT NULL,
  digest      TEXT    NOT NULL,
  answer_rank INTEGER NOT NULL,
  PRIMARY KEY (day, player)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS entries_by_time ON entries (day, time_ms, reached_us, name);
CREATE TABLE IF NOT EXISTS day_counts (
  day    INTEGER NOT NULL,
  second INTEGER NOT NULL,
  n      INTEGER NOT NULL,
  PRIMARY KEY (day, second)
) WITHOUT ROWID;
)";

class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("sqlite " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
  }
  ~Db() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StoreError("sqlite: " + why);
    }
  }

  // A prepared statement, kept for the connection's life and reset for each use.
  class Query {
   public:
    Query(Db& db, const char* sql) : db_(db), stmt_(db.Prepare(sql)) {}
    ~Query() {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
    Query& Bind(int i, std::int64_t v) {
      Check(sqlite3_bind_int64(stmt_, i, v));
      return *this;
    }
    Query& Bind(int i, const std::string& v) {
      Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
      return *this;
    }
    bool Step() {
      const int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_.db_));
    }
    std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
      return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

   private:
    void Check(int rc) {
      if (rc != SQLITE_OK) throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_.db_));
    }
    Db& db_;
    sqlite3_stmt* stmt_;
  };

 private:
  sqlite3_stmt* Prepare(const char* sql) {
    for (auto& [s, stmt] : statements_)
      if (s == sql) return stmt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    statements_.emplace_back(sql, stmt);
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

constexpr const char* kFind = "SELECT name, time_ms, digest, answer_rank FROM entries WHERE day = ?1 AND player = ?2";
// Rank without counting every better entry of a day of millions: whole seconds from the
// per-second counts, then the entries of the entry's own second from the index.
constexpr const char* kRank =
    "SELECT coalesce((SELECT sum(n) FROM day_counts WHERE day = ?1 AND second < ?2), 0) + "
    "(SELECT count(*) FROM entries WHERE day = ?1 AND time_ms >= ?3 AND time_ms < ?4)";
constexpr const char* kBump =
    "INSERT INTO day_counts (day, second, n) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (day, second) DO UPDATE SET n = n + excluded.n";
constexpr const char* kPut =
    "INSERT OR REPLACE INTO entries (day, player, name, time_ms, reached_us, digest, answer_rank) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kTop = "SELECT name, time_ms FROM entries WHERE day = ?1 ORDER BY time_ms, reached_us LIMIT ?2";
constexpr const char* kCount = "SELECT count(*) FROM entries WHERE day = ?1";

class SqliteStore final : public Store {
 public:
  SqliteStore(const std::string& path, int connections)
      : pool_(connections, [path] { return std::make_unique<Db>(path); }) {
    auto db = pool_.Take();
    db->Exec(kSchema);
  }

  SubmitAnswer Submit(const Submission& s) override {
    std::lock_guard write(writer_);
    auto db = pool_.Take();
    db->Exec("BEGIN IMMEDIATE");
    try {
      SubmitAnswer answer = SubmitIn(*db, s);
      db->Exec("COMMIT");
      return answer;
    } catch (...) {
      try {
        db->Exec("ROLLBACK");
      } catch (const StoreError&) {
        db.Discard();
      }
      throw;
    }
  }

  std::vector<TopEntry> Top(Date date, int n) override {
    auto db = pool_.Take();
    Db::Query q(*db, kTop);
    q.Bind(1, date.days).Bind(2, n);
    std::vector<TopEntry> out;
    while (q.Step()) {
      TopEntry e{q.Text(0), static_cast<std::uint32_t>(q.Int(1)), static_cast<std::uint32_t>(out.size() + 1)};
      if (!out.empty() && out.back().timeMs == e.timeMs) e.rank = out.back().rank;
      out.push_back(std::move(e));
    }
    return out;
  }

  std::optional<StoredEntry> Find(Date date, const std::string& player) override {
    auto db = pool_.Take();
    Db::Query q(*db, kFind);
    q.Bind(1, date.days).Bind(2, player);
    if (!q.Step()) return std::nullopt;
    return StoredEntry{q.Text(0), static_cast<std::uint32_t>(q.Int(1)), q.Text(2)};
  }

  std::uint64_t Count(Date date) override {
    auto db = pool_.Take();
    Db::Query q(*db, kCount);
    q.Bind(1, date.days);
    q.Step();
    return static_cast<std::uint64_t>(q.Int(0));
  }

 private:
  static std::uint32_t RankOf(Db& db, Date date, std::uint32_t timeMs) {
    Db::Query q(db, kRank);
    q.Bind(1, date.days).Bind(2, timeMs / 1000).Bind(3, timeMs / 1000 * 1000).Bind(4, timeMs);
    q.Step();
    return static_cast<std::uint32_t>(q.Int(0) + 1);
  }

  static void Bump(Db& db, Date date, std::uint32_t timeMs, int by) {
    Db::Query q(db, kBump);
    q.Bind(1, date.days).Bind(2, timeMs / 1000).Bind(3, by);
    q.Step();
  }

  static SubmitAnswer SubmitIn(Db& db, const Submission& s) {
    std::optional<std::uint32_t> replaced;
    {
      Db::Query q(db, kFind);
      q.Bind(1, s.date.days).Bind(2, s.player);
      if (q.Step()) {
        const auto stored = static_cast<std::uint32_t>(q.Int(1));
        if (q.Text(2) == s.digest) return SubmitAnswer{static_cast<std::uint32_t>(q.Int(3)), stored, true};
        if (stored <= s.timeMs) return SubmitAnswer{RankOf(db, s.date, stored), stored, false};
        replaced = stored;
      }
    }
    const std::uint32_t rank = RankOf(db, s.date, s.timeMs);
    Db::Query put(db, kPut);
    put.Bind(1, s.date.days).Bind(2, s.player).Bind(3, s.name).Bind(4, s.timeMs).Bind(5, NowMicros());
    put.Bind(6, s.digest).Bind(7, rank);
    put.Step();
    Bump(db, s.date, s.timeMs, 1);
    if (replaced) Bump(db, s.date, *replaced, -1);
    return SubmitAnswer{rank, s.timeMs, true};
  }

  Pool<Db> pool_;
  std::mutex writer_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections) {
  return std::make_unique<SqliteStore>(path, connections);
}

}  // namespace jade::scores
