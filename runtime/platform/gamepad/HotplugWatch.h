// Hot-plug notices for the controller source: whether an input device may
// have come, gone or changed its permissions, for one read of an empty
// queue a frame while nothing happens. Asking the system about its devices
// every frame (a look at each device back end and its hot-plug socket) was
// most of a resting window's input work although no controller is ever
// attached; with a watch, the source looks only while a controller is open,
// for a while after a notice, and when its own device count moved.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Inotify watches of the device folders, read without waiting when asked
// for their count: one read of an empty queue a poll, and no thread (a
// thread of its own would have to be joined by whatever process ends, a
// forked child among them, where it does not exist). A folder that is not
// there yet (no input device was ever attached) is watched once its parent
// says something was made in it; one that goes is watched again when it
// comes back.
class HotplugWatch {
public:
    explicit HotplugWatch(std::vector<std::string> folders);
    ~HotplugWatch();
    HotplugWatch(const HotplugWatch&) = delete;
    HotplugWatch& operator=(const HotplugWatch&) = delete;

    // Whether any folder could be watched: without one, nothing is noticed
    // and every poll must look.
    bool Watching() const { return m_watching; }
    // The changes seen so far, the ones waiting read first.
    uint64_t Notices();

private:
    void WatchMissing();

    std::vector<std::string> m_folders;
    std::vector<int> m_watches;  // per folder; -1 while it is not watched
    int m_inotify = -1;
    bool m_watching = false;
    uint64_t m_notices = 0;
};

// Whether this poll must ask the system about its devices.
class HotplugGate {
public:
    using Clock = std::chrono::steady_clock;
    // How long the polls go on looking after a notice: the device back end
    // hears of a new device through its own channel, which may lag the
    // folder's change (the device manager sets the node up first).
    static constexpr std::chrono::milliseconds kSettle{5000};

    // `devices`: the count the back end knows without asking the system
    // (a device attached by the program itself shows there at once);
    // `anyOpen`: a controller is open, and its state is read every poll.
    bool MustLook(bool watching, uint64_t notices, int devices, bool anyOpen, Clock::time_point now);

private:
    bool m_started = false;
    uint64_t m_seenNotices = 0;
    int m_seenDevices = 0;
    Clock::time_point m_lookUntil{};
};
