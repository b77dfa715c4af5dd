/*
 * Keeps change counters in a memory-mapped file, so that processes opening the same path see each
 * other's raises.
 */
#include "server/ChangeCounters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace tovarin::server {
namespace {

constexpr std::size_t kBytes = ChangeCounters::kSlots * sizeof(std::uint64_t);
static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "counters shared between processes must be lock-free");

}  // namespace

std::unique_ptr<ChangeCounters> ChangeCounters::open(const std::string& path) {
  // An existing file is not truncated, so its counts carry on after a restart.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Two processes starting together may both extend it: both write zeros
  // past the same end, which leaves the same file.
  bool ok = ::fstat(fd, &info) == 0 && (static_cast<std::size_t>(info.st_size) >= kBytes ||
                                        ::ftruncate(fd, static_cast<off_t>(kBytes)) == 0);
  void* map = ok ? ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  return std::unique_ptr<ChangeCounters>(new ChangeCounters(static_cast<std::uint64_t*>(map)));
}

ChangeCounters::~ChangeCounters() { ::munmap(slots_, kBytes); }

// Accounts whose ids differ by a multiple of kSlots share a counter. Raising one then also
// outdates what is cached for the other, which costs a fresh read but never a stale answer.
std::uint64_t& ChangeCounters::slot(std::int64_t accountId) const {
  return slots_[static_cast<std::uint64_t>(accountId) % kSlots];
}

std::uint64_t ChangeCounters::read(std::int64_t accountId) const {
  return std::atomic_ref<std::uint64_t>(slot(accountId)).load(std::memory_order_acquire);
}

// Must follow a change to the account, or AccountFileCache goes on answering with what it read
// before.
void ChangeCounters::raise(std::int64_t accountId) {
  std::atomic_ref<std::uint64_t>(slot(accountId)).fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace tovarin::server
