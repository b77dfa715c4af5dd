// The roots of running code: the conservative scan of the script thread's
// stack, registers and registered blocks of values, and the test of a word
// against the live objects.
#include "runtime/core/gc/GCRunningRoots.h"

#include <pthread.h>

#include <csetjmp>
#include <mutex>
#include <new>
#include <unordered_map>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/ScriptStackMark.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"

namespace {

// No object or record lies in the first page of the address space: smaller
// words are counts, flags and small numbers, looked at no further.
constexpr uintptr_t kLowestAddress = 4096;

// ---- the address index of object memory outside the pools ----------------------

enum class IndexedKind : uint8_t { Object, ArrayRecord };

struct AddressIndex {
    std::mutex lock;
    std::unordered_map<uintptr_t, IndexedKind> entries;
};

// What a scan asks of every word before the index itself: constant-
// initialised and read without the lock (or the index's own guard), as a
// stack scan asks it of every word it reads. Every field only ever widens.
struct IndexSummary {
    // Lowest and highest indexed address.
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
    // Whether any indexed address lies inside the pools' blocks (an object
    // inside a larger pooled block); until one does, a word that points into
    // a pool block is never an indexed address.
    bool anyInPools = false;
    // One bit for every address ever indexed, by a hash of the address: a
    // clear bit means "not indexed". Bits are never cleared (an address that
    // left the index costs a look-up under the lock, as before).
    static constexpr uint32_t kFilterBits = 1u << 16;
    uint64_t filter[kFilterBits / 64] = {};

    static uint32_t FilterBit(uintptr_t a) { return uint32_t((a >> 4) * 0x9E3779B97F4A7C15ull >> 48); }
    bool InRange(uintptr_t a) const {
        return a >= __atomic_load_n(&lowest, __ATOMIC_RELAXED) && a <= __atomic_load_n(&highest, __ATOMIC_RELAXED);
    }
    // False when `a` is surely not indexed.
    bool MayHold(uintptr_t a) const {
        if (!InRange(a)) return false;
        const uint32_t bit = FilterBit(a);
        return (__atomic_load_n(&filter[bit >> 6], __ATOMIC_RELAXED) >> (bit & 63)) & 1u;
    }
    bool AnyInPools() const { return __atomic_load_n(&anyInPools, __ATOMIC_RELAXED); }
};
constinit IndexSummary s_indexSummary;

// Made once and never destroyed: objects are still destroyed while the
// program's static storage is torn down.
AddressIndex& Index() {
    static AddressIndex* index = new AddressIndex();
    return *index;
}

// True when `memory` is the start of a block of the pools, which GC_ObjectAt
// finds by the block's alignment without an index entry.
bool IsPoolBlockStart(const void* memory, size_t least) {
    const size_t size = bucketSize(memory);
    return size >= least && (reinterpret_cast<uintptr_t>(memory) & (size - 1)) == 0;
}

void AddToIndex(const void* memory, IndexedKind kind) {
    AddressIndex& index = Index();
    const uintptr_t a = reinterpret_cast<uintptr_t>(memory);
    const bool inPools = bucketSize(memory) != 0;
    std::lock_guard<std::mutex> guard(index.lock);
    index.entries[a] = kind;
    IndexSummary& summary = s_indexSummary;
    if (inPools) __atomic_store_n(&summary.anyInPools, true, __ATOMIC_RELAXED);
    const uint32_t bit = IndexSummary::FilterBit(a);
    __atomic_fetch_or(&summary.filter[bit >> 6], uint64_t(1) << (bit & 63), __ATOMIC_RELAXED);
    if (a < summary.lowest) __atomic_store_n(&summary.lowest, a, __ATOMIC_RELAXED);
    if (a > summary.highest) __atomic_store_n(&summary.highest, a, __ATOMIC_RELAXED);
}

// The kind of an indexed address; false when `a` is not indexed.
inline bool FindInIndex(uintptr_t a, IndexedKind* kind) {
    if (!s_indexSummary.MayHold(a)) return false;
    AddressIndex& index = Index();
    std::lock_guard<std::mutex> guard(index.lock);
    const auto it = index.entries.find(a);
    if (it == index.entries.end()) return false;
    *kind = it->second;
    return true;
}

// ---- liveness --------------------------------------------------------------------

// `obj` is readable memory; true when it is a registered (live) object.
// The memory may hold anything (a word of the stack points into a free pool
// block), so the type check of a member read would flag what this function
// is here to rule out.
__attribute__((no_sanitize("vptr"))) inline bool IsRegistered(const ZVObjectBase* obj) {
    const int32_t slot = obj->m_slot;
    return slot >= 0 && slot < g_slotObjects.m_capacity && g_slotObjects.m_pObjects[slot] == obj;
}

// True when `obj` may be read as an object: a pool block of an object's
// size at least, or indexed object memory.
bool IsReadableObject(const ZVObjectBase* obj) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(obj);
    if (a < kLowestAddress) return false;
    if (const size_t size = bucketSize(obj)) {
        if (size >= sizeof(ZVObjectBase) && (a & (size - 1)) == 0) return true;
        if (!s_indexSummary.AnyInPools()) return false;
    }
    IndexedKind kind;
    return FindInIndex(a, &kind) && kind == IndexedKind::Object;
}

