// The saved layer record (a layer with its background, tilemap, sprite and
// tile elements) and the UI layers that wait between rooms.
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/data/SavedFields.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

// Smallest sizes of the element records, to refuse counts that cannot fit.
constexpr int64_t kBackgroundRecordBytes = 13 * 4;
constexpr int64_t kTilemapRecordBytes = 7 * 4 + 1;  // without its cells
constexpr int64_t kSpriteRecordBytes = 10 * 4;
constexpr int64_t kTileRecordBytes = 13 * 4;

// A tilemap's collision-mask sprite that is the tileset's own.
constexpr int32_t kTilesetSprite = -1;

// The buffer writes a missing text as this one-byte text.
constexpr const char* kNoName = "\x04";

// UI layers taken out of the room being left, waiting for the next room.
CLayer* g_transitionFirst = nullptr;
CLayer* g_transitionLast = nullptr;
int g_transitionCount = 0;

int CountOfKind(const CLayer* layer, int32_t kind) {
    int n = 0;
    for (const CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == kind) ++n;
    return n;
}

void WriteTilemap(IBuffer* b, const CLayerTilemapElement* e) {
    saved::PutS32(b, e->m_backgroundIndex);
    b->Write(e->m_pName);
    saved::PutF32(b, e->m_x);
    saved::PutF32(b, e->m_y);
    const bool cells = e->m_pTiles && e->m_mapWidth > 0 && e->m_mapHeight > 0;
    saved::PutS32(b, cells ? e->m_mapWidth : 0);
    saved::PutS32(b, cells ? e->m_mapHeight : 0);
    saved::PutF32(b, e->m_animationFrame);
    if (cells) {
        const size_t n = size_t(e->m_mapWidth) * size_t(e->m_mapHeight);
        for (size_t i = 0; i < n; ++i) saved::PutU32(b, e->m_pTiles[i]);
    }
    saved::PutU32(b, e->m_tiledataMask);
    // One field more than the tilemap record first had: the sprite chosen with
    // layer_tilemap_set_colmask. Without it a loaded tilemap tested its
    // collisions against its tileset's sprite again, a state the game never
    // had. This field is why the saved state is 855; one of 854 lacks it and
    // is still read (its tilemaps take their tileset's sprite).
    saved::PutS32(b, e->m_colmaskSprite);
}

void WriteSprite(IBuffer* b, const CLayerSpriteElement* e) {
    saved::PutS32(b, e->m_spriteIndex);
    saved::PutF32(b, e->m_imageSpeed);
    saved::PutS32(b, e->m_speedType);
    saved::PutF32(b, e->m_imageScaleX);
    saved::PutF32(b, e->m_imageScaleY);
    saved::PutF32(b, e->m_imageAngle);
    saved::PutU32(b, e->m_imageBlend);
    saved::PutF32(b, e->m_imageAlpha);
    saved::PutF32(b, e->m_x);
    saved::PutF32(b, e->m_y);
}

void WriteTile(IBuffer* b, const CLayerTileElement* e) {
    saved::PutBool(b, e->m_visible);
    saved::PutS32(b, e->m_index);
    saved::PutF32(b, e->m_x);
    saved::PutF32(b, e->m_y);
    saved::PutS32(b, e->m_w);
    saved::PutS32(b, e->m_h);
    saved::PutF32(b, e->m_xscale);
    saved::PutF32(b, e->m_yscale);
    saved::PutF32(b, e->m_extra);
    saved::PutU32(b, e->m_blend);
    saved::PutF32(b, e->m_alpha);
    saved::PutS32(b, e->m_xo);
    saved::PutS32(b, e->m_yo);
}

// Frees elements read so far when the record turns out damaged.
struct ElementList {
    std::vector<CLayerElementBase*> items;
    ~ElementList() {
        for (CLayerElementBase* e : items) CLayerManager::FreeElement(e);
    }
};

