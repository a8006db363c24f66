#pragma once
// Where results live: one entry per (date, player hash), its best time. Every method is safe to
// call from many threads; a Submit that returns has committed its change.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "date.h"

namespace jade::scores {

struct TopEntry {
  std::string name;
  std::uint32_t timeMs = 0;
  std::uint32_t rank = 0;  // 1 + entries of the day with a shorter time (equal times share a rank)
  bool operator==(const TopEntry&) const = default;
};

struct Submission {
  Date date;
  std::string player;  // the salted hash, never the id
  std::string name;
  std::uint32_t timeMs = 0;
  std::string digest;  // of the replay's canonical form
};

// The answer a post gets. A better time (or a first one) is stored and answers with its new
// rank; a time no better keeps the entry and answers with the entry as it stands; the replay
// that made the entry, sent again, gets the answer it got the first time.
struct SubmitAnswer {
  std::uint32_t rank = 0;
  std::uint32_t timeMs = 0;  // the entry's time after the post
  bool newBest = false;      // this replay made the entry
  bool operator==(const SubmitAnswer&) const = default;
};

struct StoredEntry {
  std::string name;
  std::uint32_t timeMs = 0;
  std::string digest;
};

// A store that cannot be reached or fails a statement; the server answers 503.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  virtual SubmitAnswer Submit(const Submission& s) = 0;
  virtual std::vector<TopEntry> Top(Date date, int n) = 0;
  virtual std::optional<StoredEntry> Find(Date date, const std::string& player) = 0;
  virtual std::uint64_t Count(Date date) = 0;
};

// `sqlite:PATH` or a `postgresql://` (or `postgres://`) URL, which may name a Unix-socket folder
// as its host (`postgresql:///db?host=/run/pg`). `connections` bounds the store's pool. Creates
// the schema when missing. Throws StoreError (also for a URL of neither kind).
std::unique_ptr<Store> OpenStore(const std::string& url, int connections);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections);

// Microseconds since the epoch, for the order of equal times: who reached it first.
std::int64_t NowMicros();

}  // namespace jade::scores
