// The vector shape cache: groups per shape and colour key, entries per
// anti-aliasing scale, and the global use list with its budget.
#include "runtime/sprites/VectorCache.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/core/support/FrameClock.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/VectorShapes.h"

// Each cached buffer sits in two structures at once: a group, reached through its shape's map by
// colour key, and one global list ordered from the latest used to the longest unused. A draw looks
// up or makes a group, searches it for an entry of a close enough scale, and on a miss adds the
// new entry to both. Room is made from the tail of the list, and an entry leaves its group before
// it is deleted. The globals below are shared by all shapes, and the byte and entry counts must
// follow each link and unlink.
VectorShapeCacheEntry* g_VectorShapeLRUHead = nullptr;
VectorShapeCacheEntry* g_VectorShapeLRUTail = nullptr;
int32_t g_VectorShapeLRUNumEntries = 0;
int32_t g_VectorShapeLRUCurrSize = 0;
// High-water mark of the size; it starts afresh when the limit changes or after an over-limit
// prune.
int32_t g_VectorShapeLRUMaxSize = 0;
// Bytes that pruning may still free. It goes negative when a frame frees more than its share, and
// later frames pay that back.
int32_t g_VectorShapeLRUPruneAmountError = 0;
// In bytes, 32 MiB; the draw code bypasses the cache when this is not above 0.
int32_t g_VectorShapeLRUSizeLimit = 33554432;
float g_VectorShapeLRUPruneFraction = 0.01f;
int64_t g_VectorShapeLRUPruneAge = 1800;

