#include "runtime/platform/async/ZipUnzipAsync.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/ZipBuff.h"
#include "runtime/data/ZipUnzip.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/async/BufferAsync.h"
#include "runtime/platform/async/ZipFile.h"
#include "runtime/platform/http/HttpRequest.h"

void ZipAsync_PostSaveLoad(int id, int status) {
    int map = -1;
    {
        DS_AutoMutex lock;
        const DsMapInit entries[] = {{"id", nullptr, double(id)}, {"status", nullptr, double(status)}};
        map = CreateDsMap(2, entries);
    }
    CreateAsynEventWithDSMap(map, 72);
}

bool ZipAsync_QueueJobs(JobFunction work, JobFunction workDropped, JobFunction done, JobFunction doneDropped,
                        int64_t argument, int64_t& workJob, int64_t& doneJob) {
    workJob = doneJob = -1;
    if (!g_pJobMan) return false;
    // The main-thread job waits for the token, which the worker job holds
    // until it has run or been taken off.
    const int32_t token = g_pJobMan->GenTaskToken();
    workJob = g_pJobMan->AddNewJob(work, workDropped, argument, token, nullptr, 0, false);
    // Queueing fails only once the manager is terminated (on this thread):
    // the second job is queued whenever the first one was.
    if (workJob >= 0) doneJob = g_pJobMan->AddNewJob(done, doneDropped, argument, -1, &token, 1, true);
    g_pJobMan->ReleaseTaskToken(token);
    return workJob >= 0;
}

bool ZipAsync_CancelJobs(int64_t workJob, int64_t doneJob) {
    if (!g_pJobMan) return false;
    if (workJob >= 0 && !g_pJobMan->RemoveJob(workJob))
        while (!g_pJobMan->HasJobFinished(workJob)) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return doneJob >= 0 && g_pJobMan->RemoveJob(doneJob);
}

namespace {

// The unzips under way (main thread only).
std::vector<UnzipAsyncPayload*>& Unzipping() {
    static std::vector<UnzipAsyncPayload*> unzipping;
    return unzipping;
}

void Discard(UnzipAsyncPayload* record) {
    std::erase(Unzipping(), record);
    delete record;
}

void Lower(IBuffer* b) {
    if (b && --b->m_RefCount < 0) dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
}

// Frees the record and every item buffer. Main thread.
void FreeRecord(UnzipAsyncPayload* record) {
    for (const UnzipAsyncItem& item : record->items)
        if (item.buffer >= 0) FreeIBuffer(item.buffer);
    Discard(record);
}

void FlushLog(UnzipAsyncPayload* record) {
    if (record->workerLog.empty()) return;
    dbg_csol.Output("%s", record->workerLog.c_str());
    record->workerLog.clear();
}

void Log(UnzipAsyncPayload* record, const char* format, const std::string& a, const std::string& b = {}) {
    char line[2300];
    std::snprintf(line, sizeof line, format, a.c_str(), b.c_str());
    record->workerLog += line;
}

// The archive buffer goes once the worker is done with it.
void DropArchiveBuffer(UnzipAsyncPayload* record) {
    if (record->archiveBuffer < 0) return;
    Lower(GetIBuffer(record->archiveBuffer));
    FreeIBuffer(record->archiveBuffer);
    record->archiveBuffer = -1;
}

// Reads an entry whole: false when the read stops early or its checksum fails
// (the check runs when the end is read).
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint8_t* bytes, size_t size, std::string& log) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    size_t got = 0;
    while (got < size) {
        const zip_int64_t r = zip_fread(file, bytes + got, size - got);
        if (r <= 0) break;
        if (size_t(r) < size - got) log += "read underflow detected";
        got += size_t(r);
    }
    uint8_t extra = 0;
    const bool whole = got == size && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    return whole;
}

void UnzipAsyncBuffSaveCallbackDone(UnzipAsyncPayload* record) {
    for (const UnzipAsyncItem& item : record->items) {
        const mode_t mode = mode_t((item.externalAttributes >> 16) & 0777);
        if (mode != 0) chmod(item.fullPath.c_str(), mode);
    }
    ZipAsync_PostSaveLoad(record->id, record->status);
    FreeRecord(record);
}

int UnzipAsyncBuffSaveCallback(HTTP_REQ_CONTEXT* request, void*, int*) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* record = static_cast<UnzipAsyncPayload*>(r->m_pSaveUserData);
    if (!record) return -1;
    for (SAsyncBuffer* e = r->m_pEntries; e; e = e->next) {
        const char* name = e->fileName ? e->fileName : "";
        IBuffer* b = GetIBuffer(e->slot);
        Lower(b);
        if (!b) {
            if (r->m_status)
                dbg_csol.Output("File %s written, but buffer %d no longer exists\n", name, e->slot);
            else
                dbg_csol.Output("Couldn't write file: %s - buffer %d no longer exists\n", name, e->slot);
            record->status = -1;
        } else if (!r->m_status) {
            dbg_csol.Output("Couldn't write file: %s\n", name);
            record->status = -1;
        }
    }
    if (record->pendingSaves.fetch_sub(1) - 1 == 0) UnzipAsyncBuffSaveCallbackDone(record);
    return -1;
}

