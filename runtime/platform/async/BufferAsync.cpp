// Asynchronous buffer saves and loads: requests on the asynchronous list
// whose file work runs in the next event pass, and the one open group.
#include "runtime/platform/async/BufferAsync.h"

#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"

// Save and load calls turn into SAsyncBuffer entries, and KickAsyncBuffer wraps a chain of them in
// a request object whose Process does the file work. A save copies the buffer's bytes at the call,
// while a load holds a reference on the target buffer until the request's result map is built.
// While a group is open, entries gather on one of two pending lists and become a single request
// when the group ends. Requests own their entries and free them in the destructor; pending ones
// belong to the lists until then. A non-null g_pAsyncGroup marks the open group, even when its
// name is empty.
char* g_pAsyncGroup = nullptr;
char* g_SaveSubTitle = nullptr;
char* g_SaveSlotTitle = nullptr;
char* g_PS4_TitleId = nullptr;
char* g_PS4_Fingerprint = nullptr;
char* g_PS5_TitleId = nullptr;
char* g_PS5_Fingerprint = nullptr;
int g_PadSaveIndex = -1;
int g_SaveSlotSize = -1;
int g_AccountId = -1;
int g_PSNOutofspaceMessage = 0;
int g_PS_Create_Backup = 0;
bool g_ShowSaveDialogs = true;
bool g_PS5NoSpaceDialog = true;
bool g_PS5RetrySaveWhenNoSpace = true;

namespace {

// Pending entries of the open group, newest first. At most one of the two lists is filled, because
// AsyncBuffer refuses a grouped call while the other direction's list has entries.
SAsyncBuffer* g_pAsyncSaveBuffers = nullptr;
SAsyncBuffer* g_pAsyncLoadBuffers = nullptr;

// Frees the whole chain with its names and data copies, but not the references that load entries
// hold on their buffers: callers that drop unstarted loads must release those first, while the
// slots can still be read.
void FreeEntries(SAsyncBuffer* e) {
    while (e) {
        SAsyncBuffer* next = e->next;
        ZVStrFree(e->fileName);
        MemoryManager::Free(e->data);
        delete e;
        e = next;
    }
}

int CountEntries(const SAsyncBuffer* e) {
    int n = 0;
    for (; e; e = e->next) ++n;
    return n;
}

// The file's place: folder "/" name, or the name alone without a folder.
std::string PathIn(const ASYNC_SAVE_LOAD_REQ_CONTEXT* r, const char* name) {
    // Folder "slot1" and name "a.sav" give "slot1/a.sav".
    if (r->m_noFolder || !r->m_pFolderName || !*r->m_pFolderName) return name;
    return std::string(r->m_pFolderName) + "/" + name;
}

// Reads a file from the save area, else the bundle; null when neither has it.
uint8_t* ReadEither(const std::string& name, uint32_t* size, bool* failed) {
    // A file that exists in the save area but cannot be read sets `failed` and stops there, so the
    // caller can tell it from a missing file and does not quietly load the bundle's version
    // instead.
    if (LoadSave::SaveFileExists(name)) {
        uint8_t* data = LoadSave::ReadSaveFile(name, size);
        if (!data) *failed = true;
        return data;
    }
    return LoadSave::ReadBundleFile(name, size);
}

// With `emptyClears`, null or empty text leaves the slot null, meaning not set; without it the
// slot then holds an empty string of its own.
void ReplaceText(char*& slot, const char* text, bool emptyClears) {
    ZVStrFree(slot);
    slot = (emptyClears && (!text || !*text)) ? nullptr : ZVStrDup(text ? text : "");
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(HttpProcessFn mapCallback)
    : HTTP_REQ_CONTEXT(nullptr, 0, mapCallback, nullptr, nullptr, false) {}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
    FreeEntries(m_pEntries);
    m_pEntries = nullptr;
    ZVStrFree(m_pFolderName);
    m_pFolderName = nullptr;
}

// Works through every entry even after one fails: a single failure sets the status to 0 for the
// whole request, yet the other files are still written or read.
void ASYNC_SAVE_LOAD_REQ_CONTEXT::Process(HTTP_REQ_CONTEXT* request) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    // A finished request does nothing when run again, so its files are not written or loaded
    // twice.
    if (r->m_state.load() == HTTP_STATE_DONE) return;
    for (SAsyncBuffer* e = r->m_pEntries; e; e = e->next) {
        if (!e->fileName) continue;
        if (r->m_save) {
            // An entry of size 0 has no data copy; this byte gives WriteFile a non-null pointer
            // for a length of 0.
            static const uint8_t kNothing = 0;
            if (!LoadSave::WriteFile(PathIn(r, e->fileName), e->data ? e->data : &kNothing, size_t(e->size)))
                r->m_status = 0;
            continue;
        }
        uint32_t length = 0;
        bool failed = false;
        uint8_t* data = ReadEither(PathIn(r, e->fileName), &length, &failed);
        // A name found neither in the save area nor in the bundle under the folder is tried again
        // without it: "default/a.txt" first, then "a.txt". An unreadable save file skips this
        // second try.
        if (!data && !failed) data = ReadEither(e->fileName, &length, &failed);
        if (!data) {
            r->m_status = 0;
            continue;
        }
        // A buffer deleted meanwhile skips its file without failing the request.
        if (IBuffer* b = GetIBuffer(e->slot))
            IBuffer::CopyMemoryToBuffer(b, data, int(length), 0, e->size, e->offset, true, false, false);
        MemoryManager::Free(data);
    }
    // Stored last, after the status and the buffers are final, since the state is what marks the
    // results as ready.
    r->m_state.store(HTTP_STATE_DONE);
}

