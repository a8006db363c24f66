#include "rate_limit.h"

#include <algorithm>
#include <functional>

namespace jade::scores {

RateLimiter::RateLimiter(double perMinute, double burst, std::size_t maxKeys)
    : perSecond_(perMinute / 60.0), burst_(std::max(1.0, burst)), maxPerShard_(std::max<std::size_t>(1, maxKeys / 16)) {}

double RateLimiter::Refilled(const Bucket& b, Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - b.last).count();
  return std::min(burst_, b.tokens + std::max(0.0, elapsed) * perSecond_);
}

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
  std::lock_guard lock(shard.mutex);
  auto it = shard.buckets.find(key);
  if (it == shard.buckets.end()) {
    if (shard.buckets.size() >= maxPerShard_) {
      std::erase_if(shard.buckets, [&](const auto& kv) { return Refilled(kv.second, now) >= burst_; });
      if (shard.buckets.size() >= maxPerShard_) return false;
    }
    it = shard.buckets.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace jade::scores
