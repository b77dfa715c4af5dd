// Zip file objects: a list of files to put in an archive and the archive's
// asynchronous save. A save loads every source file into a buffer through
// asynchronous loads, composes the archive in buffers on a worker job, and
// writes it with an asynchronous save; no worker thread opens a file. Every
// started save ends with exactly one Save-Load event ("id", "status" 0 or -1).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"

class IBuffer;

class ZVZipFile : public ZVObjectBase {
public:
    struct Entry {
        std::string name;    // the name in the archive
        std::string source;  // the file it is read from
        int value = 0;
        int buffer = -1;  // the loaded source file of the last save
    };

    // A collectable object with no entries; `level` outside 0 to 9 is stored as 0.
    explicit ZVZipFile(int level);
    ~ZVZipFile() override;

    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;

    void AddFile(const char* name, const char* source, int value);
    // Starts a save to `outputPath`: the save's id, or -1 when nothing was
    // started (no entries, or no load could start; no event follows). Raises
    // when the archive's buffers cannot be made. The caller has checked that
    // no save is running.
    int Save(const char* outputPath);

    int m_saveId = -1;
    int m_level = 0;
    int m_entryCount = 0;
    std::atomic<int> m_pendingLoads{0};
    std::atomic<bool> m_saving{false};
    std::string m_outputPath;
    int m_archiveBuffer = -1;
    int m_scratchBuffer = -1;
    int m_status = 0;
    void* m_group = nullptr;
    // The running save's compression job and the main-thread job that writes
    // the archive after it (-1: not queued).
    int64_t m_workJob = -1;
    int64_t m_doneJob = -1;
    std::vector<Entry> m_entries;

    // The worker's holds on the buffers it reads and writes, and the console
    // lines it leaves for the main thread to print.
    std::vector<IBuffer*> m_held;
    std::string m_workerLog;
};

// The object held by a value, when it is a zip file object.
ZVZipFile* ZipFile_FromValue(const struct RValue* value);

// Stops every running save (game end): its requests and jobs are dropped,
// its buffers freed, the object is idle and no longer a root. No event follows.
void ZipFile_CancelSaves();
