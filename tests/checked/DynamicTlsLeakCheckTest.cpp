// The checked build's leak check against dynamic TLS: a library loaded at run
// time whose thread-local block glibc happened to place 16 bytes into a page.
// The sanitizer runtime, when it intercepts __tls_get_addr, mistakes the 16
// bytes before such a block for an old glibc's header and later scans a
// garbage range, so the leak check dies at exit. The program's sanitizer
// defaults must keep the check alive there, and still find what that block
// points to.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uintptr_t kPageSize = 4096;
// The offset into a page at which the runtime takes a block for an old glibc's.
constexpr std::uintptr_t kMisreadOffset = 16;
// Each new thread's block is the next small chunk, and one chunk in a few
// hundred starts at that offset.
constexpr int kMostThreads = 20000;
// Where the next chunk falls depends on what the process allocated before
// (the libraries it loaded): a thread can land on the same few offsets every
// time. Each thread first takes a different number of chunks of the block's
// size, up to this many, so that the threads' blocks walk through a page.
constexpr int kMostPadChunks = 512;
// The size glibc allocates for the probe's block (its 24 bytes of TLS).
constexpr size_t kBlockBytes = 24;

// How the child ends: reported to the parent as its exit code.
enum ChildResult : int {
    kChecked = 0,
    kNoProbeLibrary = 3,
    kNoBlockAtOffset = 4,
    kLeakReported = 5,
};

std::string ProbeLibraryPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libkestova_tls_probe.so").string();
}

// One thread that reaches the probe's TLS and, when its block sits at the
// misread offset, stores the only pointer to an allocation there and stays
// alive until released, so that the leak check scans it.
class ProbeThread {
public:
    ProbeThread(void** (*probe)(), int padChunks) : m_Thread([this, probe, padChunks] { Run(probe, padChunks); }) {}
    ~ProbeThread() {
        Release();
        m_Thread.join();
    }
    ProbeThread(const ProbeThread&) = delete;
    ProbeThread& operator=(const ProbeThread&) = delete;

    // Waits until the thread has reached its block; true when it is at the offset.
    bool BlockAtMisreadOffset() {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Reached; });
        return m_AtOffset;
    }

private:
    // Reaches the block and, at the offset, stores the allocation in it. Kept
    // out of line so that no pointer to the block stays in Run's frame: while
    // the thread waits, only the TLS machinery knows where the block is.
    [[gnu::noinline]] static bool ReachBlock(void** (*probe)()) {
        void** block = probe();
        const bool atOffset = reinterpret_cast<std::uintptr_t>(block) % kPageSize == kMisreadOffset;
        if (atOffset) block[0] = std::malloc(100);
        return atOffset;
    }
    void Run(void** (*probe)(), int padChunks) {
        std::vector<void*> pads;
        for (int i = 0; i < padChunks; ++i) pads.push_back(std::malloc(kBlockBytes));
        const bool atOffset = ReachBlock(probe);
        for (void* pad : pads) std::free(pad);
        std::unique_lock lock(m_Mutex);
        m_Reached = true;
        m_AtOffset = atOffset;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Released; });
        if (atOffset) {
            void** block = probe();
            std::free(block[0]);
            block[0] = nullptr;
        }
    }
    void Release() {
        std::lock_guard lock(m_Mutex);
        m_Released = true;
        m_Changed.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Reached = false;
    bool m_AtOffset = false;
    bool m_Released = false;
    std::thread m_Thread;
};

// Runs in the child: finds a thread whose block sits at the misread offset,
// runs the leak check while it lives and ends with the result.
[[noreturn]] void CheckWithBlockAtMisreadOffset() {
    void* library = dlopen(ProbeLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) _exit(kNoProbeLibrary);
    auto probe = reinterpret_cast<void** (*)()>(dlsym(library, "kestova_tls_probe"));
    if (probe == nullptr) _exit(kNoProbeLibrary);
    for (int i = 0; i < kMostThreads; ++i) {
        ProbeThread thread(probe, i % kMostPadChunks);
        if (thread.BlockAtMisreadOffset())
            // A crash of the check ends the child here, with the sanitizer's exit code.
            _exit(__lsan_do_recoverable_leak_check() == 0 ? kChecked : kLeakReported);
    }
    _exit(kNoBlockAtOffset);
}

TEST(DynamicTlsLeakCheck, SurvivesABlockAtTheMisreadOffsetAndScansIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckWithBlockAtMisreadOffset(), ::testing::ExitedWithCode(kChecked), "")
        << "exit code " << kNoProbeLibrary << ": the probe library was not found at " << ProbeLibraryPath() << "; "
        << kNoBlockAtOffset << ": no block at the offset; " << kLeakReported
        << ": the allocation only dynamic TLS points to was reported lost";
}

}  // namespace

#else

TEST(DynamicTlsLeakCheck, SurvivesABlockAtTheMisreadOffsetAndScansIt) {
    GTEST_SKIP() << "only the address-sanitizer build has the leak check";
}

#endif
