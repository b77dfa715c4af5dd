// One copy of each text that many replies send at once (public calendars).
// Each reply holds the text until its last byte is sent, and a reader may
// take a long time over it: were every reply its own copy, slow readers of
// one large text would hold it once each.
//
// Invariants:
// - a text is answered only when it equals what the caller has just read
//   from the store, so a shared copy is never staler than a fresh read (other
//   processes on the same database may change the text at any time);
// - nothing is kept alive here: a copy lives while some reply holds it, and
//   the table keeps only weak references, swept as it grows.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovarin::server {

class SharedCopies {
 public:
  // The copy of `key` that replies hold now when it equals `fresh`; else
  // `fresh` itself, shared from now on.
  std::shared_ptr<const std::string> share(const std::string& key, std::string fresh);

  // Keys whose copy is still held by a reply (tests).
  std::size_t liveCount() const;

 private:
  static constexpr std::size_t kFirstSweep = 1024;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<const std::string>> copies_;
  std::size_t nextSweep_ = kFirstSweep;
};

}  // namespace tovarin::server
