#include "server/AccountFileCache.h"

#include <functional>

namespace tovarin::server {

std::string AccountFileCache::makeKey(std::string_view account, std::string_view file) {
  // The name's length first: no name and file pair can spell another's key.
  std::string key = std::to_string(account.size());
  key += ':';
  key += account;
  key += file;
  return key;
}

AccountFileCache::Shard& AccountFileCache::shardOf(const std::string& key) {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

std::shared_ptr<const AccountFileCache::Found> AccountFileCache::lookUp(
    Shard& shard, const std::string& key, std::optional<std::int64_t>& knownId) {
  std::lock_guard lock(shard.mutex);
  const auto it = shard.entries.find(key);
  if (it == shard.entries.end()) return nullptr;
  const Entry& entry = it->second;
  knownId = entry.accountId;
  if (!entry.seen || counters_.read(entry.accountId) != *entry.seen) return nullptr;
  return entry.found ? entry.found : entry.held.lock();
}

std::shared_ptr<const AccountFileCache::Found> AccountFileCache::keep(
    Shard& shard, const std::string& key, std::shared_ptr<const Found> found,
    std::optional<std::int64_t> knownId, std::optional<std::uint64_t> seen) {
  // A read that left its file out says nothing to remember.
  if (found && found->fileLeftOut) return found;
  const bool large = found && found->file && found->file->content.size() > kLargestFile;
  if (large) {
    std::shared_ptr<const Found> held;
    {
      std::lock_guard lock(shard.mutex);
      const auto it = shard.entries.find(key);
      if (it != shard.entries.end()) held = it->second.held.lock();
    }
    // Compared outside the lock (a large file takes a while): the same
    // account and file as replies hold already are answered with their copy.
    if (held && held != found && held->account == found->account && held->file == found->file) {
      found = std::move(held);
    }
  }
  Entry entry;
  if (found && found->file) {
    entry.accountId = found->account.id;
    // Answered from memory only when read under the counter of this very
    // account (the name may have gone to another account since the id was
    // learnt): kept when small, found again while held when large.
    const bool current = seen && knownId == found->account.id;
    if (current) entry.seen = seen;
    if (large) {
      entry.held = found;
      entry.bytes = key.size() + found->account.verifier.size();
    } else if (current) {
      entry.found = found;
      entry.bytes = key.size() + found->file->content.size() + found->account.verifier.size();
    }
  }
  std::lock_guard lock(shard.mutex);
  const auto it = shard.entries.find(key);
  if (it != shard.entries.end()) {
    shard.bytes -= it->second.bytes;
    shard.entries.erase(it);
  }
  if (!found || !found->file) return found;
  if (shard.bytes + entry.bytes > kBytes / kShards || shard.entries.size() >= kEntries / kShards) {
    shard.entries.clear();
    shard.bytes = 0;
  }
  shard.bytes += entry.bytes;
  shard.entries.emplace(key, std::move(entry));
  return found;
}

}  // namespace tovarin::server
