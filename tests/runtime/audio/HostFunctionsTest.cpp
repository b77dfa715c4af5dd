// The host's function tables: refusal of a table with a null entry (nothing
// installed), the defaults of a null table, the log line's length, the file
// layer's callbacks with and without the engine's file manager, the
// recursive default mutex and the default threads' stop flag.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/HostSetup.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

using audiotest::AudioTest;

// Host functions of our own, told apart from the defaults by address.
void* HostMalloc(size_t size) { return ::calloc(1, size); }
void* HostAligned(size_t, size_t size) { return ::calloc(1, size); }
void HostFree(void* block) { ::free(block); }
void HostLog(int, const char*) {}
void* HostMutexCreate() { return nullptr; }
// Fills the destroy, lock and unlock slots of kMutex, which share one signature.
void HostMutexVoid(void*) {}
void HostThreadCreate(void**, zval_thread_entry_fn, void*) {}
void HostThreadJoin(void*) {}
void HostSleep(uint64_t) {}
bool HostStopRequested(void*) { return false; }

int g_hostOpens = 0;
// The file value last passed to close, read, seek or tell. It shows whether the engine handed on
// the host's own value or its wrapper.
void* g_lastHostFile = nullptr;
int g_hostCloses = 0;
std::string g_hostOpenedPath;
// Opens "ok" paths (handing back a fake file value) and fails the rest.
void HostOpen(const char* path, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn onError) {
    ++g_hostOpens;
    g_hostOpenedPath = path;
    if (std::string(path) == "ok") {
        // The counter's address serves as the file value: it is non-null, easy to recognise and
        // never used as a real file.
        onLoad(&g_hostOpens, user);
    } else {
        onError(user);
    }
}
int HostClose(void* file) {
    g_lastHostFile = file;
    ++g_hostCloses;
    // A result other than the usual 0, so a test can tell that it was passed through.
    return 7;
}
size_t HostRead(void*, size_t, size_t count, void* file) {
    g_lastHostFile = file;
    // Reports a full read without touching the buffer, which lets a test pass null for it.
    return count;
}
int HostSeek(void* file, int64_t offset, int) {
    g_lastHostFile = file;
    // Returns the offset instead of the usual 0, so that a seek to 5 gives 5 and shows that both
    // argument and result got through.
    return static_cast<int>(offset);
}
int64_t HostTell(void* file) {
    g_lastHostFile = file;
    return 42;
}

constexpr zval_alloc_fns_t kAlloc = {HostMalloc, HostAligned, HostFree};
constexpr zval_fs_fns_t kFs = {HostOpen, HostClose, HostRead, HostSeek, HostTell};
constexpr zval_log_fns_t kLog = {HostLog};
constexpr zval_mutex_fns_t kMutex = {HostMutexCreate, HostMutexVoid, HostMutexVoid, HostMutexVoid};
constexpr zval_thrd_fns_t kThread = {HostThreadCreate, HostThreadJoin, HostSleep, HostStopRequested};

// A copy of a table of function pointers with its entry `index` null.
template <typename Table>
Table WithNull(Table table, int index) {
    // Works on the table's bytes, so it needs a struct made only of pointer-sized entries. With
    // 8-byte pointers, index 1 clears bytes 8 to 15. The table came by value, so the caller's
    // constant is unchanged.
    std::memset(reinterpret_cast<char*>(&table) + index * sizeof(void*), 0, sizeof(void*));
    return table;
}

// Installs the table, or a copy with entry `nullEntry` null (-1: none).
template <typename Table>
zval_result_t SetWith(zval_result_t (*setter)(const Table*), const Table& table, int nullEntry) {
    // The copy ends with this call, so a setter has to take over the entries themselves and not
    // keep the pointer.
    const Table copy = nullEntry < 0 ? table : WithNull(table, nullEntry);
    return setter(&copy);
}

// One row for each setter. The std::function members hide the differing table types, so one loop
// can run all rows; entries says how many slots to set to null in turn.
struct TableCase {
    const char* name;
    int entries;
    std::function<zval_result_t(int nullEntry)> setWithNull;  // -1: the full table
    std::function<bool()> oursInstalled;
    const char* text;
};

