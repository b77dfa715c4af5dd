// The texture group table, its chunk, the group state and the embedded images.
#include "runtime/graphics/TextureGroups.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"

// Keeps the table of texture groups and the list of embedded images, both read from chunks of the
// data file. Group ids are positions in the table; listed groups come first, and run-time groups
// take ids from the free list. After loading, the page lists hold data-file indices, which must be
// remapped to slot ids before the groups are stamped into their slots. From then on the state of a
// group is recomputed from its slots whenever one of them changes, and the load manager and the
// overlay read that state.
std::vector<STextureGroupInfo> g_TextureGroupInfo;
int g_CapacityTextureGroupInfo = 0;
int g_NumTextureGroupInfo = 0;
int g_NumWadTextureGroupInfo = 0;
std::vector<int32_t> g_TextureGroupFreeList;
std::vector<SEmbeddedImage> g_EmbeddedImages;
int g_NumEmbeddedImages = 0;

namespace {

TextureGroupOverlay s_overlay;
TextureGroupAssetFunctions s_assets;
// The listed groups' page lists hold slot ids (not data-file indices) once remapped.
bool s_remapped = false;

// A list in the data file: a count, then that many words.
std::vector<int32_t> ReadList(const DataFileView& file, uint32_t offset, const char* what) {
    // An offset of 0 stands for an empty list. The whole extent is checked before the resize, in
    // 64-bit arithmetic, so a bad count throws before it can cause a huge allocation or wrap
    // around.
    std::vector<int32_t> list;
    if (offset == 0) return list;
    const uint32_t n = file.U32(offset, what);
    file.Require(uint64_t(offset) + 4, uint64_t(n) * 4, what);
    list.resize(n);
    if (n) std::memcpy(list.data(), file.base() + offset + 4, size_t(n) * 4);
    return list;
}

// Listed groups point into the data file for their name and extension, so only run-time groups
// free them. The type and textureCount must still be intact here; the final assignment resets the
// entry, which also marks it not in use.
void FreeRunTimeParts(STextureGroupInfo& g) {
    if (g.ppTexturePaths) {
        for (int i = 0; i < g.textureCount; ++i) delete[] g.ppTexturePaths[i];
        delete[] g.ppTexturePaths;
    }
    delete[] g.pBufferIndices;
    delete[] g.ppBuffers;
    if (g.type == eTextureGroup_RunTime) {
        delete[] g.pName;
        delete[] g.pExtension;
    }
    g = STextureGroupInfo{};
}

bool ValidGroup(int id) { return id >= 0 && id < g_CapacityTextureGroupInfo && g_TextureGroupInfo[size_t(id)].inUse; }

// The slot id of each data-file texture index, from the slots' own list index.
std::unordered_map<int, int> GameDataSlots() {
    // Slots with a negative list index did not come from the data file and are left out. If two
    // slots carry the same index, emplace keeps the lower slot id.
    std::unordered_map<int, int> slots;
    for (int id = 0; id < GR_Texture_Count(); ++id) {
        RTexture* t = GR_Texture_Get_NoLoad(id);
        if (t && t->listIndex >= 0) slots.emplace(t->listIndex, id);
    }
    return slots;
}

}  // namespace

void TextureGroupInfo_Clear() {
    for (STextureGroupInfo& g : g_TextureGroupInfo) FreeRunTimeParts(g);
    g_TextureGroupInfo.clear();
    g_TextureGroupFreeList.clear();
    g_CapacityTextureGroupInfo = g_NumTextureGroupInfo = g_NumWadTextureGroupInfo = 0;
    s_remapped = false;
}