// Builds the result map and, for a load, gives back the reference BufferLoadAsync took on each
// target. It must run once per load request: a second run would release references the request no
// longer holds.
int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* request, void*, int* mapIndex) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    if (!r->m_save) {
        for (SAsyncBuffer* e = r->m_pEntries; e; e = e->next) {
            // The slot is looked up again because the buffer may have gone since the load was
            // asked for; such an entry is only logged and the rest still get their release.
            if (e->slot < 0 || e->slot >= BufferManager_GetBufferCount()) {
                dbg_csol.Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", e->slot);
                continue;
            }
            IBuffer* b = GetIBuffer(e->slot);
            if (!b) {
                dbg_csol.Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", e->slot);
                continue;
            }
            if (--b->m_RefCount < 0) dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
        }
    }
    const DsMapInit entries[] = {
        {"id", nullptr, double(r->m_id)},
        {"status", nullptr, double(r->m_status)},
        {"error", nullptr, double(r->m_error)},
    };
    *mapIndex = CreateDsMap(3, entries);
    return 72;
}

// Takes ownership of `entries` in every case: they go to the new request, or are freed here when a
// load is refused. Returns the request's id, or -1 for a refusal.
int KickAsyncBuffer(bool save, SAsyncBuffer* entries, const char* folderName, bool group, bool,
                    HttpProcessFn mapCallback, void* userData, bool clearGroupLists, bool) {
    // The heads are cleared before anything can fail, so neither a later group nor
    // Buffer_AsyncReset can reach entries that now belong to a request or have been freed.
    if (clearGroupLists) g_pAsyncSaveBuffers = g_pAsyncLoadBuffers = nullptr;
    if (!save) {
        const int count = CountEntries(entries);
        bool inBundle = false;
        // Only loads of two or more files are checked, and the search stops at the first bundle
        // hit, so the count logged below is 0 or 1 and not a total.
        if (count > 1)
            for (SAsyncBuffer* e = entries; e && !inBundle; e = e->next) {
                dbg_csol.Output("LOAD: checking file %s\n", e->fileName ? e->fileName : "");
                inBundle = e->fileName && LoadSave::BundleFileExists(e->fileName);
            }
        dbg_csol.Output("LOAD: numFiles %d, numBundleFiles %d\n", count, inBundle ? 1 : 0);
        if (count > 1 && inBundle) {
            // The refused entries no longer belong to any list: release their holds.
            for (SAsyncBuffer* e = entries; e; e = e->next)
                if (IBuffer* b = GetIBuffer(e->slot)) --b->m_RefCount;
            // Freed before the error is raised, so nothing is lost if ZVError does not return.
            FreeEntries(entries);
            ZVError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    // Made on the main thread, which alone walks the list: the record is
    // complete before the next walk looks at it.
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT(mapCallback ? mapCallback : AsyncSaveLoadCreateUpdateMap);
    r->m_pEntries = entries;
    r->m_pFolderName = folderName && *folderName ? ZVStrDup(folderName) : nullptr;
    // An empty folder name, as from a group opened with an empty name, puts the files straight in
    // the save area; a null one passed to BufferSaveAsync has already become "default" in
    // StartOrGroup.
    r->m_noFolder = !folderName || !*folderName;
    r->m_save = save;
    r->m_group = group;
    r->m_pSaveUserData = userData;
    r->m_pUpdate = ASYNC_SAVE_LOAD_REQ_CONTEXT::Process;
    return r->m_id;
}

namespace {

// The buffer a save or load names; null after the report. `otherGroup` is the
// open group's list of the other direction, which a grouped call may not join.
IBuffer* AsyncBuffer(int slot, bool useGroup, const SAsyncBuffer* otherGroup) {
    // Checked before the slot, so a mixed group is reported as such even when the buffer index is
    // wrong too.
    if (useGroup && otherGroup) {
        ZVError("mixing async save and loads in the same group");
        return nullptr;
    }
    IBuffer* b = GetIBuffer(slot);
    if (!b) ZVError("Illegal Buffer Index %d", slot);
    return b;
}

SAsyncBuffer* NewEntry(int slot, const char* fileName, int offset, int size, int64_t callerValue) {
    auto* e = new SAsyncBuffer;
    e->slot = slot;
    e->fileName = ZVStrDup(fileName ? fileName : "");
    e->size = size;
    e->offset = offset;
    e->callerValue = callerValue;
    return e;
}

// A grouped entry joins its direction's list and waits for the group's end
// (or starts at once when no group is open); any other starts on its own.
int StartOrGroup(bool save, SAsyncBuffer* e, SAsyncBuffer*& groupList, bool useGroup, const char* folderName,
                 HttpProcessFn mapCallback, void* userData) {
    const char* folder = folderName ? folderName : "default";
    if (!useGroup) return KickAsyncBuffer(save, e, folder, false, false, mapCallback, userData, false, false);
    // Pushed on the front, so a group's files are handled in the reverse of the order they were
    // asked for.
    e->next = groupList;
    groupList = e;
    // -1 here means the entry is waiting for the group's end, the same value the callers return
    // after an error; the id comes from Buffer_AsyncGroupEnd.
    if (g_pAsyncGroup) return -1;
    return KickAsyncBuffer(save, e, folder, false, false, mapCallback, userData, true, false);
}

}  // namespace

// The bytes are copied now, so later changes to the buffer, or its deletion, do not alter what is
// written.
int BufferSaveAsync(int slot, const char* fileName, int offset, int size, HttpProcessFn mapCallback,
                    int64_t callerValue, void* userData, bool useGroup, const char* folderName, bool) {
    IBuffer* b = AsyncBuffer(slot, useGroup, g_pAsyncLoadBuffers);
    if (!b) return -1;
    const int used = b->m_UsedSize;
    // The offset is clamped to 0..used and the size to what remains; a negative size means all of
    // the rest. With 100 bytes used, offset 90 and size 20 give n = 10, and offset 150 gives o =
    // 100 and n = 0, an empty file. The 64-bit sum keeps a huge size from overflowing the
    // comparison.
    const int o = std::min(std::max(0, offset), used);
    const int n = (size < 0 || int64_t(o) + size > used) ? used - o : size;
    SAsyncBuffer* e = NewEntry(slot, fileName, o, n, callerValue);
    if (n > 0) {
        e->data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n), __FILE__, __LINE__, false));
        std::memcpy(e->data, b->m_pData + o, size_t(n));
    }
    return StartOrGroup(true, e, g_pAsyncSaveBuffers, useGroup, folderName, mapCallback, userData);
}

