#include "store.h"

#include <chrono>

namespace jade::scores {

std::unique_ptr<Store> OpenStore(const std::string& url, int connections) {
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    if (path.empty()) throw StoreError("sqlite: needs a file path");
    return OpenSqliteStore(path, connections);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresStore(url, connections);
  throw StoreError("the database URL must start with sqlite: or postgresql://");
}

std::int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace jade::scores
