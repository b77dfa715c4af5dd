// Runtime data of layer elements: what a room needs while it runs beyond the
// fields copied from its data room (bound instances, legacy tile slabs,
// sequence and particle instances), built at room start and cleaned at its end.
#include "runtime/layers/LayerRuntimeData.h"

#include <cstring>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

// Dispatches on an element's kind to give it live resources, and undoes that through one matching
// clean-up function. The flag m_bRuntimeDataInitialised joins the two halves: a build returns
// early when it is set, and a clean-up returns early when it is not. A room build first walks the
// layers and binds their elements, then hands the room's instances to AddInstance, then drops
// elements left unbound and sorts last. Sequence and particle work goes out through the installed
// hooks, while legacy tiles live in slabs borrowed from a shared pool.
CInstance* CLayerManager::m_pScriptInstance = nullptr;

namespace {

LayerRuntimeHooks g_hooks;
// Remembers which way the script instance was allocated, so that DeleteScriptInstance releases it
// the same way whatever Collecting() returns by then.
bool g_scriptInstanceRooted = false;

constexpr uint32_t kLayerBits = INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI;

// Strips the removal mark, so an element already marked for removal still dispatches by its real
// kind and gets its resources released.
int32_t Kind(const CLayerElementBase* e) { return e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK; }

void BuildInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
    if (e->m_instanceID < 0) return;
    CInstance* inst = CInstance::ms_ID2Instance.Find(e->m_instanceID);
    if (!inst) return;  // stays unbound; the room start removes it
    if (inst->m_InstFlags & INSTANCE_ON_LAYER) {
        // The instance stood on another element of this room: that one goes.
        if (CLayer* old = CLayerManager::GetLayerFromID(room, inst->i_layerid)) {
            for (CLayerElementBase* o = old->m_pFirstElement; o; o = o->m_pNext) {
                if (o == e || Kind(o) != LAYER_ELEMENT_INSTANCE) continue;
                auto* oe = static_cast<CLayerInstanceElement*>(o);
                if (oe->m_pInstance != inst) continue;
                // Unhooked before the removal, so the old element no longer points at the instance
                // that is moving to the new one.
                oe->m_pInstance = nullptr;
                CLayerManager::RemoveElement(room, old, oe, false, true);
                break;
            }
        }
        // The map must keep naming the element being bound.
        room->m_InstanceElementLookup.Insert(e->m_instanceID, e);
    }
    e->m_pInstance = inst;
    // All layer bits are cleared first, so an instance coming from a GUI layer does not keep its
    // UI bits on an ordinary one. These writes follow the removal above and so have the last word
    // on the instance's layer state.
    inst->m_InstFlags &= ~kLayerBits;
    inst->m_InstFlags |= INSTANCE_ON_LAYER;
    if (layer->IsGuiLayer()) inst->m_InstFlags |= INSTANCE_UI_VIEW;
    if (layer->m_type == LAYER_SPACE_GUI) inst->m_InstFlags |= INSTANCE_UI_GUI;
    inst->i_layerid = layer->m_id;
    inst->i_depth = float(layer->m_depth);
    e->m_bRuntimeDataInitialised = true;
}

