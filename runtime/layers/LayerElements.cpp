// Layer objects and their elements: creation, ordering inside a layer,
// removal and freeing of every kind, and the layer's script values.
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

// Makes, links, finds, moves and frees the elements that stand on room layers, and holds the
// script values a layer carries. A new element comes from a pool, gets its id in AddNewElement,
// and is linked and entered in the room's lookups by AddElementToLayer. Removal runs the other
// way: lookups first, then the layer's list, then FreeElement, which hands the memory back to the
// pool. Elements of the running room destroyed by id are at first just marked, and wait in a
// shared list until ProcessLayerElementDeletedList removes them.
int32_t CLayerManager::m_CurrentElementID = 0;

namespace {

// The elements waiting for the deferred pass, in marking order.
std::vector<CLayerElementBase*> g_LayerElementDeletedList;

// Does nothing when the element is not listed, so callers need no check of their own. Erasing in
// place keeps the marking order of the rest.
void TakeOutOfDeletedList(CLayerElementBase* element) {
    auto& list = g_LayerElementDeletedList;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == element) {
            list.erase(list.begin() + ptrdiff_t(i));
            return;
        }
}

void SetReal(RValue* v, double d) {
    v->kind = KIND_NUMBER;
    v->flags = 0;
    v->val = d;
}

// Stores a counted copy; a struct or method makes the layer's proxy first,
// and the store is recorded against it.
void StoreValue(CLayer* layer, RValue* slot, const RValue* value) {
    // The proxy is made with the first struct or method stored, so a layer holding plain numbers
    // does without one. It has to exist before the push below, which names it as the owner of the
    // store.
    if (KIND_OF(value) == KIND_STRUCT && !layer->m_pProxy) layer->m_pProxy = new Layer_GCProxy(layer);
    PushContextStack(layer->m_pProxy);
    RValue copy{};
    copy.kind = KIND_UNDEFINED;
    // Copied before the old value is released: if value is the slot itself, or is kept alive by
    // what the slot holds, freeing first would leave nothing to copy.
    COPY_RValue(&copy, value);
    FREE_RValue(slot);
    *slot = copy;
    PopContextStack(1);
}

}  // namespace

// The proxy stands in for the layer, which lies in a pool and not on the collected heap.
// Registering it as a global object lets the collector reach the layer's values without any script
// holding the layer.
Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZVObjectBase(0, KIND_UNSET), m_pLayer(layer) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
    AddGlobalObject(this);
}

// The three values lie in the layer, not in the proxy, so they are reported from here with the
// proxy as their holder. If the base call returns false they are not walked; after Detach there is
// no layer left to report for.
bool Layer_GCProxy::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (m_pLayer) {
        AddGCRefRValue(&m_pLayer->m_beginScript, this);
        AddGCRefRValue(&m_pLayer->m_endScript, this);
        AddGCRefRValue(&m_pLayer->m_effect, this);
    }
    return true;
}

void Layer_GCProxy::Free(bool) { FreeAndDelete(); }

void Layer_GCProxy::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// Called from the layer's destructor. With the collector on, the proxy outlives its layer until it
// is collected, so the pointer is cleared first and a later Mark4GC does not read a freed layer.
void Layer_GCProxy::Detach() {
    m_pLayer = nullptr;
    RemoveGlobalObject(this);
    // Without the collector nothing else would ever free it.
    if (!g_fGarbageCollection) ZVObjectBase::Free(this, true);
}

// Both scripts start as the number -1 and the effect as undefined, so all three are well formed
// for StoreValue and the destructor, which release them even if no setter ever ran.
CLayer::CLayer() {
    SetReal(&m_beginScript, -1);
    SetReal(&m_endScript, -1);
    m_effect = RValue{};
    m_effect.kind = KIND_UNDEFINED;
}

// Frees the elements straight off the list without touching the room's lookups. Whoever ends a
// layer must therefore empty it first, as RemoveLayer does, or clear the lookups afterwards, as
// CleanRoomLayers does.
CLayer::~CLayer() {
    while (CLayerElementBase* e = m_pFirstElement) {
        // The head moves on before the element is freed, because FreeElement gives its memory to a
        // pool and m_pNext cannot be read after that.
        m_pFirstElement = e->m_pNext;
        CLayerManager::FreeElement(e);
    }
    m_pLastElement = nullptr;
    m_elementCount = 0;
    m_steppedElementCount = 0;
    delete m_pEffectInfo;
    m_pEffectInfo = nullptr;
    // Detached before the values are released, so that the collector has no way to them through
    // the proxy while they go.
    if (m_pProxy) m_pProxy->Detach();
    m_pProxy = nullptr;
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_effect);
    if (!MemoryInWad(m_pName)) ZVStrFree(m_pName);  // names may lie in the data file
}

