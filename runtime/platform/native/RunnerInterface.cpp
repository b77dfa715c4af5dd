/*
 * Adapts the runtime's own C++ functions to plain C types and lists them by slot number in the
 * table that native libraries call through. RunnerInterface_Fill clears the table, writes the
 * platform's pointers and lays the registered ones over them last, so a registration takes effect
 * only in tables filled after it. The wrappers mostly test their pointers, take the lock that
 * guards the data they touch, and hand over to the runtime; bad input usually ends in false, null,
 * -1 or no action. Ds map wrappers hold a DS_AutoMutex across lookup and change, and the buffer
 * content wrappers hold the buffer table's mutex in the same way.
 */
#include "runtime/platform/native/RunnerInterface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/FileHelpers.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/native/ExtensionPackages.h"

namespace {

// Entries registered from above the platform, applied over the table's own.
void* g_registeredEntries[kRunnerInterfaceEntries] = {};
// Slot 54: a flag that the runtime leaves at 0.
int32_t g_LiveConnection = 0;

// Turns a function pointer into a table entry. F is deduced from the argument, so an overloaded
// function has to be narrowed with a static_cast at the call, which also fixes the signature that
// libraries get.
template <typename F>
void* Entry(F f) {
    return reinterpret_cast<void*>(f);
}

// Gate for the struct entries: a null pointer or a value of another kind gives null, which the
// callers take as a reason to do nothing or to report failure.
ZVObjectBase* StructOf(const RValue* value) { return value && KIND_OF(value) == KIND_STRUCT ? value->pObj : nullptr; }

// A member name is one the struct's variables can carry: not the static
// member, and one the variable registry knows.
const char* MemberName(int slot) {
    // The static member shares the slot numbering with ordinary members, so it is excluded by its
    // index before the name lookup.
    if (slot == g_staticSlotIndex) return nullptr;
    const char* name = Code_Variable_Find_Name(0, slot);
    // The registry answers an unknown slot with a placeholder text rather than null, so the text
    // itself has to be compared.
    return name && std::strcmp(name, "<unknown variable>") != 0 ? name : nullptr;
}

// Takes the address of the list head because adding may change the head. False has two meanings:
// the name was null and nothing happened, or it was not covered and has just been passed to
// AddToWhiteList.
bool AddUnlessCovered(ZVWhitelistFilename** list, const char* name, bool folder) {
    if (!name) return false;
    const bool covered = folder ? IsDirectoryInWhitelist(*list, name) : IsFilenameInWhiteList(*list, name);
    if (!covered) AddToWhiteList(list, name, folder);
    return covered;
}

// The buffer table's lock for the two buffer-content entries: it exists
// from start-up on, so its absence is a broken program, not bad input.
Mutex* BufferLock() {
    // The pointer is returned even after a failed assertion, so callers still test it for null
    // before locking.
    if (!g_pBufferMutex) ZVAssertFailed("g_pBufferMutex != NULL", __FILE__, __LINE__);
    return g_pBufferMutex;
}

const char* SavePrePend() { return GetSavePrePend(); }

}  // namespace

// The lock covers both the lookup and the addition, so the map cannot be destroyed between them by
// code that takes the same lock. The null third argument to Add marks the entry as a number.
bool ExtDsMapAddNumber(int map, const char* key, double value) {
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    return m && key && m->Add(key, value, nullptr);
}

// A null text would make Add store the number 0 instead, so it is replaced by an empty text to
// keep the entry a text.
bool ExtDsMapAddText(int map, const char* key, const char* value) {
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    return m && key && m->Add(key, 0, value ? value : "");
}

