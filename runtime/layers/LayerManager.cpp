// Layers of rooms, their order, copies of them and the placement of instances.
#include <strings.h>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

// Keeps each room's layers in a linked list with a lookup by id, and puts instances on them. UI
// layers stand first and room layers after them, each group by rising depth; searches and depth
// changes rely on that order. An instance reaches its layer by id or by depth, with a dynamic
// layer made when none fits, and such a layer goes again when its last element leaves. Layers and
// elements come from shared pools that Init fills, so a pointer to one is dead once it is removed
// or merged.
int32_t CLayerManager::m_LayerIDWatermark = 0;
int32_t CLayerManager::m_CurrentLayerID = 0;
bool CLayerManager::m_bInitialised = false;
bool CLayerManager::m_ForceDepth = false;
float CLayerManager::m_ForcedDepth = 0;
int32_t CLayerManager::m_nTargetRoom = -1;
uint32_t CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
ObjectPool<CLayer> CLayerManager::m_LayerPool;
ObjectPool<CLayerBackgroundElement> CLayerManager::m_BackgroundElementPool;
ObjectPool<CLayerInstanceElement> CLayerManager::m_InstanceElementPool;
ObjectPool<CLayerOldTilemapElement> CLayerManager::m_OldTilemapElementPool;
ObjectPool<CLayerSpriteElement> CLayerManager::m_SpriteElementPool;
ObjectPool<CLayerTilemapElement> CLayerManager::m_TilemapElementPool;
ObjectPool<CLayerParticleElement> CLayerManager::m_ParticleElementPool;
ObjectPool<CLayerTileElement> CLayerManager::m_TileElementPool;
ObjectPool<CLayerSequenceElement> CLayerManager::m_SequenceElementPool;
ObjectPool<CLayerTextElement> CLayerManager::m_TextElementPool;
ObjectPool<CTileSlab> CLayerManager::m_TilePool;

namespace {

// The bits an instance carries because of its layer. They are cleared together, so none is left
// over from an earlier layer.
constexpr uint32_t kLayerFlags = INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI;

// Runs the Destroy and Clean Up events and leaves the instance for the
// room's removal pass, as destroying an instance from a script does.
void DefaultDestroyer(int id) {
    CInstance* inst = CInstance::ms_ID2Instance.Find(id);
    // An instance already removed or marked is left alone, so its events do not run a second time.
    if (!inst || (inst->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_MARKED))) return;
    // Set before the events, so code they run can see that the instance is on its way out.
    inst->m_InstFlags |= INSTANCE_DESTROYING;
    Perform_Event(inst, inst, EVENT_DESTROY, 0);
    Perform_Event(inst, inst, EVENT_CLEANUP, 0);
    // The instance is not freed here: the flag and the count tell the removal pass that there is
    // work, and it stays valid for the code still running.
    inst->m_InstFlags |= INSTANCE_REMOVED;
    ++CInstance::ms_markedCount;
}

CLayerManager::InstanceDestroyer g_destroyer = DefaultDestroyer;

// Counts on from the larger of the two numbers: with a watermark of 40 and a current id of 12 the
// new id is 41, and the next 42. Ids up to the watermark are thus not handed out.
int32_t NewLayerID() {
    const int32_t base = CLayerManager::m_CurrentLayerID > CLayerManager::m_LayerIDWatermark
                             ? CLayerManager::m_CurrentLayerID
                             : CLayerManager::m_LayerIDWatermark;
    CLayerManager::m_CurrentLayerID = base + 1;
    return base + 1;
}

// Does not look at depth; the caller picks the place. The id must be set already, because the
// layer goes into the room's lookup under it.
void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* at) {
    layer->m_pNext = at;
    layer->m_pPrev = at ? at->m_pPrev : room->m_pLastLayer;
    (layer->m_pPrev ? layer->m_pPrev->m_pNext : room->m_pFirstLayer) = layer;
    (at ? at->m_pPrev : room->m_pLastLayer) = layer;
    ++room->m_layerCount;
    room->m_LayerLookup.Insert(layer->m_id, layer);
}