// A null value, or one the validation refuses, leaves the earlier script in place.
void CLayer::SetBeginScript(const RValue* value) {
    if (value && ValidateValidScriptValue(value, "layer_script_begin")) StoreValue(this, &m_beginScript, value);
}

void CLayer::SetEndScript(const RValue* value) {
    if (value && ValidateValidScriptValue(value, "layer_script_end")) StoreValue(this, &m_endScript, value);
}

// The effect is stored without the validation the two scripts go through; just null is turned
// away.
void CLayer::SetEffect(const RValue* value) {
    if (value) StoreValue(this, &m_effect, value);
}

// A deep copy: the type name, the parameter names and the value arrays are all duplicated, so
// either object can be destroyed without harm to the other.
CLayerEffectInfo::CLayerEffectInfo(const CLayerEffectInfo& other)
    : m_pType(other.m_pType ? ZVStrDup(other.m_pType) : nullptr),
      m_paramCount(other.m_paramCount),
      m_singleLayerOnly(other.m_singleLayerOnly) {
    if (m_paramCount <= 0) return;
    m_pParams = new Param[size_t(m_paramCount)];
    for (int32_t i = 0; i < m_paramCount; ++i) {
        const Param& from = other.m_pParams[i];
        Param& to = m_pParams[i];
        to.m_pName = from.m_pName ? ZVStrDup(from.m_pName) : nullptr;
        to.m_type = from.m_type;
        to.m_count = from.m_count;
        // The count is copied even when there are no values behind it, so code reading a parameter
        // must test m_pValues as well as m_count.
        if (from.m_count <= 0 || !from.m_pValues) continue;
        // Type 4 holds an array of strings, each of which needs its own copy; copying the pointers
        // alone would have both destructors free the same strings.
        if (from.m_type == 4) {
            auto* names = new char*[size_t(from.m_count)];
            for (int32_t k = 0; k < from.m_count; ++k) {
                const char* n = static_cast<char**>(from.m_pValues)[k];
                names[k] = n ? ZVStrDup(n) : nullptr;
            }
            to.m_pValues = names;
        } else {
            // Type 3 takes one byte a value and the remaining types four: three values need 3
            // bytes as type 3 and 12 as type 0.
            const size_t bytes = size_t(from.m_count) * (from.m_type == 3 ? 1 : 4);
            auto* values = new uint8_t[bytes];
            std::memcpy(values, from.m_pValues, bytes);
            to.m_pValues = values;
        }
    }
}

// The type decides how an array is released, so this must match the copy constructor: type 4 was
// allocated as char pointers with separate strings, the rest as plain bytes. Code that fills
// m_pValues has to allocate in the same way.
CLayerEffectInfo::~CLayerEffectInfo() {
    for (int32_t i = 0; i < m_paramCount && m_pParams; ++i) {
        Param& p = m_pParams[i];
        ZVStrFree(p.m_pName);
        if (p.m_type == 4 && p.m_pValues) {
            auto** names = static_cast<char**>(p.m_pValues);
            for (int32_t k = 0; k < p.m_count; ++k) ZVStrFree(names[k]);
            delete[] names;
        } else {
            delete[] static_cast<uint8_t*>(p.m_pValues);
        }
    }
    delete[] m_pParams;
    ZVStrFree(m_pType);
}

// Init runs first in each of these getters, so a pool is filled before it is asked for an element.
// What comes back is on no layer yet and has no id from the counter; AddNewElement gives it both.
CLayerBackgroundElement* CLayerManager::GetNewBackgroundElement() {
    Init();
    return m_BackgroundElementPool.Get();
}
CLayerInstanceElement* CLayerManager::GetNewInstanceElement() {
    Init();
    return m_InstanceElementPool.Get();
}
CLayerOldTilemapElement* CLayerManager::GetNewOldTilemapElement() {
    Init();
    return m_OldTilemapElementPool.Get();
}
CLayerSpriteElement* CLayerManager::GetNewSpriteElement() {
    Init();
    return m_SpriteElementPool.Get();
}
CLayerTilemapElement* CLayerManager::GetNewTilemapElement() {
    Init();
    return m_TilemapElementPool.Get();
}
CLayerParticleElement* CLayerManager::GetNewParticleElement() {
    Init();
    return m_ParticleElementPool.Get();
}
CLayerTileElement* CLayerManager::GetNewTileElement() {
    Init();
    return m_TileElementPool.Get();
}
CLayerSequenceElement* CLayerManager::GetNewSequenceElement() {
    Init();
    return m_SequenceElementPool.Get();
}
CLayerTextElement* CLayerManager::GetNewTextElement() {
    Init();
    return m_TextElementPool.Get();
}

