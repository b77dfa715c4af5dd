// The memory that replies not yet sent may hold, shared by all connections.
// A reply holds its body until its last byte is handed to the socket, and a
// client that reads slowly, or not at all, keeps it that long; without a
// bound, many such readers of large files hold them once each.
// Two bounds, as for request bodies (BodyBudget):
// - all replies together stay under `total`, where a copy that several
//   replies share (SharedCopies, StampedCopies) counts once;
// - the replies of one client address stay under `perAddress`, each reply
//   counted whole, shared or not: one address cannot hold many replies
//   because they happen to share.
// Replies of `smallReply` bytes or less are never counted nor refused, so a
// sign-in always gets its answer. Every take is matched by a give
// (ReplyBudget::Hold does it).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovarin::server {

class ReplyBudget {
 public:
  struct Limits {
    std::size_t total = 0;
    std::size_t perAddress = 0;
    std::size_t smallReply = 0;
  };

  explicit ReplyBudget(const Limits& limits) : limits_(limits) {}

  // Whether `address` may start a reply whose size is not known yet: false
  // once its replies or all replies fill their bound (the request is then
  // refused before any work is done for it).
  bool roomFor(const std::string& address) const;

  std::size_t inFlight() const;
  std::size_t inFlightFrom(const std::string& address) const;

  // One reply's share, given back when it goes.
  class Hold {
   public:
    explicit Hold(ReplyBudget& budget) : budget_(budget) {}
    ~Hold() { release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Takes `bytes` for a reply to `address`; `copy`, when not null, names
    // the shared copy the body is. False (and nothing taken) past a bound.
    bool take(const std::string& address, const void* copy, std::size_t bytes);
    void release();

   private:
    ReplyBudget& budget_;
    std::string address_;
    const void* copy_ = nullptr;
    std::size_t bytes_ = 0;
  };

 private:
  struct Shared {
    std::size_t bytes = 0;
    int replies = 0;
  };

  bool take(const std::string& address, const void* copy, std::size_t bytes);
  void give(const std::string& address, const void* copy, std::size_t bytes);

  Limits limits_;
  mutable std::mutex mutex_;
  std::size_t inFlight_ = 0;
  std::unordered_map<std::string, std::size_t> byAddress_;
  std::unordered_map<const void*, Shared> copies_;
};

}  // namespace tovarin::server
