// Texts remembered by the stamp the store gave them (public calendars): a
// request asks the store only for the stamp, and reads the text only when the
// stamp is not the one remembered, so a calendar read many times is read
// from the store once per change.
//
// Invariants:
// - a copy is answered only together with the stamp it was read under; the
//   caller answers it only when the store still has that stamp;
// - one copy per key and stamp: replies of one text share it;
// - memory is bounded: the most recently used copies are kept up to kBytes
//   in all (a text larger than that is not kept); past that, a copy lives
//   only while some reply still holds it, and is found while it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tovarin::server {

class StampedCopies {
 public:
  static constexpr std::size_t kBytes = std::size_t(64) << 20;

  struct Copy {
    std::int64_t stamp = 0;
    std::shared_ptr<const std::string> text;
  };

  // The copy remembered for `key`, when there is one.
  std::optional<Copy> find(const std::string& key);
  // Remembers `text`, read under `stamp`; the copy to answer (the one already
  // remembered under the same stamp, when another request read it first).
  std::shared_ptr<const std::string> keep(const std::string& key, std::int64_t stamp,
                                          std::string text);
  // The store has no such text any more.
  void forget(const std::string& key);

  // Bytes of the copies kept (tests).
  std::size_t keptBytes() const;

 private:
  struct Entry {
    std::int64_t stamp = 0;
    std::weak_ptr<const std::string> live;
    std::shared_ptr<const std::string> kept;  // null once pushed out
    std::list<std::string>::iterator use;     // into recent_ while kept
  };
  using Table = std::unordered_map<std::string, Entry>;
  static constexpr std::size_t kFirstSweep = 1024;

  void unkeep(Entry& entry);
  void markUsed(Entry& entry);
  void sweep();

  mutable std::mutex mutex_;
  Table entries_;
  std::list<std::string> recent_;  // keys of kept copies, most recently used first
  std::size_t keptBytes_ = 0;
  std::size_t nextSweep_ = kFirstSweep;
};

}  // namespace tovarin::server