class HostTables : public AudioTest {
protected:
    // The function tables are global and would outlast the test. Null tables bring the defaults
    // back first, so the base class tears down with working memory, mutexes and threads and not
    // with the stubs above.
    void TearDown() override {
        ZVAL_SetAllocatorFunctions(nullptr);
        ZVAL_SetFilesystemFunctions(nullptr);
        ZVAL_SetMutexFunctions(nullptr);
        ZVAL_SetThreadFunctions(nullptr);
        AudioTest::TearDown();
    }
};

TEST_F(HostTables, ATableWithANullEntryIsRefusedAndTheInstalledFunctionsStay) {
    const TableCase cases[] = {
        {"allocator", 3, [](int i) { return SetWith(ZVAL_SetAllocatorFunctions, kAlloc, i); },
         [] { return zval::malloc == HostMalloc && zval::aligned_alloc == HostAligned && zval::free == HostFree; },
         "Required allocator function was not supplied\n"},
        {"filesystem", 5, [](int i) { return SetWith(ZVAL_SetFilesystemFunctions, kFs, i); },
         [] {
             const zval_fs_fns_t& fns = zval::FileManager::s_fns;
             return fns.open == HostOpen && fns.close == HostClose && fns.read == HostRead && fns.seek == HostSeek &&
                    fns.tell == HostTell;
         },
         "Required filesystem function was not supplied\n"},
        {"log", 1, [](int i) { return SetWith(ZVAL_SetLogFunctions, kLog, i); },
         [] { return zval::log::_log == HostLog; }, "Required logging function was not supplied\n"},
        {"mutex", 4, [](int i) { return SetWith(ZVAL_SetMutexFunctions, kMutex, i); },
         [] {
             // Three slots hold the same function, so this tells the host's table from the
             // defaults but not those three from each other.
             return zval::mutex::_create == HostMutexCreate && zval::mutex::_destroy == HostMutexVoid &&
                    zval::mutex::_lock == HostMutexVoid && zval::mutex::_unlock == HostMutexVoid;
         },
         "Required mutex function was not supplied\n"},
        {"thread", 4, [](int i) { return SetWith(ZVAL_SetThreadFunctions, kThread, i); },
         [] {
             return zval::thread::_create == HostThreadCreate && zval::thread::_join == HostThreadJoin &&
                    zval::thread::_sleep == HostSleep && zval::thread::_stop_requested == HostStopRequested;
         },
         "Required thread function was not supplied\n"},
    };
    for (const TableCase& table : cases) {
        // The full table goes in first, which gives the refusals below an installed state to
        // preserve.
        ASSERT_EQ(table.setWithNull(-1), ZVAL_RESULT_OK) << table.name;
        ASSERT_TRUE(table.oursInstalled()) << table.name;
        for (int entry = 0; entry < table.entries; ++entry) {
            // Overwrites the last message, since otherwise the text left by the previous entry
            // would satisfy the check below even if this refusal wrote none.
            std::strcpy(zval::error::m_msg, "before");
            EXPECT_EQ(table.setWithNull(entry), ZVAL_RESULT_NULL_ARGUMENT) << table.name << " entry " << entry;
            EXPECT_STREQ(ZVAL_GetErrorMsg(), table.text) << table.name << " entry " << entry;
            // The refused copy differs from the installed table only in its null slot, so
            // installing it would leave that slot null and fail this comparison.
            EXPECT_TRUE(table.oursInstalled()) << table.name << " entry " << entry << ": something was installed";
        }
    }
    // This fixture's TearDown does not touch the log table, so the test puts the default back
    // itself.
    ZVAL_SetLogFunctions(nullptr);
}

