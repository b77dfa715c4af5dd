// Copies of a room's layers: the running room from its data room, duplicated
// rooms and the rooms kept for persistence. Each element keeps its id; coded
// tilemaps from the data file are expanded into cells the copy owns.
#include <cstring>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerBuild.h"
#include "runtime/world/Room.h"

namespace {

// Names and texts that lie in the data file are shared, others copied.
char* ShareOrCopy(char* text) {
    // Null comes back as null. A shared text must not be freed by the copy, while a duplicated one
    // belongs to it.
    if (!text || MemoryInWad(text)) return text;
    return ZVStrDup(text);
}

// A legacy tile list's source block: the count, the pointers (8-aligned),
// then the records they address, all in one allocation.
void* CopySourceTiles(const void* source) {
    // The pointers in the block address records inside the same block, so a plain copy of the
    // bytes would still point into the source. They are rebuilt here for the new allocation.
    if (!source) return nullptr;
    int32_t count;
    std::memcpy(&count, source, 4);
    // An empty list gives no block at all, the same as a missing source.
    if (count <= 0) return nullptr;
    const auto* const* from = reinterpret_cast<const uint8_t* const*>(static_cast<const uint8_t*>(source) + 8);
    // Offset of the first record: with 3 tiles and 8-byte pointers it is 8 + 24 = 32, and record i
    // starts at 32 + i * kLegacyTileRecordSize.
    const size_t records = 8 + sizeof(void*) * size_t(count);
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(records + kLegacyTileRecordSize * size_t(count), __FILE__, __LINE__, true));
    std::memcpy(block, &count, 4);
    auto** to = reinterpret_cast<uint8_t**>(block + 8);
    for (int32_t i = 0; i < count; ++i) {
        to[i] = block + records + kLegacyTileRecordSize * size_t(i);
        // A null source pointer copies nothing, but the new pointer has been set above and
        // addresses its own record.
        if (from[i]) std::memcpy(to[i], from[i], kLegacyTileRecordSize);
    }
    return block;
}

