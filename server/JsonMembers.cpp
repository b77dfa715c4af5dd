#include "server/JsonMembers.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tovarin::server {
namespace {

using HashKey = std::array<unsigned char, crypto_shorthash_KEYBYTES>;

const HashKey& hashKey() {
  static const HashKey key = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    HashKey drawn;
    randombytes_buf(drawn.data(), drawn.size());
    return drawn;
  }();
  return key;
}

}  // namespace

std::uint64_t memberNameHash(std::string_view name) {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                   hashKey().data());
  std::uint64_t value = 0;
  for (unsigned char byte : out) value = value << 8 | byte;
  return value;
}

}  // namespace tovarin::server
