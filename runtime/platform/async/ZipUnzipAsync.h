// Unzipping on jobs: the archive is read into a byte buffer by an
// asynchronous load, a worker job decompresses it into one buffer per entry,
// and the files are written by asynchronous saves on the main thread. No
// worker thread opens a file. The operation ends with exactly one Save-Load
// event ("id", "status" 0 or -1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/memory/JobManager.h"

class IBuffer;

// The Save-Load event of the zip operations: a map with exactly "id" and
// "status". Safe on any thread.
void ZipAsync_PostSaveLoad(int id, int status);

// Queues the two jobs of a zip operation (main thread): `work` on a worker,
// then `done` on the main thread, held back until `work` has run (or been
// taken off). Each gets its clean-up for when it is dropped unrun. False,
// with nothing queued, when the jobs cannot be queued (shut-down).
bool ZipAsync_QueueJobs(JobFunction work, JobFunction workDropped, JobFunction done, JobFunction doneDropped,
                        int64_t argument, int64_t& workJob, int64_t& doneJob);
// Cancels the jobs of a zip operation (main thread): a worker job still
// queued is taken off (its clean-up runs); one a worker is running is waited
// for (it is short and needs nothing of the main thread). Then the
// main-thread job is taken off unless it ran: true when it was, its clean-up
// having released the operation.
bool ZipAsync_CancelJobs(int64_t workJob, int64_t doneJob);

// The end of a game (before a restart and before shut-down): every pending
// zip save and unzip stops where it is and lets go of what it holds (its
// buffers, the zip object's root). No Save-Load event follows: the game that
// asked for it has ended.
void ZipAsync_EndGame();

struct UnzipAsyncItem {
    std::string fullPath;
    int buffer = -1;  // -1 when no buffer could be made for it
    uint32_t externalAttributes = 0;
};

class UnzipAsyncPayload {
public:
    int id = -1;
    std::string archivePath;  // the name as given, read through the save area, else the bundle
    std::string shownPath;    // the resolved archive path, for messages
    std::string destination;  // resolved save-area folder
    int archiveBuffer = -1;
    IBuffer* heldArchive = nullptr;  // the worker's hold on the archive buffer
    std::atomic<int> pendingSaves{0};
    int itemCount = 0;
    int status = 0;
    void* group = nullptr;
    // The decompression job and the main-thread job that writes the files
    // after it (-1: not queued).
    int64_t workJob = -1;
    int64_t doneJob = -1;
    std::vector<UnzipAsyncItem> items;
    // Console lines of the worker, printed on the main thread.
    std::string workerLog;
};

// Starts the extraction of `archiveName` (read from the save area when it is
// there, else from the bundle) into the resolved save-area folder
// `destination`. The operation's id, or -1 (with the error raised inside a
// buffer group).
int Command_Unzip_Async(const char* archiveName, const char* destination);
