/*
 * Gives native callers plain C functions for maps, lists and buffers. Most container calls pack
 * their arguments into an RValue array and run the matching script built-in through CallBuiltin,
 * which frees the arguments and turns the result into a plain int. The list readers run the find
 * built-in for its handle test and then take the element from the list table themselves. The
 * buffer functions go straight to the buffer object. DsNativeInterface_Link puts some of these
 * functions, and a few direct ones, into the runner table by slot number.
 */
#include "runtime/builtins/data/DsNativeInterface.h"

#include <initializer_list>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/native/ExtensionPackages.h"

namespace {

using madevalue::Number;
using madevalue::Text;

// Calls a built-in with the arguments (released afterwards); its result's
// slot or number, or -1 when it gives none.
int CallBuiltin(BuiltinFn fn, std::vector<RValue> args) {
    RValue result{};
    result.kind = KIND_UNDEFINED;
    // The destructor frees arguments and result on every way out, also when an exception unwinds
    // through the call. The results are read below before it runs.
    struct Release {
        std::vector<RValue>& args;
        RValue& result;
        ~Release() {
            for (RValue& a : args) FREE_RValue(&a);
            FREE_RValue(&result);
        }
    } release{args, result};
    fn(result, nullptr, nullptr, int(args.size()), args.data());
    // A reference keeps its kind tag in the high 32 bits and the slot in the low 32, so the cast
    // drops the tag: 0x0000000100000007 gives 7, and a low half of 0xFFFFFFFF gives -1.
    if (KIND_OF(&result) == KIND_REF) return int32_t(uint32_t(result.v64));
    if (KIND_OF(&result) == KIND_NUMBER) return int(result.val);
    return -1;
}

// Takes over value: CallBuiltin frees it with the key, so a caller must neither free nor reuse it
// afterwards.
void MapAdd(int map, const char* key, RValue value) { CallBuiltin(F_DsMapAdd, {Number(map), Text(key), value}); }

void ListAppend(int list, RValue value) { CallBuiltin(F_DsListAdd, {Number(list), value}); }

}  // namespace

int dsMapCreate() { return CallBuiltin(F_DsMapCreate, {}); }
void dsMapClear(int map) { CallBuiltin(F_DsMapClear, {Number(map)}); }
void dsMapAddInt(int map, const char* key, int value) { MapAdd(map, key, Number(value)); }
void dsMapAddDouble(int map, const char* key, double value) { MapAdd(map, key, Number(value)); }

void dsMapAddInt64(int map, const char* key, int64_t value) {
    RValue v{};
    v.kind = KIND_INT64;
    v.v64 = value;
    MapAdd(map, key, v);
}

void dsMapAddString(int map, const char* key, const char* value) { MapAdd(map, key, Text(value)); }

void dsMapAddPtr(int map, const char* key, void* value) {
    RValue v{};
    v.kind = KIND_PTR;
    v.ptr = value;
    MapAdd(map, key, v);
}

void dsMapAddList(int map, const char* key, int list) {
    CallBuiltin(F_DsMapAddList, {Number(map), Text(key), Number(list)});
}

void dsMapAddRValue(int map, const char* key, RValue* value) {
    // CallBuiltin frees what it is given, so it gets a copy and the caller's value stays the
    // caller's. A null pointer adds undefined under the key.
    RValue copy{};
    copy.kind = KIND_UNDEFINED;
    if (value) COPY_RValue(&copy, value);
    MapAdd(map, key, copy);
}

int dsListCreate() { return CallBuiltin(F_DsListCreate, {}); }
void dsListClear(int list) { CallBuiltin(F_DsListClear, {Number(list)}); }
void dsListAddInt(int list, int value) { ListAppend(list, Number(value)); }

void dsListAddInt64(int list, int64_t value) {
    RValue v{};
    v.kind = KIND_INT64;
    v.v64 = value;
    ListAppend(list, v);
}