// Takes the layer out of list, count and lookup but does not free it, so it can be linked again or
// returned to the pool.
void UnlinkLayer(CRoom* room, CLayer* layer) {
    (layer->m_pPrev ? layer->m_pPrev->m_pNext : room->m_pFirstLayer) = layer->m_pNext;
    (layer->m_pNext ? layer->m_pNext->m_pPrev : room->m_pLastLayer) = layer->m_pPrev;
    layer->m_pNext = layer->m_pPrev = nullptr;
    --room->m_layerCount;
    if (room->m_LayerLookup.Find(layer->m_id) == layer) room->m_LayerLookup.Delete(layer->m_id);
}

// Moves a linked layer to stand before `at` (null: at the end).
void RelinkLayerBefore(CRoom* room, CLayer* layer, CLayer* at) {
    // Nothing to do if the layer already stands there. This also covers a last layer asked to go
    // to the end, where both m_pNext and at are null.
    if (layer == at || layer->m_pNext == at) return;
    UnlinkLayer(room, layer);
    LinkLayerBefore(room, layer, at);
}

// Leaves m_elementCount alone, so unlinking and relinking on one layer needs no correction, while
// a real removal must lower the count itself.
void UnlinkElement(CLayer* layer, CLayerElementBase* e) {
    (e->m_pPrev ? e->m_pPrev->m_pNext : layer->m_pFirstElement) = e->m_pNext;
    (e->m_pNext ? e->m_pNext->m_pPrev : layer->m_pLastElement) = e->m_pPrev;
    e->m_pNext = e->m_pPrev = nullptr;
    if (LayerElementIsStepped(e)) --layer->m_steppedElementCount;
}

void LinkElementBefore(CLayer* layer, CLayerElementBase* e, CLayerElementBase* at) {
    e->m_pNext = at;
    e->m_pPrev = at ? at->m_pPrev : layer->m_pLastElement;
    (e->m_pPrev ? e->m_pPrev->m_pNext : layer->m_pFirstElement) = e;
    (at ? at->m_pPrev : layer->m_pLastElement) = e;
    if (LayerElementIsStepped(e)) ++layer->m_steppedElementCount;
}

// The removal mark is masked off, so an element waiting for the deferred pass is still sorted as
// an instance.
bool IsInstanceElement(const CLayerElementBase* e) {
    return (e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) == LAYER_ELEMENT_INSTANCE;
}

const CInstance* InstanceOf(const CLayerElementBase* e) {
    return IsInstanceElement(e) ? static_cast<const CLayerInstanceElement*>(e)->m_pInstance : nullptr;
}

// A leading element: an instance element whose instance is not in the
// room's deactivated list (or is not bound yet).
bool IsLeading(const CLayerElementBase* e) {
    if (!IsInstanceElement(e)) return false;
    const CInstance* inst = InstanceOf(e);
    return !inst || (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) == 0;
}

// Elements that are neither leading nor trailing, such as sprites and tiles, form the middle of a
// room layer.
bool IsTrailing(const CLayerElementBase* e) {
    const CInstance* inst = InstanceOf(e);
    return inst && (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST);
}

// Clears the old bits first, so an instance coming from a UI layer to a room layer does not keep
// the UI ones.
void SetLayerBits(CInstance* inst, const CLayer* layer) {
    inst->m_InstFlags &= ~kLayerFlags;
    inst->m_InstFlags |= INSTANCE_ON_LAYER;
    if (layer->IsGuiLayer()) inst->m_InstFlags |= INSTANCE_UI_VIEW;
    if (layer->m_type == LAYER_SPACE_GUI) inst->m_InstFlags |= INSTANCE_UI_GUI;
}