namespace {

// Hashes what the pointer refers to, so a key built on the stack finds a group stored under its
// own address.
struct KeyHash {
    size_t operator()(const VectorShapeCacheGroupKey* k) const { return CHashMapCalculateHash(k); }
};
struct KeyEqual {
    // Keys of the other texture-coordinates flag never match: their hash differs.
    bool operator()(const VectorShapeCacheGroupKey* a, const VectorShapeCacheGroupKey* b) const {
        return CHashMapCompareKeys(a, b) && a->hash == b->hash;
    }
};

uint64_t Rotl64(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

// An entry leaves its group; the group goes when it is empty and not kept.
void DetachFromGroup(VectorShapeCacheEntry* e, VectorShapeCacheGroup* keep);

}  // namespace

// The map's key is the group itself seen as its base type, so key and group share one lifetime.
struct VectorShapeCacheMap {
    std::unordered_map<const VectorShapeCacheGroupKey*, VectorShapeCacheGroup*, KeyHash, KeyEqual> groups;
};

namespace {

void DetachFromGroup(VectorShapeCacheEntry* e, VectorShapeCacheGroup* keep) {
    VectorShapeCacheGroup* g = e->group;
    if (!g) return;
    g->RemoveEntry(e);
    if (g->numEntries == 0 && g != keep && g->shape) {
        // Erasing looks the key up through the group's own memory, so it has to come before the
        // delete.
        if (g->shape->cache) g->shape->cache->groups.erase(g);
        delete g;
    }
}

}  // namespace

// The casts keep the low 16 bits, so a negative addend is stored wrapped: -1 becomes 65535 and
// still differs from 1.
VectorShapeCacheGroupKey::VectorShapeCacheGroupKey(bool tc, const int32_t* mul, const int32_t* add)
    : texcoords(tc ? 1 : 0),
      mR(uint16_t(mul[0])),
      mG(uint16_t(mul[1])),
      mB(uint16_t(mul[2])),
      mA(uint16_t(mul[3])),
      aR(uint16_t(add[0])),
      aG(uint16_t(add[1])),
      aB(uint16_t(add[2])),
      aA(uint16_t(add[3])) {
    const uint64_t p = uint64_t(mR) << 48 | uint64_t(mG) << 32 | uint64_t(mB) << 16 | uint64_t(mA);
    const uint64_t q = uint64_t(aR) << 48 | uint64_t(aG) << 32 | uint64_t(aB) << 16 | uint64_t(aA);
    // The rotation keeps equal multipliers and addends from cancelling: without it p ^ q would be
    // 0 whenever the two match.
    hash = uint64_t(texcoords) ^ p ^ Rotl64(q, 8);
}

uint32_t CHashMapCalculateHash(const VectorShapeCacheGroupKey* key) {
    return key ? uint32_t(key->hash) + uint32_t(key->hash >> 32) : 0;
}

bool CHashMapCompareKeys(const VectorShapeCacheGroupKey* a, const VectorShapeCacheGroupKey* b) {
    return a && b && a->mR == b->mR && a->mG == b->mG && a->mB == b->mB && a->mA == b->mA && a->aR == b->aR &&
           a->aG == b->aG && a->aB == b->aB && a->aA == b->aA;
}

VectorShapeCacheGroup::VectorShapeCacheGroup(Vector_Shape* s, const VectorShapeCacheGroupKey& key)
    : VectorShapeCacheGroupKey(key), shape(s) {}

// With a tolerance of 1.25, an entry built at scale 1 serves requests from 0.8 to 1.25. An entry
// of scale 0 matches only a request for 0, which keeps buffers with and without fringes apart.
VectorShapeCacheEntry* VectorShapeCacheGroup::FindMatchingEntry(float scale, float tolerance, bool moveToFront) {
    for (VectorShapeCacheEntry* e = entries; e; e = e->next) {
        if (scale < e->scale / tolerance || scale > e->scale * tolerance || !e->vb || !e->vb->IsValid()) continue;
        if (moveToFront && e != entries) {
            // Removing and adding again leaves the count unchanged; the loop ends right after, so
            // the changed links are not followed.
            RemoveEntry(e);
            AddEntry(e);
        }
        return e;
    }
    return nullptr;
}

void VectorShapeCacheGroup::AddEntry(VectorShapeCacheEntry* e) {
    e->group = this;
    e->prev = nullptr;
    e->next = entries;
    if (entries) entries->prev = e;
    entries = e;
    ++numEntries;
}

// Refuses an entry of another group. The entry's group pointer is left set, which is why
// SetVectorShapeLRUSize clears it afterwards.
bool VectorShapeCacheGroup::RemoveEntry(VectorShapeCacheEntry* e) {
    if (!e || e->group != this) return false;
    if (e->prev)
        e->prev->next = e->next;
    else
        entries = e->next;
    if (e->next) e->next->prev = e->prev;
    e->next = e->prev = nullptr;
    --numEntries;
    return true;
}

void VectorShapeCacheGroup::RemoveAllEntries() {
    for (VectorShapeCacheEntry* e = entries; e;) {
        VectorShapeCacheEntry* next = e->next;
        e->group = nullptr;
        e->next = e->prev = nullptr;
        e = next;
    }
    entries = nullptr;
    numEntries = 0;
}

// The entries outlive the shape's cache: with a null group they can no longer be found, but stay
// on the use list, counted, until room is made or the cache is reset.
void Vector_Shape::FreeCache() {
    if (!cache) return;
    for (auto& [key, group] : cache->groups) {
        group->RemoveAllEntries();
        delete group;
    }
    delete cache;
    cache = nullptr;
}

// Touches the group side alone; the entry stays on the use list with its bytes still counted.
bool Vector_Shape::RemoveCacheEntry(VectorShapeCacheEntry* entry, bool deleteEmptyGroup) {
    if (!entry || !entry->group || entry->group->shape != this) return false;
    VectorShapeCacheGroup* g = entry->group;
    g->RemoveEntry(entry);
    if (deleteEmptyGroup && g->numEntries == 0) {
        if (cache) cache->groups.erase(g);
        delete g;
        entry->group = nullptr;
    }
    return true;
}

VectorShapeCacheGroup* VectorShapeCache_Find(Vector_Shape* shape, const VectorShapeCacheGroupKey& key) {
    if (!shape || !shape->cache) return nullptr;
    auto it = shape->cache->groups.find(&key);
    return it == shape->cache->groups.end() ? nullptr : it->second;
}

VectorShapeCacheGroup* VectorShapeCache_FindOrAdd(Vector_Shape* shape, const VectorShapeCacheGroupKey& key) {
    if (!shape) return nullptr;
    if (!shape->cache) {
        shape->cache = new VectorShapeCacheMap();
        shape->cache->groups.reserve(8);
    }
    if (VectorShapeCacheGroup* g = VectorShapeCache_Find(shape, key)) return g;
    // The group copies the key and is inserted under its own address, so the caller's key may be a
    // temporary.
    auto* g = new VectorShapeCacheGroup(shape, key);
    shape->cache->groups.emplace(g, g);
    return g;
}

int VectorShapeCache_GroupCount(const Vector_Shape* shape) {
    return shape && shape->cache ? int(shape->cache->groups.size()) : 0;
}

void AddVectorShapeToLRU(VectorShapeCacheEntry* e) {
    e->older = g_VectorShapeLRUHead;
    e->newer = nullptr;
    if (g_VectorShapeLRUHead) g_VectorShapeLRUHead->newer = e;
    g_VectorShapeLRUHead = e;
    if (!g_VectorShapeLRUTail) g_VectorShapeLRUTail = e;
    // The same sum is subtracted on removal, so dataSize must be set before this call and stay
    // fixed while the entry is listed. 300 vertices of 16 bytes count as 4800 + 72 = 4872.
    g_VectorShapeLRUCurrSize += e->dataSize + kVectorShapeCacheEntryBytes;
    g_VectorShapeLRUMaxSize = std::max(g_VectorShapeLRUMaxSize, g_VectorShapeLRUCurrSize);
    ++g_VectorShapeLRUNumEntries;
}

void MoveVectorShapeToFrontOfLRU(VectorShapeCacheEntry* e) {
    if (e == g_VectorShapeLRUHead) return;
    // Unlink (it has a newer neighbour, not being the head).
    e->newer->older = e->older;
    if (e->older)
        e->older->newer = e->newer;
    else
        g_VectorShapeLRUTail = e->newer;
    e->older = g_VectorShapeLRUHead;
    e->newer = nullptr;
    g_VectorShapeLRUHead->newer = e;
    g_VectorShapeLRUHead = e;
}

void RemoveVectorShapeFromLRU(VectorShapeCacheEntry* e) {
    if (e->newer)
        e->newer->older = e->older;
    else
        g_VectorShapeLRUHead = e->older;
    if (e->older)
        e->older->newer = e->newer;
    else
        g_VectorShapeLRUTail = e->newer;
    e->older = e->newer = nullptr;
    g_VectorShapeLRUCurrSize -= e->dataSize + kVectorShapeCacheEntryBytes;
    --g_VectorShapeLRUNumEntries;
}

// Does no unlinking: the entry must already be out of its group and the use list.
void FreeVectorShapeCacheEntry(VectorShapeCacheEntry* e) {
    if (!e) return;
    delete e->vb;
    delete e;
}

bool HasVectorShapeLRUEnoughSpace(int bytes) {
    return int64_t(g_VectorShapeLRUCurrSize) + bytes <= g_VectorShapeLRUSizeLimit;
}

bool FreeSpaceFromVectorShapeLRU(int bytes, VectorShapeCacheGroup* keep, bool ageLimited, int64_t latestFrame,
                                 int mostEntries) {
    if (bytes < 0) bytes = g_VectorShapeLRUSizeLimit;
    // The overshoot in bytes. With a limit of 1000, 900 in use and 300 asked for, 200 must go.
    const int64_t need = int64_t(bytes) + g_VectorShapeLRUCurrSize - g_VectorShapeLRUSizeLimit;
    if (need < 1) return true;
    int64_t cutoff = g_GlobalGameFrame - 3;
    if (latestFrame >= 0 && latestFrame < cutoff) cutoff = latestFrame;
    if (mostEntries < 0) mostEntries = g_VectorShapeLRUNumEntries;
    int64_t freed = 0;
    for (int walked = 0; walked < mostEntries && g_VectorShapeLRUTail && freed < need; ++walked) {
        VectorShapeCacheEntry* e = g_VectorShapeLRUTail;
        // The list is ordered by last use, so everything beyond this entry is at least as new and
        // the walk can stop.
        if (ageLimited && e->lastUsedFrame > cutoff) break;
        // `keep` protects a group the caller is about to add to, even if this empties it.
        if (e->group && e->group->shape) DetachFromGroup(e, keep);
        g_VectorShapeLRUTail = e->newer;
        if (g_VectorShapeLRUTail) g_VectorShapeLRUTail->older = nullptr;
        freed += e->dataSize + kVectorShapeCacheEntryBytes;
        --g_VectorShapeLRUNumEntries;
        FreeVectorShapeCacheEntry(e);
    }
    if (!g_VectorShapeLRUTail) g_VectorShapeLRUHead = nullptr;
    // The total is corrected once, after the walk, since `need` was worked out from the size at
    // the start.
    g_VectorShapeLRUCurrSize -= int32_t(freed);
    return freed >= need;
}

void SetVectorShapeLRUSize(int n) {
    if (n != g_VectorShapeLRUSizeLimit) g_VectorShapeLRUMaxSize = 0;
    if (n >= g_VectorShapeLRUSizeLimit) {
        g_VectorShapeLRUSizeLimit = n;
        return;
    }
    n = std::max(n, 0);
    if (n < g_VectorShapeLRUCurrSize) {
        // Measured against the old limit, which is still in force, this makes the call need
        // exactly current size minus n. Going from 1000 to 500 with 800 in use: 500 + 800 - 1000 =
        // 300.
        const int excess = g_VectorShapeLRUSizeLimit - n;
        if (!FreeSpaceFromVectorShapeLRU(excess, nullptr, true, -1, -1) && g_VectorShapeLRUTail) {
            // What is too new to free is made unreachable, so no draw adds to
            // it; freeing and pruning take it once it is old enough.
            const int64_t target = int64_t(g_VectorShapeLRUCurrSize) - n;
            int64_t walked = 0;
            for (VectorShapeCacheEntry* e = g_VectorShapeLRUTail; e && walked < target; e = e->newer) {
                DetachFromGroup(e, nullptr);
                // The group may just have been deleted, so the pointer must not survive; the entry
                // itself stays listed and counted.
                e->group = nullptr;
                walked += e->dataSize + kVectorShapeCacheEntryBytes;
            }
        }
    }
    g_VectorShapeLRUSizeLimit = n;
}

void PruneVectorShapeLRUCache() {
    const int32_t used0 = g_VectorShapeLRUCurrSize;
    const int64_t cutoff = g_GlobalGameFrame - g_VectorShapeLRUPruneAge;
    if (cutoff >= 0) {
        int32_t step = int32_t(float(g_VectorShapeLRUSizeLimit) * g_VectorShapeLRUPruneFraction);
        // At most what is in use, so an empty cache yields a step of 0.
        step = std::min(std::max(step, 1), used0);
        // Unused allowance does not pile up beyond one step, but a debt carries over: -500 with a
        // step of 200 gives -300, and nothing is pruned by age this frame.
        g_VectorShapeLRUPruneAmountError = std::min(g_VectorShapeLRUPruneAmountError + step, step);
    }
    if (g_VectorShapeLRUCurrSize > g_VectorShapeLRUSizeLimit) {
        FreeSpaceFromVectorShapeLRU(0, nullptr, true, -1, -1);
        g_VectorShapeLRUMaxSize = g_VectorShapeLRUCurrSize;
    }
    if (cutoff >= 0) {
        // Bytes freed for being over the limit are charged to the same allowance.
        g_VectorShapeLRUPruneAmountError += g_VectorShapeLRUCurrSize - used0;
        if (g_VectorShapeLRUPruneAmountError > 0) {
            const int32_t before = g_VectorShapeLRUCurrSize;
            // Asks for the budget beyond what the limit would need.
            const int64_t ask =
                int64_t(g_VectorShapeLRUPruneAmountError) + g_VectorShapeLRUSizeLimit - g_VectorShapeLRUCurrSize;
            // FreeSpaceFromVectorShapeLRU adds the current size and subtracts the limit, which
            // leaves the allowance itself as the bytes to free.
            FreeSpaceFromVectorShapeLRU(int(std::clamp<int64_t>(ask, 0, INT32_MAX)), nullptr, true, cutoff, -1);
            g_VectorShapeLRUPruneAmountError += g_VectorShapeLRUCurrSize - before;
        }
    }
}

int64_t GetVectorShapeLRUOldestEntryAge() {
    return g_VectorShapeLRUTail ? g_GlobalGameFrame - g_VectorShapeLRUTail->lastUsedFrame : -1;
}

// Groups emptied here are deleted, while the map of each shape stays until its FreeCache.
void VectorShapeCache_Reset() {
    while (VectorShapeCacheEntry* e = g_VectorShapeLRUTail) {
        if (e->group && e->group->shape) DetachFromGroup(e, nullptr);
        RemoveVectorShapeFromLRU(e);
        FreeVectorShapeCacheEntry(e);
    }
    g_VectorShapeLRUHead = g_VectorShapeLRUTail = nullptr;
    g_VectorShapeLRUNumEntries = 0;
    g_VectorShapeLRUCurrSize = 0;
    g_VectorShapeLRUMaxSize = 0;
    g_VectorShapeLRUPruneAmountError = 0;
    g_VectorShapeLRUSizeLimit = 33554432;
    g_VectorShapeLRUPruneFraction = 0.01f;
    g_VectorShapeLRUPruneAge = 1800;
}