// The old table goes first, so an unsupported version or a throw on bad data leaves no groups
// rather than stale ones. The new groups are built in a local vector and only moved into place
// once every record has been read.
bool TextureGroupInfo_Load(const ChunkView& chunk) {
    TextureGroupInfo_Clear();
    const DataFileView& file = chunk.file();
    if (chunk.Word(0, "texture group version") > 1) return false;
    const uint32_t count = chunk.Count(1, "texture group list");
    std::vector<STextureGroupInfo> groups(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rec = chunk.Word(2 + i);
        // A record is eight words: offsets of the name, directory and extension, the type, then
        // offsets of the texture, sprite, font and tileset lists.
        file.Require(rec, 32, "texture group record");
        STextureGroupInfo& g = groups[i];
        g.pName = file.Text(file.U32(rec), "texture group name");
        g.pDirectory = file.Text(file.U32(rec + 4), "texture group directory");
        g.pExtension = file.Text(file.U32(rec + 8), "texture group extension");
        g.type = file.I32(rec + 12);
        g.inUse = 1;
        // Pages of a Default group come with the data file, so the group counts as loaded from the
        // start.
        g.loaded = g.type == eTextureGroup_Default;
        g.textureIDs = ReadList(file, file.U32(rec + 16), "texture group textures");
        g.spriteIDs = ReadList(file, file.U32(rec + 20), "texture group sprites");
        g.fontIDs = ReadList(file, file.U32(rec + 24), "texture group fonts");
        g.tilesetIDs = ReadList(file, file.U32(rec + 28), "texture group tilesets");
        g.textureCount = int32_t(g.textureIDs.size());
        g.spriteCount = int32_t(g.spriteIDs.size());
        g.fontCount = int32_t(g.fontIDs.size());
        g.tilesetCount = int32_t(g.tilesetIDs.size());
    }
    g_TextureGroupInfo = std::move(groups);
    g_CapacityTextureGroupInfo = g_NumTextureGroupInfo = g_NumWadTextureGroupInfo = int(count);
    // Every position is taken, so no id is free yet; the first TextureGroupInfo_Create grows the
    // table.
    g_TextureGroupFreeList.resize(count);
    for (uint32_t i = 0; i < count; ++i) g_TextureGroupFreeList[i] = int32_t(i);
    // A file that lists its textures before its groups: renumber now.
    if (!GameDataSlots().empty()) {
        TextureGroupInfo_RemapIndices();
        TextureGroupInfo_UpdateTextureGroupIDs();
    }
    return true;
}

void TextureGroupInfo_RemapIndices() {
    // A second pass would read slot ids as data-file indices. If index 0 became slot 3 and index 3
    // became slot 6, running again would turn the first into 6 as well.
    if (s_remapped) return;
    s_remapped = true;
    const std::unordered_map<int, int> slots = GameDataSlots();
    for (int i = 0; i < g_NumWadTextureGroupInfo && i < g_CapacityTextureGroupInfo; ++i) {
        STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        for (int32_t& id : g.textureIDs) {
            auto it = slots.find(id);
            if (it != slots.end()) id = it->second;
        }
    }
}

// The page lists must already hold slot ids. A slot listed by several groups ends up with the
// highest group id, since later groups overwrite earlier ones.
void TextureGroupInfo_UpdateTextureGroupIDs() {
    for (int i = 0; i < g_CapacityTextureGroupInfo; ++i) {
        const STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        if (!g.inUse) continue;
        const bool internal = TextureGroupInfo_IsInternal(&g);
        for (int32_t id : g.textureIDs) {
            RTexture* t = GR_Texture_Get_NoLoad(id);
            if (!t) continue;
            t->groupIndex = i;
            t->internalGroup = internal ? 1 : 0;
        }
    }
}

bool TextureGroupInfo_IsInternal(const STextureGroupInfo* group) {
    return group && group->pName &&
           std::strncmp(group->pName, kInternalGroupPrefix, std::strlen(kInternalGroupPrefix)) == 0;
}

// Growing the table by five entries may move it, so pointers obtained earlier from Create, Find or
// GetFromIndex must not be kept across this call. With 3 listed groups the first call grows to 8
// and hands out id 3. The new group has type Default until the caller sets it, and
// TextureGroupInfo_Delete refuses it until it is a run-time group.
STextureGroupInfo* TextureGroupInfo_Create(int* id) {
    if (g_NumTextureGroupInfo >= g_CapacityTextureGroupInfo) {
        const int grown = g_CapacityTextureGroupInfo + 5;
        g_TextureGroupInfo.resize(size_t(grown));
        g_TextureGroupFreeList.resize(size_t(grown));
        for (int i = g_CapacityTextureGroupInfo; i < grown; ++i) g_TextureGroupFreeList[size_t(i)] = i;
        g_CapacityTextureGroupInfo = grown;
    }
    const int taken = g_TextureGroupFreeList[size_t(g_NumTextureGroupInfo)];
    STextureGroupInfo& g = g_TextureGroupInfo[size_t(taken)];
    if (g.inUse) dbg_csol.Output("Trying to reuse texture group ID %d which is still in use!\n", taken);
    ++g_NumTextureGroupInfo;
    FreeRunTimeParts(g);
    g.inUse = 1;
    if (id) *id = taken;
    return &g;
}