// Reads the arguments in threes, so a count of 2 consumes six of them. The compiler cannot check
// their types: the number must be passed as a double, since an integer literal there would be read
// wrongly. The entries are gathered before the lock is taken, which keeps the locked part short. A
// negative count reads nothing and makes an empty map.
int ExtCreateDsMap(int count, ...) {
    std::vector<DsMapInit> entries;
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) {
        DsMapInit e;
        e.key = va_arg(list, const char*);
        e.number = va_arg(list, double);
        e.text = va_arg(list, const char*);
        entries.push_back(e);
    }
    va_end(list);
    DS_AutoMutex lock;
    return CreateDsMap(count < 0 ? 0 : count, entries.data());
}

// ---- values, arrays and structs ---------------------------------------------------

void ReleaseConsoleOutput(const char* format, ...) {
    if (!format) return;
    va_list list;
    va_start(list, format);
    char buffer[4096];
    // Longer output is cut to 4095 characters plus the terminating zero.
    std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    // The finished text goes through "%s" so that percent signs in it are not taken as format
    // directives a second time.
    rel_csol.Output("%s", buffer);
}

int KIND_RValue(const RValue* value) { return static_cast<int>(value ? KIND_OF(value) : uint32_t(KIND_UNDEFINED)); }
void ExtFreeRValue(RValue* value) {
    if (value) FREE_RValue(value);
}
void ExtCopyRValue(RValue* dst, const RValue* src) {
    if (dst && src) COPY_RValue(dst, src);
}

