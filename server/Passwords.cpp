/*
 * Makes and checks password verifiers, and produces random tokens and their hashes. A check looks
 * for a recent match in the cache first and pays for an Argon2id run only when there is none; a
 * success is then cached. A semaphore bounds the hashes running at once, while a separate mutex
 * guards the cache, so lookups do not wait for a running hash.
 */
#include "server/Passwords.h"

#include "server/Config.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace tovarin::server {
namespace {

constexpr auto kCacheLifetime = std::chrono::minutes(10);
constexpr std::size_t kCacheCapacity = 100000;

// sodium_init() may be called repeatedly; it returns 1 when already initialised, and only a
// negative result is a failure.
void ensureSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

}  // namespace

PasswordHasher::PasswordHasher(unsigned long long ops, std::size_t memoryKiB, unsigned parallel)
    : ops_(ops ? ops : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memoryBytes_(memoryKiB ? memoryKiB * 1024u : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
  ensureSodium();
  if (parallel == 0) parallel = static_cast<unsigned>(usableCores());
  // The slots must exist before makeVerifier() below, which acquires one.
  slots_ = std::make_unique<std::counting_semaphore<>>(static_cast<std::ptrdiff_t>(parallel));
  randombytes_buf(cacheSecret_, sizeof cacheSecret_);
  dummyVerifier_ = makeVerifier(randomHex(16));
}

std::string PasswordHasher::makeVerifier(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  // Waits for a free slot. With 65536 KiB per hash and 4 slots, hashing holds at most 256 MiB.
  slots_->acquire();
  const int rc = crypto_pwhash_str_alg(out, password.data(), password.size(), ops_, memoryBytes_,
                                       crypto_pwhash_ALG_ARGON2ID13);
  slots_->release();
  if (rc != 0) throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool PasswordHasher::verify(const std::string& verifier, std::string_view password) {
  if (recentlyVerified(verifier, password)) return true;
  slots_->acquire();
  const bool ok = crypto_pwhash_str_verify(verifier.c_str(), password.data(), password.size()) == 0;
  slots_->release();
  if (ok) {
    const std::string key = cacheKey(verifier, password);
    std::lock_guard lock(cacheMutex_);
    // Expired entries go only when looked up, so a full cache is emptied at once. That costs later
    // callers a fresh hash, nothing more.
    if (cache_.size() >= kCacheCapacity) cache_.clear();
    cache_[key] = std::chrono::steady_clock::now() + kCacheLifetime;
  }
  return ok;
}

bool PasswordHasher::recentlyVerified(const std::string& verifier, std::string_view password) {
  const std::string key = cacheKey(verifier, password);
  std::lock_guard lock(cacheMutex_);
  const auto it = cache_.find(key);
  if (it == cache_.end()) return false;
  // A hit does not extend the lifetime: ten minutes after the full check the password is hashed
  // again.
  if (it->second < std::chrono::steady_clock::now()) {
    cache_.erase(it);
    return false;
  }
  return true;
}

void PasswordHasher::burn(std::string_view password) {
  slots_->acquire();
  if (crypto_pwhash_str_verify(dummyVerifier_.c_str(), password.data(), password.size()) == 0) {
    // A random dummy password cannot match; nothing to do either way.
  }
  slots_->release();
}

std::string PasswordHasher::cacheKey(const std::string& verifier, std::string_view password) const {
  unsigned char out[32];
  crypto_generichash_state state;
  crypto_generichash_init(&state, cacheSecret_, sizeof cacheSecret_, sizeof out);
  // The extra byte is the string's terminating NUL. It divides verifier from password, so "ab"
  // with "c" and "a" with "bc" give different keys.
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(verifier.data()),
                            verifier.size() + 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                            password.size());
  crypto_generichash_final(&state, out, sizeof out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string randomHex(std::size_t bytes) {
  ensureSodium();
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a NUL: 16 bytes need 33 characters, and 32 remain after the pop.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                 raw.size());
  hex.pop_back();
  return hex;
}

// Takes no key, unlike cacheKey(), so a token gives the same hash in every process.
std::string hashToken(std::string_view token) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

}  // namespace tovarin::server