// Splices the elements of `from` into the dynamic layer `to`, keeping the
// leading active instances first and the deactivated ones last, then
// returns `from` to the pool.
void MergeLayerInto(CRoom* room, CLayer* from, CLayer* to) {
    // Owners are rewritten while the source list is still whole. The room's element lookups need
    // no change, since ids and addresses stay the same.
    for (CLayerElementBase* e = from->m_pFirstElement; e; e = e->m_pNext) {
        e->m_layer = to;
        if (IsInstanceElement(e))
            if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance) inst->i_layerid = to->m_id;
    }
    // The target's insertion points, found before anything moves.
    CLayerElementBase* const front = to->m_pFirstElement;
    // With target I1, tile, D1 and source I2, sprite, D2, where D is deactivated, the points are
    // I1, tile and D1, and the result is I2, I1, sprite, tile, D2, D1. On an empty target all
    // three are null, and the elements are appended in their old order.
    CLayerElementBase* afterLeading = front;
    while (afterLeading && IsLeading(afterLeading)) afterLeading = afterLeading->m_pNext;
    CLayerElementBase* firstTrailing = afterLeading;
    while (firstTrailing && !IsTrailing(firstTrailing)) firstTrailing = firstTrailing->m_pNext;
    int moved = 0;
    int group = 0;  // 0 leading, 1 middle, 2 trailing
    while (CLayerElementBase* e = from->m_pFirstElement) {
        // The group just moves forward, so an active instance standing behind a sprite stays
        // behind it. The two tests run one after the other, which lets a source of one active and
        // one deactivated instance go from group 0 to 2 in one step.
        if (group == 0 && !IsLeading(e)) group = 1;
        if (group == 1 && IsTrailing(e)) group = 2;
        UnlinkElement(from, e);
        LinkElementBefore(to, e, group == 0 ? front : group == 1 ? afterLeading : firstTrailing);
        ++moved;
    }
    // The link helpers do not count elements, so the totals are settled here. The source must be
    // empty and unlinked before it goes back to the pool.
    to->m_elementCount += moved;
    from->m_elementCount = 0;
    UnlinkLayer(room, from);
    CLayerManager::m_LayerPool.Put(from);
}

}  // namespace

// Null restores the default, so DestroyLayerInstance can call the pointer without a test.
void CLayerManager::SetInstanceDestroyer(InstanceDestroyer destroyer) {
    g_destroyer = destroyer ? destroyer : DefaultDestroyer;
}

void CLayerManager::DestroyLayerInstance(int instanceID) { g_destroyer(instanceID); }

void CLayerManager::Init() {
    // Set on each call, ahead of the early return, so making a layer or fetching a new element
    // puts the mask back to this value as well.
    m_TiledataMask = 0x7FFFFFFFu;
    if (m_bInitialised) return;
    m_bInitialised = true;
    DeleteScriptInstance();
    m_LayerPool.Fill(32);
    m_BackgroundElementPool.Fill(32);
    m_InstanceElementPool.Fill(256);
    m_OldTilemapElementPool.Fill(32);
    m_SpriteElementPool.Fill(64);
    m_TilemapElementPool.Fill(32);
    m_ParticleElementPool.Fill(32);
    m_TileElementPool.Fill(1024);
    m_SequenceElementPool.Fill(32);
    m_TextElementPool.Fill(32);
    m_TilePool.Fill(32);
}

// Clearing the flag at the end lets the next Init fill the pools again. A second Close in a row
// does nothing.
void CLayerManager::Close() {
    if (!m_bInitialised) return;
    m_LayerPool.FreeAll();
    m_BackgroundElementPool.FreeAll();
    m_InstanceElementPool.FreeAll();
    m_OldTilemapElementPool.FreeAll();
    m_SpriteElementPool.FreeAll();
    m_TilemapElementPool.FreeAll();
    m_ParticleElementPool.FreeAll();
    m_TileElementPool.FreeAll();
    m_SequenceElementPool.FreeAll();
    m_TextElementPool.FreeAll();
    m_TilePool.FreeAll();
    DeleteScriptInstance();
    m_bInitialised = false;
}

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, const char* name, int drawSpace) {
    if (!room) return nullptr;
    Init();
    CLayer* layer = m_LayerPool.Get();
    // Id, depth and draw space are set before the insertion, which sorts by the last two and
    // enters the layer under the first. The name is copied, so the caller keeps its own string.
    layer->m_id = NewLayerID();
    layer->m_depth = depth;
    layer->m_type = drawSpace;
    layer->m_pName = name ? ZVStrDup(name) : nullptr;
    InsertLayerIntoActiveList(room, layer);
    return layer;
}

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, bool dynamic, const char* name) {
    CLayer* layer = AddLayer(room, depth, name, LAYER_SPACE_ROOM);
    // Set after the insertion, which is fine because the place in the list does not depend on it.
    if (layer) layer->m_dynamic = dynamic;
    return layer;
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int depth) { return AddLayer(room, depth, true, nullptr); }