// Main thread, after the worker (which has run or been taken off): writes
// every extracted item through an asynchronous save.
void UnzipSaveFilesJob(int64_t argument) {
    auto* record = reinterpret_cast<UnzipAsyncPayload*>(argument);
    FlushLog(record);
    DropArchiveBuffer(record);
    // Items without a buffer fail the operation; they are never handed to a
    // save, which would raise over a missing buffer.
    int started = 0;
    for (const UnzipAsyncItem& item : record->items)
        if (item.buffer >= 0 && GetIBuffer(item.buffer)) ++started;
    record->pendingSaves.store(started + 1);
    for (const UnzipAsyncItem& item : record->items) {
        if (item.buffer < 0 || !GetIBuffer(item.buffer)) {
            record->status = -1;
            continue;
        }
        if (BufferSaveAsync(item.buffer, item.fullPath.c_str(), 0, -1, UnzipAsyncBuffSaveCallback, 0, record, false, "",
                            false) < 0) {
            record->status = -1;
            record->pendingSaves.fetch_sub(1);
        }
    }
    // The extra count keeps a save that completes early from ending the
    // operation before every save was started.
    if (record->pendingSaves.fetch_sub(1) - 1 == 0) UnzipAsyncBuffSaveCallbackDone(record);
}

// Dropped unrun (game end, shut-down): the operation ends without its event.
void UnzipSaveFilesAbandon(int64_t argument) {
    auto* record = reinterpret_cast<UnzipAsyncPayload*>(argument);
    FlushLog(record);
    DropArchiveBuffer(record);
    FreeRecord(record);
}

// Worker: decompresses the loaded archive into one fixed buffer per entry.
void UnzipDecompressJob(int64_t argument) {
    auto* record = reinterpret_cast<UnzipAsyncPayload*>(argument);
    // The main thread took a hold on the buffer before queueing the job, so
    // its memory stays valid; the slot may have been emptied meanwhile.
    IBuffer* archive = record->heldArchive;
    record->heldArchive = nullptr;
    bool opened = false;
    if (archive && GetIBuffer(record->archiveBuffer) == archive) {
        int error = 0;
        const uint64_t archiveBytes = uint64_t(std::max(0, archive->UsedSize()));
        // The open copies the bytes: the hold ends here.
        ZipBuff* handle = zip_open_buff(archive, 0, &error, nullptr);
        Buffer_JobRelease(archive);
        archive = nullptr;
        if (handle) {
            opened = true;
            zip_t* z = ZipBuff_Archive(handle);
            const zip_int64_t count = zip_get_num_entries(z, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                const zip_uint64_t index = zip_uint64_t(i);
                const char* name = zip_get_name(z, index, ZIP_FL_UNCHANGED | ZIP_FL_ENC_RAW);
                const std::string full = record->destination + "/" + (name ? name : "");
                if (!name || !isValidPath(record->destination, full)) {
                    Log(record, "UNZIP: Suspicious zip entry file will be ignored: %s\n", full);
                    continue;
                }
                zip_stat_t st;
                if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
                    Log(record, "UNZIP: Failed to read compressed file entry %s\n", full);
                    record->status = -1;
                    continue;
                }
                if (st.size == 0) continue;
                // A size the archive cannot hold is a lie: no block of it is made.
                const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : archiveBytes + 1;
                const uint16_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : kZipMethodStored;
                if (!ZipEntrySizesPlausible(st.size, compressed, method, archiveBytes)) {
                    Log(record, "UNZIP: Failed to read compressed file entry %s\n", full);
                    record->status = -1;
                    continue;
                }
                UnzipAsyncItem item;
                item.fullPath = full;
                zip_uint8_t system = 0;
                if (zip_file_get_external_attributes(z, index, 0, &system, &item.externalAttributes) != 0)
                    item.externalAttributes = 0;
                // A buffer holds at most INT_MAX bytes: a larger entry cannot be
                // extracted this way (and a damaged size cannot exhaust memory).
                void* memory = st.size <= zip_uint64_t(INT_MAX)
                                   ? MemoryManager::Alloc(size_t(st.size), __FILE__, __LINE__, false)
                                   : nullptr;
                if (memory && !ReadEntry(z, index, static_cast<uint8_t*>(memory), size_t(st.size), record->workerLog)) {
                    // Half a file would pass for a whole one: nothing is written.
                    MemoryManager::Free(memory);
                    Log(record, "UNZIP: Failed to read compressed file entry %s\n", full);
                    record->status = -1;
                    continue;
                }
                if (memory) item.buffer = AllocateIBuffer(memory, int(st.size), true, eBuffer_Format_Fixed, 1);
                if (item.buffer < 0) {
                    if (memory) MemoryManager::Free(memory);
                    Log(record, "Couldn't allocate buffer for file %s in zip %s\n", name, record->shownPath);
                } else {
                    // Its reference is lowered by its save's completion.
                    ++GetIBuffer(item.buffer)->m_RefCount;
                }
                record->items.push_back(std::move(item));
            }
            record->itemCount = int(record->items.size());
            zip_discard_buff(handle);
        } else {
            Log(record, "Unable to open %s for decompression\n", record->shownPath);
        }
    }
    if (archive) Buffer_JobRelease(archive);
    if (!opened) {
        // The archive is released and the failure posted by the main-thread job.
        record->status = -1;
        for (UnzipAsyncItem& item : record->items)
            if (item.buffer >= 0) FreeIBuffer(item.buffer);
        record->items.clear();
    }
    // The main-thread job that follows writes the files.
}