// Releases what result held before overwriting it, so result must be an initialised value, not raw
// memory. A count of 0 or less, or null values, still gives a valid empty array.
void ExtCreateRealArray(RValue* result, int count, const double* values) {
    if (!result) return;
    FREE_RValue(result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // The new array is assigned to the current array owner, as its owner field is not set anywhere
    // else here.
    a->m_owner = g_CurrentArrayOwner;
    if (count > 0 && values) {
        // ARRAY_Grow takes the highest index, not the length: for three values it is called with
        // 2, and items 0 to 2 are then filled.
        ARRAY_Grow(a, count - 1);
        for (int i = 0; i < count; ++i) {
            a->m_items[i].val = values[i];
            a->m_items[i].flags = 0;
            a->m_items[i].kind = KIND_NUMBER;
        }
    }
    result->v64 = 0;
    result->pRefArray = a;
    result->flags = 0;
    result->kind = KIND_ARRAY;
}

// As with arrays, the old content is released first, so result must already hold a valid value.
// The kind is written last, once the object pointer is in place.
void ExtStructCreate(RValue* result) {
    if (!result) return;
    FREE_RValue(result);
    result->v64 = 0;
    result->pObj = JS_NewStandardObject();
    result->flags = 0;
    result->kind = KIND_STRUCT;
}

// The type of the value passed to Add selects the overload and so the kind of the stored member.
void ExtStructAddBool(RValue* structure, const char* name, bool value) {
    if (ZVObjectBase* s = StructOf(structure); s && name) s->Add(name, value, 0);
}
void ExtStructAddDouble(RValue* structure, const char* name, double value) {
    if (ZVObjectBase* s = StructOf(structure); s && name) s->Add(name, value, 0);
}
void ExtStructAddInt(RValue* structure, const char* name, int value) {
    // The conversion to double makes the member an ordinary number; ExtStructAddInt32 is the entry
    // that keeps an integer kind.
    if (ZVObjectBase* s = StructOf(structure); s && name) s->Add(name, double(value), 0);
}
void ExtStructAddRValue(RValue* structure, const char* name, RValue* value) {
    if (ZVObjectBase* s = StructOf(structure); s && name && value) s->Add(name, *value, 0);
}
void ExtStructAddString(RValue* structure, const char* name, const char* value) {
    if (ZVObjectBase* s = StructOf(structure); s && name) s->Add(name, value ? value : "", 0);
}
void ExtStructAddInt32(RValue* structure, const char* name, int32_t value) {
    ZVObjectBase* s = StructOf(structure);
    if (!s || !name) return;
    // The value is built by hand to carry KIND_INT32. Zero-initialising it first clears the half
    // of the payload that v32 does not cover.
    RValue v{};
    v.v32 = value;
    v.kind = KIND_INT32;
    s->Add(name, v, 0);
}
void ExtStructAddInt64(RValue* structure, const char* name, int64_t value) {
    if (ZVObjectBase* s = StructOf(structure); s && name) s->Add(name, value, 0);
}

// Gives the pointer from FindValue, not a copy, so the caller must not free it and a write through
// it reaches the member itself. An unset cell counts as absent.
RValue* ExtStructGetMember(RValue* structure, const char* name) {
    ZVObjectBase* s = StructOf(structure);
    if (!s || !name) return nullptr;
    RValue* cell = s->FindValue(name);
    return cell && KIND_OF(cell) != KIND_UNSET ? cell : nullptr;
}

// On entry *count is the capacity of names, so the caller must set it; on return it is the number
// stored. With five members and *count at 3, three names are stored, *count stays 3 and the result
// is 5. With names null, *count becomes 0 and the result is still 5, which lets a caller ask for
// the size first.
int ExtStructGetKeys(RValue* structure, const char** names, int* count) {
    ZVObjectBase* s = StructOf(structure);
    if (!s) {
        if (count) *count = 0;
        return -1;
    }
    const int room = count && names ? *count : 0;
    int members = 0, stored = 0;
    if (const StructVarsMap* map = s->m_zvvarsMap) {
        // Walks the whole slot array of the hash map, so names come in slot order, not in the
        // order the members were added.
        for (int32_t i = 0; i < map->m_curSize; ++i) {
            const StructVarsMap::Element& e = map->m_elements[i];
            // A hash of 0 marks a free slot; unset values are skipped too, in agreement with
            // ExtStructGetMember.
            if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
            const char* name = MemberName(e.k);
            if (!name) continue;
            if (stored < room) names[stored++] = name;
            ++members;
        }
    }
    if (count) *count = stored;
    return members;
}

// The index is not compared with an argument count, so the caller must know that args holds that
// many values. The message counts from one: index 0 is reported as argument 1.
RValue* ExtGetStructArgument(RValue* args, int index) {
    RValue* a = args ? &args[index] : nullptr;
    if (a && KIND_OF(a) == KIND_STRUCT) return a;
    ZVError("%s argument %d incorrect type (%s) expecting a struct (object)", GetFunctionName(), index + 1,
            a ? KindName(a) : "undefined");
    return nullptr;
}

// ---- locks ----------------------------------------------------------------------

void* ExtMutexCreate(const char* name) {
    // The handle is an untyped pointer to this Mutex, so the lock, unlock and delete entries
    // accept only pointers made here.
    auto* m = new Mutex();
    m->Init(name ? name : "extension");
    return m;
}
void ExtMutexDelete(void* mutex) { delete static_cast<Mutex*>(mutex); }
void ExtMutexLock(void* mutex) {
    if (mutex) static_cast<Mutex*>(mutex)->Lock();
}
void ExtMutexUnlock(void* mutex) {
    if (mutex) static_cast<Mutex*>(mutex)->Unlock();
}

// ---- buffers --------------------------------------------------------------------

bool ExtBufferGetContent(int buffer, void** data, int* size) {
    // Copies the bytes while the lock is held, so the library can read them after other threads
    // change or delete the buffer. When the buffer does not exist, neither output is written.
    Mutex* lock = BufferLock();
    if (!lock) return false;
    lock->Lock();
    IBuffer* b = GetIBuffer(buffer);
    bool found = b != nullptr;
    if (found) {
        // A negative used size is treated as 0, which keeps the conversion to size_t below from
        // becoming huge.
        const int used = b->UsedSize() > 0 ? b->UsedSize() : 0;
        void* copy = nullptr;
        if (used > 0 && b->Data()) {
            copy = ZVAlloc(size_t(used));
            std::memcpy(copy, b->Data(), size_t(used));
        }
        if (data) {
            *data = copy;
        } else {
            ZVFree(copy);
        }
        if (size) *size = copy ? used : 0;
    }
    lock->Unlock();
    return found;
}

int ExtBufferWriteContent(int buffer, int offset, const void* data, int size, bool grow, bool wrap) {
    Mutex* lock = BufferLock();
    if (!lock) return -1;
    lock->Lock();
    IBuffer* b = GetIBuffer(buffer);
    // Stays -1 unless the copy runs, which needs an existing buffer, data and a positive size.
    // There is no early return after Lock, so the unlock is always reached.
    int end = -1;
    if (b && data && size > 0)
        end =
            IBuffer::CopyMemoryToBuffer(b, static_cast<const uint8_t*>(data), size, 0, size, offset, grow, wrap, false);
    lock->Unlock();
    return end;
}

// Works on an object pointer instead of an index and takes no lock, so the caller must keep the
// buffer alive during the call.
int ExtBufferGetPosition(IBuffer* buffer) { return buffer ? buffer->Position() : 0; }
void* ExtBufferGetData(IBuffer* buffer) { return buffer ? buffer->Data() : nullptr; }

// ---- files and whitelists -----------------------------------------------------------

bool ExtGetBundleFileName(char* buffer, int size, const char* name) {
    // The LoadSave function reports success as 0, which becomes true here.
    return buffer && size > 0 && name && LoadSave::_GetBundleFileName(buffer, size, name) == 0;
}
bool ExtGetSaveFileName(char* buffer, int size, const char* name) {
    return buffer && size > 0 && name && LoadSave::_GetSaveFileName(buffer, size, name) == 0;
}

bool ExtAddDirectoryToLoadWhitelist(const char* name) { return AddUnlessCovered(&g_pLoadWhitelist, name, true); }
bool ExtAddFileToLoadWhitelist(const char* name) { return AddUnlessCovered(&g_pLoadWhitelist, name, false); }
bool ExtAddDirectoryToSaveWhitelist(const char* name) { return AddUnlessCovered(&g_pSaveWhitelist, name, true); }
bool ExtAddFileToSaveWhitelist(const char* name) { return AddUnlessCovered(&g_pSaveWhitelist, name, false); }
bool ExtIsDirectoryInLoadWhitelist(const char* name) { return IsDirectoryInWhitelist(g_pLoadWhitelist, name); }
bool ExtIsFileInSaveWhitelist(const char* name) { return IsFilenameInWhiteList(g_pSaveWhitelist, name); }
// Passes the name on without the coverage test that AddUnlessCovered makes, and reports nothing
// back.
void ExtAddToLoadWhitelist(const char* name, bool isFolder) { AddToWhiteList(&g_pLoadWhitelist, name, isFolder); }

// ---- ds maps --------------------------------------------------------------------

bool ExtDsMapAddBool(int map, const char* key, bool value) { return key && AddBoolToDsMap(map, key, value); }

// The map is looked up before the key text is created, so a missing map leaves nothing to release.
// The temporary key is freed whether or not Add accepted the entry.
bool ExtDsMapAddRValue(int map, const char* key, RValue* value) {
    if (!key || !value) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    RValue k{};
    k.kind = KIND_UNDEFINED;
    ZVCreateString(&k, key);
    const bool added = m->Add(&k, value);
    FREE_RValue(&k);
    return added;
}

void ExtDsMapDestroy(int map) {
    DS_AutoMutex lock;
    DestroyDsMap(map, false);
}

// ---- the rest -------------------------------------------------------------------

bool ExtIsRunningFromIDE() { return g_IsRunningFromIDE; }

bool ExtBase64Encode(const void* source, size_t length, char* buffer, size_t size) {
    // Compares in groups of three input bytes and four output characters, dividing the size so
    // that no multiplication can overflow. Ten bytes make four groups, 16 characters, and the test
    // asks for a size of at least 20, which leaves room for the terminating zero. Sizes below 4
    // are refused first, because size / 4 - 1 would wrap around to a huge unsigned value.
    if (!buffer || size < 4 || size / 4 - 1 < (length + 2) / 3) return false;
    return base64_encode(source, static_cast<int>(length), buffer, static_cast<int>(size));
}

// The text belongs to the package record, so the library must not free it. An unknown package
// gives null.
const char* extGetVersion(const char* name) {
    const int index = Extension_FindName(name);
    return index < 0 ? nullptr : g_ExtensionPackages[size_t(index)]->version.c_str();
}

void extOptGetRValue(RValue* result, const char* package, const char* option) {
    Extension_Option_GetValue(Extension_FindName(package), option, result);
}

// The conversion allocates its own character buffer, which is freed here, so the text is first
// copied into the static string whose characters are returned. All callers share that one string.
const char* extOptGetString(const char* package, const char* option) {
    static std::string text;
    RValue v{};
    v.kind = KIND_UNDEFINED;
    extOptGetRValue(&v, package, option);
    char* start = nullptr;
    char* cursor = nullptr;
    int capacity = 0;
    STRING_RValue(&cursor, &start, &capacity, &v);
    text = start ? start : "";
    MemoryManager::Free(start);
    FREE_RValue(&v);
    return text.c_str();
}

double extOptGetReal(const char* package, const char* option) {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    extOptGetRValue(&v, package, option);
    // A value that is still undefined reads as 0 without going through the number conversion.
    const double d = KIND_OF(&v) == KIND_UNDEFINED ? 0.0 : REAL_RValue(&v);
    FREE_RValue(&v);
    return d;
}

// ---- the table ------------------------------------------------------------------

void RunnerInterface_Fill(ZVRunnerInterface* table) {
    // Clearing first leaves slots without a platform entry, such as 33 to 38, null until a
    // registration supplies them.
    std::memset(table, 0, sizeof *table);
    void** e = table->entries;
    e[0] = Entry(ZVprintf);
    e[1] = Entry(ReleaseConsoleOutput);
    e[2] = Entry(ShowMessage);
    e[3] = Entry(ZVError);
    e[4] = Entry(ZVAlloc);
    e[5] = Entry(ZVRealloc);
    e[6] = Entry(ZVFree);
    e[7] = Entry(ZVStrDup);
    e[8] = Entry(ZVGetBool);
    e[9] = Entry(ZVGetFloat);
    e[10] = Entry(ZVGetReal);
    e[11] = Entry(ZVGetInt32);
    e[12] = Entry(ZVGetUint32);
    e[13] = Entry(ZVGetInt64);
    e[14] = Entry(ZVGetPtr);
    e[15] = Entry(ZVGetPtrOrInt);
    e[16] = Entry(ZVGetString);
    e[17] = Entry(BOOL_RValue);
    e[18] = Entry(REAL_RValue);
    e[19] = Entry(PTR_RValue);
    e[20] = Entry(INT64_RValue);
    e[21] = Entry(INT32_RValue);
    e[22] = Entry(HASH_RValue);
    e[23] = Entry(SET_RValue);
    e[24] = Entry(GET_RValue);
    e[25] = Entry(ExtCopyRValue);
    e[26] = Entry(KIND_RValue);
    e[27] = Entry(ExtFreeRValue);
    // The cast picks one overload of ZVCreateString; without it the template could not deduce the
    // type.
    e[28] = Entry(static_cast<void (*)(RValue*, const char*)>(ZVCreateString));
    e[29] = Entry(ExtCreateRealArray);
    e[30] = Entry(Script_Find_Id);
    e[31] = Entry(Script_Perform);
    e[32] = Entry(Code_Function_Find);
    // 33-35: the HTTP requests, registered by the HTTP built-ins (their time-out).
    // 36-38: the asynchronous sprite loads, registered by the sprite module.
    e[39] = Entry(Timing_Time);
    e[40] = Entry(Timing_Sleep);
    e[41] = Entry(ExtMutexCreate);
    e[42] = Entry(ExtMutexDelete);
    e[43] = Entry(ExtMutexLock);
    e[44] = Entry(ExtMutexUnlock);
    e[45] = Entry(CreateAsynEventWithDSMap);
    e[46] = Entry(CreateAsynEventWithDSMapAndBuffer);
    e[47] = Entry(ExtCreateDsMap);
    e[48] = Entry(ExtDsMapAddNumber);
    e[49] = Entry(ExtDsMapAddText);
    // 50, 53, 56-60, 66: registered by the data-structure built-ins.
    e[51] = Entry(ExtBufferGetContent);
    e[52] = Entry(ExtBufferWriteContent);
    // This slot and the next hold addresses of variables, not functions, so a library reads the
    // current value through the pointer.
    e[54] = &g_LiveConnection;
    e[55] = &g_HTTP_ID;
    e[61] = Entry(static_cast<bool (*)(const char*)>(LoadSave::BundleFileExists));
    e[62] = Entry(ExtGetBundleFileName);
    e[63] = Entry(LoadSave::SaveFileExistsForExtension);
    e[64] = Entry(ExtGetSaveFileName);
    e[65] = Entry(ExtBase64Encode);
    e[67] = Entry(ExtAddDirectoryToLoadWhitelist);
    e[68] = Entry(ExtAddFileToLoadWhitelist);
    e[69] = Entry(ExtAddDirectoryToSaveWhitelist);
    e[70] = Entry(ExtAddFileToSaveWhitelist);
    e[71] = Entry(static_cast<const char* (*)(const RValue*)>(KindName));
    e[72] = Entry(ExtDsMapAddBool);
    e[73] = Entry(ExtDsMapAddRValue);
    e[74] = Entry(ExtDsMapDestroy);
    e[75] = Entry(ExtStructCreate);
    e[76] = Entry(ExtStructAddBool);
    e[77] = Entry(ExtStructAddDouble);
    e[78] = Entry(ExtStructAddInt);
    e[79] = Entry(ExtStructAddRValue);
    e[80] = Entry(ExtStructAddString);
    e[81] = Entry(ExtIsDirectoryInLoadWhitelist);
    e[82] = Entry(ExtIsFileInSaveWhitelist);
    e[83] = Entry(ExtAddToLoadWhitelist);
    e[84] = Entry(static_cast<bool (*)(const char*)>(DirectoryExists));
    e[85] = Entry(static_cast<IBuffer* (*)(int)>(GetIBuffer));
    e[86] = Entry(ExtBufferGetPosition);
    e[87] = Entry(ExtBufferGetData);
    e[88] = Entry(SavePrePend);
    e[89] = Entry(ExtStructAddInt32);
    e[90] = Entry(ExtStructAddInt64);
    e[91] = Entry(ExtStructGetMember);
    e[92] = Entry(ExtStructGetKeys);
    e[93] = Entry(ExtGetStructArgument);
    e[94] = Entry(extOptGetRValue);
    e[95] = Entry(extOptGetString);
    e[96] = Entry(extOptGetReal);
    e[97] = Entry(ExtIsRunningFromIDE);
    // 98: the array length, registered by the built-ins that hold it.
    e[99] = Entry(extGetVersion);
    // Has to follow the assignments above, or they would overwrite the registered entries. A null
    // registration leaves the slot as it is.
    for (int i = 0; i < kRunnerInterfaceEntries; ++i)
        if (g_registeredEntries[i]) e[i] = g_registeredEntries[i];
}

// Only stores the pointer and ignores a slot outside 0 to 99; tables already filled keep their old
// entry.
void Extension_SetRunnerEntry(int slot, void* entry) {
    if (slot >= 0 && slot < kRunnerInterfaceEntries) g_registeredEntries[slot] = entry;
}
