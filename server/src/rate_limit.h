#pragma once
// Token buckets keyed by a string (a player hash, a client address), in this process only: each
// server copy limits on its own, so behind a load balancer of N copies a key gets up to N times
// the rate (the front's own limit, e.g. nginx limit_req, bounds the sum). Memory is bounded: a
// full table first forgets buckets that have refilled (they are the same as new ones), and when
// every bucket is still in use a new key is refused until some refill.
#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace jade::scores {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `perMinute` tokens come back each minute up to `burst`; perMinute 0 lets everything through.
  RateLimiter(double perMinute, double burst, std::size_t maxKeys);

  bool Allow(const std::string& key, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  double Refilled(const Bucket& b, Clock::time_point now) const;

  double perSecond_, burst_;
  std::size_t maxPerShard_;
  std::array<Shard, 16> shards_;
};

}  // namespace jade::scores
