// Asset tags: a pool of tag texts and one tag list per tagged asset, filled
// from the data file's "TAGS" chunk and changed by scripts at run time.
#pragma once

#include <cstddef>
#include <cstdint>

// An asset's tags: pooled text pointers, compared by address.
struct STagList {
    int32_t count;
    int32_t capacity;
    const char** tags;

    // Appends the pooled pointers not in the list yet; true when it grew.
    bool AddTags(const char* const* tags, int n);
};

// The size of the buffer ConcatStrings fills.
inline constexpr size_t kTagConcatSize = 2048;

// How the store names assets; the layer that knows every asset kind hands
// it over. Without it, assets have no names and script indices stay as they are.
struct TagAssetNaming {
    // The asset's name, or null.
    const char* (*name)(int index, int type) = nullptr;
    // The index of the asset (of any kind) with this name, or -1.
    int (*indexOfName)(const char* name) = nullptr;
};

class CTagManager {
public:
    static void SetAssetNaming(const TagAssetNaming& naming);

    // Reads a "TAGS" chunk (offsets count from `base`); false for another
    // version or a damaged chunk, which leave every asset untagged.
    static bool LoadFromChunk(const uint8_t* data, uint32_t length, const uint8_t* base);
    // The asset's list, or null.
    static STagList* GetTags(int index, int type);
    static bool AddTags(int index, int type, const char* const* tags, int count);
    static bool RemoveTags(int index, int type, const char* const* tags, int count);
    static bool RemoveAllTags(int index, int type);
    static bool AssetHasTags(int index, int type, const char* const* tags, int count, bool all);
    // A new array of asset indices (the caller frees it with the memory
    // manager) of the assets carrying any of the tags, of kind `type` or of
    // every kind (-1); null and 0 when none of the texts is a tag.
    static int32_t* FindAssetsIds(const char* const* tags, int type, int count, int* outCount);
    // The same over every kind, giving the assets' names.
    static const char** FindAssetNames(const char* const* tags, int count, int* outCount);
    // Replaces the texts by their pooled pointers, dropping the unknown ones
    // (or pooling them with `add`); returns how many remain.
    static int GetTagPtrs2(const char** tags, int count, bool add);
    // The list's tags joined with ","; only whole tags that fit in `size` bytes.
    static void ConcatStrings(const STagList* list, char* out, size_t size = kTagConcatSize);
    static void Clean();
    static void Debug_ShowAllTags();
};

// The "TAGS" chunk loader of the data file's pass.
void Tags_Load(uint8_t* data, uint32_t length, uint8_t* base);
void FINALIZE_TagManager();
