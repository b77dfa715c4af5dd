// Hot-plug notices from inotify watches on the device folders.
#include "runtime/platform/gamepad/HotplugWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace {

// Counts changes in the device folders through a non-blocking inotify queue and decides from that
// count whether a poll must look for devices. HotplugWatch::Notices drains the queue and returns a
// running total; HotplugGate::MustLook compares that total with the one it saw last. The two share
// no state, so the caller carries the values from one to the other on each poll. When nothing can
// be watched the gate answers yes every time.
constexpr uint32_t kFolderChanges = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// Must have room for at least one event with the longest file name, or read fails instead of
// returning it.
constexpr size_t kEventBytes = 4096;

}  // namespace

HotplugWatch::HotplugWatch(std::vector<std::string> folders)
    : m_folders(std::move(folders)), m_watches(m_folders.size(), -1) {
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) return;
    WatchMissing();
    // One watched folder is enough. With none the queue is closed for good, Notices stays at 0 and
    // the folders are not tried again.
    m_watching = std::any_of(m_watches.begin(), m_watches.end(), [](int w) { return w >= 0; });
    if (!m_watching) {
        close(m_inotify);
        m_inotify = -1;
    }
}

HotplugWatch::~HotplugWatch() {
    if (m_inotify >= 0) close(m_inotify);
}

// A folder that cannot be watched yields -1 and so remains due for the next call. It is tried
// again only after some event arrives, so a missing folder needs a watched one, such as its
// parent, to report its creation.
void HotplugWatch::WatchMissing() {
    for (size_t i = 0; i < m_folders.size(); ++i)
        if (m_watches[i] < 0) m_watches[i] = inotify_add_watch(m_inotify, m_folders[i].c_str(), kFolderChanges);
}

uint64_t HotplugWatch::Notices() {
    if (m_inotify < 0) return m_notices;
    alignas(inotify_event) char buffer[kEventBytes];
    for (;;) {
        const ssize_t got = read(m_inotify, buffer, sizeof buffer);
        if (got <= 0) break;  // nothing waits (EAGAIN), or interrupted: the next poll reads it
        // A folder that went is forgotten, to be watched again when it comes back.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The kernel sends IN_IGNORED when a watch has ended, for instance because its folder
            // was deleted. Its descriptor is dead then, and -1 makes WatchMissing set up a new
            // one.
            if (event->mask & IN_IGNORED) std::replace(m_watches.begin(), m_watches.end(), event->wd, -1);
            // Events vary in size: `len` counts the name behind the header, padding included.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        WatchMissing();
        // Counts reads, not events: a burst fetched in one read adds 1. The gate only tests
        // whether the total changed.
        ++m_notices;
    }
    return m_notices;
}

bool HotplugGate::MustLook(bool watching, uint64_t notices, int devices, bool anyOpen, Clock::time_point now) {
    // Worked out before the members are updated below; otherwise the first poll and a changed
    // device count would go unseen.
    bool look = !m_started || !watching || anyOpen || devices != m_seenDevices;
    // Each new notice restarts the wait: with notices at 0 s and 3 s, polls look until 8 s.
    if (notices != m_seenNotices) {
        m_seenNotices = notices;
        m_lookUntil = now + kSettle;
    }
    if (now < m_lookUntil) look = true;
    m_started = true;
    m_seenDevices = devices;
    return look;
}