int BufferLoadAsync(int slot, const char* fileName, int offset, int size, HttpProcessFn mapCallback,
                    int64_t callerValue, void* userData, bool useGroup, const char* folderName, bool) {
    IBuffer* b = AsyncBuffer(slot, useGroup, g_pAsyncSaveBuffers);
    if (!b) return -1;
    // Taken before the entry is queued; released by the map callback, by a refused kick, or by
    // Buffer_AsyncReset if the group never ended.
    ++b->m_RefCount;
    SAsyncBuffer* e = NewEntry(slot, fileName, offset, size, callerValue);
    return StartOrGroup(false, e, g_pAsyncLoadBuffers, useGroup, folderName, mapCallback, userData);
}

// Removes the save and load requests started with this `userData` and returns how many there were.
// They are unlinked under the list's lock but cleaned up and deleted after it is released, so
// cleanup code does not run while the lock is held.
int BufferAsync_DropRequestsOf(const void* userData) {
    HTTP_REQ_CONTEXT* dropped = nullptr;
    int count = 0;
    {
        HTTP_AutoMutex lock;
        HTTP_REQ_CONTEXT** link = &g_pHttpHead;
        while (HTTP_REQ_CONTEXT* r = *link) {
            // The update function identifies the request's type, which makes the cast to the
            // derived class valid; the test must stay in front of the cast.
            const bool mine = r->m_pUpdate == ASYNC_SAVE_LOAD_REQ_CONTEXT::Process &&
                              static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(r)->m_pSaveUserData == userData;
            if (!mine) {
                link = &r->m_pNext;
                continue;
            }
            *link = r->m_pNext;
            // The list link has already been moved past the request, so its m_pNext is free to
            // chain it onto the dropped list.
            Http_Unlisted(r);
            r->m_pNext = dropped;
            dropped = r;
            ++count;
        }
    }
    while (dropped) {
        HTTP_REQ_CONTEXT* next = dropped->m_pNext;
        if (dropped->m_pCleanup) dropped->m_pCleanup(dropped);
        delete dropped;
        dropped = next;
    }
    return count;
}