bool TextureGroupInfo_Delete(int id) {
    if (!ValidGroup(id)) return false;
    STextureGroupInfo& g = g_TextureGroupInfo[size_t(id)];
    if (g.type != eTextureGroup_RunTime) return false;
    // Requests are aborted and pending drawing is flushed before the textures go, so neither a
    // queued load nor a batched draw is left to work with a freed page.
    TextureLoadManager::AbortTextureGroupLoadRequests(id, true);
    for (const int32_t tex : g.textureIDs) TextureLoadManager::AbortTextureLoadRequests(tex, false);
    Graphics::Flush();
    for (int i = 0; i < g.textureCount; ++i) {
        GR_Texture_Free(g.textureIDs[size_t(i)]);
        // The group's reference to a buffer page goes with it.
        IBuffer* page = g.ppBuffers ? g.ppBuffers[i] : nullptr;
        // The stored record is only dereferenced once the buffer table still gives the same one
        // for that index; a buffer deleted since then keeps its hands off the count.
        if (page && g.pBufferIndices && GetIBuffer(g.pBufferIndices[i]) == page) {
            if (page->m_RefCount < 1)
                dbg_csol.Output("Decrementing buffer ref count to less than zero\n");
            else
                --page->m_RefCount;
        }
        if (g.pBufferIndices) g.pBufferIndices[i] = -1;
        if (g.ppBuffers) g.ppBuffers[i] = nullptr;
    }
    TextureGroupInfo_RefreshTextureState(id);
    TextureLoadLock lock;
    --g_NumTextureGroupInfo;
    // The free list works as a stack above the number in use: with 4 groups, deleting id 1 drops
    // the count to 3 and stores 1 at position 3, so the next group created gets id 1 again.
    g_TextureGroupFreeList[size_t(g_NumTextureGroupInfo)] = id;
    // The lists are copied because FreeRunTimeParts empties them, and the assets are given back
    // only after the group is gone. The asset functions run while the load lock is held.
    const std::vector<int32_t> sprites = g.spriteIDs, fonts = g.fontIDs, tilesets = g.tilesetIDs;
    FreeRunTimeParts(g);  // marks it not in use
    auto giveBack = [](const std::vector<int32_t>& ids, int (*count)(), void (*reset)(int), void (*remove)(int)) {
        // With 10 sprites in the data file, index 4 is reset and index 12 is deleted. Without a
        // count function the limit is 0, so non-negative indices go to the delete function.
        const int listed = count ? count() : 0;
        for (int32_t index : ids) {
            if (index < listed) {
                if (reset) reset(index);
            } else if (remove) {
                remove(index);
            }
        }
    };
    giveBack(sprites, s_assets.gameDataSpriteCount, s_assets.resetSprite, s_assets.deleteSprite);
    giveBack(fonts, s_assets.gameDataFontCount, s_assets.resetFont, s_assets.deleteFont);
    giveBack(tilesets, s_assets.gameDataTilesetCount, s_assets.resetTileset, s_assets.deleteTileset);
    return true;
}

STextureGroupInfo* TextureGroupInfo_Find(const char* name, int* id) {
    if (!name) return nullptr;
    for (int i = 0; i < g_CapacityTextureGroupInfo; ++i) {
        STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        if (g.inUse && g.pName && strcasecmp(g.pName, name) == 0) {
            if (id) *id = i;
            return &g;
        }
    }
    return nullptr;
}

STextureGroupInfo* TextureGroupInfo_GetFromIndex(int id) {
    return ValidGroup(id) ? &g_TextureGroupInfo[size_t(id)] : nullptr;
}

STextureGroupInfo* TextureGroupInfo_FindTex(int textureId) {
    for (int i = 0; i < g_CapacityTextureGroupInfo; ++i) {
        STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        if (g.inUse && std::find(g.textureIDs.begin(), g.textureIDs.end(), textureId) != g.textureIDs.end()) return &g;
    }
    return nullptr;
}

// Fetched is tested first because a fetched group is also loaded. The lock is held over the last
// two tests, so a request cannot leave the queue between them.
int TextureGroupInfo_GetStatus(int id) {
    const STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(id);
    if (!g) return -1;
    if (g->fetched) return 3;
    TextureLoadLock lock;
    if (g->loaded) return 2;
    return TextureLoadManager::GetTextureGroupLoadRequestInProgress(id, false) >= 0 ? 1 : 0;
}

const char* TextureGroupInfo_StatusName(int status) {
    switch (status) {
        case 0:
            return "Unloaded";
        case 1:
            return "Loading";
        case 2:
            return "Loaded";
        case 3:
            return "Fetched";
        default:
            return "Unknown";
    }
}