// `record` is readable memory; the live holder whose record it is, or null.
ZVObjectBase* HolderOf(const RefDynamicArrayOfRValue* record) {
    GCArrayThing* holder = record->m_holder;
    if (!IsReadableObject(holder) || !IsRegistered(holder)) return nullptr;
    if (holder->m_kind != OBJECT_KIND_ARRAY || holder->m_pArray != record) return nullptr;
    return holder;
}

// ---- registered blocks of values ---------------------------------------------------

// In front of every block of GC_AllocNativeValues; 32 bytes, so the values
// after it keep the 16-byte alignment of the allocation.
struct NativeBlock {
    NativeBlock* prev;
    NativeBlock* next;
    size_t bytes;
    size_t unused;
};
static_assert(sizeof(NativeBlock) == 32, "the header keeps the values' alignment");

std::mutex s_blocksLock;
NativeBlock* s_blocks = nullptr;

// ---- the scan ---------------------------------------------------------------------

// The high end of the calling thread's stack (the main thread's, as only it
// steps the collector).
uintptr_t StackBase() {
    static uintptr_t base = [] {
        pthread_attr_t attr;
        uintptr_t top = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &address, &size) == 0) top = reinterpret_cast<uintptr_t>(address) + size;
            pthread_attr_destroy(&attr);
        }
        return top;
    }();
    return base;
}

// The mark set by GC_RunBelowStackMark (0: none) and the thread that set it.
// Written and read by that thread only, except that another thread may read
// the pair to learn that the mark is not its own.
uintptr_t s_stackMark = 0;
pthread_t s_stackMarkThread{};

// The high end of the stack scan from `here`: the mark when it is this
// thread's and lies above `here` and not above the base, else the base.
uintptr_t ScanTop(uintptr_t here) {
    const uintptr_t base = StackBase();
    const uintptr_t mark = s_stackMark;
    if (mark != 0 && mark > here && mark <= base && pthread_equal(s_stackMarkThread, pthread_self())) return mark;
    return base;
}

// GC_ObjectAt, in line for the scans: most words are turned away by the
// first tests (small numbers, pool memory that holds no object, addresses
// outside the index's range).
inline ZVObjectBase* ObjectAtWord(uintptr_t word) {
    if (word < kLowestAddress) return nullptr;
    const void* p = reinterpret_cast<const void*>(word);
    if (const size_t size = bucketSize(p)) {
        const uintptr_t block = word & ~uintptr_t(size - 1);
        // A word in a page's slack before its first block masks to an
        // address outside the page: nothing to read there.
        if (bucketSize(reinterpret_cast<const void*>(block)) == size) {
            if (size >= sizeof(ZVObjectBase)) {
                const auto* obj = reinterpret_cast<const ZVObjectBase*>(block);
                if (IsRegistered(obj)) return const_cast<ZVObjectBase*>(obj);
            }
            if (size >= sizeof(RefDynamicArrayOfRValue))
                if (ZVObjectBase* holder = HolderOf(reinterpret_cast<const RefDynamicArrayOfRValue*>(block)))
                    return holder;
        }
        if (!s_indexSummary.AnyInPools()) return nullptr;
    }
    IndexedKind kind;
    if (!FindInIndex(word, &kind)) return nullptr;
    if (kind == IndexedKind::Object) {
        const auto* obj = reinterpret_cast<const ZVObjectBase*>(word);
        return IsRegistered(obj) ? const_cast<ZVObjectBase*>(obj) : nullptr;
    }
    return HolderOf(reinterpret_cast<const RefDynamicArrayOfRValue*>(word));
}

// Reads every aligned word of [from, to). Stack memory between the frames'
// variables may be poisoned by the address sanitizer: the words are only
// read as numbers.
// Words outside the pools' range (with no pool page elsewhere) and outside
// what the index may hold are turned away in line: return addresses,
// pointers into the stack itself and numbers, most of a stack.
__attribute__((noinline, no_sanitize("address"))) void ScanWords(const uintptr_t* from, const uintptr_t* to,
                                                                 GCRootVisitor visit) {
    uintptr_t poolsFirst;
    size_t poolsBytes;
    bool pagesOutside;
    bucketPoolRange(&poolsFirst, &poolsBytes, &pagesOutside);
    for (const uintptr_t* p = from; p < to; ++p) {
        const uintptr_t word = *p;
        if (word < kLowestAddress) continue;
        if (word - poolsFirst >= poolsBytes && !pagesOutside && !s_indexSummary.MayHold(word)) continue;
        if (ZVObjectBase* obj = ObjectAtWord(word)) visit(obj);
    }
}

