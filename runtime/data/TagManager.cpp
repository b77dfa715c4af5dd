// The tag store: the text pool and the per-asset tag lists.
#include "runtime/data/TagManager.h"

#include <cstring>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/CHashMap.h"
#include "runtime/core/support/Console.h"

namespace {

using TagPool = CHashMap<const char*, const char*, 3>;
using AssetTags = CHashMap<int, STagList, 3>;

constexpr uint32_t kTagsVersion = 1;
// The value in a key's top byte that marks a script; FindAssetsIds treats such hits apart.
constexpr int kScriptType = 5;

// All three pointers are null until EnsureMaps and again after Clean, so code that follows them
// must run EnsureMaps first.
TagPool* g_pTagPool = nullptr;
AssetTags* g_pAssetTags = nullptr;
// Texts pooled at run time: owned copies, freed with the pool.
std::vector<char*>* g_pRuntimeTags = nullptr;
// Clean leaves this alone: a naming set once still holds after another chunk is loaded.
TagAssetNaming g_naming;

// Packs the type into the top 8 bits and the index into the low 24: index 7 of type 5 gives
// 0x05000007. Higher index bits are cut off, so callers that create entries must refuse negative
// indices.
int Key(int index, int type) { return int(uint32_t(type) << 24 | (uint32_t(index) & 0xFFFFFFu)); }

// The maps exist from the first use on, also for a game without "TAGS".
void EnsureMaps() {
    if (!g_pTagPool) g_pTagPool = new TagPool();
    if (!g_pAssetTags) g_pAssetTags = new AssetTags();
    if (!g_pRuntimeTags) g_pRuntimeTags = new std::vector<char*>();
}

const char* FindPooled(const char* text) {
    if (!text) return nullptr;
    const char* pooled = nullptr;
    return g_pTagPool->Find(text, pooled) ? pooled : nullptr;
}

// Call it only after FindPooled has missed. A second copy of a text already pooled would be a
// second address for it, and lists holding the first would no longer match.
const char* Pool(const char* text) {
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n + 1);
    g_pRuntimeTags->push_back(copy);
    g_pTagPool->Insert(copy, copy);
    return copy;
}

// The texts resolved to pooled pointers, in a copy: callers' arrays stay as they were.
std::vector<const char*> Resolve(const char* const* tags, int count, bool add) {
    // A null array or a count of 0 or less gives an empty vector.
    std::vector<const char*> out(tags && count > 0 ? tags : nullptr, tags && count > 0 ? tags + count : nullptr);
    // GetTagPtrs2 packs the resolved pointers to the front, and the resize cuts off what is left
    // behind them.
    out.resize(size_t(CTagManager::GetTagPtrs2(out.data(), int(out.size()), add)));
    return out;
}

bool Contains(const STagList& list, const char* tag) {
    // Matches addresses, not characters, so the tag must already have gone through the pool; an
    // equal text at another address is not found.
    for (int i = 0; i < list.count; ++i)
        if (list.tags[i] == tag) return true;
    return false;
}

bool HasAny(const STagList& list, const std::vector<const char*>& tags) {
    for (const char* t : tags)
        if (Contains(list, t)) return true;
    return false;
}

template <typename T>
void Append(T*& array, int& count, int& capacity, T value) {
    // A failed growth gives null: the value is left out and the array kept.
    if (count == capacity) {
        // Starts at 256 elements and doubles: the 257th value grows the array to 512.
        const int grown = capacity ? capacity * 2 : 256;
        void* p = MemoryManager::ReAlloc(array, sizeof(T) * size_t(grown), __FILE__, __LINE__, false);
        if (!p) return;
        array = static_cast<T*>(p);
        capacity = grown;
    }
    array[count++] = value;
}

// Bounds of the file the chunk's offsets point into.
class TagChunkReader {
public:
    TagChunkReader(const uint8_t* data, uint32_t length, const uint8_t* base) : m_base(base) {
        m_size = uint64_t(data - base) + length;
        // The offsets may lead to texts anywhere in the data file, so when the chunk belongs to
        // the loaded one the bound is the end of that file instead of the end of the chunk.
        if (g_pWADBaseAddress == base && g_pWADEndAddress > data) m_size = uint64_t(g_pWADEndAddress - base);
    }
    bool Word(uint64_t offset, uint32_t& out) const {
        // Subtracts instead of adding 4 to the offset, so a huge offset cannot wrap. With 10
        // bytes, offset 6 is the last that passes; offset 8 leaves 2 bytes and fails.
        if (offset > m_size || m_size - offset < 4) return false;
        std::memcpy(&out, m_base + offset, 4);
        return true;
    }
    // The zero-terminated text at `offset`, or null when it runs out of the file.
    const char* Text(uint32_t offset) const {
        if (offset >= m_size) return nullptr;
        const void* end = std::memchr(m_base + offset, 0, size_t(m_size - offset));
        return end ? reinterpret_cast<const char*>(m_base + offset) : nullptr;
    }

private:
    const uint8_t* m_base;
    uint64_t m_size = 0;
};