// Releases what the element owns and returns it to the pool of its kind. It does not unlink
// anything: the element must already be out of its layer's list and the room's lookups, or both
// would point at pooled memory.
void CLayerManager::FreeElement(CLayerElementBase* element) {
    if (!element) return;
    // An element freed with its layer (a room's end) must not stay listed.
    if (element->m_type & LAYER_ELEMENT_REMOVAL_MARK) TakeOutOfDeletedList(element);
    if (!MemoryInWad(element->m_pName)) ZVStrFree(element->m_pName);
    element->m_pName = nullptr;
    delete[] element->m_pClipRect;
    element->m_pClipRect = nullptr;
    // The removal mark does not change what the element owns.
    switch (element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) {
        case LAYER_ELEMENT_BACKGROUND: {
            auto* e = static_cast<CLayerBackgroundElement*>(element);
            delete e->m_pBackground;
            m_BackgroundElementPool.Put(e);
            break;
        }
        case LAYER_ELEMENT_INSTANCE:
            m_InstanceElementPool.Put(static_cast<CLayerInstanceElement*>(element));
            break;
        case LAYER_ELEMENT_OLDTILEMAP: {
            auto* e = static_cast<CLayerOldTilemapElement*>(element);
            MemoryManager::Free(e->m_pSourceTiles);
            while (CTileSlab* slab = e->m_pFirstSlab) {
                // The chain moves on before the slab goes back, since the pool may reuse its
                // memory and with it m_pNext.
                e->m_pFirstSlab = slab->m_pNext;
                m_TilePool.Put(slab);
            }
            m_OldTilemapElementPool.Put(e);
            break;
        }
        case LAYER_ELEMENT_SPRITE:
            m_SpriteElementPool.Put(static_cast<CLayerSpriteElement*>(element));
            break;
        case LAYER_ELEMENT_TILEMAP: {
            auto* e = static_cast<CLayerTilemapElement*>(element);
            // Tiles read in place from the data file are not ours to delete, hence the test.
            if (!MemoryInWad(e->m_pTiles)) delete[] e->m_pTiles;
            m_TilemapElementPool.Put(e);
            break;
        }
        case LAYER_ELEMENT_PARTICLE:
            m_ParticleElementPool.Put(static_cast<CLayerParticleElement*>(element));
            break;
        case LAYER_ELEMENT_TILE:
            m_TileElementPool.Put(static_cast<CLayerTileElement*>(element));
            break;
        case LAYER_ELEMENT_SEQUENCE:
            m_SequenceElementPool.Put(static_cast<CLayerSequenceElement*>(element));
            break;
        case LAYER_ELEMENT_TEXT: {
            auto* e = static_cast<CLayerTextElement*>(element);
            if (!MemoryInWad(e->m_pText)) ZVStrFree(e->m_pText);
            m_TextElementPool.Put(e);
            break;
        }
        default:
            // Only the kinds above are ever made; anything else is a broken
            // element that is better leaked than freed with the wrong size.
            break;
    }
}

