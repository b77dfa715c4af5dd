// Password verifiers (Argon2id through libsodium) and a short-lived in-memory
// cache of credentials already verified, so repeated sync requests stay cheap.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovarin::server {

class PasswordHasher {
 public:
  // ops / memoryKiB of 0 take libsodium's interactive limits; at most
  // `parallel` hashes run at once (each holds memoryKiB of memory).
  PasswordHasher(unsigned long long ops, std::size_t memoryKiB, unsigned parallel);

  std::string makeVerifier(std::string_view password);

  // True when the password matches the verifier. A match is remembered for a
  // few minutes as a keyed hash of (verifier, password), never the password.
  bool verify(const std::string& verifier, std::string_view password);

  // Whether (verifier, password) was verified recently, without hashing.
  bool recentlyVerified(const std::string& verifier, std::string_view password);

  // Spends the same work as a failed verification (for unknown names).
  void burn(std::string_view password);
  // A verifier of a random password that nothing matches: verifying against
  // it is what burn() does.
  const std::string& dummyVerifier() const { return dummyVerifier_; }

 private:
  std::string cacheKey(const std::string& verifier, std::string_view password) const;

  unsigned long long ops_;
  std::size_t memoryBytes_;
  std::unique_ptr<std::counting_semaphore<>> slots_;
  std::string dummyVerifier_;
  unsigned char cacheSecret_[32];
  std::mutex cacheMutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> cache_;
};

// Random bytes as lower-case hex (tokens).
std::string randomHex(std::size_t bytes);
// BLAKE2b-256 of a text, raw bytes (token hashes for the store).
std::string hashToken(std::string_view token);

}  // namespace tovarin::server