bool ReadTilemap(saved::Reader& r, ElementList& out, bool maskSprite) {
    auto* e = CLayerManager::GetNewTilemapElement();
    out.items.push_back(e);
    e->m_backgroundIndex = r.S32();
    char* name = r.Text();
    if (name && std::strcmp(name, kNoName) != 0) e->m_pName = ZVStrDup(name);
    MemoryManager::Free(name);
    e->m_x = r.F32();
    e->m_y = r.F32();
    const int32_t width = r.S32();
    const int32_t height = r.S32();
    e->m_animationFrame = r.F32();
    if (!r.ok() || width < 0 || height < 0) return false;
    // Every cell takes 4 bytes, and the mask (and the mask sprite) follow:
    // refuse sizes the buffer cannot hold before allocating anything (the
    // product is taken in 64 bits).
    const int64_t cells = int64_t(width) * int64_t(height);
    if (!r.Fits(cells + (maskSprite ? 2 : 1), 4)) return false;
    if (cells > 0) {
        e->m_pTiles = new uint32_t[size_t(cells)];
        e->m_mapWidth = width;
        e->m_mapHeight = height;
        for (int64_t i = 0; i < cells; ++i) e->m_pTiles[i] = r.U32();
    }
    e->m_tiledataMask = r.U32();
    if (maskSprite) {
        // -1 is the tileset's own sprite; nothing below it names a sprite.
        e->m_colmaskSprite = r.S32();
        if (e->m_colmaskSprite < kTilesetSprite) return false;
    }
    return r.ok();
}

bool ReadSprite(saved::Reader& r, ElementList& out) {
    auto* e = CLayerManager::GetNewSpriteElement();
    out.items.push_back(e);
    e->m_spriteIndex = r.S32();
    e->m_imageSpeed = r.F32();
    e->m_speedType = r.S32();
    e->m_imageScaleX = r.F32();
    e->m_imageScaleY = r.F32();
    e->m_imageAngle = r.F32();
    e->m_imageBlend = uint32_t(r.S32());
    e->m_imageAlpha = r.F32();
    e->m_x = r.F32();
    e->m_y = r.F32();
    // The image index is not saved: a restored sprite starts at frame 0.
    return r.ok();
}

bool ReadTile(saved::Reader& r, ElementList& out) {
    auto* e = CLayerManager::GetNewTileElement();
    out.items.push_back(e);
    e->m_visible = r.Bool();
    e->m_index = r.S32();
    e->m_x = r.F32();
    e->m_y = r.F32();
    e->m_w = r.S32();
    e->m_h = r.S32();
    e->m_xscale = r.F32();
    e->m_yscale = r.F32();
    e->m_extra = r.F32();
    e->m_blend = r.U32();
    e->m_alpha = r.F32();
    e->m_xo = r.S32();
    e->m_yo = r.S32();
    return r.ok();
}

}  // namespace

void CBackKT2::Serialise(IBuffer* buffer) {
    if (!buffer) return;
    saved::PutBool(buffer, m_visible);
    saved::PutBool(buffer, m_foreground);
    saved::PutS32(buffer, m_index);
    saved::PutBool(buffer, m_htiled);
    saved::PutBool(buffer, m_vtiled);
    saved::PutF32(buffer, m_xscale);
    saved::PutF32(buffer, m_yscale);
    saved::PutBool(buffer, m_stretch);
    saved::PutS32(buffer, int32_t(m_blend));
    saved::PutF32(buffer, m_alpha);
    saved::PutF32(buffer, m_imageIndex);
    saved::PutF32(buffer, m_imageSpeed);
    saved::PutS32(buffer, m_speedType);
}

bool CBackKT2::DeSerialise(IBuffer* buffer) {
    if (!buffer) return false;
    saved::Reader r(buffer);
    m_visible = r.Bool();
    m_foreground = r.Bool();
    m_index = r.S32();
    m_htiled = r.Bool();
    m_vtiled = r.Bool();
    m_xscale = r.F32();
    m_yscale = r.F32();
    m_stretch = r.Bool();
    m_blend = uint32_t(r.S32());
    m_alpha = r.F32();
    m_imageIndex = r.F32();
    m_imageSpeed = r.F32();
    m_speedType = r.S32();
    return r.ok();
}