// Scans from its own frame to the script stack's mark, or to the stack's base
// where there is none (ScriptStackMark.h): the frames of every caller up to
// the code that entered the scripts, with the registers the callers spilled.
__attribute__((noinline)) void ScanStackFromHere(GCRootVisitor visit) {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    here &= ~uintptr_t(sizeof(uintptr_t) - 1);
    const uintptr_t top = ScanTop(here);
    if (top > here) ScanWords(reinterpret_cast<const uintptr_t*>(here), reinterpret_cast<const uintptr_t*>(top), visit);
}

// Restores the mark found on entry however the body ends.
class StackMarkScope {
public:
    explicit StackMarkScope(uintptr_t mark) : m_outer(s_stackMark), m_outerThread(s_stackMarkThread) {
        // An outer mark of this thread stays: it lies higher and covers this one.
        if (m_outer != 0 && pthread_equal(m_outerThread, pthread_self())) return;
        s_stackMarkThread = pthread_self();
        s_stackMark = mark;
    }
    ~StackMarkScope() {
        s_stackMark = m_outer;
        s_stackMarkThread = m_outerThread;
    }
    StackMarkScope(const StackMarkScope&) = delete;
    StackMarkScope& operator=(const StackMarkScope&) = delete;

private:
    uintptr_t m_outer;
    pthread_t m_outerThread;
};

// The callee-saved registers of every frame below go to this frame's
// stack (and a copy of them into `registers`), so that a reference the
// compiled code keeps only in a register is scanned too.
__attribute__((noinline)) void SpillRegistersAndScan(GCRootVisitor visit) {
    __builtin_unwind_init();
    jmp_buf registers;
    setjmp(registers);
    ScanStackFromHere(visit);
    // Keeps the spilled registers live until the scan is over.
    asm volatile("" : : "r"(&registers) : "memory");
}

}  // namespace

ZVObjectBase* GC_ObjectAt(uintptr_t word) { return ObjectAtWord(word); }

// Not in line, so that the body's frames lie below this one's, whose anchor
// gives the mark: one word past it, so the anchor's own word is scanned.
__attribute__((noinline)) int GC_RunBelowStackMark(GCMarkedBody body, void* context) {
    volatile uintptr_t anchor = 0;
    const uintptr_t mark =
        (reinterpret_cast<uintptr_t>(&anchor) & ~uintptr_t(sizeof(uintptr_t) - 1)) + sizeof(uintptr_t);
    const StackMarkScope scope(mark);
    const int result = body(context);
    // Keeps this frame (and so the mark) in place until the body has returned.
    anchor = static_cast<uintptr_t>(result);
    return result;
}

uintptr_t GC_ScriptStackMark() { return pthread_equal(s_stackMarkThread, pthread_self()) ? s_stackMark : 0; }

__attribute__((noinline)) size_t GC_ScriptStackWordsToScan() {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    here &= ~uintptr_t(sizeof(uintptr_t) - 1);
    const uintptr_t top = ScanTop(here);
    return top > here ? (top - here) / sizeof(uintptr_t) : 0;
}

void GC_VisitRunningCodeRoots(GCRootVisitor visit) {
    SpillRegistersAndScan(visit);
    {
        std::lock_guard<std::mutex> guard(s_blocksLock);
        for (const NativeBlock* b = s_blocks; b; b = b->next) {
            const auto* words = reinterpret_cast<const uintptr_t*>(b + 1);
            ScanWords(words, words + b->bytes / sizeof(uintptr_t), visit);
        }
    }
    for (int32_t i = 0; i < g_ContextStackTop; ++i)
        if (ZVObjectBase* obj = GC_ObjectAt(reinterpret_cast<uintptr_t>(g_ContextStack[i]))) visit(obj);
}

void* GC_AllocNativeValues(size_t bytes) {
    auto* b = static_cast<NativeBlock*>(::operator new(sizeof(NativeBlock) + bytes));
    b->prev = nullptr;
    b->bytes = bytes;
    b->unused = 0;
    std::lock_guard<std::mutex> guard(s_blocksLock);
    b->next = s_blocks;
    if (s_blocks) s_blocks->prev = b;
    s_blocks = b;
    return b + 1;
}

void GC_FreeNativeValues(void* block) {
    if (!block) return;
    NativeBlock* b = static_cast<NativeBlock*>(block) - 1;
    {
        std::lock_guard<std::mutex> guard(s_blocksLock);
        if (b->prev)
            b->prev->next = b->next;
        else
            s_blocks = b->next;
        if (b->next) b->next->prev = b->prev;
    }
    ::operator delete(b);
}

void GC_IndexObjectMemory(const void* memory) {
    if (!memory || IsPoolBlockStart(memory, sizeof(ZVObjectBase))) return;
    AddToIndex(memory, IndexedKind::Object);
}

void GC_IndexArrayRecord(const void* record) {
    if (!record || IsPoolBlockStart(record, sizeof(RefDynamicArrayOfRValue))) return;
    AddToIndex(record, IndexedKind::ArrayRecord);
}

void GC_UnindexObjectMemory(const void* memory) {
    if (!memory) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(memory);
    if (!s_indexSummary.MayHold(a)) return;
    AddressIndex& index = Index();
    std::lock_guard<std::mutex> guard(index.lock);
    index.entries.erase(a);
}