// Throws away whatever was loaded before the damage was met, so no half-filled store remains. It
// returns false for the loader to pass on.
bool Damaged(const char* what) {
    rel_csol.Output("TAGS chunk damaged: %s; no asset is tagged\n", what);
    CTagManager::Clean();
    EnsureMaps();
    return false;
}

}  // namespace

bool STagList::AddTags(const char* const* add, int n) {
    const int before = count;
    for (int i = 0; i < n; ++i) {
        // The list is checked again for each tag, including those just appended, so a pointer
        // given twice in one call is added once.
        if (!add[i] || Contains(*this, add[i])) continue;
        // A failed growth gives null: the rest are not added, the list kept.
        if (count >= capacity) {
            void* p = MemoryManager::ReAlloc(tags, sizeof(const char*) * size_t(count + 1), __FILE__, __LINE__, false);
            if (!p) break;
            tags = static_cast<const char**>(p);
            capacity = count + 1;
        }
        tags[count++] = add[i];
    }
    return count > before;
}

void CTagManager::SetAssetNaming(const TagAssetNaming& naming) { g_naming = naming; }

// The chunk holds a version word, a tag count with that many text offsets, then an asset count
// with that many record offsets. A record is the asset's key, its tag count n and n text offsets.
// The previous store is dropped first, whatever the result.
bool CTagManager::LoadFromChunk(const uint8_t* data, uint32_t length, const uint8_t* base) {
    Clean();
    EnsureMaps();
    const TagChunkReader file(data, length, base);
    const uint64_t at = uint64_t(data - base);
    uint32_t version = 0, tagCount = 0;
    if (!data || length < 4 || !file.Word(at, version)) return Damaged("no version word");
    // Nothing has been inserted yet, so the fresh empty maps can stay as they are.
    if (version != kTagsVersion) {
        rel_csol.Output("unknown TAGS_VERSION:%d expected:%d\n", int(version), int(kTagsVersion));
        return false;
    }
    // Counts are bounded by the chunk: every listed offset is a word inside it.
    const uint64_t end = at + length;
    // The last 4 bytes stand for the asset count that follows the offsets: 3 tags need 8 + 12 + 4
    // = 24 bytes. The product is taken in 64 bits, since a count of 0x40000000 times 4 would wrap
    // to 0 in 32.
    if (!file.Word(at + 4, tagCount) || at + 8 + uint64_t(tagCount) * 4 + 4 > end)
        return Damaged("tag count beyond the chunk");
    for (uint32_t i = 0; i < tagCount; ++i) {
        uint32_t offset = 0;
        file.Word(at + 8 + uint64_t(i) * 4, offset);
        const char* text = file.Text(offset);
        if (!text) return Damaged("tag text outside the file");
        // The pool points straight at the text in the file data without copying it, so that memory
        // must outlive the store.
        if (!FindPooled(text)) g_pTagPool->Insert(text, text);
    }
    const uint64_t assetsAt = at + 8 + uint64_t(tagCount) * 4;
    uint32_t assetCount = 0;
    // The tag count check has already kept room for this word.
    file.Word(assetsAt, assetCount);
    if (assetsAt + 4 + uint64_t(assetCount) * 4 > end) return Damaged("asset count beyond the chunk");
    for (uint32_t i = 0; i < assetCount; ++i) {
        uint32_t record = 0, key = 0, n = 0;
        file.Word(assetsAt + 4 + uint64_t(i) * 4, record);
        if (!file.Word(record, key) || !file.Word(uint64_t(record) + 4, n))
            return Damaged("asset record outside the file");
        uint32_t probe = 0;
        // Reads the last offset the record claims to have, which bounds n before it sizes an
        // allocation. For n = 3 that is the word at record + 16, the same place the loop below
        // reads for k = 2.
        if (n > 0 && !file.Word(uint64_t(record) + 4 + uint64_t(n) * 4, probe))
            return Damaged("asset record's tag count beyond the file");
        STagList list{int32_t(n), int32_t(n), nullptr};
        if (n > 0)
            list.tags =
                static_cast<const char**>(MemoryManager::Alloc(sizeof(const char*) * n, __FILE__, __LINE__, false));
        // From here the count follows the slots really filled, while the capacity stays n.
        list.count = 0;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t offset = 0;
            file.Word(uint64_t(record) + 8 + uint64_t(k) * 4, offset);
            const char* text = file.Text(offset);
            if (!text) {
                // This list is not in the map yet, so the Clean inside Damaged would not reach its
                // array.
                MemoryManager::Free(list.tags);
                return Damaged("asset tag text outside the file");
            }
            // Through the pool, so that equal texts are one pointer even when
            // the chunk gave them at different offsets.
            const char* pooled = FindPooled(text);
            if (!pooled) {
                g_pTagPool->Insert(text, text);
                pooled = text;
            }
            list.tags[list.count++] = pooled;
        }
        // When two records carry the same key the later one wins, and the array of the earlier one
        // is released here.
        if (STagList* old = g_pAssetTags->Find(int(key))) MemoryManager::Free(old->tags);
        g_pAssetTags->Insert(int(key), list);
    }
    return true;
}