TEST_F(HostTables, ANullTableInstallsWorkingDefaults) {
    // The host's table is installed first, so the null table has something to replace; otherwise
    // the defaults might simply have been there all along.
    ASSERT_EQ(ZVAL_SetAllocatorFunctions(&kAlloc), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_SetAllocatorFunctions(nullptr), ZVAL_RESULT_OK);
    EXPECT_NE(zval::malloc, HostMalloc);
    auto* block = static_cast<unsigned char*>(zval::malloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << "the default memory is zero-filled";
    zval::free(block);

    EXPECT_EQ(ZVAL_SetMutexFunctions(nullptr), ZVAL_RESULT_OK);
    zval::mutex lock;
    lock.lock();
    // A mutex that is not recursive would block here for good, as the same thread already holds
    // it. Each lock needs its own unlock.
    lock.lock();  // the default mutex is recursive
    lock.unlock();
    lock.unlock();
    zval::mutex moved(std::move(lock));  // the moved-from mutex destroys a null handle

    EXPECT_EQ(ZVAL_SetFilesystemFunctions(nullptr), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_SetThreadFunctions(nullptr), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_SetLogFunctions(nullptr), ZVAL_RESULT_OK);
    EXPECT_NE(zval::log::_log, nullptr);
}

TEST_F(HostTables, TheDefaultFileFunctionsReadAFileThroughTheEngine) {
    ASSERT_EQ(ZVAL_SetFilesystemFunctions(nullptr), ZVAL_RESULT_OK);
    const std::string path = ::testing::TempDir() + "zval_default_file.bin";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("abcdef", file);
        std::fclose(file);
    }
    zval::FileManager manager;
    // The default functions alone are not enough: an open fails at once while no file manager is
    // set.
    zval::SetEngineFileManager(&manager);
    struct Result {
        zval::OpenFile* file = nullptr;
        bool failed = false;
    } result;
    auto loaded = [](zval::OpenFile* file, void* user) { static_cast<Result*>(user)->file = file; };
    auto failed = [](void* user) { static_cast<Result*>(user)->failed = true; };
    zval::fopen(path.c_str(), &result, loaded, failed);
    // The result is checked right after the open, so the default open has to run its callback
    // before it returns.
    ASSERT_NE(result.file, nullptr);
    EXPECT_EQ(result.file->path, path);
    // Zero-filled and one byte longer than the read, so the text is terminated after three
    // characters.
    char text[4] = {};
    EXPECT_EQ(zval::fseek(result.file, 2, SEEK_SET), 0);
    // From offset 2 of "abcdef" three bytes give "cde" and leave the position at 2 + 3 = 5.
    EXPECT_EQ(zval::fread(text, 1, 3, result.file), 3u);
    EXPECT_STREQ(text, "cde");
    EXPECT_EQ(zval::ftell(result.file), 5);
    EXPECT_EQ(zval::fclose(result.file), 0);

    zval::fopen((path + ".missing").c_str(), &result, loaded, failed);
    EXPECT_TRUE(result.failed);
    // The manager is a local of this test, so the global pointer to it is dropped before it is
    // destroyed.
    zval::SetEngineFileManager(nullptr);
    std::remove(path.c_str());
}

class EngineFiles : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_EQ(ZVAL_SetFilesystemFunctions(&kFs), ZVAL_RESULT_OK);
        // These are globals that keep their values from one test to the next, so the counts start
        // again here.
        g_hostOpens = g_hostCloses = 0;
        g_lastHostFile = nullptr;
    }
    void TearDown() override {
        zval::SetEngineFileManager(nullptr);
        ZVAL_SetFilesystemFunctions(nullptr);
        AudioTest::TearDown();
    }
    // Counts the callbacks instead of setting flags, so one that ran twice would show too.
    struct Calls {
        zval::OpenFile* file = nullptr;
        int loads = 0;
        int errors = 0;
    };
    // Static, because the file layer takes plain function pointers; the Calls object comes back
    // through the user pointer.
    static void Loaded(zval::OpenFile* file, void* user) {
        static_cast<Calls*>(user)->file = file;
        ++static_cast<Calls*>(user)->loads;
    }
    static void Failed(void* user) { ++static_cast<Calls*>(user)->errors; }
};

TEST_F(EngineFiles, BeforeTheEngineExistsAnOpenFailsAtOnceWithoutTheHost) {
    Calls calls;
    // No manager is set by SetUp, which is the state before the engine exists. "ok" is a path the
    // host would open, so the error can only come from the file layer.
    zval::fopen("ok", &calls, Loaded, Failed);
    EXPECT_EQ(calls.errors, 1);
    EXPECT_EQ(calls.loads, 0);
    EXPECT_EQ(g_hostOpens, 0) << "the host's open must not be called";
}

