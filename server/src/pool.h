#pragma once
// A fixed number of database connections shared by the request threads: a thread takes one for
// a call and gives it back; when all are out it waits. A connection found broken is dropped and
// made again on the next take.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace jade::scores {

template <class Connection>
class Pool {
 public:
  Pool(int size, std::function<std::unique_ptr<Connection>()> open) : open_(std::move(open)), free_slots_(size) {}

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() { pool_.Return(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }
    void Discard() { c_.reset(); }  // broken: the pool opens a new one next time

   private:
    Pool& pool_;
    std::unique_ptr<Connection> c_;
  };

  Lease Take() {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !idle_.empty() || free_slots_ > 0; });
      if (!idle_.empty()) {
        c = std::move(idle_.back());
        idle_.pop_back();
      } else {
        --free_slots_;
      }
    }
    if (!c) {
      try {
        c = open_();
      } catch (...) {
        Return(nullptr);
        throw;
      }
    }
    return Lease(*this, std::move(c));
  }

 private:
  void Return(std::unique_ptr<Connection> c) {
    {
      std::lock_guard lock(mutex_);
      if (c)
        idle_.push_back(std::move(c));
      else
        ++free_slots_;
    }
    ready_.notify_one();
  }

  std::function<std::unique_ptr<Connection>()> open_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int free_slots_;
};

}  // namespace jade::scores
