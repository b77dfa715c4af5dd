#include "runtime/platform/async/ZipFile.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/ZipBuff.h"
#include "runtime/platform/async/BufferAsync.h"
#include "runtime/platform/async/ZipUnzipAsync.h"
#include "runtime/platform/http/HttpRequest.h"

namespace {

// The zip file objects with a save running. Saves start and end on the main
// thread; an object that the collector frees on its own thread forgets
// itself there, hence the lock.
std::mutex g_savingLock;
std::vector<ZVZipFile*> g_saving;

void Remember(ZVZipFile* zip) {
    const std::lock_guard<std::mutex> lock(g_savingLock);
    g_saving.push_back(zip);
}

void Forget(ZVZipFile* zip) {
    const std::lock_guard<std::mutex> lock(g_savingLock);
    std::erase(g_saving, zip);
}

std::vector<ZVZipFile*> Saving() {
    const std::lock_guard<std::mutex> lock(g_savingLock);
    return g_saving;
}

void FreeSlot(int& slot) {
    if (slot >= 0) FreeIBuffer(slot);
    slot = -1;
}

void Lower(int slot) {
    IBuffer* b = GetIBuffer(slot);
    if (b && --b->m_RefCount < 0) dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
}

void Log(ZVZipFile* zip, const char* format, const std::string& a, const std::string& b = {}) {
    char line[2300];
    std::snprintf(line, sizeof line, format, a.c_str(), b.c_str());
    zip->m_workerLog += line;
}

void FlushLog(ZVZipFile* zip) {
    if (zip->m_workerLog.empty()) return;
    dbg_csol.Output("%s", zip->m_workerLog.c_str());
    zip->m_workerLog.clear();
}

// The end of a save: its one event, and the object is idle and collectable again.
void EndSave(ZVZipFile* zip, int status) {
    ZipAsync_PostSaveLoad(zip->m_saveId, status);
    zip->m_saving.store(false);
    Forget(zip);
    RemoveGlobalObject(zip);
}

// The end of a save that is dropped part way (game end, shut-down): no
// event; the buffers it made go, and the object is idle and collectable
// again. Nothing once the save has ended.
void EndDroppedSave(ZVZipFile* zip) {
    if (!zip->m_saving.exchange(false)) return;
    FlushLog(zip);
    for (ZVZipFile::Entry& e : zip->m_entries) FreeSlot(e.buffer);
    FreeSlot(zip->m_archiveBuffer);
    FreeSlot(zip->m_scratchBuffer);
    Forget(zip);
    RemoveGlobalObject(zip);
}

void ReleaseHolds(ZVZipFile* zip) {
    for (IBuffer* b : zip->m_held) Buffer_JobRelease(b);
    zip->m_held.clear();
}

int ZipCompressBuffSaveCallback(HTTP_REQ_CONTEXT* request, void*, int*) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* zip = static_cast<ZVZipFile*>(r->m_pSaveUserData);
    if (!zip) return -1;
    bool failed = !r->m_status;
    const char* name = zip->m_outputPath.c_str();
    Lower(zip->m_archiveBuffer);
    if (!GetIBuffer(zip->m_archiveBuffer)) {
        if (failed)
            dbg_csol.Output("Couldn't write file: %s - buffer %d no longer exists\n", name, zip->m_archiveBuffer);
        else
            dbg_csol.Output("File %s written, but buffer %d no longer exists\n", name, zip->m_archiveBuffer);
        failed = true;
    } else if (failed) {
        dbg_csol.Output("Couldn't write file: %s\n", name);
    }
    EndSave(zip, failed ? -1 : zip->m_status);
    return -1;
}

// Main thread, after the worker (which has run or been taken off): the entry
// and scratch buffers are done with; the archive buffer is written out, or
// the save fails.
void ZipCompressSaveFileJob(int64_t argument) {
    auto* zip = reinterpret_cast<ZVZipFile*>(argument);
    FlushLog(zip);
    for (const ZVZipFile::Entry& e : zip->m_entries) Lower(e.buffer);
    Lower(zip->m_scratchBuffer);
    if (zip->m_status == 0 && GetIBuffer(zip->m_archiveBuffer) &&
        BufferSaveAsync(zip->m_archiveBuffer, zip->m_outputPath.c_str(), 0, -1, ZipCompressBuffSaveCallback, 0, zip,
                        false, "", false) >= 0)
        return;
    Lower(zip->m_archiveBuffer);
    EndSave(zip, -1);
}