// A legacy tile record of a source list (the same 48 bytes as in the data file).
CLegacyTile TileFromRecord(const uint8_t* r) {
    // Copying the bytes avoids alignment and aliasing trouble when reading fields from a raw byte
    // record.
    auto i32 = [r](int at) {
        int32_t v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    auto f32 = [r](int at) {
        float v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    CLegacyTile t;
    t.x = float(i32(0));
    t.y = float(i32(4));
    t.index = i32(8);
    t.xo = i32(12);
    t.yo = i32(16);
    t.w = i32(20);
    t.h = i32(24);
    t.depth = i32(28);
    t.id = i32(32);
    t.xscale = f32(36);
    t.yscale = f32(40);
    // Unsigned, so the shift below brings in zeros: 0x80FFFFFF gives blend 0xFFFFFF and alpha
    // 128/255, about 0.5.
    const uint32_t colour = uint32_t(i32(44));
    t.blend = colour & 0xFFFFFFu;
    t.alpha = float(colour >> 24) / 255.0f;
    t.visible = 1;
    return t;
}

void BuildOldTilemapElement(CLayerOldTilemapElement* e) {
    int32_t count = 0;
    if (e->m_pSourceTiles) std::memcpy(&count, e->m_pSourceTiles, 4);
    if (count < 0) count = 0;
    e->m_tileCount = count;
    // Room is reserved for the full record count; null records are skipped below, so the slabs may
    // end up holding fewer tiles than m_tileCount.
    e->m_pFirstSlab = CLayerManager::GetTilesFromPool(count, &e->m_pLastSlab, &e->m_slabCount);
    const auto* const* records =
        reinterpret_cast<const uint8_t* const*>(static_cast<const uint8_t*>(e->m_pSourceTiles) + 8);
    CTileSlab* slab = e->m_pFirstSlab;
    for (int32_t i = 0; i < count && slab; ++i) {
        // Moves on only when another record is due, so a count that exactly fills the last slab
        // does not step past it.
        if (slab->m_count == CTileSlab::kTiles) slab = slab->m_pNext;
        if (!slab) break;
        if (records[i]) slab->m_tiles[slab->m_count++] = TileFromRecord(records[i]);
    }
    e->m_bRuntimeDataInitialised = true;
}

void BuildSequenceElement(CRoom* room, CLayerSequenceElement* e) {
    const int id = g_hooks.makeSequenceInstance ? g_hooks.makeSequenceInstance(e) : -1;
    if (id < 0) {
        ZVWarning("Couldn't create new sequence instance for layer element\n");
        // The flag stays false here: clean-up then has no instance to free, and a later build call
        // tries again.
        return;
    }
    e->m_instanceIndex = id;
    // The room tracks the sequence by element id, not by the instance id the hook returned;
    // clean-up removes it by the same key.
    room->AddSeqInstance(e->m_id);
    e->m_bRuntimeDataInitialised = true;
}

void BuildParticleElement(CLayer* layer, CLayerParticleElement* e) {
    // An element without an asset, or with no hook installed, still counts as built.
    if (e->m_assetIndex != -1 && g_hooks.makeParticleSystem) g_hooks.makeParticleSystem(layer->m_id, e);
    e->m_bRuntimeDataInitialised = true;
}

// withRoom tells whether the room's sequence list is updated too; the clean-up of a whole room
// passes false and leaves that list alone.
void CleanElement(CRoom* room, CLayerElementBase* e, bool withRoom) {
    if (!e->m_bRuntimeDataInitialised) return;
    switch (Kind(e)) {
        case LAYER_ELEMENT_SEQUENCE: {
            auto* s = static_cast<CLayerSequenceElement*>(e);
            if (withRoom && room) room->RemoveSeqInstance(e->m_id);
            if (g_hooks.freeSequenceInstance) g_hooks.freeSequenceInstance(s->m_instanceIndex);
            break;
        }
        case LAYER_ELEMENT_OLDTILEMAP: {
            auto* t = static_cast<CLayerOldTilemapElement*>(e);
            // Unlinks the head before handing it back, because Put resets the slab and its m_pNext
            // could not be read afterwards.
            while (CTileSlab* slab = t->m_pFirstSlab) {
                t->m_pFirstSlab = slab->m_pNext;
                CLayerManager::m_TilePool.Put(slab);  // returned reset
            }
            t->m_pLastSlab = nullptr;
            t->m_slabCount = 0;
            break;
        }
        case LAYER_ELEMENT_INSTANCE: {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            // Looked up by id rather than through m_pInstance, so an instance no longer in the id
            // map is not touched.
            if (CInstance* inst = CInstance::ms_ID2Instance.Find(ie->m_instanceID)) {
                inst->i_layerid = -1;
                inst->m_InstFlags &= ~kLayerBits;
            }
            ie->m_pInstance = nullptr;
            break;
        }
        default:
            break;
    }
    e->m_bRuntimeDataInitialised = false;
}

}  // namespace

// Replaces the whole set: a module that installs only its own hooks must start from a copy of
// GetLayerRuntimeHooks(), or it clears the others.
void SetLayerRuntimeHooks(const LayerRuntimeHooks& hooks) { g_hooks = hooks; }

const LayerRuntimeHooks& GetLayerRuntimeHooks() { return g_hooks; }

CTileSlab* CLayerManager::GetTilesFromPool(int tileCount, CTileSlab** last, int32_t* slabCount) {
    Init();
    CTileSlab* first = nullptr;
    CTileSlab* tail = nullptr;
    int32_t slabs = 0;
    // Rounds up to whole slabs: kTiles tiles take one, kTiles + 1 take two, and zero gives a null
    // chain with both outputs cleared.
    for (int made = 0; made < tileCount; made += CTileSlab::kTiles) {
        CTileSlab* s = m_TilePool.Get();
        s->m_count = 0;
        // Only the links between slabs are written here; the chain's end relies on the pool
        // handing out slabs whose m_pNext is null.
        s->m_pPrev = tail;
        (tail ? tail->m_pNext : first) = s;
        tail = s;
        ++slabs;
    }
    if (last) *last = tail;
    if (slabCount) *slabCount = slabs;
    return first;
}

void CLayerManager::EnsureScriptInstance() {
    if (m_pScriptInstance) return;
    m_pScriptInstance = CInstance::Alloc(0, 0, 0, g_DummyObjectIndex, false);
    // Kept alive while layers may run scripts with it.
    g_scriptInstanceRooted = Collecting();
    if (g_scriptInstanceRooted) AddGlobalObject(m_pScriptInstance);
}

void CLayerManager::BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    if (!room || !layer || !element || element->m_bRuntimeDataInitialised) return;
    switch (Kind(element)) {
        case LAYER_ELEMENT_BACKGROUND:
        case LAYER_ELEMENT_SPRITE:
        case LAYER_ELEMENT_TILEMAP:
        case LAYER_ELEMENT_TILE:
        case LAYER_ELEMENT_TEXT:
            // These kinds need nothing beyond their copied fields, so the flag alone marks them
            // ready.
            element->m_bRuntimeDataInitialised = true;
            break;
        case LAYER_ELEMENT_INSTANCE:
            BuildInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
            break;
        case LAYER_ELEMENT_OLDTILEMAP:
            BuildOldTilemapElement(static_cast<CLayerOldTilemapElement*>(element));
            break;
        case LAYER_ELEMENT_PARTICLE:
            BuildParticleElement(layer, static_cast<CLayerParticleElement*>(element));
            break;
        case LAYER_ELEMENT_SEQUENCE:
            BuildSequenceElement(room, static_cast<CLayerSequenceElement*>(element));
            break;
        default:
            break;
    }
}

