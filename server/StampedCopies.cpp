/*
 * Keeps texts in a table where each entry has a weak pointer to its copy and, while the copy fits
 * the budget, a strong one too. find and keep move a kept entry to the front of the recency list,
 * and keep drops strong pointers from its back. The private helpers take no lock and rely on the
 * public method holding mutex_.
 */
#include "server/StampedCopies.h"

#include <algorithm>

namespace tovarin::server {

std::optional<StampedCopies::Copy> StampedCopies::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  Entry& entry = it->second;
  auto text = entry.live.lock();
  if (!text) {
    // An expired weak pointer implies kept is null, so recent_ holds no key for this entry.
    entries_.erase(it);
    return std::nullopt;
  }
  if (entry.kept) markUsed(entry);
  return Copy{entry.stamp, std::move(text)};
}

std::shared_ptr<const std::string> StampedCopies::keep(const std::string& key, std::int64_t stamp,
                                                       std::string text) {
  std::lock_guard lock(mutex_);
  auto [it, added] = entries_.try_emplace(key);
  Entry& entry = it->second;
  if (!added) {
    if (entry.stamp == stamp) {
      if (auto held = entry.live.lock()) {
        if (entry.kept) markUsed(entry);
        return held;
      }
    }
    unkeep(entry);
  }
  auto copy = std::make_shared<const std::string>(std::move(text));
  entry.stamp = stamp;
  entry.live = copy;
  if (copy->size() <= kBytes) {
    entry.kept = copy;
    keptBytes_ += copy->size();
    recent_.push_front(key);
    entry.use = recent_.begin();
    // Push out the least recently used until the kept copies fit again.
    while (keptBytes_ > kBytes) {
      // Never reaches the new entry: it is at the front and fits alone.
      Entry& oldest = entries_.at(recent_.back());
      unkeep(oldest);
    }
  }
  if (entries_.size() >= nextSweep_) sweep();
  return copy;
}

void StampedCopies::forget(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  unkeep(it->second);
  entries_.erase(it);
}

std::size_t StampedCopies::keptBytes() const {
  std::lock_guard lock(mutex_);
  return keptBytes_;
}

// Leaves live untouched, so find still succeeds while a reply holds the copy.
void StampedCopies::unkeep(Entry& entry) {
  if (!entry.kept) return;
  keptBytes_ -= entry.kept->size();
  recent_.erase(entry.use);
  entry.kept.reset();
}

void StampedCopies::markUsed(Entry& entry) { recent_.splice(recent_.begin(), recent_, entry.use); }

void StampedCopies::sweep() {
  // Entries whose copy is neither kept nor held by a reply.
  std::erase_if(entries_, [](const auto& item) { return item.second.live.expired(); });
  // With 1500 entries left the next sweep waits for 3000; with 100, for 1024.
  nextSweep_ = std::max(kFirstSweep, entries_.size() * 2);
}

}  // namespace tovarin::server