TEST_F(EngineFiles, TheManagerHandsTheCallerAnOpenFileOverTheHostsValue) {
    zval::FileManager manager;
    zval::SetEngineFileManager(&manager);
    Calls calls;
    zval::fopen("ok", &calls, Loaded, Failed);
    ASSERT_EQ(calls.loads, 1);
    EXPECT_EQ(calls.errors, 0);
    ASSERT_NE(calls.file, nullptr);
    EXPECT_EQ(calls.file->path, "ok");
    // The caller gets a wrapper, and the value from HostOpen sits inside it. The read, seek, tell
    // and close below take the wrapper and pass that inner value to the host.
    EXPECT_EQ(calls.file->hostFile, &g_hostOpens);

    EXPECT_EQ(zval::fread(nullptr, 1, 9, calls.file), 9u);
    EXPECT_EQ(zval::fseek(calls.file, 5, SEEK_SET), 5);
    EXPECT_EQ(zval::ftell(calls.file), 42);
    EXPECT_EQ(g_lastHostFile, &g_hostOpens);
    EXPECT_EQ(zval::fclose(calls.file), 7) << "the host's result comes back";
    EXPECT_EQ(g_hostCloses, 1);

    zval::fopen("missing", &calls, Loaded, Failed);
    // The same Calls object had no errors after the first open, so this one comes from the missing
    // path.
    EXPECT_EQ(calls.errors, 1);
    EXPECT_EQ(g_hostOpenedPath, "missing");
    EXPECT_EQ(manager.GetFileId("ok"), -1);
}

TEST_F(HostTables, ALogLineIsCutTo1023Characters) {
    std::string line;
    // Only a lambda without captures converts to the table's function pointer, so it reaches the
    // local string through this static pointer.
    static std::string* s_line = nullptr;
    s_line = &line;
    static constexpr zval_log_fns_t kCapture = {[](int, const char* text) { *s_line = text; }};
    ASSERT_EQ(ZVAL_SetLogFunctions(&kCapture), ZVAL_RESULT_OK);
    // Longer than the limit, so the last 477 characters have to go and the first 1023 must arrive
    // unchanged.
    const std::string text(1500, 'x');
    zval::log::_prelog(zval::log::kNote, "%s", text.c_str());
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_EQ(line, text.substr(0, 1023));

    // Leaves no log function at all, unlike ZVAL_SetLogFunctions(nullptr), which installs a
    // default. It also ends the use of s_line before the string it points to is destroyed.
    zval::log::init(nullptr);
    line = "unchanged";
    zval::log::_prelog(zval::log::kError, "dropped");
    EXPECT_EQ(line, "unchanged") << "without a log function nothing is logged";
}

// A thread that runs until it is asked to stop, polling through the object
// that owns it (the way the null device and the decoders poll).
struct Spinner {
    // The running thread polls this member through its owner, so the Spinner has to stay at the
    // same address and outlive the thread.
    zval::thread thread;
    std::atomic<int> laps{0};
    static void* Run(void* arg) {
        auto* self = static_cast<Spinner*>(arg);
        while (!self->thread.stop_requested()) {
            self->laps.fetch_add(1);
            std::this_thread::yield();
        }
        return nullptr;
    }
};

TEST_F(HostTables, JoiningADefaultThreadAsksItToStopThenWaits) {
    ASSERT_EQ(ZVAL_SetThreadFunctions(nullptr), ZVAL_RESULT_OK);
    Spinner spinner;
    spinner.thread = zval::thread(&Spinner::Run, &spinner);
    EXPECT_TRUE(spinner.thread.joinable());
    while (spinner.laps.load() < 3) std::this_thread::yield();
    // At least three laps were seen first, so the stop request reaches a loop that is running and
    // not a thread that has yet to start.
    spinner.thread.join();  // returns only because the loop saw the stop
    EXPECT_FALSE(spinner.thread.joinable());
    EXPECT_FALSE(spinner.thread.stop_requested()) << "no handle: never asked to stop";
    spinner.thread.join();  // a second join does nothing
}

}  // namespace
