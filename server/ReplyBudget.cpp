/*
 * Accounts for reply bytes in flight, in all and per address, with a reply count for each shared
 * copy. A Hold charges the budget through take and remembers the arguments, so that its release
 * gives back exactly the same share. One mutex guards the total and both tables, which therefore
 * change together.
 */
#include "server/ReplyBudget.h"

#include <algorithm>

namespace tovarin::server {

bool ReplyBudget::roomFor(const std::string& address) const {
  std::lock_guard lock(mutex_);
  if (inFlight_ >= limits_.total) return false;
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() || it->second < limits_.perAddress;
}

std::size_t ReplyBudget::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

std::size_t ReplyBudget::inFlightFrom(const std::string& address) const {
  std::lock_guard lock(mutex_);
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() ? 0 : it->second;
}

bool ReplyBudget::take(const std::string& address, const void* copy, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto shared = copy ? copies_.find(copy) : copies_.end();
  // A copy other replies hold already costs nothing more in all.
  const std::size_t added = shared != copies_.end() ? 0 : bytes;
  // Subtracting after the first test cannot wrap, where adding could overflow: with a total of 100
  // and 70 in flight, 40 more is refused because 70 > 60.
  if (added > limits_.total || inFlight_ > limits_.total - added) return false;
  std::size_t& mine = byAddress_[address];
  if (bytes > limits_.perAddress || mine > limits_.perAddress - bytes) {
    // The lookup above may have just created this row; a refused address must not leave an empty
    // one.
    if (mine == 0) byAddress_.erase(address);
    return false;
  }
  mine += bytes;
  inFlight_ += added;
  if (copy) {
    Shared& entry = copies_[copy];
    entry.bytes = bytes;
    ++entry.replies;
  }
  return true;
}

void ReplyBudget::give(const std::string& address, const void* copy, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  std::size_t freed = bytes;
  if (copy) {
    const auto it = copies_.find(copy);
    // Only the last reply sharing a copy frees its bytes from the total; the address is still
    // credited each time.
    if (it != copies_.end() && --it->second.replies > 0) {
      freed = 0;
    } else if (it != copies_.end()) {
      freed = it->second.bytes;
      copies_.erase(it);
    }
  }
  inFlight_ -= std::min(inFlight_, freed);
  const auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  it->second -= std::min(it->second, bytes);
  if (it->second == 0) byAddress_.erase(it);
}

bool ReplyBudget::Hold::take(const std::string& address, const void* copy, std::size_t bytes) {
  release();
  // bytes_ stays 0 here, so release has nothing to give back.
  if (bytes <= budget_.limits_.smallReply) return true;
  if (!budget_.take(address, copy, bytes)) return false;
  address_ = address;
  copy_ = copy;
  bytes_ = bytes;
  return true;
}

void ReplyBudget::Hold::release() {
  if (bytes_ == 0) return;
  budget_.give(address_, copy_, bytes_);
  bytes_ = 0;
  copy_ = nullptr;
}

}  // namespace tovarin::server