// Dropped unrun (game end, shut-down): the worker is done with the object.
void ZipCompressSaveFileAbandon(int64_t argument) { EndDroppedSave(reinterpret_cast<ZVZipFile*>(argument)); }

// Worker: composes the archive from the loaded entry buffers.
void ZipCompressJob(int64_t argument) {
    auto* zip = reinterpret_cast<ZVZipFile*>(argument);
    // m_held: the archive buffer, the scratch buffer, then one per entry (null
    // when the entry's buffer was gone); the slots may have been emptied, the
    // memory stays valid while held.
    IBuffer* archive = zip->m_held[0];
    IBuffer* scratch = zip->m_held[1];
    const std::string& path = zip->m_outputPath;
    if (!archive || !scratch || GetIBuffer(zip->m_archiveBuffer) != archive ||
        GetIBuffer(zip->m_scratchBuffer) != scratch) {
        Log(zip, "Couldn't save buffers for zip: %s\n", path);
        zip->m_status = -1;
    }
    ZipBuff* handle = nullptr;
    if (zip->m_status == 0) {
        int error = 0;
        handle = zip_open_buff(archive, 0, &error, scratch);
        if (!handle) {
            Log(zip, "Couldn't start creation of zip: %s\n", path);
            zip->m_status = -1;
        }
    }
    for (size_t i = 0; handle && i < zip->m_entries.size(); ++i) {
        const ZVZipFile::Entry& e = zip->m_entries[i];
        IBuffer* b = zip->m_held[i + 2];
        // An entry left out would make a short archive pass for a whole one:
        // a missing buffer or a name the archive refuses (a duplicate) fails the save.
        if (!b || GetIBuffer(e.buffer) != b) {
            Log(zip, "Couldn't add file: %s to zip: %s\n", e.source, path);
            zip->m_status = -1;
            break;
        }
        if (ZipBuff_AddEntry(handle, e.name.c_str(), b->Data(), b->UsedSize()) < 0) {
            Log(zip, "Couldn't add file: %s to zip: %s\n", e.name, path);
            zip->m_status = -1;
            break;
        }
    }
    if (handle && zip->m_status == 0) {
        if (zip_close_buff(handle) != 0) {
            Log(zip, "Couldn't finish creation of zip: %s\n", path);
            zip->m_status = -1;
            zip_discard_buff(handle);
        }
    } else if (handle) {
        zip_discard_buff(handle);
    }
    // The main-thread job that follows writes the archive out.
    ReleaseHolds(zip);
}

// Dropped unrun: the holds go; the main-thread job that follows (or the
// save's cancellation) ends the save.
void ZipCompressAbandon(int64_t argument) {
    auto* zip = reinterpret_cast<ZVZipFile*>(argument);
    ReleaseHolds(zip);
    // No archive was composed: nothing may be written.
    zip->m_status = -1;
}

void StartCompression(ZVZipFile* zip) {
    zip->m_held.clear();
    zip->m_held.push_back(GetIBuffer(zip->m_archiveBuffer));
    zip->m_held.push_back(GetIBuffer(zip->m_scratchBuffer));
    for (const ZVZipFile::Entry& e : zip->m_entries) zip->m_held.push_back(GetIBuffer(e.buffer));
    for (IBuffer* b : zip->m_held) Buffer_JobHold(b);
    if (ZipAsync_QueueJobs(ZipCompressJob, ZipCompressAbandon, ZipCompressSaveFileJob, ZipCompressSaveFileAbandon,
                           reinterpret_cast<int64_t>(zip), zip->m_workJob, zip->m_doneJob))
        return;
    dbg_csol.Output("Unable to start job to write zip file %s\n", zip->m_outputPath.c_str());
    ReleaseHolds(zip);
    for (const ZVZipFile::Entry& e : zip->m_entries) Lower(e.buffer);
    Lower(zip->m_archiveBuffer);
    Lower(zip->m_scratchBuffer);
    EndSave(zip, -1);
}

