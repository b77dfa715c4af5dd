/*
 * Answers a digest from a sharded in-memory table and computes it only on a miss. The keyed hash
 * picks the shard and, with the size, the entry; each shard has its own lock.
 */
#include "server/DigestMemo.h"

#include "shared/ContentDigest.h"

#include <sodium.h>

#include <stdexcept>

namespace tovarin::server {

DigestMemo::DigestMemo() {
  static_assert(sizeof(secret_) == crypto_shorthash_KEYBYTES);
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  randombytes_buf(secret_.data(), secret_.size());
}

std::string DigestMemo::digestOf(std::string_view bytes) {
  unsigned char hashed[crypto_shorthash_BYTES];
  crypto_shorthash(hashed, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                   secret_.data());
  Key key{0, bytes.size()};
  // Packs the hash bytes into one integer, first byte highest: 0x01 then 0x02 gives 0x0102.
  for (std::size_t i = 0; i < sizeof hashed; ++i) key.hash = key.hash << 8 | hashed[i];
  Shard& shard = shards_[key.hash % kShards];
  {
    std::lock_guard<std::mutex> lock(shard.mutex);
    const auto found = shard.digests.find(key);
    if (found != shard.digests.end()) return found->second;
  }
  // Digested outside the lock: another thread's digest of other bytes waits for nothing.
  std::string digest = shared::contentDigest(bytes);
  std::lock_guard<std::mutex> lock(shard.mutex);
  if (shard.digests.size() >= kEntriesPerShard) shard.digests.clear();
  // When two threads missed on the same bytes, emplace keeps the first entry; both digests are
  // equal.
  shard.digests.emplace(key, digest);
  return digest;
}

}  // namespace tovarin::server
