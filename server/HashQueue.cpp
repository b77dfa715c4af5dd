/*
 * Keeps a queue of jobs per address and lets a fixed set of threads take the front job of
 * whichever address has the lowest load. One mutex guards the map, the counters and the stop flag,
 * and is let go while a job runs. A ticket adds a request to its address's load until it is
 * destroyed or overwritten.
 */
#include "server/HashQueue.h"

#include <algorithm>
#include <limits>

namespace tovarin::server {
namespace {

// Past this many addresses remembered, those with nothing waiting, nothing
// running and no failure in the window are forgotten.
constexpr std::size_t kAddressesBeforeSweep = 100000;

}  // namespace

// The address held so far is untracked before the new one is taken over, and the source is left
// with a null queue, so a tracked request is given back once.
HashQueue::Ticket& HashQueue::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    if (queue_) queue_->untrack(address_);
    queue_ = std::exchange(other.queue_, nullptr);
    address_ = std::move(other.address_);
  }
  return *this;
}

HashQueue::Ticket::~Ticket() {
  if (queue_) queue_->untrack(address_);
}

HashQueue::Ticket HashQueue::track(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (addresses_.size() > kAddressesBeforeSweep) forgetIdle(Clock::now());
  ++addresses_[address].requests;
  return Ticket(this, address);
}

void HashQueue::untrack(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = addresses_.find(address);
  if (it != addresses_.end() && it->second.requests > 0) --it->second.requests;
}

HashQueue::HashQueue(unsigned threads, std::chrono::seconds window) : window_(window) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

HashQueue::~HashQueue() { join(); }

void HashQueue::submit(const std::string& address, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (addresses_.size() > kAddressesBeforeSweep) forgetIdle(Clock::now());
    addresses_[address].waiting.emplace_back(submitted_++, std::move(job));
    ++waiting_;
  }
  wake_.notify_one();
}

// Threads leave only when nothing waits, so queued jobs still run before this returns. A later
// call, such as the destructor's, finds no threads and returns at once.
void HashQueue::join() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

int HashQueue::load(Address& address, Clock::time_point now) const {
  // The window runs from the first failure and drops them all together: with 60 seconds, failures
  // at 0 and 50 both go at 60.
  if (address.failures > 0 && now - address.failuresSince >= window_) address.failures = 0;
  // A job whose request is not tracked counts for itself.
  const int jobs = static_cast<int>(address.waiting.size()) + address.running;
  // The larger of the two, since a tracked request's own job would otherwise count twice: one
  // ticket, its waiting job and two failures make 3.
  return std::max(jobs, address.requests) + address.failures;
}

HashQueue::Address* HashQueue::next(Clock::time_point now) {
  Address* best = nullptr;
  int bestLoad = std::numeric_limits<int>::max();
  std::uint64_t bestOrder = 0;
  for (auto& [key, address] : addresses_) {
    if (address.waiting.empty()) continue;
    const int l = load(address, now);
    const std::uint64_t order = address.waiting.front().first;
    if (!best || l < bestLoad || (l == bestLoad && order < bestOrder)) {
      best = &address;
      bestLoad = l;
      bestOrder = order;
    }
  }
  return best;
}

void HashQueue::forgetIdle(Clock::time_point now) {
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    Address& a = it->second;
    const bool idle = a.waiting.empty() && a.running == 0 && a.requests == 0 && load(a, now) == 0;
    it = idle ? addresses_.erase(it) : std::next(it);
  }
}

void HashQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return waiting_ > 0 || stopping_; });
    if (waiting_ == 0) return;  // stopping, and nothing left
    Address* address = next(Clock::now());
    Job job = std::move(address->waiting.front().second);
    address->waiting.pop_front();
    --waiting_;
    // Raised before unlocking: a running job keeps forgetIdle from erasing the entry, and
    // insertions into the map do not move it, so the pointer still holds afterwards.
    ++address->running;
    lock.unlock();
    bool failed = false;
    try {
      failed = job();
    } catch (...) {
      // A job reports its own errors (to its request); the thread goes on.
    }
    lock.lock();
    --address->running;
    if (failed) {
      const auto now = Clock::now();
      if (address->failures == 0) address->failuresSince = now;
      ++address->failures;
    }
  }
}

}  // namespace tovarin::server