STagList* CTagManager::GetTags(int index, int type) {
    EnsureMaps();
    return g_pAssetTags->Find(Key(index, type));
}

// Works in place: stored never passes i, so no unread text is overwritten. If only "a" is pooled,
// {null, "a", "b"} without add becomes "a" in the first slot and returns 1; slots from the
// returned count on mean nothing.
int CTagManager::GetTagPtrs2(const char** tags, int count, bool add) {
    EnsureMaps();
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        const char* text = tags[i];
        if (!text) continue;
        const char* pooled = FindPooled(text);
        // An empty text is never added to the pool here.
        if (!pooled && add && *text) pooled = Pool(text);
        if (pooled) tags[stored++] = pooled;
    }
    return stored;
}

bool CTagManager::AddTags(int index, int type, const char* const* tags, int count) {
    // Key would cut -1 down to 0xFFFFFF and file the tags under that index.
    if (index < 0) return false;
    EnsureMaps();
    STagList* list = g_pAssetTags->Find(Key(index, type));
    if (!list) {
        g_pAssetTags->Insert(Key(index, type), STagList{0, 0, nullptr});
        // Looked up again because the changes below must reach the map's own entry, not the
        // temporary handed to Insert.
        list = g_pAssetTags->Find(Key(index, type));
    }
    const std::vector<const char*> pooled = Resolve(tags, count, true);
    const int n = int(pooled.size());
    // Room for them all at once; when that fails the list grows tag by tag
    // as far as it can.
    if (n + list->count > list->capacity) {
        void* p = MemoryManager::ReAlloc(list->tags, sizeof(const char*) * size_t(n + list->count), __FILE__, __LINE__,
                                         false);
        if (p) {
            list->tags = static_cast<const char**>(p);
            list->capacity = n + list->count;
        }
    }
    return list->AddTags(pooled.data(), n);
}

bool CTagManager::RemoveTags(int index, int type, const char* const* tags, int count) {
    if (index < 0) return false;
    EnsureMaps();
    STagList* list = g_pAssetTags->Find(Key(index, type));
    if (!list) return false;
    bool removed = false;
    // Resolved without adding: a text the pool does not know cannot be on a list, and a removal
    // should not enlarge the pool.
    for (const char* tag : Resolve(tags, count, false)) {
        for (int i = 0; i < list->count; ++i) {
            if (list->tags[i] != tag) continue;
            // The last tag fills the gap, so the order is not kept: removing a from a, b, c leaves
            // c, b.
            list->tags[i] = list->tags[--list->count];
            removed = true;
            break;
        }
    }
    return removed;
}

bool CTagManager::RemoveAllTags(int index, int type) {
    STagList* list = GetTags(index, type);
    if (!list) return false;
    // The entry and its array stay for reuse, so a second call on the same asset still returns
    // true.
    list->count = 0;
    return true;
}

bool CTagManager::AssetHasTags(int index, int type, const char* const* tags, int count, bool all) {
    STagList* list = GetTags(index, type);
    if (!list) return false;
    const std::vector<const char*> pooled = Resolve(tags, count, false);
    // Resolve drops texts that are not in the pool. No asset can carry those, so a shorter result
    // already fails the test for all.
    if (all && int(pooled.size()) < count) return false;
    // With no tags asked for, "all" holds and "any" does not; an asset without an entry has
    // already given false above.
    if (pooled.empty()) return all;
    if (list->count == 0) return false;
    if (!all) return HasAny(*list, pooled);
    for (const char* t : pooled)
        if (!Contains(*list, t)) return false;
    return true;
}