void CLayerManager::InsertLayerIntoActiveList(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    // A new layer goes behind those of equal depth in its group: a room layer at 200 put into UI
    // 0, room 100, 200, 300 lands between 200 and 300. A UI layer stops at the first room layer,
    // whatever its depth.
    CLayer* at = room->m_pFirstLayer;
    if (!layer->IsGuiLayer()) {
        while (at && (at->IsGuiLayer() || at->m_depth <= layer->m_depth)) at = at->m_pNext;
    } else {
        while (at && at->IsGuiLayer() && at->m_depth <= layer->m_depth) at = at->m_pNext;
    }
    LinkLayerBefore(room, layer, at);
}

// Compares neighbours within one group, so the step from a deep UI layer to a shallower room layer
// is no error. A null room, or one with fewer than two layers, is in order.
bool CLayerManager::IsLayerListInOrder(const CRoom* room) {
    for (const CLayer* l = room ? room->m_pFirstLayer : nullptr; l && l->m_pNext; l = l->m_pNext)
        if (l->m_pNext->m_depth < l->m_depth && l->IsGuiLayer() == l->m_pNext->IsGuiLayer()) return false;
    return true;
}

void CLayerManager::SetLayerIndexWatermark(int id) { m_LayerIDWatermark = id; }

CLayer* CLayerManager::GetLayerFromID(const CRoom* room, int id) {
    return room ? room->m_LayerLookup.Find(id) : nullptr;
}

// A missing layer gives -1, which is also a possible depth; ask GetLayerFromID first where the
// difference matters.
int CLayerManager::GetLayerDepth(const CRoom* room, int id) {
    const CLayer* layer = GetLayerFromID(room, id);
    return layer ? layer->m_depth : -1;
}

int CLayerManager::GetNumLayersInRoom(const CRoom* room) { return room ? room->m_layerCount : 0; }

// Counts from 0 at the front, UI layers included. An index below zero or past the end gives null.
CLayer* CLayerManager::GetNthLayerInRoom(const CRoom* room, int n) {
    if (!room || n < 0) return nullptr;
    CLayer* l = room->m_pFirstLayer;
    for (; l && n > 0; --n) l = l->m_pNext;
    return l;
}

void CLayerManager::RenameLayer(CLayer* layer, const char* name) {
    if (!layer) return;
    // Duplicated before the old name is freed, so passing the layer's own name is allowed.
    char* copy = name ? ZVStrDup(name) : nullptr;
    if (!MemoryInWad(layer->m_pName)) ZVStrFree(layer->m_pName);
    layer->m_pName = copy;
}

CLayer* CLayerManager::GetLayerFromName(const CRoom* room, const char* name) {
    if (!name) return nullptr;
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        if (l->m_pName && strcasecmp(l->m_pName, name) == 0) return l;
    return nullptr;
}

CLayer* CLayerManager::GetLayerWithDepth(const CRoom* room, int depth, bool dynamicOnly) {
    // UI layers sit at the front whatever their depth; the walk is over room layers.
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext) {
        if (l->IsGuiLayer()) continue;
        // Room layers rise in depth, so the search can end at the first deeper one. This holds
        // just as long as layers are linked in order.
        if (l->m_depth > depth) break;
        if (l->m_depth == depth && (!dynamicOnly || l->m_dynamic)) return l;
    }
    return nullptr;
}

// Gives -1 when the instance has no element or the element stands on no layer.
int CLayerManager::GetLayerIDForInstance(const CRoom* room, int instanceID) {
    if (!room) return -1;
    const CLayerInstanceElement* e = room->m_InstanceElementLookup.Find(instanceID);
    return e && e->m_layer ? e->m_layer->m_id : -1;
}

// A target of -1 means the running room. Otherwise the live room is taken if it is persistent,
// because its kept state counts, and else the room's data. If neither is there, the running room
// serves as the last resort.
CRoom* CLayerManager::GetTargetRoomObj() {
    if (m_nTargetRoom == -1) return Run_Room;
    if (m_nTargetRoom >= 0 && size_t(m_nTargetRoom) < Run_Room_List.size()) {
        CRoom* kept = Run_Room_List[size_t(m_nTargetRoom)];
        if (kept && kept->m_persistent) return kept;
    }
    if (CRoom* data = Room_Data(m_nTargetRoom)) return data;
    return Run_Room;
}

