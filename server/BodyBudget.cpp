/*
 * Counts the bytes held by request bodies, in total and per client address, under one mutex, while
 * each Hold takes its share in steps and returns it on destruction.
 */
#include "server/BodyBudget.h"

#include <algorithm>

namespace tovarin::server {

bool BodyBudget::take(const std::string& address, std::size_t bodyLimit, std::size_t bytes) {
  if (bytes == 0) return true;  // nothing to count, and no empty entry left behind
  std::lock_guard lock(mutex_);
  const std::size_t ceiling = bodyLimit <= limits_.smallBody
                                  ? limits_.total
                                  : limits_.total - std::min(limits_.total, limits_.smallReserve);
  // Testing bytes first keeps the subtraction from wrapping. With a total of 100 and a reserve of
  // 20, a large body asking 11 at 70 in flight is refused (70 > 69); a small one gets it.
  if (bytes > ceiling || inFlight_ > ceiling - bytes) return false;
  std::size_t& mine = byAddress_[address];
  if (bytes > limits_.perAddress || mine > limits_.perAddress - bytes) {
    // The lookup above may have just created this entry; a refusal must not leave it behind.
    if (mine == 0) byAddress_.erase(address);
    return false;
  }
  mine += bytes;
  inFlight_ += bytes;
  return true;
}

void BodyBudget::give(const std::string& address, std::size_t bytes) {
  if (bytes == 0) return;
  std::lock_guard lock(mutex_);
  inFlight_ -= std::min(inFlight_, bytes);
  const auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  it->second -= std::min(it->second, bytes);
  if (it->second == 0) byAddress_.erase(it);
}

std::size_t BodyBudget::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

std::size_t BodyBudget::inFlightFrom(const std::string& address) const {
  std::lock_guard lock(mutex_);
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() ? 0 : it->second;
}

bool BodyBudget::Hold::cover(std::size_t bytes, std::size_t granule) {
  if (bytes <= held_) return true;
  std::size_t want = bytes - held_;
  // Rounds up: 5000 missing bytes with a granule of 4096 ask for 8192, which a body limit of 6000
  // then cuts to 6000.
  if (granule > 0) want = (want + granule - 1) / granule * granule;
  // Never more than the body may reach.
  want = std::min(want, std::max(bodyLimit_, bytes) - held_);
  if (!budget_.take(address_, bodyLimit_, want)) return false;
  held_ += want;
  return true;
}

}  // namespace tovarin::server