bool IsInBufferGroupOperation() { return g_pAsyncGroup != nullptr; }

void Buffer_AsyncGroupBegin(const char* name) {
    if (g_pAsyncGroup) {
        ZVError("only one buffer group at a time");
        return;
    }
    if (!name) name = "";
    // The name becomes a folder in the save path, so "save 1" and "a/b" are refused; null counts
    // as an empty name, which is accepted.
    if (std::strpbrk(name, " \t\r\n\\/")) {
        ZVError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_pAsyncGroup = ZVStrDup(name);
}

int Buffer_AsyncGroupEnd() {
    if (!g_pAsyncGroup) {
        ZVError("no matching buffer_group_begin");
        return -1;
    }
    // Testing one list is enough to know the direction, since a group cannot hold both.
    const bool load = g_pAsyncLoadBuffers != nullptr;
    SAsyncBuffer* entries = load ? g_pAsyncLoadBuffers : g_pAsyncSaveBuffers;
    if (!entries) {
        ZVError("no content in group to save");
        return -1;
    }
    // The group closes whatever the request answers (a refused one raises).
    char* group = g_pAsyncGroup;
    g_pAsyncGroup = nullptr;
    g_AccountId = -1;
    // Frees the name on every way out, including an error thrown by the kick, which copies the
    // folder name for itself.
    struct Free {
        char* text;
        ~Free() { ZVStrFree(text); }
    } freeName{group};
    return KickAsyncBuffer(!load, entries, group, true, false, nullptr, nullptr, true, false);
}

// Returns 1 for the text options and "showdialog", and 0 for the numeric ones, "temprloc", a null
// option and unknown names, so 0 does not mean the option was ignored.
int Buffer_AsyncGroupOption(const char* option, RValue* value) {
    if (!option) return 0;
    const std::string o = option;
    if (o == "subtitle") return ReplaceText(g_SaveSubTitle, ZVGetString(value, 0), false), 1;
    if (o == "ps4_titleid") return ReplaceText(g_PS4_TitleId, ZVGetString(value, 0), true), 1;
    if (o == "ps4_fingerprint") return ReplaceText(g_PS4_Fingerprint, ZVGetString(value, 0), true), 1;
    if (o == "ps5_titleid") return ReplaceText(g_PS5_TitleId, ZVGetString(value, 0), true), 1;
    if (o == "ps5_fingerprint") return ReplaceText(g_PS5_Fingerprint, ZVGetString(value, 0), true), 1;
    if (o == "slottitle") return ReplaceText(g_SaveSlotTitle, ZVGetString(value, 0), false), 1;
    if (o == "showdialog") return g_ShowSaveDialogs = ZVGetBool(value, 0), 1;
    if (o == "temprloc") {
        AddToWhiteList(&g_pSaveWhitelist, ZVGetString(value, 0), true);
        return 0;
    }
    if (o == "savepadindex")
        g_PadSaveIndex = ZVGetInt32(value, 0);
    else if (o == "saveslotsize")
        g_SaveSlotSize = ZVGetInt32(value, 0);
    else if (o == "vita_outofspace_msg")
        g_PSNOutofspaceMessage = ZVGetInt32(value, 0);
    else if (o == "accountindex")
        g_AccountId = ZVGetInt32(value, 0);
    else if (o == "ps_create_backup")
        g_PS_Create_Backup = ZVGetInt32(value, 0);
    else if (o == "ps5_nospace_dialog")
        g_PS5NoSpaceDialog = ZVGetInt32(value, 0) != 0;
    else if (o == "ps5_retrysavewhennospace")
        g_PS5RetrySaveWhenNoSpace = ZVGetInt32(value, 0) != 0;
    else
        dbg_csol.Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    return 0;
}

// Discards an unfinished group along with its texts and account index; requests already started
// are not touched.
void Buffer_AsyncReset() {
    ZVStrFree(g_pAsyncGroup);
    g_pAsyncGroup = nullptr;
    // Must run before FreeEntries, which destroys the slots needed to find the held buffers. Saves
    // hold no reference, so their list needs no such walk.
    for (SAsyncBuffer* e = g_pAsyncLoadBuffers; e; e = e->next)
        if (IBuffer* b = GetIBuffer(e->slot)) --b->m_RefCount;
    FreeEntries(g_pAsyncSaveBuffers);
    FreeEntries(g_pAsyncLoadBuffers);
    g_pAsyncSaveBuffers = g_pAsyncLoadBuffers = nullptr;
    for (char** t :
         {&g_SaveSubTitle, &g_SaveSlotTitle, &g_PS4_TitleId, &g_PS4_Fingerprint, &g_PS5_TitleId, &g_PS5_Fingerprint}) {
        ZVStrFree(*t);
        *t = nullptr;
    }
    g_AccountId = -1;
}