void CLayer::Serialize(IBuffer* buffer) {
    if (!buffer) return;
    saved::PutS32(buffer, m_id);
    buffer->Write(m_pName);
    saved::PutS32(buffer, m_depth);
    saved::PutF32(buffer, m_xoffset);
    saved::PutF32(buffer, m_yoffset);
    saved::PutF32(buffer, m_hspeed);
    saved::PutF32(buffer, m_vspeed);
    saved::PutBool(buffer, m_visible);
    saved::PutBool(buffer, m_dynamic);
    saved::PutS32(buffer, saved::ScriptWord(&m_beginScript));
    saved::PutS32(buffer, saved::ScriptWord(&m_endScript));
    saved::PutS32(buffer, saved::ScriptWord(&m_effect));
    saved::PutS32(buffer, m_shaderID);

    int backgrounds = 0;
    for (CLayerElementBase* e = m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_BACKGROUND && static_cast<CLayerBackgroundElement*>(e)->m_pBackground)
            ++backgrounds;
    saved::PutS32(buffer, backgrounds);
    for (CLayerElementBase* e = m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_BACKGROUND)
            if (CBackKT2* bg = static_cast<CLayerBackgroundElement*>(e)->m_pBackground) bg->Serialise(buffer);

    saved::PutS32(buffer, CountOfKind(this, LAYER_ELEMENT_TILEMAP));
    for (CLayerElementBase* e = m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_TILEMAP) WriteTilemap(buffer, static_cast<CLayerTilemapElement*>(e));
    saved::PutS32(buffer, CountOfKind(this, LAYER_ELEMENT_SPRITE));
    for (CLayerElementBase* e = m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_SPRITE) WriteSprite(buffer, static_cast<CLayerSpriteElement*>(e));
    saved::PutS32(buffer, CountOfKind(this, LAYER_ELEMENT_TILE));
    for (CLayerElementBase* e = m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_TILE) WriteTile(buffer, static_cast<CLayerTileElement*>(e));
}

bool CLayerManager::DeSerializeLayer(CRoom* room, IBuffer* buffer, bool tilemapMaskSprite) {
    if (!room || !buffer) return false;
    Init();
    saved::Reader r(buffer);
    auto layer = std::make_unique<CLayer>();
    layer->m_id = r.S32();
    char* name = r.Text();
    if (name && std::strcmp(name, kNoName) != 0) layer->m_pName = ZVStrDup(name);
    MemoryManager::Free(name);
    layer->m_depth = r.S32();
    layer->m_xoffset = r.F32();
    layer->m_yoffset = r.F32();
    layer->m_hspeed = r.F32();
    layer->m_vspeed = r.F32();
    layer->m_visible = r.Bool();
    layer->m_dynamic = r.Bool();
    const int32_t beginScript = r.S32();
    const int32_t endScript = r.S32();
    const int32_t effect = r.S32();
    layer->m_shaderID = r.S32();
    if (!r.ok()) return false;
    RValue value{};
    value.kind = KIND_NUMBER;
    value.val = beginScript;
    layer->SetBeginScript(&value);
    value.val = endScript;
    layer->SetEndScript(&value);
    value.kind = KIND_INT32;
    value.v32 = effect;
    layer->SetEffect(&value);
    // The drawer runs layer scripts in the instance draw passes only while
    // the script instance exists: a restored script must have it too.
    if (beginScript >= 0 || endScript >= 0) EnsureScriptInstance();

    ElementList elements;
    const int32_t backgrounds = r.S32();
    if (!r.Fits(backgrounds, kBackgroundRecordBytes)) return false;
    for (int32_t i = 0; i < backgrounds; ++i) {
        auto* e = GetNewBackgroundElement();
        elements.items.push_back(e);
        e->m_pBackground = new CBackKT2();
        if (!e->m_pBackground->DeSerialise(buffer)) return false;
        if (layer->m_pName) e->m_pName = ZVStrDup(layer->m_pName);
    }
    const int32_t tilemaps = r.S32();
    if (!r.Fits(tilemaps, kTilemapRecordBytes)) return false;
    for (int32_t i = 0; i < tilemaps; ++i)
        if (!ReadTilemap(r, elements, tilemapMaskSprite)) return false;
    const int32_t sprites = r.S32();
    if (!r.Fits(sprites, kSpriteRecordBytes)) return false;
    for (int32_t i = 0; i < sprites; ++i)
        if (!ReadSprite(r, elements)) return false;
    const int32_t tiles = r.S32();
    if (!r.Fits(tiles, kTileRecordBytes)) return false;
    for (int32_t i = 0; i < tiles; ++i)
        if (!ReadTile(r, elements)) return false;
    if (!r.ok()) return false;

    // Run-time layer ids must stay clear of the restored one.
    if (layer->m_id > m_CurrentLayerID) m_CurrentLayerID = layer->m_id;
    CLayer* l = layer.release();
    InsertLayerIntoActiveList(room, l);
    // Each element goes in front of those added before it; adding them last
    // first keeps the saved order, so a layer draws the same after each load.
    const bool current = room == Run_Room;
    for (CLayerElementBase* e : elements.items) e->m_id = m_CurrentElementID++;
    for (auto it = elements.items.rbegin(); it != elements.items.rend(); ++it) {
        AddElementToLayer(room, l, *it, false);
        (*it)->m_bRuntimeDataInitialised = current;
    }
    elements.items.clear();
    return true;
}