void CLayerManager::SetForcedDepth(float depth) { m_ForcedDepth = ClampDepth(depth); }

void CLayerManager::RemoveLayer(CRoom* room, int layerID) {
    CLayer* layer = GetLayerFromID(room, layerID);
    // The flag stops a second removal of the same layer from inside: destroying its instances can
    // run events that ask for just that.
    if (!layer || layer->m_inRemoval) return;
    layer->m_inRemoval = true;
    while (CLayerElementBase* e = layer->m_pFirstElement) {
        const int before = layer->m_elementCount;
        RemoveElement(room, layer, e, true, true);
        // An element that cannot be removed would stop the loop forever.
        if (layer->m_pFirstElement == e && layer->m_elementCount == before) break;
    }
    // A Destroy event may have removed the layer already.
    if (room->m_LayerLookup.Find(layerID) != layer) return;
    UnlinkLayer(room, layer);
    layer->m_inRemoval = false;
    m_LayerPool.Put(layer);
}

// Moves the layer to the place its new depth demands, or merges it into a dynamic layer already
// there. After a merge the layer passed in is back in the pool, so callers must not use the
// pointer again.
void CLayerManager::ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge) {
    if (!room || !layer || layer->m_depth == depth) return;
    const int old = layer->m_depth;
    layer->m_depth = depth;
    // Merging needs both sides to be dynamic; a layer that is not keeps its identity even when
    // another shares its depth.
    merge = merge && layer->m_dynamic;
    if (depth < old) {
        // Walks to the front past layers at or beyond the new depth. From 10, 20, 30 with 30 set
        // to 20, the walk stops at 10 and the moved layer stands ahead of the other 20. A change
        // of draw space ends the walk too, so the layer stays in its group.
        CLayer* w = layer->m_pPrev;
        for (; w && w->m_type == layer->m_type && w->m_depth >= depth; w = w->m_pPrev)
            if (merge && w->m_dynamic && w->m_depth == depth) {
                MergeLayerInto(room, layer, w);
                return;
            }
        RelinkLayerBefore(room, layer, w ? w->m_pNext : room->m_pFirstLayer);
    } else {
        // The mirror case: from 10, 20, 30 with 10 set to 20, the walk stops at 30 and the moved
        // layer ends up behind the other 20.
        CLayer* w = layer->m_pNext;
        for (; w && w->m_type == layer->m_type && w->m_depth <= depth; w = w->m_pNext)
            if (merge && w->m_dynamic && w->m_depth == depth) {
                MergeLayerInto(room, layer, w);
                return;
            }
        RelinkLayerBefore(room, layer, w);
    }
}

void CLayerManager::ChangeLayerDepth(CRoom* room, int layerID, int depth, bool merge) {
    ChangeLayerDepth(room, GetLayerFromID(room, layerID), depth, merge);
}

// --- instances on layers ----------------------------------------------------

void CLayerManager::AddInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER)) return;
    // A layer id the instance carries comes first. If it is unset or names no layer of this room,
    // the depth decides.
    CLayer* layer = inst->i_layerid != -1 ? GetLayerFromID(room, inst->i_layerid) : nullptr;
    if (!layer) {
        // The fraction is cut off toward zero, so 5.9 looks for depth 5 and -5.9 for -5.
        const int depth = int(inst->i_depth);
        layer = GetLayerWithDepth(room, depth, true);
        if (!layer) layer = AddDynamicLayer(room, depth);
    }
    AddInstanceToLayer(room, layer, inst, 0);
}