// Makes a new element of the same type with its contents copied. Id, name and layer are left to
// DuplicateRoomLayers. A null result means there is nothing to copy, and the caller leaves the
// element out.
CLayerElementBase* CopyElement(const CLayerElementBase* e) {
    switch (e->m_type) {
        case LAYER_ELEMENT_BACKGROUND: {
            const auto* src = static_cast<const CLayerBackgroundElement*>(e);
            if (!src->m_pBackground) return nullptr;
            auto* c = CLayerManager::GetNewBackgroundElement();
            // Each copy gets its own background object, so a change to one room's background does
            // not show in the other.
            c->m_pBackground = new CBackKT2(*src->m_pBackground);
            return c;
        }
        case LAYER_ELEMENT_INSTANCE: {
            auto* c = CLayerManager::GetNewInstanceElement();
            // The layer refers to the instance by id; the instance itself is not copied here.
            c->m_instanceID = static_cast<const CLayerInstanceElement*>(e)->m_instanceID;
            return c;
        }
        case LAYER_ELEMENT_OLDTILEMAP: {
            const auto* src = static_cast<const CLayerOldTilemapElement*>(e);
            // Tiles can come from the source block, from slabs or from both; with neither, the
            // element is dropped.
            if (!src->m_pSourceTiles && !src->m_pFirstSlab) return nullptr;
            auto* c = CLayerManager::GetNewOldTilemapElement();
            c->m_pSourceTiles = CopySourceTiles(src->m_pSourceTiles);
            c->m_tileCount = src->m_tileCount;
            // Slabs are copied whole and appended at the tail, so their order and the position of
            // each tile within its slab are kept.
            for (const CTileSlab* s = src->m_pFirstSlab; s; s = s->m_pNext) {
                CTileSlab* slab = CLayerManager::m_TilePool.Get();
                std::memcpy(slab->m_tiles, s->m_tiles, sizeof slab->m_tiles);
                slab->m_count = s->m_count;
                // The previous link must be taken before m_pLastSlab moves on. While the list is
                // empty there is no last slab, so the next line sets m_pFirstSlab instead of a
                // next pointer.
                slab->m_pPrev = c->m_pLastSlab;
                (c->m_pLastSlab ? c->m_pLastSlab->m_pNext : c->m_pFirstSlab) = slab;
                c->m_pLastSlab = slab;
                ++c->m_slabCount;
            }
            c->m_bRuntimeDataInitialised = true;
            return c;
        }
        case LAYER_ELEMENT_SPRITE: {
            const auto* src = static_cast<const CLayerSpriteElement*>(e);
            auto* c = CLayerManager::GetNewSpriteElement();
            c->m_spriteIndex = src->m_spriteIndex;
            // m_sequencePos is set from the image index too, not from the source's own
            // m_sequencePos.
            c->m_imageIndex = c->m_sequencePos = src->m_imageIndex;
            c->m_imageSpeed = src->m_imageSpeed;
            c->m_speedType = src->m_speedType;
            c->m_imageScaleX = src->m_imageScaleX;
            c->m_imageScaleY = src->m_imageScaleY;
            c->m_imageAngle = src->m_imageAngle;
            c->m_imageBlend = src->m_imageBlend;
            c->m_imageAlpha = src->m_imageAlpha;
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            return c;
        }
        case LAYER_ELEMENT_TILEMAP: {
            const auto* src = static_cast<const CLayerTilemapElement*>(e);
            auto* c = CLayerManager::GetNewTilemapElement();
            c->m_backgroundIndex = src->m_backgroundIndex;
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            c->m_animationFrame = src->m_animationFrame;
            c->m_colmaskSprite = src->m_colmaskSprite;
            // Without a positive width and height the copy gets neither a size nor cells.
            if (src->m_mapWidth > 0 && src->m_mapHeight > 0) {
                c->m_mapWidth = src->m_mapWidth;
                c->m_mapHeight = src->m_mapHeight;
                const int64_t n = int64_t(src->m_mapWidth) * src->m_mapHeight;
                // The cells start as zeros, so a tilemap without source cells becomes an empty map
                // of the right size.
                c->m_pTiles = new uint32_t[size_t(n)]();
                // Where the cells lie decides their form. In the data file they are run-length
                // coded, so their byte length is not n * 4 and they must be decoded, with the
                // file's end as the bound. Anywhere else they are already plain cells and can be
                // copied directly.
                if (src->m_pTiles && MemoryInWad(src->m_pTiles))
                    DecodeTileMap(reinterpret_cast<const uint8_t*>(src->m_pTiles), g_pWADEndAddress, c->m_pTiles,
                                  int(n));
                else if (src->m_pTiles)
                    std::memcpy(c->m_pTiles, src->m_pTiles, size_t(n) * sizeof(uint32_t));
            }
            return c;
        }
        case LAYER_ELEMENT_PARTICLE: {
            const auto* src = static_cast<const CLayerParticleElement*>(e);
            auto* c = CLayerManager::GetNewParticleElement();
            // The system id is copied as it stands; no particle system is created here.
            c->m_systemID = src->m_systemID;
            c->m_assetIndex = src->m_assetIndex;
            c->m_xscale = src->m_xscale;
            c->m_yscale = src->m_yscale;
            c->m_angle = src->m_angle;
            c->m_blend = src->m_blend;
            c->m_alpha = src->m_alpha;
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            return c;
        }
        case LAYER_ELEMENT_TILE: {
            const auto* src = static_cast<const CLayerTileElement*>(e);
            auto* c = CLayerManager::GetNewTileElement();
            c->m_visible = src->m_visible;
            c->m_index = src->m_index;
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            c->m_w = src->m_w;
            c->m_h = src->m_h;
            c->m_xo = src->m_xo;
            c->m_yo = src->m_yo;
            c->m_xscale = src->m_xscale;
            c->m_yscale = src->m_yscale;
            c->m_extra = src->m_extra;
            c->m_blend = src->m_blend;
            c->m_alpha = src->m_alpha;
            return c;
        }
        case LAYER_ELEMENT_SEQUENCE: {
            const auto* src = static_cast<const CLayerSequenceElement*>(e);
            auto* c = CLayerManager::GetNewSequenceElement();
            c->m_sequenceIndex = src->m_sequenceIndex;
            c->m_instanceIndex = src->m_instanceIndex;
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            c->m_speed = src->m_speed;
            c->m_speedType = src->m_speedType;
            c->m_xscale = src->m_xscale;
            c->m_yscale = src->m_yscale;
            c->m_angle = src->m_angle;
            c->m_blend = src->m_blend;
            c->m_alpha = src->m_alpha;
            c->m_headPosition = src->m_headPosition;
            return c;
        }
        case LAYER_ELEMENT_TEXT: {
            const auto* src = static_cast<const CLayerTextElement*>(e);
            auto* c = CLayerManager::GetNewTextElement();
            c->m_x = src->m_x;
            c->m_y = src->m_y;
            c->m_fontIndex = src->m_fontIndex;
            c->m_xscale = src->m_xscale;
            c->m_yscale = src->m_yscale;
            c->m_angle = src->m_angle;
            c->m_blend = src->m_blend;
            c->m_alpha = src->m_alpha;
            c->m_xorigin = src->m_xorigin;
            c->m_yorigin = src->m_yorigin;
            c->m_originAnchor = src->m_originAnchor;
            // The text is the one field here that may need its own memory; the others are plain
            // values.
            c->m_pText = ShareOrCopy(src->m_pText);
            c->m_halign = src->m_halign;
            c->m_valign = src->m_valign;
            c->m_charSpacing = src->m_charSpacing;
            c->m_lineSpacing = src->m_lineSpacing;
            c->m_paragraphSpacing = src->m_paragraphSpacing;
            c->m_frameWidth = src->m_frameWidth;
            c->m_frameHeight = src->m_frameHeight;
            c->m_wrap = src->m_wrap;
            c->m_wrapMode = src->m_wrapMode;
            return c;
        }
        default:
            return nullptr;
    }
}

