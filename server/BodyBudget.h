// The memory that request bodies being read may hold, shared by all
// connections. A body takes from the budget as its bytes arrive, never for
// what it merely declares, so a slow client holds only what it has sent.
// Three bounds keep any one client from starving the rest:
// - all bodies together stay under `total`;
// - the bodies of one client address stay under `perAddress`;
// - bodies that may grow past `smallBody` (uploads) leave `smallReserve`
//   free, so a sign-in or any other small request always finds room.
// Every take is matched by a give of the same bytes (BodyBudget::Hold does it).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovarin::server {

class BodyBudget {
 public:
  struct Limits {
    std::size_t total = 0;
    std::size_t perAddress = 0;
    std::size_t smallReserve = 0;
    std::size_t smallBody = 0;  // bodies limited to this or less use the reserve
  };

  explicit BodyBudget(const Limits& limits) : limits_(limits) {}

  // Takes `bytes` more for a body from `address` whose path allows up to
  // `bodyLimit` bytes; false (and nothing taken) when a bound would be passed.
  bool take(const std::string& address, std::size_t bodyLimit, std::size_t bytes);
  void give(const std::string& address, std::size_t bytes);

  std::size_t inFlight() const;
  std::size_t inFlightFrom(const std::string& address) const;

  // One body's share, given back whole when it goes.
  class Hold {
   public:
    Hold(BodyBudget& budget, std::string address, std::size_t bodyLimit)
        : budget_(budget), address_(std::move(address)), bodyLimit_(bodyLimit) {}
    ~Hold() { budget_.give(address_, held_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Grows the share to cover `bytes` of body, in steps of `granule` so that
    // the budget's lock is taken once per step, not once per read.
    bool cover(std::size_t bytes, std::size_t granule);
    std::size_t held() const { return held_; }

   private:
    BodyBudget& budget_;
    std::string address_;
    std::size_t bodyLimit_;
    std::size_t held_ = 0;
  };

 private:
  Limits limits_;
  mutable std::mutex mutex_;
  std::size_t inFlight_ = 0;
  std::unordered_map<std::string, std::size_t> byAddress_;
};

}  // namespace tovarin::server