namespace {

// An element with no bound instance counts as active, so it keeps its place among the leading ones
// until its instance arrives.
bool IsActiveInstanceElement(const CLayerElementBase* e) {
    if ((e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) != LAYER_ELEMENT_INSTANCE) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->m_pInstance;
    return !inst || (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) == 0;
}

// Handles the ends of the list as well: with no element at the insertion point the new one becomes
// the last, and on an empty layer both the first and the last. The stepped count is kept here,
// while m_elementCount is left to the caller.
void LinkElementBefore(CLayer* layer, CLayerElementBase* element, CLayerElementBase* at) {
    element->m_pNext = at;
    element->m_pPrev = at ? at->m_pPrev : layer->m_pLastElement;
    (element->m_pPrev ? element->m_pPrev->m_pNext : layer->m_pFirstElement) = element;
    (at ? at->m_pPrev : layer->m_pLastElement) = element;
    if (LayerElementIsStepped(element)) ++layer->m_steppedElementCount;
}

// The neighbours, or the layer's end pointers where there are none, close over the gap. Clearing
// both links afterwards means the element cannot lead a walk back into the old list. As with
// linking, m_elementCount is the caller's task.
void UnlinkElement(CLayer* layer, CLayerElementBase* element) {
    (element->m_pPrev ? element->m_pPrev->m_pNext : layer->m_pFirstElement) = element->m_pNext;
    (element->m_pNext ? element->m_pNext->m_pPrev : layer->m_pLastElement) = element->m_pPrev;
    element->m_pNext = element->m_pPrev = nullptr;
    if (LayerElementIsStepped(element)) --layer->m_steppedElementCount;
}

}  // namespace

// Chooses the place in the list, links the element and enters it in the room's lookups. The order
// check comes before any change, so a refused element is still exactly as it was passed in.
void CLayerManager::AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd) {
    if (!layer || !element) return;
    if (element->m_order != 0 && (atEnd || !layer->IsGuiLayer())) {
        // Orders exist only to sort the items of UI layers.
        ZVError("%s", atEnd ? "_pElement->m_order == 0" : "_pLayer->IsGuiLayer()");
        return;
    }
    CLayerElementBase* at = nullptr;  // insert before this one (null: at the end)
    if (!atEnd) {
        // UI layers run from the greatest order down: adding order 3 to 5, 3, 1 gives 5, 3, 3, 1
        // with the new one third. On other layers instances go to the very front, and the other
        // kinds behind the leading active instances, so a sprite added to instance, instance, tile
        // lands third.
        if (layer->IsGuiLayer()) {
            // After every element of the same or a greater order.
            at = layer->m_pFirstElement;
            while (at && at->m_order >= element->m_order) at = at->m_pNext;
        } else if ((element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) == LAYER_ELEMENT_INSTANCE) {
            at = layer->m_pFirstElement;
        } else {
            // After the leading elements of active instances, before the rest.
            at = layer->m_pFirstElement;
            while (at && IsActiveInstanceElement(at)) at = at->m_pNext;
        }
    }
    LinkElementBefore(layer, element, at);
    element->m_layer = layer;
    ++layer->m_elementCount;
    // Without a room the element is linked to the layer but cannot be found by id. Instance
    // elements go into a second table keyed by instance id, which the placement code uses to get
    // from an instance to its element.
    if (room) {
        room->m_ElementLookup.Insert(element->m_id, element);
        if ((element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) == LAYER_ELEMENT_INSTANCE) {
            auto* ie = static_cast<CLayerInstanceElement*>(element);
            room->m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
        }
    }
}

// The id is taken before linking because the room's lookup is keyed by it, and runtime data is
// built last, when the element already stands on its layer. Returns the new id, or -1 if an
// argument is null.
int CLayerManager::AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData) {
    if (!room || !layer || !element) return -1;
    element->m_id = m_CurrentElementID++;
    AddElementToLayer(room, layer, element, false);
    if (buildRuntimeData) BuildElementRuntimeData(room, layer, element);
    return element->m_id;
}

// With dynamicOnly a missing layer is made; without it the call fails with -1. If depth 100 is
// held by a non-dynamic layer alone, dynamicOnly adds a second layer at 100, while the plain form
// uses the one that is there.
int CLayerManager::AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool dynamicOnly,
                                        bool buildRuntimeData) {
    if (!room || !element) return -1;
    CLayer* layer = GetLayerWithDepth(room, depth, dynamicOnly);
    if (!layer) {
        if (!dynamicOnly) return -1;
        layer = AddDynamicLayer(room, depth);
    }
    return AddNewElement(room, layer, element, buildRuntimeData);
}