// Returns 1 when the instance was placed and 0 when it was refused. An element waiting under this
// instance id without an instance is bound and reused; then the layer and order passed in have no
// effect.
int CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, int order) {
    if (!room || !layer || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER)) return 0;
    CLayerInstanceElement* element = room->m_InstanceElementLookup.Find(inst->i_id);
    if (element && element->m_pInstance) {
        ZVWarning("Attempting to add instance %d multiple times to a layer\n", inst->i_id);
        return 0;
    }
    const bool reused = element != nullptr;
    if (!element) {
        element = GetNewInstanceElement();
        element->m_id = m_CurrentElementID++;
        element->m_instanceID = inst->i_id;
        element->m_order = order;
    }
    element->m_pInstance = inst;
    // A reused element stands on the layer it was made for.
    CLayer* home = reused && element->m_layer ? element->m_layer : layer;
    SetLayerBits(inst, home);
    inst->i_layerid = home->m_id;
    // The layer's depth replaces the instance's own, so an instance that came with 5.9 reads 5
    // afterwards.
    inst->i_depth = float(home->m_depth);
    element->m_bRuntimeDataInitialised = true;
    if (!reused) {
        // An instance on the deactivated list goes straight to the end, which keeps the active
        // ones in front.
        AddElementToLayer(room, layer, element, (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0);
    } else if (inst->m_InstFlags & INSTANCE_DEACTIVATED) {
        UpdateInstanceActivation(room, inst);
    }
    return 1;
}

// Active instances go to the front of the layer and deactivated ones to the end. UI layers are
// left alone because they are sorted by order. The element stays on its layer, so its count does
// not change.
void CLayerManager::UpdateInstanceActivation(CRoom* room, CInstance* inst) {
    if (!room || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER) == 0) return;
    if (!GetLayerFromID(room, inst->i_layerid)) return;
    CLayerInstanceElement* e = room->m_InstanceElementLookup.Find(inst->i_id);
    if (!e || !e->m_layer || e->m_layer->IsGuiLayer()) return;
    CLayer* layer = e->m_layer;
    UnlinkElement(layer, e);
    LinkElementBefore(layer, e, (inst->m_InstFlags & INSTANCE_DEACTIVATED) ? nullptr : layer->m_pFirstElement);
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* inst) {
    if (!inst || (inst->m_InstFlags & INSTANCE_ON_LAYER) == 0) return;
    if (CLayer* layer = GetLayerFromID(room, inst->i_layerid)) {
        RemoveInstanceFromLayer(room, layer, inst);
        return;
    }
    // The layer is no longer in this room, so there is no list to mend; the instance just forgets
    // it.
    inst->i_layerid = -1;
    inst->m_InstFlags &= ~kLayerFlags;
}

namespace {

void TakeInstanceElementOff(CRoom* room, CLayer* layer, int instanceID, CInstance* inst) {
    CLayerInstanceElement* e = room->m_InstanceElementLookup.Find(instanceID);
    if (!e || !e->m_layer) return;
    // Unlinking through the wrong layer would damage the end pointers and counts of both, so a
    // mismatch is reported and nothing is changed.
    if (e->m_layer != layer) {
        ZVWarning("Layer system integrity compromised, instance %d not on layer %d\n", instanceID, layer->m_id);
        return;
    }
    // Both lookups and the cached element are cleared while the element can still be read, before
    // FreeElement hands it to the pool.
    if (room->m_ElementLookup.Find(e->m_id) == e) room->m_ElementLookup.Delete(e->m_id);
    room->m_InstanceElementLookup.Delete(instanceID);
    if (room->m_pLastElementLookedUp == e) room->m_pLastElementLookedUp = nullptr;
    UnlinkElement(layer, e);
    --layer->m_elementCount;
    CLayerManager::FreeElement(e);
    if (inst) {
        inst->i_layerid = -1;
        inst->m_InstFlags &= ~kLayerFlags;
    }
    // May return the layer itself to the pool, so callers must not touch it after this.
    if (layer->m_dynamic && !layer->m_pFirstElement) CLayerManager::RemoveLayer(room, layer->m_id);
}

}  // namespace

void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst) {
    if (!room || !layer || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER) == 0) return;
    TakeInstanceElementOff(room, layer, inst->i_id, inst);
}

// For an instance known by id alone: the element goes, but no instance fields are updated.
void CLayerManager::RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int instanceID) {
    if (!room || !layer || instanceID == -1) return;
    TakeInstanceElementOff(room, layer, instanceID, nullptr);
}

