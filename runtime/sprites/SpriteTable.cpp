// The sprite table and its name lookup.
#include "runtime/sprites/SpriteTable.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorCache.h"

namespace {

std::vector<CSprite*> g_SpriteItems;
std::vector<char*> g_SpriteNames;
std::vector<CSprite*> g_pOriginalSprites;
int g_OriginalNumberOfSprites = 0;
// Keys are the texts held in g_SpriteNames; names are compared in full, so
// two names with the same hash each find their own sprite.
std::unordered_map<std::string_view, int> g_spriteLookup;

void DeleteAll(std::vector<CSprite*>& sprites, std::vector<char*>& names) {
    for (CSprite* s : sprites) delete s;
    for (char* n : names) ZVStrFree(n);
    sprites.clear();
    names.clear();
}

// Keys point into the names they were inserted with: a name taken over by a
// later sprite is re-keyed on that sprite's text.
void Insert(const char* name, int id) {
    const auto it = g_spriteLookup.find(std::string_view(name));
    if (it != g_spriteLookup.end()) g_spriteLookup.erase(it);
    g_spriteLookup.emplace(std::string_view(name), id);
}

bool Filled(int id) { return id >= 0 && size_t(id) < g_SpriteItems.size() && g_SpriteItems[size_t(id)]; }

}  // namespace

void Sprite_Init() {
    DeleteAll(g_SpriteItems, g_SpriteNames);
    g_pOriginalSprites.clear();
    g_OriginalNumberOfSprites = 0;
    g_spriteLookup.clear();
}

void Sprite_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t n = chunk.Count(0, "sprite list");
    // The skeleton errors the start raises are this file's.
    g_totalSpineErrors = 0;

    // Read everything first: a damaged record leaves the old table in place.
    std::vector<CSprite*> sprites(n, nullptr);
    std::vector<char*> names(n, nullptr);
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(1 + i);
            if (record == 0) continue;
            auto* s = new CSprite();
            sprites[i] = s;
            s->LoadFromChunk(f, record);
            const char* name = f.Text(f.U32(record, "sprite name"), "sprite name");
            names[i] = ZVStrDup(name ? name : "");
        }
    } catch (...) {
        DeleteAll(sprites, names);
        throw;
    }
    Sprite_Init();
    g_SpriteItems = std::move(sprites);
    g_SpriteNames = std::move(names);
    g_pOriginalSprites = g_SpriteItems;
    g_OriginalNumberOfSprites = int(n);
    for (uint32_t i = 0; i < n; ++i) {
        CSprite* s = g_SpriteItems[i];
        if (!s) continue;
        s->m_index = int32_t(i);
        s->m_pName = g_SpriteNames[i];
        // A later sprite of the same name takes the name over.
        Insert(g_SpriteNames[i], int(i));
    }
}

void Sprite_InitTextures() {
    for (CSprite* s : g_SpriteItems)
        if (s) {
            s->InitTexture(false, false);
            s->InitLocalTPE();
        }
}

int Sprite_Number() { return int(g_SpriteItems.size()); }
int Sprite_OriginalNumber() { return g_OriginalNumberOfSprites; }

bool Sprite_Exists(int id) { return Filled(id); }

const char* Sprite_Name(int id) {
    if (!Filled(id) || !g_SpriteNames[size_t(id)]) return "<undefined>";
    return g_SpriteNames[size_t(id)];
}

int Sprite_Find(const char* name) {
    if (!name) return -1;
    const auto it = g_spriteLookup.find(std::string_view(name));
    return it == g_spriteLookup.end() ? -1 : it->second;
}

CSprite* Sprite_Data(int id) { return Filled(id) ? g_SpriteItems[size_t(id)] : nullptr; }

uint64_t Sprite_PixelGeneration(int id) {
    const CSprite* s = Sprite_Data(id);
    if (!s) return 0;
    uint64_t generation = std::max(s->m_pixelGeneration, Texture_PixelGeneration());
    if (s->m_pNineSlice) generation = std::max(generation, s->m_pNineSlice->Generation());
    return generation;
}