void CLayerManager::TransitionUILayers(CRoom* room) {
    if (!room) return;
    CLayer* l = room->m_pFirstLayer;
    while (l) {
        CLayer* next = l->m_pNext;
        if (l->IsGuiLayer()) {
            (l->m_pPrev ? l->m_pPrev->m_pNext : room->m_pFirstLayer) = l->m_pNext;
            (l->m_pNext ? l->m_pNext->m_pPrev : room->m_pLastLayer) = l->m_pPrev;
            --room->m_layerCount;
            if (room->m_LayerLookup.Find(l->m_id) == l) room->m_LayerLookup.Delete(l->m_id);
            for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) {
                if (room->m_ElementLookup.Find(e->m_id) == e) room->m_ElementLookup.Delete(e->m_id);
                if (room->m_pLastElementLookedUp == e) room->m_pLastElementLookedUp = nullptr;
                if ((e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) == LAYER_ELEMENT_INSTANCE) {
                    const int32_t id = static_cast<CLayerInstanceElement*>(e)->m_instanceID;
                    if (room->m_InstanceElementLookup.Find(id) == e) room->m_InstanceElementLookup.Delete(id);
                }
            }
            l->m_pNext = nullptr;
            l->m_pPrev = g_transitionLast;
            (g_transitionLast ? g_transitionLast->m_pNext : g_transitionFirst) = l;
            g_transitionLast = l;
            ++g_transitionCount;
        }
        l = next;
    }
}

void CLayerManager::RestoreUILayers(CRoom* room) {
    if (!room) return;
    while (CLayer* l = g_transitionLast) {
        g_transitionLast = l->m_pPrev;
        (g_transitionLast ? g_transitionLast->m_pNext : g_transitionFirst) = nullptr;
        --g_transitionCount;
        l->m_pNext = l->m_pPrev = nullptr;
        // The layer keeps its id and its elements; the elements name it already.
        InsertLayerIntoActiveList(room, l);
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) {
            room->m_ElementLookup.Insert(e->m_id, e);
            const int32_t kind = e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK;
            if (kind == LAYER_ELEMENT_SEQUENCE) room->AddSeqInstance(e->m_id);
            if (kind == LAYER_ELEMENT_INSTANCE) {
                auto* ie = static_cast<CLayerInstanceElement*>(e);
                room->m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
            }
        }
    }
}

int CLayerManager::TransitioningUILayerCount() { return g_transitionCount; }