// Starts from fully fetched and takes flags away page by page, so a group without pages ends up
// loaded and fetched. A page showing only the placeholder counts as not loaded.
void TextureGroupInfo_RefreshTextureState(int id) {
    STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(id);
    if (!g) return;
    g->loaded = g->fetched = 1;
    g->failed = 0;
    for (const int32_t tex : g->textureIDs) {
        RTexture* t = GR_Texture_Get_NoLoad(tex);
        if (!t) {
            g->loaded = g->fetched = 0;
            break;
        }
        // Tested before the check for a texture, because a page that failed to load often has none
        // and the loop stops there.
        if (t->loadError != 0) g->failed = 1;
        if (!t->pTexture || t->placeholder) {
            g->loaded = g->fetched = 0;
            break;
        }
        // A page that is not on the device yet only costs the fetched flag; the group can still be
        // loaded.
        if ((t->pTexture->flags & TEX_READY) == 0) g->fetched = 0;
    }
}

void TextureGroupInfo_MarkNotLoaded(int id) {
    if (STextureGroupInfo* g = TextureGroupInfo_GetFromIndex(id)) g->loaded = g->fetched = 0;
}

void GR_Refresh_Texture_Status(int textureId) {
    if (RTexture* t = GR_Texture_Get_NoLoad(textureId)) TextureGroupInfo_RefreshTextureState(t->groupIndex);
}

void TextureGroupInfo_SetOverlay(const TextureGroupOverlay& overlay) { s_overlay = overlay; }
void TextureGroupInfo_SetAssetFunctions(const TextureGroupAssetFunctions& functions) { s_assets = functions; }

void TextureGroupInfo_DrawDebugDisplay() {
    if (!s_overlay.drawText) return;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    int column = 210;
    bool any = false;
    int widest = 200;
    for (int i = 0; i < g_CapacityTextureGroupInfo; ++i) {
        const STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        if (!g.inUse) continue;
        any = true;
        // The status column starts right of the widest name: a name 250 wide gives 270 and puts
        // the column at 280. Without a width function it stays at 210.
        const int w = s_overlay.textWidth && g.pName ? s_overlay.textWidth(g.pName) : 0;
        widest = std::max(widest, w + 20);
    }
    if (any) column = 10 + widest;
    const int line = s_overlay.fontHeight ? s_overlay.fontHeight() : 16;
    s_overlay.drawText(10, 100, "Texture Group Info", kWhite);
    float y = float(100 + 2 * line);
    s_overlay.drawText(10, y, "Name:", kWhite);
    s_overlay.drawText(float(column), y, "Status:", kWhite);
    for (int i = 0; i < g_CapacityTextureGroupInfo; ++i) {
        const STextureGroupInfo& g = g_TextureGroupInfo[size_t(i)];
        if (!g.inUse || TextureGroupInfo_IsInternal(&g)) continue;
        y += float(line);
        s_overlay.drawText(10, y, g.pName ? g.pName : "", kWhite);
        s_overlay.drawText(float(column), y, TextureGroupInfo_StatusName(TextureGroupInfo_GetStatus(i)), kWhite);
    }
}

bool EmbeddedImages_Load(const ChunkView& chunk) {
    g_EmbeddedImages.clear();
    g_NumEmbeddedImages = 0;
    EmbeddedImage_Clear();
    const DataFileView& file = chunk.file();
    if (chunk.Word(0, "embedded image version") != 1) return false;
    const uint32_t count = chunk.Word(1, "embedded image count");
    // The list is checked before memory is reserved for it. Each image takes two words after the
    // version and count: the offset of its name and that of its page entry.
    chunk.Require(8, uint64_t(count) * 8, "embedded image list");
    std::vector<SEmbeddedImage> images;
    images.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = file.Text(chunk.Word(2 + 2 * i), "embedded image name");
        const void* entry = file.At(chunk.Word(3 + 2 * i), 22, "embedded image page entry");
        images.push_back({name ? name : "", entry});
    }
    // Nothing is published or registered until every entry has been read, so a throw half way
    // leaves the list empty. Names and entries point into the data file, which must outlive them.
    g_EmbeddedImages = std::move(images);
    g_NumEmbeddedImages = int(g_EmbeddedImages.size());
    for (const SEmbeddedImage& e : g_EmbeddedImages) {
        TexturePageEntry_Register(e.pPageEntry);
        EmbeddedImage_Add(e.pName, e.pPageEntry);
    }
    return true;
}

const SEmbeddedImage* EmbeddedImage_Find(const char* name, bool substring) {
    if (!name) return nullptr;
    for (const SEmbeddedImage& e : g_EmbeddedImages) {
        if (substring ? std::strstr(e.pName, name) != nullptr : std::strcmp(e.pName, name) == 0) return &e;
    }
    return nullptr;
}