// A begin or end script that runs (a script id or a method) needs the
// instance the layer scripts run with.
bool RunsScript(const RValue& v) {
    // A struct counts only when it holds a script reference object, and the null test must come
    // before the kind is read.
    if (KIND_OF(&v) == KIND_STRUCT) return v.pObj && v.pObj->m_kind == OBJECT_KIND_SCRIPTREF;
    // Script id 0 is valid, so a negative number such as -1 means no script. Values of other kinds
    // do not run anything.
    return KIND_OF(&v) == KIND_NUMBER && v.val >= 0;
}

}  // namespace

// Replaces the room's layers with copies of the source's. The same room as both arguments must be
// refused, because the cleaning below would remove the layers about to be copied.
void CLayerManager::DuplicateRoomLayers(CRoom* room, const CRoom* source) {
    if (!room || !source || room == source) return;
    Init();
    // The old layers and the list of effect layer ids go first, so nothing from the room's earlier
    // state mixes with the copies.
    CleanRoomLayers(room);
    room->ClearEffectLayerIDs();
    for (CLayer* s = source->m_pFirstLayer; s; s = s->m_pNext) {
        CLayer* l = m_LayerPool.Get();
        l->m_id = s->m_id;  // instance records name their layer by id
        l->m_depth = s->m_depth;
        l->m_type = s->m_type;
        l->m_xoffset = s->m_xoffset;
        l->m_yoffset = s->m_yoffset;
        l->m_hspeed = s->m_hspeed;
        l->m_vspeed = s->m_vspeed;
        l->m_visible = s->m_visible;
        l->SetBeginScript(&s->m_beginScript);
        l->SetEndScript(&s->m_endScript);
        l->SetEffect(&s->m_effect);
        l->m_effectApplied = s->m_effectApplied;
        l->m_effectEnabled = s->m_effectEnabled;
        l->m_shaderID = s->m_shaderID;
        // Copied into a new object, so the two layers do not share one effect info.
        if (s->m_pEffectInfo) l->m_pEffectInfo = new CLayerEffectInfo(*s->m_pEffectInfo);
        // Tested on the copy, after both scripts have been set on it.
        if (RunsScript(l->m_beginScript) || RunsScript(l->m_endScript)) EnsureScriptInstance();
        l->m_pName = ShareOrCopy(s->m_pName);
        for (CLayerElementBase* e = s->m_pFirstElement; e; e = e->m_pNext) {
            CLayerElementBase* copy = CopyElement(e);
            // An element that cannot be copied is left out, and the rest of the layer is still
            // copied.
            if (!copy) continue;
            // The id comes from the source, not from m_CurrentElementID, so an id found in the
            // source room names the matching element here. Id and name are both set before the
            // element joins the layer.
            copy->m_id = e->m_id;
            copy->m_pName = ShareOrCopy(e->m_pName);
            // Placed by the ordering rules: the data room's reversed groups come
            // back in the order of the records.
            AddElementToLayer(room, l, copy, false);
        }
        // Appending keeps the order of the source's layer list. The layer joins the room once its
        // elements are in place.
        AppendLayer(room, l);
    }
}