int Sprite_FrameShown(int id, float imageIndex) {
    const CSprite* s = Sprite_Data(id);
    if (!s || s->m_numFrames <= 0 || (imageIndex < 0 && s->m_pSequence)) return -1;
    return GetIndexFromImageIndex(imageIndex, s->m_numFrames);
}

void Sprite_List(std::vector<int>& out) {
    for (size_t i = 0; i < g_SpriteItems.size(); ++i)
        if (g_SpriteItems[i]) out.push_back(int(i));
}

int CountSprites() {
    int n = 0;
    for (CSprite* s : g_SpriteItems) n += s ? 1 : 0;
    return n;
}

int Sprite_Add(CSprite* sprite, const char* name) {
    const int id = int(g_SpriteItems.size());
    g_SpriteItems.push_back(sprite);
    g_SpriteNames.push_back(ZVStrDup(name ? name : ""));
    if (sprite) {
        sprite->m_index = id;
        sprite->m_pName = g_SpriteNames.back();
    }
    Insert(g_SpriteNames.back(), id);
    return id;
}

int Sprite_AddEmpty(const char* name) {
    const int id = int(g_SpriteItems.size());
    if (name) return Sprite_Add(new CSprite(), name);
    char generated[32];
    std::snprintf(generated, sizeof generated, "__newsprite%d", id);
    return Sprite_Add(new CSprite(), generated);
}

void Sprite_RemoveLast() {
    if (g_SpriteItems.empty()) return;
    const int id = int(g_SpriteItems.size()) - 1;
    Sprite_Delete(id);
    g_SpriteItems.pop_back();
    g_SpriteNames.pop_back();
}

CSprite* Sprite_FillSlot(int id) {
    if (id < 0 || size_t(id) >= g_SpriteItems.size()) return nullptr;
    if (CSprite* s = g_SpriteItems[size_t(id)]) return s;
    char generated[32];
    std::snprintf(generated, sizeof generated, "__newsprite%d", id);
    ZVStrFree(g_SpriteNames[size_t(id)]);
    g_SpriteNames[size_t(id)] = ZVStrDup(generated);
    auto* s = new CSprite();
    g_SpriteItems[size_t(id)] = s;
    s->m_index = id;
    s->m_pName = g_SpriteNames[size_t(id)];
    Insert(g_SpriteNames[size_t(id)], id);
    return s;
}

bool Sprite_Delete(int id) {
    if (!Filled(id)) return false;
    // A background load still on its way must not fill a slot that is gone.
    TextureLoadManager::CancelSpriteLoadRequests(id);
    CSprite* s = g_SpriteItems[size_t(id)];
    s->Clear();
    delete s;
    g_SpriteItems[size_t(id)] = nullptr;
    if (char* name = g_SpriteNames[size_t(id)]) {
        // Only this slot's entry goes: a later sprite of the same name keeps its own.
        const auto it = g_spriteLookup.find(std::string_view(name));
        if (it != g_spriteLookup.end() && it->second == id) g_spriteLookup.erase(it);
        ZVStrFree(name);
        g_SpriteNames[size_t(id)] = nullptr;
    }
    return true;
}

void Sprite_Free() {
    for (CSprite*& s : g_SpriteItems) {
        delete s;
        s = nullptr;
    }
    g_SpriteItems.clear();
    g_pOriginalSprites.clear();
}

void Sprite_FreeTextures() {
    for (CSprite* s : g_SpriteItems)
        if (s) s->FreeTexture();
}

void FINALIZE_Sprite_Main() {
    for (CSprite* s : g_SpriteItems)
        if (s) s->FreeTexture();
    Sprite_Init();
    g_totalSpineErrors = 0;
    // The cached shapes hold device buffers: they go while the device is up.
    VectorShapeCache_Reset();
}

// The nine-slice prototype dies with the collector's global objects at the
// end of a game; the next game's first struct makes a new one.
void FINALIZE_Sprite_Class() { g_pNineSlicePrototype = nullptr; }