void CLayerManager::ChangeInstanceDepth(CRoom* room, CInstance* inst) {
    if (!room || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER) == 0) return;
    CLayer* layer = GetLayerFromID(room, inst->i_layerid);
    if (!layer) return;
    const int d = int(inst->i_depth);
    // Whole depths are compared, so 100.6 on a layer at 100 causes no move.
    if (d == layer->m_depth) return;
    const float gap = inst->i_depth - float(layer->m_depth);
    // A lone instance on a dynamic layer takes the layer along for a short way: from 100 to 110
    // the layer itself is moved, or merged with a dynamic one at 110. That saves dropping one
    // layer and making another.
    if ((gap < 0 ? -gap : gap) < 20 && layer->m_dynamic && layer->m_elementCount == 1) {
        CLayerInstanceElement* mine = room->m_InstanceElementLookup.Find(inst->i_id);
        if (mine && layer->m_pFirstElement == mine) ChangeLayerDepth(room, layer, d, true);
        return;
    }
    // The queued depth is what the instance keeps; putting it on a layer sets it again.
    const float depth = inst->i_depth;
    RemoveInstanceFromLayer(room, layer, inst);
    // With no layer id AddInstance goes by depth. The removal above has to come first, since
    // AddInstance turns away an instance that still has its on-layer bit.
    inst->i_layerid = -1;
    inst->i_depth = depth;
    AddInstance(room, inst);
}

// Works through the queue in the order of the requests. An instance queued twice costs little,
// because the second pass finds it at its depth already. Without a running room the requests are
// dropped.
void CLayerManager::ChangeInstanceDepths() {
    for (int i = 0; i < g_InstanceChangeDepthCount; ++i)
        if (Run_Room) ChangeInstanceDepth(Run_Room, g_InstanceChangeDepth[i]);
    g_InstanceChangeDepthCount = 0;
}

void CLayerManager::SortDeactivatedInstances(CLayer* layer) {
    if (!layer || layer->IsGuiLayer()) return;
    CLayerElementBase* e = layer->m_pLastElement;
    CLayerElementBase* stop = nullptr;  // the first element moved: the walk ends there
    while (e && e != stop) {
        // Read before the move, as relinking points m_pPrev at the old tail. Walking D1, A, D2, B
        // from the back moves D2 and then D1, which gives A, B, D2, D1: deactivated instances end
        // up in reverse order.
        CLayerElementBase* prev = e->m_pPrev;
        const CInstance* inst = InstanceOf(e);
        if (inst && (inst->m_InstFlags & INSTANCE_DEACTIVATED)) {
            UnlinkElement(layer, e);
            LinkElementBefore(layer, e, nullptr);
            if (!stop) stop = e;
        }
        e = prev;
    }
}

void CLayerManager::RemoveDisconnectedInstances(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    CLayerElementBase* e = layer->m_pFirstElement;
    while (e) {
        // Taken in advance, since the removal frees the element and its links with it.
        CLayerElementBase* next = e->m_pNext;
        if (IsInstanceElement(e) && !static_cast<CLayerInstanceElement*>(e)->m_pInstance) {
            const bool last = !next;
            // The layer itself may go with its last element.
            RemoveElement(room, e->m_id, true, false, true);
            if (last) break;
        }
        e = next;
    }
}

void CLayerManager::CleanRoomLayers(CRoom* room) {
    if (!room) return;
    // Runs ahead of the loop below, which clears away whatever layers the room still has.
    TransitionUILayers(room);
    while (CLayer* l = room->m_pFirstLayer) {
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) {
            if (!IsInstanceElement(e)) continue;
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            // The instances are not destroyed, just unbound. Their i_layerid stays, so a later
            // AddInstance tries that layer first.
            if (ie->m_pInstance) ie->m_pInstance->m_InstFlags &= ~kLayerFlags;
            ie->m_pInstance = nullptr;
        }
        UnlinkLayer(room, l);
        m_LayerPool.Put(l);
    }
    room->m_layerCount = 0;
    // The elements were not taken out one by one, so the tables are emptied as a whole; left alone
    // they would lead to pooled memory.
    room->m_ElementLookup.Clear();
    room->m_InstanceElementLookup.Clear();
    room->m_pLastElementLookedUp = nullptr;
}

// Appends without regard to depth, so the caller must pass layers in their final order.
void CLayerManager::AppendLayer(CRoom* room, CLayer* layer) {
    if (room && layer) LinkLayerBefore(room, layer, nullptr);
}