// Takes an element out at once. The layer passed must be the one the element stands on, or the
// call does nothing. With destroyInstance false the instance of an instance element is merely
// unbound and lives on.
void CLayerManager::RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance,
                                  bool unmark) {
    if (!room || !layer || !element || element->m_layer != layer) return;
    if (unmark && (element->m_type & LAYER_ELEMENT_REMOVAL_MARK)) TakeOutOfDeletedList(element);
    const int32_t kind = element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK;
    if (kind < LAYER_ELEMENT_BACKGROUND || kind > LAYER_ELEMENT_TEXT) {
        // Checked before anything changes, so a broken element stays whole.
        ZVError("Trying to remove layer element of unknown type: %d\n", element->m_type);
        return;
    }
    if (element->m_type & LAYER_ELEMENT_REMOVAL_MARK) {
        // Removed now, so the deferred pass must not see it again.
        TakeOutOfDeletedList(element);
        element->m_type = kind;
    }
    // Deleted just when the id still leads to this very element, so another one entered under the
    // same id stays findable.
    if (room->m_ElementLookup.Find(element->m_id) == element) room->m_ElementLookup.Delete(element->m_id);
    // The one-entry cache has to go too, or GetElementFromID could hand out an element that is
    // back in the pool.
    if (room->m_pLastElementLookedUp == element) room->m_pLastElementLookedUp = nullptr;
    if (kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        if (room->m_InstanceElementLookup.Find(ie->m_instanceID) == ie)
            room->m_InstanceElementLookup.Delete(ie->m_instanceID);
        // Kept in a local because the element is freed before the id is used.
        const int32_t id = ie->m_instanceID;
        if (CInstance* inst = ie->m_pInstance) {
            // Unbound first, so destroying it cannot come back to this element.
            inst->i_layerid = -1;
            inst->m_InstFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI);
            ie->m_pInstance = nullptr;
        }
        UnlinkElement(layer, element);
        --layer->m_elementCount;
        FreeElement(element);
        // Destroying comes last, with list, counts and lookups already consistent, because the
        // instance's events may run code that changes this layer again. An id of -14 is not passed
        // on.
        if (destroyInstance && id != -14) DestroyLayerInstance(id);
        return;
    }
    // A sequence element's instance goes with it (and leaves the room's list).
    if (kind == LAYER_ELEMENT_SEQUENCE) CleanElementRuntimeData(room, element);
    UnlinkElement(layer, element);
    --layer->m_elementCount;
    FreeElement(element);
}

void CLayerManager::RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamicLayer, bool destroyInstance,
                                  bool unmark) {
    if (!room) return;
    RemoveElement(room, GetElementFromID(room, elementID), removeEmptyDynamicLayer, destroyInstance, unmark);
}

// The layer is read before the removal, since the element is gone afterwards.
void CLayerManager::RemoveElement(CRoom* room, CLayerElementBase* element, bool removeEmptyDynamicLayer,
                                  bool destroyInstance, bool unmark) {
    if (!room || !element || !element->m_layer) return;
    CLayer* layer = element->m_layer;
    RemoveElement(room, layer, element, destroyInstance, unmark);
    // An emptied dynamic layer goes with its last element. If RemoveLayer is already emptying it,
    // m_inRemoval leaves the end of the work to that call.
    if (removeEmptyDynamicLayer && layer->m_dynamic && !layer->m_pFirstElement && !layer->m_inRemoval &&
        room->m_LayerLookup.Find(layer->m_id) == layer)
        RemoveLayer(room, layer->m_id);
}

// Marking twice lists the element once. It stays linked and findable until the deferred pass, and
// the mark is a bit inside m_type, so code comparing kinds must mask it off first.
void CLayerManager::MarkElementForRemoval(CLayerElementBase* element) {
    if (!element || (element->m_type & LAYER_ELEMENT_REMOVAL_MARK)) return;
    element->m_type |= LAYER_ELEMENT_REMOVAL_MARK;
    g_LayerElementDeletedList.push_back(element);
}

// In the running room removal is deferred, so code that is walking a layer does not lose the
// element under it. In other rooms it is removed at once, and its instance, if any, is not
// destroyed.
void CLayerManager::DestroyElement(CRoom* room, int elementID) {
    if (!room) return;
    if (room != Run_Room) {
        RemoveElement(room, elementID, true, false, true);
        return;
    }
    if (CLayerElementBase* e = GetElementFromID(room, elementID)) MarkElementForRemoval(e);
}

int CLayerManager::PendingElementRemovals() { return int(g_LayerElementDeletedList.size()); }

void CLayerManager::ProcessLayerElementDeletedList() {
    // Removal may mark more elements (a Destroy event); those wait for the next pass.
    auto& list = g_LayerElementDeletedList;
    // Each entry leaves the list and loses its mark before it is removed, so RemoveElement has
    // nothing to look up there. The loop ends when the list is empty and takes entries from the
    // front, so one appended meanwhile is reached after those before it.
    while (!list.empty()) {
        CLayerElementBase* e = list.front();
        list.erase(list.begin());
        e->m_type &= ~LAYER_ELEMENT_REMOVAL_MARK;
        // Without a running room the entry is dropped and its element stays where it is, unmarked.
        if (Run_Room) RemoveElement(Run_Room, e, true, false, false);
    }
}