void CLayerManager::BuildRoomLayerRuntimeData(CRoom* room) {
    if (!room) return;
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext) {
        CLayerElementBase* e = l->m_pFirstElement;
        while (e) {
            // Binding an instance may remove another element of this layer.
            CLayerElementBase* next = e->m_pNext;
            BuildElementRuntimeData(room, l, e);
            e = next;
        }
    }
    // The active list goes first, then the deactivated one; both are chained through
    // m_pNextActive.
    for (bool deactivated : {false, true}) {
        CInstance* i = deactivated ? room->m_pFirstDeactive : room->m_pFirstActive;
        for (; i; i = i->m_pNextActive) AddInstance(room, i);
    }
    for (CLayer* l = room->m_pFirstLayer; l;) {
        CLayer* next = l->m_pNext;
        // The layer may go with its last element when it is dynamic.
        RemoveDisconnectedInstances(room, l);
        l = next;
    }
    // Sorting waits until binding and removal have finished changing the element lists.
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (!l->IsGuiLayer()) SortDeactivatedInstances(l);
}

void CLayerManager::CleanElementRuntimeData(CRoom* room, CLayerElementBase* element) {
    if (element) CleanElement(room, element, true);
}

void CLayerManager::CleanRoomLayerRuntimeData(CRoom* room) {
    if (room) {
        for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext) {
            // GUI layers keep their runtime data, since TransitionUILayers can carry them into the
            // next room and RestoreUILayers registers them again without a rebuild.
            if (l->IsGuiLayer()) continue;
            for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) CleanElement(room, e, false);
        }
    }
    // Runs even for a null room.
    DeleteScriptInstance();
}

// Harmless to repeat: the pointer and the rooted flag are both reset, and EnsureScriptInstance can
// then allocate afresh.
void CLayerManager::DeleteScriptInstance() {
    if (m_pScriptInstance) {
        if (g_scriptInstanceRooted)
            RemoveGlobalObject(m_pScriptInstance);  // the collector frees it
        else
            delete m_pScriptInstance;
    }
    m_pScriptInstance = nullptr;
    g_scriptInstanceRooted = false;
}
