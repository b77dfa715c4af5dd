#include "server/SharedCopies.h"

#include <algorithm>

namespace tovarin::server {

std::shared_ptr<const std::string> SharedCopies::share(const std::string& key, std::string fresh) {
  std::shared_ptr<const std::string> held;
  {
    std::lock_guard lock(mutex_);
    const auto it = copies_.find(key);
    if (it != copies_.end()) held = it->second.lock();
  }
  // Compared outside the lock: a large text takes a while, and other keys
  // need not wait for it.
  if (held && *held == fresh) return held;
  auto made = std::make_shared<const std::string>(std::move(fresh));
  std::lock_guard lock(mutex_);
  copies_[key] = made;
  if (copies_.size() >= nextSweep_) {
    std::erase_if(copies_, [](const auto& entry) { return entry.second.expired(); });
    nextSweep_ = std::max(kFirstSweep, copies_.size() * 2);
  }
  return made;
}

std::size_t SharedCopies::liveCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      copies_.begin(), copies_.end(), [](const auto& entry) { return !entry.second.expired(); }));
}

}  // namespace tovarin::server