// The element keeps its id and its memory, so ids held by scripts stay good. Moving to the layer
// it already stands on changes nothing, not even its place in the list.
void CLayerManager::MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer) {
    if (!room || !element || !layer || element->m_layer == layer) return;
    if (element->m_order != 0 && !layer->IsGuiLayer()) {
        // Refused before the element leaves its layer: unlinked and then
        // refused by the insertion, it would stay half in its old layer and
        // its later removal would cut that layer's list.
        ZVError("%s", "_pLayer->IsGuiLayer()");
        return;
    }
    if (CLayer* old = element->m_layer) {
        UnlinkElement(old, element);
        --old->m_elementCount;
    }
    CInstance* inst = nullptr;
    if ((element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) == LAYER_ELEMENT_INSTANCE) {
        inst = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
        if (inst) {
            // Layer id and flags are brought up to date before the activation update at the end,
            // which returns early unless the on-layer bit is set and the id names a layer of the
            // room.
            inst->i_layerid = layer->m_id;
            inst->m_InstFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI);
            if (layer->m_type == LAYER_SPACE_GUI) inst->m_InstFlags |= INSTANCE_UI_GUI;
            if (layer->IsGuiLayer()) inst->m_InstFlags |= INSTANCE_UI_VIEW;
            inst->m_InstFlags |= INSTANCE_ON_LAYER;
        }
    }
    AddElementToLayer(room, layer, element, false);
    // Insertion puts an instance element at the front; this moves a deactivated one to the end,
    // where it belongs.
    if (inst) UpdateInstanceActivation(room, inst);
}

// Remembers the last hit in the room, so repeated calls for one id skip the table. A miss leaves
// the remembered element alone. Code that frees an element must clear this entry if it points
// there.
CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int id, CLayer** layerOut) {
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    CLayerElementBase* e = room->m_pLastElementLookedUp;
    if (!e || e->m_id != id) {
        e = room->m_ElementLookup.Find(id);
        if (!e) return nullptr;
        room->m_pLastElementLookedUp = e;
    }
    if (layerOut) *layerOut = e->m_layer;
    return e;
}

CLayerElementBase* CLayerManager::GetElementFromID(CLayer* layer, int id) {
    for (CLayerElementBase* e = layer ? layer->m_pFirstElement : nullptr; e; e = e->m_pNext)
        if (e->m_id == id) return e;
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CLayer* layer, const char* name) {
    if (!layer || !name) return nullptr;
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_pName && strcasecmp(e->m_pName, name) == 0) return e;
    return nullptr;
}

// Layers are searched in list order and the first match wins, so of two elements sharing a name
// the one on the earlier layer is returned. On a miss layerOut is null.
CLayerElementBase* CLayerManager::GetElementFromName(const CRoom* room, const char* name, CLayer** layerOut) {
    if (layerOut) *layerOut = nullptr;
    if (!room || !name) return nullptr;
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (CLayerElementBase* e = GetElementFromName(l, name)) {
            if (layerOut) *layerOut = l;
            return e;
        }
    return nullptr;
}

// Walks from the tail, so of sprites A and B, linked in that order, B is returned. The comparison
// takes in the removal mark, so an element waiting for removal is passed over.
CLayerElementBase* CLayerManager::GetFirstElementOfType(CLayer* layer, int kind) {
    for (CLayerElementBase* e = layer ? layer->m_pLastElement : nullptr; e; e = e->m_pPrev)
        if (e->m_type == kind) return e;
    return nullptr;
}

// Two walkers, one twice as fast: they meet if the links form a ring, and the fast one runs off
// the end if not. For A, B and back to A they stand on B and A after one step, and both on A after
// two.
bool CLayerManager::ElementsHaveLoop(const CLayer* layer) {
    const CLayerElementBase* slow = layer ? layer->m_pFirstElement : nullptr;
    const CLayerElementBase* fast = slow;
    while (fast && fast->m_pNext) {
        slow = slow->m_pNext;
        fast = fast->m_pNext->m_pNext;
        if (slow == fast) return true;
    }
    return false;
}
