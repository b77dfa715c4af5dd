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
  return entry.found;
}

void AccountFileCache::keep(Shard& shard, const std::string& key,
                            const std::shared_ptr<const Found>& found,
                            std::optional<std::int64_t> knownId,
                            std::optional<std::uint64_t> seen) {
  Entry entry;
  if (found && found->file) {
    entry.accountId = found->account.id;
    // Answered from memory only when read under the counter of this very
    // account (the name may have gone to another account since the id was
    // learnt) and small enough to keep.
    if (seen && knownId == found->account.id && found->file->content.size() <= kLargestFile) {
      entry.seen = seen;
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
  if (!found || !found->file) return;
  if (shard.bytes + entry.bytes > kBytes / kShards || shard.entries.size() >= kEntries / kShards) {
    shard.entries.clear();
    shard.bytes = 0;
  }
  shard.bytes += entry.bytes;
  shard.entries.emplace(key, std::move(entry));
}

}  // namespace tovarin::server