// Dropped unrun: the hold goes and nothing was extracted; the main-thread
// job that follows (or the unzip's cancellation) ends the operation.
void UnzipDecompressAbandon(int64_t argument) {
    auto* record = reinterpret_cast<UnzipAsyncPayload*>(argument);
    if (record->heldArchive) Buffer_JobRelease(record->heldArchive);
    record->heldArchive = nullptr;
    record->status = -1;
}

int UnzipAsyncBuffLoadCallback(HTTP_REQ_CONTEXT* request, void*, int*) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* record = static_cast<UnzipAsyncPayload*>(r->m_pSaveUserData);
    if (!record) return -1;
    SAsyncBuffer* node = r->m_pEntries;
    const int slot = node ? node->slot : -1;
    const char* name = node && node->fileName ? node->fileName : "";
    IBuffer* b = GetIBuffer(slot);
    bool queued = false;
    if (!r->m_status) {
        dbg_csol.Output("Couldn't load zip file: %s\n", record->shownPath.c_str());
        if (!b) dbg_csol.Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", name, slot);
    } else if (!b) {
        dbg_csol.Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", name, slot);
    } else {
        record->id = r->m_id;
        record->archiveBuffer = slot;
        record->pendingSaves.store(0);
        // The worker reads the buffer's memory: a hold keeps it alive even if
        // the slot is emptied meanwhile.
        Buffer_JobHold(b);
        record->heldArchive = b;
        queued =
            ZipAsync_QueueJobs(UnzipDecompressJob, UnzipDecompressAbandon, UnzipSaveFilesJob, UnzipSaveFilesAbandon,
                               reinterpret_cast<int64_t>(record), record->workJob, record->doneJob);
        if (!queued) {
            dbg_csol.Output("Unable to start job to write files from zip %s\n", record->shownPath.c_str());
            Buffer_JobRelease(b);
            record->heldArchive = nullptr;
            record->archiveBuffer = -1;
        }
    }
    if (!queued) {
        ZipAsync_PostSaveLoad(r->m_id, -1);
        if (b) {
            Lower(b);
            FreeIBuffer(slot);
        }
        Discard(record);
    }
    return -1;
}

}  // namespace

int Command_Unzip_Async(const char* archiveName, const char* destination) {
    if (IsInBufferGroupOperation()) {
        ZVError("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    auto* record = new UnzipAsyncPayload;
    record->archivePath = archiveName ? archiveName : "";
    record->shownPath = LoadSave::SaveFileExists(record->archivePath) ? LoadSave::_GetSaveFileName(record->archivePath)
                        : LoadSave::BundleFileExists(record->archivePath)
                            ? LoadSave::_GetBundleFileName(record->archivePath)
                            : LoadSave::_GetSaveFileName(record->archivePath);
    if (record->shownPath.empty()) record->shownPath = record->archivePath;
    record->destination = destination ? destination : "";
    const int slot = CreateBuffer(0, eBuffer_Format_Grow, 1);
    if (slot < 0) {
        delete record;
        return -1;
    }
    const int id = BufferLoadAsync(slot, record->archivePath.c_str(), 0, -1, UnzipAsyncBuffLoadCallback, 0, record,
                                   false, "", false);
    if (id < 0) {
        FreeIBuffer(slot);
        delete record;
        return -1;
    }
    record->id = id;
    // The archive's buffer is the operation's from here on: a cancelled load frees it.
    record->archiveBuffer = slot;
    Unzipping().push_back(record);
    return id;
}

void ZipAsync_EndGame() {
    ZipFile_CancelSaves();
    const std::vector<UnzipAsyncPayload*> pending = Unzipping();
    for (UnzipAsyncPayload* record : pending) {
        // Its jobs first: a worker may be reading the archive.
        if (ZipAsync_CancelJobs(record->workJob, record->doneJob)) continue;
        BufferAsync_DropRequestsOf(record);
        FlushLog(record);
        DropArchiveBuffer(record);
        FreeRecord(record);
    }
}