int32_t* CTagManager::FindAssetsIds(const char* const* tags, int type, int count, int* outCount) {
    if (outCount) *outCount = 0;
    EnsureMaps();
    const std::vector<const char*> pooled = Resolve(tags, count, false);
    if (pooled.empty()) return nullptr;
    int32_t* ids = nullptr;
    int n = 0, capacity = 0;
    for (int32_t i = 0; i < g_pAssetTags->GetCapacity(); ++i) {
        const auto& e = g_pAssetTags->ElementAt(i);
        // The loop visits every slot of the table, and only those with a positive hash hold an
        // entry.
        if (e.hash <= 0 || !HasAny(e.v, pooled)) continue;
        // Undoes Key: 0x05000007 gives kind 5 and index 7. The unsigned shift keeps kinds of 128
        // and more from turning negative.
        const int kind = int(uint32_t(e.k) >> 24);
        if (type != -1 && kind != type) continue;
        int32_t value = e.k & 0xFFFFFF;
        // A script is found through its name, as the asset lookups see it.
        if (kind == kScriptType && g_naming.indexOfName) value = g_naming.indexOfName(Script_Id_Name(value));
        Append(ids, n, capacity, value);
    }
    if (outCount) *outCount = n;
    return ids;
}

const char** CTagManager::FindAssetNames(const char* const* tags, int count, int* outCount) {
    if (outCount) *outCount = 0;
    EnsureMaps();
    const std::vector<const char*> pooled = Resolve(tags, count, false);
    if (pooled.empty()) return nullptr;
    const char** names = nullptr;
    int n = 0, capacity = 0;
    for (int32_t i = 0; i < g_pAssetTags->GetCapacity(); ++i) {
        const auto& e = g_pAssetTags->ElementAt(i);
        if (e.hash <= 0 || !HasAny(e.v, pooled)) continue;
        // Without a naming function, or for an asset it has no name for, the asset is left out.
        // Only the array is new; the names in it are the pointers the function returned.
        const char* name = g_naming.name ? g_naming.name(e.k & 0xFFFFFF, int(uint32_t(e.k) >> 24)) : nullptr;
        if (name) Append(names, n, capacity, name);
    }
    if (outCount) *outCount = n;
    return names;
}

void CTagManager::ConcatStrings(const STagList* list, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; list && i < list->count; ++i) {
        const size_t sep = i > 0 ? 1 : 0;
        const size_t n = std::strlen(list->tags[i]);
        // Tags come from scripts: a tag that does not fit whole ends the text.
        if (used + sep + n + 1 > size) break;
        if (sep) out[used++] = ',';
        std::memcpy(out + used, list->tags[i], n);
        used += n;
        out[used] = '\0';
    }
}

void CTagManager::Clean() {
    // The pool goes before the run-time texts, since its entries point at them.
    delete g_pTagPool;
    g_pTagPool = nullptr;
    if (g_pRuntimeTags) {
        for (char* t : *g_pRuntimeTags) MemoryManager::Free(t);
        delete g_pRuntimeTags;
        g_pRuntimeTags = nullptr;
    }
    if (g_pAssetTags) {
        for (int32_t i = 0; i < g_pAssetTags->GetCapacity(); ++i) {
            const auto& e = g_pAssetTags->ElementAt(i);
            // Frees only the arrays of pointers; the texts belong to the file data or to
            // g_pRuntimeTags.
            if (e.hash > 0) MemoryManager::Free(e.v.tags);
        }
        delete g_pAssetTags;
        g_pAssetTags = nullptr;
    }
}

void CTagManager::Debug_ShowAllTags() {
    EnsureMaps();
    dbg_csol.Output("--- all tag names ----\n");
    for (int32_t i = 0; i < g_pTagPool->GetCapacity(); ++i) {
        const auto& e = g_pTagPool->ElementAt(i);
        if (e.hash > 0) dbg_csol.Output("%x: %s\n", unsigned(reinterpret_cast<uintptr_t>(e.v)), e.v);
    }
    dbg_csol.Output("--- all asset tags ----\n");
    char joined[kTagConcatSize];
    for (int32_t i = 0; i < g_pAssetTags->GetCapacity(); ++i) {
        const auto& e = g_pAssetTags->ElementAt(i);
        if (e.hash <= 0) continue;
        ConcatStrings(&e.v, joined);
        // The key is printed packed: index 7 of type 5 shows as 5000007.
        dbg_csol.Output("%x:%s\n", unsigned(e.k), joined);
    }
}

void Tags_Load(uint8_t* data, uint32_t length, uint8_t* base) { CTagManager::LoadFromChunk(data, length, base); }

void FINALIZE_TagManager() { CTagManager::Clean(); }
