// Change counters shared by every process that serves one SQLite store: a
// small memory-mapped file beside the database holding one counter per slot
// of account ids. A write that changes an account's row or files raises its
// slot once the change is committed.
//
// What it is for: a reader that loads a slot's counter before it begins a
// read of that account can later tell, with one load and without touching
// the database, whether what it read may be stale. Any change the read did
// not see was committed after the read began, so it raised the slot after the
// value the reader holds. Accounts that share a slot only cost each other
// extra re-reads. Counters only ever grow.
//
// Every writer of the store must go through SqliteStore (the service and its
// operator commands do); a write made by another program is not counted.
// The processes on one store must agree on kSlots (they run one build), and
// the file must stay in place while any of them runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tovarin::server {

class ChangeCounters {
 public:
  static constexpr std::size_t kSlots = 4096;

  // Maps (creating it when needed) the counters file at `path`; null when it
  // cannot be opened or mapped (the caller then reads without remembering).
  static std::unique_ptr<ChangeCounters> open(const std::string& path);
  ~ChangeCounters();
  ChangeCounters(const ChangeCounters&) = delete;
  ChangeCounters& operator=(const ChangeCounters&) = delete;

  std::uint64_t read(std::int64_t accountId) const;
  void raise(std::int64_t accountId);

 private:
  explicit ChangeCounters(std::uint64_t* slots) : slots_(slots) {}
  std::uint64_t& slot(std::int64_t accountId) const;
  std::uint64_t* slots_;
};

}  // namespace tovarin::server