int ZipSaveLoadCallback(HTTP_REQ_CONTEXT* request, void*, int*) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    auto* zip = static_cast<ZVZipFile*>(r->m_pSaveUserData);
    SAsyncBuffer* node = r->m_pEntries;
    if (!zip || !node) {
        dbg_csol.Output("Couldn't load file <unknown> to add to zip\n");
        return -1;
    }
    const char* source = node->fileName ? node->fileName : "";
    if (!GetIBuffer(node->slot)) {
        dbg_csol.Output("Couldn't load file: %s, as buffer %d no longer exists\n", source, node->slot);
        zip->m_status = -1;
    } else if (!r->m_status) {
        dbg_csol.Output("Couldn't load file: %s to add to zip: %s\n", source, zip->m_outputPath.c_str());
        zip->m_status = -1;
    }
    if (zip->m_pendingLoads.fetch_sub(1) - 1 != 0) return -1;
    if (zip->m_status == 0) {
        StartCompression(zip);
        return -1;
    }
    for (const ZVZipFile::Entry& e : zip->m_entries) Lower(e.buffer);
    Lower(zip->m_archiveBuffer);
    Lower(zip->m_scratchBuffer);
    EndSave(zip, -1);
    return -1;
}

}  // namespace

ZVZipFile::ZVZipFile(int level) : ZVObjectBase(0, KIND_UNSET) {
    m_kind = OBJECT_KIND_ZIPFILE;
    m_level = level >= 0 && level <= 9 ? level : 0;
    GCRegisterNewObject(this);
}

ZVZipFile::~ZVZipFile() {
    Forget(this);
    for (Entry& e : m_entries) FreeSlot(e.buffer);
    FreeSlot(m_archiveBuffer);
    FreeSlot(m_scratchBuffer);
}

void ZVZipFile::Free(bool) { FreeAndDelete(); }

void ZVZipFile::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void ZVZipFile::AddFile(const char* name, const char* source, int value) {
    m_entries.push_back(Entry{name ? name : "", source ? source : "", value, -1});
    m_entryCount = int(m_entries.size());
}

int ZVZipFile::Save(const char* outputPath) {
    m_group = nullptr;
    AddGlobalObject(this);
    m_outputPath = outputPath ? outputPath : "";
    m_saving.store(true);
    // The buffers of the previous save are done with.
    FreeSlot(m_archiveBuffer);
    FreeSlot(m_scratchBuffer);
    m_archiveBuffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
    m_scratchBuffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
    if (m_archiveBuffer < 0 || m_scratchBuffer < 0) {
        FreeSlot(m_archiveBuffer);
        FreeSlot(m_scratchBuffer);
        m_saving.store(false);
        RemoveGlobalObject(this);
        ZVError("zip_save() - couldn't create buffer for output zip");
        return -1;
    }
    for (Entry& e : m_entries) FreeSlot(e.buffer);
    ++GetIBuffer(m_archiveBuffer)->m_RefCount;
    ++GetIBuffer(m_scratchBuffer)->m_RefCount;
    m_status = 0;
    m_saveId = -1;
    m_workJob = m_doneJob = -1;
    m_pendingLoads.store(int(m_entries.size()));
    for (Entry& e : m_entries) {
        e.buffer = CreateBuffer(0, eBuffer_Format_Grow, 1);
        const int id = e.buffer < 0 ? -1
                                    : BufferLoadAsync(e.buffer, e.source.c_str(), 0, -1, ZipSaveLoadCallback, 0, this,
                                                      false, "", false);
        if (id < 0) {
            // The archive would lack this file: the save cannot succeed.
            m_status = -1;
            m_pendingLoads.fetch_sub(1);
            FreeSlot(e.buffer);
            continue;
        }
        if (m_saveId < 0) m_saveId = id;
    }
    if (m_saveId >= 0) {
        Remember(this);
        return m_saveId;
    }
    Lower(m_archiveBuffer);
    Lower(m_scratchBuffer);
    m_saving.store(false);
    RemoveGlobalObject(this);
    return -1;
}

ZVZipFile* ZipFile_FromValue(const RValue* value) {
    if (!value || KIND_OF(value) != KIND_STRUCT || !value->pObj || value->pObj->m_kind != OBJECT_KIND_ZIPFILE)
        return nullptr;
    return static_cast<ZVZipFile*>(value->pObj);
}

void ZipFile_CancelSaves() {
    for (ZVZipFile* zip : Saving()) {
        // Its jobs first: a worker may be reading the object's buffers.
        if (ZipAsync_CancelJobs(zip->m_workJob, zip->m_doneJob)) continue;
        BufferAsync_DropRequestsOf(zip);
        EndDroppedSave(zip);
    }
}
