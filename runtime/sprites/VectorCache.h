// The vector shape cache: GPU vertex buffers of shapes whose fills need no
// texture, kept per shape by colour key and anti-aliasing scale, in one
// list of every entry ordered by last use under a byte budget. Entries used
// in the current frame or the two before are never freed; older ones go
// when room is needed, when the limit shrinks, and a little each frame.
#pragma once

#include <cstdint>

class VertexBuffer;
struct Vector_Shape;
struct VectorShapeCacheEntry;

// Bookkeeping each entry counts besides its vertex bytes.
inline constexpr int kVectorShapeCacheEntryBytes = 72;

struct VectorShapeCacheGroupKey {
    uint64_t hash = 0;
    int32_t texcoords = 0;
    uint16_t mR = 0, mG = 0, mB = 0, mA = 0;  // tint times multiplier
    uint16_t aR = 0, aG = 0, aB = 0, aA = 0;  // colour addends

    VectorShapeCacheGroupKey() = default;
    VectorShapeCacheGroupKey(bool texcoords, const int32_t* mul, const int32_t* add);
};

// The key's hash: the low and high halves of its hash word added.
uint32_t CHashMapCalculateHash(const VectorShapeCacheGroupKey* key);
bool CHashMapCompareKeys(const VectorShapeCacheGroupKey* a, const VectorShapeCacheGroupKey* b);

struct VectorShapeCacheGroup : VectorShapeCacheGroupKey {
    Vector_Shape* shape = nullptr;
    VectorShapeCacheEntry* entries = nullptr;  // newest first
    int32_t numEntries = 0;

    VectorShapeCacheGroup() = default;
    VectorShapeCacheGroup(Vector_Shape* shape, const VectorShapeCacheGroupKey& key);
    // The newest entry whose scale e has e / tolerance <= scale <= e * tolerance
    // and a valid buffer; moved to the front when asked.
    VectorShapeCacheEntry* FindMatchingEntry(float scale, float tolerance, bool moveToFront);
    void AddEntry(VectorShapeCacheEntry* entry);
    bool RemoveEntry(VectorShapeCacheEntry* entry);
    // Detaches every entry (the entries themselves stay).
    void RemoveAllEntries();
};

struct VectorShapeCacheEntry {
    float scale = 0;  // 0 for buffers without fringes
    VertexBuffer* vb = nullptr;
    int32_t numVerts = 0;
    int32_t dataSize = 0;
    int64_t lastUsedFrame = 0;
    VectorShapeCacheGroup* group = nullptr;  // null when detached
    VectorShapeCacheEntry* next = nullptr;   // within the group
    VectorShapeCacheEntry* prev = nullptr;
    VectorShapeCacheEntry* older = nullptr;  // within the use list
    VectorShapeCacheEntry* newer = nullptr;
};

// A shape's groups by key.
VectorShapeCacheGroup* VectorShapeCache_Find(Vector_Shape* shape, const VectorShapeCacheGroupKey& key);
// Finds the group or makes and inserts one.
VectorShapeCacheGroup* VectorShapeCache_FindOrAdd(Vector_Shape* shape, const VectorShapeCacheGroupKey& key);
int VectorShapeCache_GroupCount(const Vector_Shape* shape);

extern VectorShapeCacheEntry* g_VectorShapeLRUHead;  // newest
extern VectorShapeCacheEntry* g_VectorShapeLRUTail;  // oldest
extern int32_t g_VectorShapeLRUNumEntries;
extern int32_t g_VectorShapeLRUCurrSize;
extern int32_t g_VectorShapeLRUMaxSize;
extern int32_t g_VectorShapeLRUPruneAmountError;
extern int32_t g_VectorShapeLRUSizeLimit;
extern float g_VectorShapeLRUPruneFraction;
extern int64_t g_VectorShapeLRUPruneAge;

void AddVectorShapeToLRU(VectorShapeCacheEntry* entry);
void MoveVectorShapeToFrontOfLRU(VectorShapeCacheEntry* entry);
void RemoveVectorShapeFromLRU(VectorShapeCacheEntry* entry);
void FreeVectorShapeCacheEntry(VectorShapeCacheEntry* entry);
bool HasVectorShapeLRUEnoughSpace(int bytes);
// Frees from the oldest end until bytes more fit under the limit (a negative
// count stands for the limit itself). Age-limited, it stops at the first
// entry used after the cutoff: three frames ago, or `latestFrame` when that
// is older. At most `mostEntries` entries are looked at (negative: all).
bool FreeSpaceFromVectorShapeLRU(int bytes, VectorShapeCacheGroup* keep, bool ageLimited, int64_t latestFrame,
                                 int mostEntries);
void SetVectorShapeLRUSize(int bytes);
// Once a frame: frees what is over the limit, and about a prune fraction of
// the limit of entries unused for the prune age.
void PruneVectorShapeLRUCache();
// Frames since the oldest entry was used; -1 when the cache is empty.
int64_t GetVectorShapeLRUOldestEntryAge();
// Frees every entry and restores the settings (tests and shut-down).
void VectorShapeCache_Reset();
