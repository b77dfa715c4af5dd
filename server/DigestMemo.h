// The digests (shared/ContentDigest.h) of the stored files that programs
// ask about on their steady beat: a file asked about again and again while
// it does not change is digested once. Files are known by a keyed hash of
// their bytes (a secret of the process, so that no writer can make two
// files meet) and their size.
//
// Invariants: a digest is answered for bytes of the same size and keyed
// hash as those it was made of (64 bits no writer can aim at); the memo
// holds at most kShards * kEntriesPerShard digests, a shard that would grow
// past its share being emptied first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovarin::server {

class DigestMemo {
 public:
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kEntriesPerShard = 4096;

  DigestMemo();

  // The SHA-256 digest of the bytes, as 64 lower-case hex digits.
  std::string digestOf(std::string_view bytes);

 private:
  struct Key {
    std::uint64_t hash;
    std::size_t size;
    bool operator==(const Key& other) const { return hash == other.hash && size == other.size; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return key.hash ^ (key.size * 0x9E3779B97F4A7C15ull);
    }
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<Key, std::string, KeyHash> digests;
  };

  std::array<unsigned char, 16> secret_{};
  std::array<Shard, kShards> shards_;
};

}  // namespace tovarin::server
