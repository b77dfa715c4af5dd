// Accounts read together with one of their files (what a GET of an account
// file needs), remembered so that a repeated GET skips the database: on a
// busy service the read transaction, not the file, is most of a GET's cost.
//
// Invariants:
// - an entry is only answered while its account's change counter still holds
//   the value loaded before the entry was read (see ChangeCounters), so an
//   answer never predates a committed change to the account or its files;
// - only accounts and files that exist are remembered (a miss costs a read,
//   and a request for a file that does not exist leaves nothing behind), and
//   only as read whole (a read that left its file out is not remembered);
// - memory is bounded: files above kLargestFile are not kept, only found
//   again while some reply still holds them, and a shard that would grow
//   past its share of kBytes or kEntries is emptied first;
// - the replies of one large file share one copy: a read equal in every
//   field to the copy replies hold is answered with that copy.
#pragma once

#include "server/ChangeCounters.h"
#include "server/Store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovarin::server {

class AccountFileCache {
 public:
  static constexpr std::size_t kLargestFile = 64 * 1024;
  static constexpr std::size_t kBytes = std::size_t(64) << 20;
  static constexpr std::size_t kEntries = 64 * 1024;

  using Found = Store::AccountAndFile;

  // The account and file `read` finds (null: no such account; a found
  // account without the file is returned as it is), answered from memory
  // when nothing changed since it was last read. `read` runs outside every
  // lock of the cache. What is answered is shared, never copied.
  template <typename Read>
  std::shared_ptr<const Found> get(std::string_view account, std::string_view file, Read&& read) {
    const std::string key = makeKey(account, file);
    Shard& shard = shardOf(key);
    std::optional<std::int64_t> knownId;
    if (auto hit = lookUp(shard, key, knownId)) return hit;
    // The counter is loaded before the read begins: a change the read does
    // not see raises it past this value.
    const std::optional<std::uint64_t> seen =
        knownId ? std::optional<std::uint64_t>(counters_.read(*knownId)) : std::nullopt;
    return keep(shard, key, read(), knownId, seen);
  }

  explicit AccountFileCache(const ChangeCounters& counters) : counters_(counters) {}

 private:
  struct Entry {
    std::int64_t accountId = 0;
    // The counter value the content was read under; none: only the id is
    // known (from a read made before the id was), and nothing is answered.
    std::optional<std::uint64_t> seen;
    std::shared_ptr<const Found> found;
    // A large file, while replies hold it: found to be shared whatever
    // `seen` says, answered only with it.
    std::weak_ptr<const Found> held;
    std::size_t bytes = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::size_t bytes = 0;
  };
  static constexpr std::size_t kShards = 16;

  static std::string makeKey(std::string_view account, std::string_view file);
  Shard& shardOf(const std::string& key);
  std::shared_ptr<const Found> lookUp(Shard& shard, const std::string& key,
                                      std::optional<std::int64_t>& knownId);
  // Remembers what a read found; what to answer (the read, or the equal copy
  // replies hold already).
  std::shared_ptr<const Found> keep(Shard& shard, const std::string& key,
                                    std::shared_ptr<const Found> found,
                                    std::optional<std::int64_t> knownId,
                                    std::optional<std::uint64_t> seen);

  const ChangeCounters& counters_;
  std::array<Shard, kShards> shards_;
};

}  // namespace tovarin::server