void dsListAddDouble(int list, double value) { ListAppend(list, Number(value)); }
void dsListAddString(int list, const char* text) { ListAppend(list, Text(text)); }

void dsListAddMap(int list, int map) {
    // Held across both calls so that Size() - 1 still names the element just appended: a list of 3
    // grows to 4 and position 3 is marked.
    DS_AutoMutex lock;
    ListAppend(list, Number(map));
    if (CDS_List* l = thelists.Get(list)) CallBuiltin(F_DsListMarkAsMap, {Number(list), Number(l->Size() - 1)});
}

const char* dsListGetValueString(int list, int position) {
    // The built-in tests the handle; the text handed back is the element's own.
    CallBuiltin(F_DsListFindValue, {Number(list), Number(position)});
    // The built-in's own result is already freed here, so the text has to come from the element in
    // the table.
    CDS_List* l = thelists.Get(list);
    const RValue* e = l ? l->GetValue(position) : nullptr;
    return e && KIND_OF(e) == KIND_STRING ? RValueStringText(e) : nullptr;
}

double dsListGetValueDouble(int list, int position) {
    CallBuiltin(F_DsListFindValue, {Number(list), Number(position)});
    CDS_List* l = thelists.Get(list);
    const RValue* e = l ? l->GetValue(position) : nullptr;
    // Nothing is converted: an element of another kind, KIND_INT64 included, reads as 0.
    return e && KIND_OF(e) == KIND_NUMBER ? e->val : 0;
}

int dsListGetSize(int list) {
    CDS_List* l = thelists.Get(list);
    if (!l) {
        ZVError("Data structure with index does not exist.");
        return 0;
    }
    return l->Size();
}

// The pointer argument is ignored; just the existence and the size are reported, and size may be
// null.
bool bufferGetContents(int buffer, void*, int* size) {
    IBuffer* b = GetIBuffer(buffer);
    if (!b) return false;
    if (size) *size = b->Size();
    return true;
}

bool bufferResize(int buffer, int size) {
    IBuffer* b = GetIBuffer(buffer);
    if (!b || b->Kind() != eBuffer_Format_Grow) return false;
    b->Resize(size);
    return b->Size() == size;
}

namespace {

// Slot 50's entry: the 64-bit add with its flag set.
bool DsMapAddInt64Entry(int map, const char* key, long long value) {
    // Supplies the fourth argument of the long long overload, so that the table entry itself takes
    // three.
    return F_DsMapAdd_Internal(map, key, value, true);
}

template <typename F>
void* Entry(F f) {
    // The signature is lost in the void pointer, so whoever calls the entry must cast it back to
    // exactly the type it had.
    return reinterpret_cast<void*>(f);
}

}  // namespace

void DsNativeInterface_Link() {
    Extension_SetRunnerEntry(47, Entry(static_cast<int (*)(int, ...)>(CreateDsMap)));
    // F_DsMapAdd_Internal is overloaded, and the cast picks the version whose address is taken.
    // The slot number is the contract with extensions: moving an entry hands them a different
    // function.
    Extension_SetRunnerEntry(48, Entry(static_cast<bool (*)(int, const char*, double)>(F_DsMapAdd_Internal)));
    Extension_SetRunnerEntry(49, Entry(static_cast<bool (*)(int, const char*, const char*)>(F_DsMapAdd_Internal)));
    Extension_SetRunnerEntry(50, Entry(DsMapAddInt64Entry));
    Extension_SetRunnerEntry(53, Entry(CreateBuffer));
    Extension_SetRunnerEntry(56, Entry(dsListCreate));
    Extension_SetRunnerEntry(57, Entry(dsMapAddList));
    Extension_SetRunnerEntry(58, Entry(dsListAddMap));
    Extension_SetRunnerEntry(59, Entry(dsMapClear));
    Extension_SetRunnerEntry(60, Entry(dsListClear));
    Extension_SetRunnerEntry(66, Entry(dsListAddInt64));
}
