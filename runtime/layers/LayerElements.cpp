// Layer objects and their elements: creation, ordering inside a layer,
// removal and freeing of every kind, and the layer's script values.
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"

#include <unordered_map>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

int32_t CLayerManager::m_CurrentElementID = 0;

namespace {

// Each layer's instance elements by the instance id they name, kept as
// elements are linked and unlinked, so that an instance joins or leaves a
// layer of n elements without walking them. An id named by several elements
// is marked ambiguous (element null) and found by walking the layer.
struct NamedElement {
    CLayerInstanceElement* element;
    int32_t count;
};
using InstanceIdIndex = std::unordered_map<int32_t, NamedElement>;

std::unordered_map<const CLayer*, InstanceIdIndex>& LayerIndexes() {
    static auto* indexes = new std::unordered_map<const CLayer*, InstanceIdIndex>();
    return *indexes;
}

void IndexLinked(const CLayer* layer, CLayerElementBase* element) {
    if (element->m_type != LAYER_ELEMENT_INSTANCE) return;
    auto* ie = static_cast<CLayerInstanceElement*>(element);
    NamedElement& named = LayerIndexes()[layer][ie->m_instanceID];
    named.element = named.count == 0 ? ie : nullptr;
    ++named.count;
}

void IndexUnlinked(const CLayer* layer, CLayerElementBase* element) {
    if (element->m_type != LAYER_ELEMENT_INSTANCE) return;
    auto layerIt = LayerIndexes().find(layer);
    if (layerIt == LayerIndexes().end()) return;
    auto it = layerIt->second.find(static_cast<CLayerInstanceElement*>(element)->m_instanceID);
    if (it == layerIt->second.end()) return;
    if (--it->second.count <= 0)
        layerIt->second.erase(it);
    else
        it->second.element = nullptr;
}

void SetReal(RValue* v, double d) {
    v->kind = KIND_NUMBER;
    v->flags = 0;
    v->val = d;
}

// Stores a counted copy; a struct or method makes the layer's proxy first,
// and the store is recorded against it.
void StoreValue(CLayer* layer, RValue* slot, const RValue* value) {
    if (KIND_OF(value) == KIND_STRUCT && !layer->m_pProxy) layer->m_pProxy = new Layer_GCProxy(layer);
    PushContextStack(layer->m_pProxy);
    RValue copy{};
    copy.kind = KIND_UNDEFINED;
    COPY_RValue(&copy, value);
    FREE_RValue(slot);
    *slot = copy;
    PopContextStack(1);
}

}  // namespace

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZVObjectBase(0, KIND_UNSET), m_pLayer(layer) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
    AddGlobalObject(this);
}

bool Layer_GCProxy::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (m_pLayer) {
        AddGCRefRValue(&m_pLayer->m_beginScript, this);
        AddGCRefRValue(&m_pLayer->m_endScript, this);
        AddGCRefRValue(&m_pLayer->m_effect, this);
    }
    return true;
}

void Layer_GCProxy::Free(bool) {
    PreFree();
    FreeVars(this, false, nullptr);
    delete this;
}

void Layer_GCProxy::ThreadFree(bool, GCContext* context) {
    FreeVars(this, false, context);
    delete this;
}

void Layer_GCProxy::Detach() {
    m_pLayer = nullptr;
    RemoveGlobalObject(this);
    // Without the collector nothing else would ever free it.
    if (!g_fGarbageCollection) ZVObjectBase::Free(this, true);
}

CLayer::CLayer() {
    SetReal(&m_beginScript, -1);
    SetReal(&m_endScript, -1);
    m_effect = RValue{};
    m_effect.kind = KIND_UNDEFINED;
}

CLayer::~CLayer() {
    LayerIndexes().erase(this);
    while (CLayerElementBase* e = m_pFirstElement) {
        m_pFirstElement = e->m_pNext;
        CLayerManager::FreeElement(e);
    }
    m_pLastElement = nullptr;
    m_elementCount = 0;
    if (m_pProxy) m_pProxy->Detach();
    m_pProxy = nullptr;
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_effect);
    if (!MemoryInWad(m_pName)) ZVStrFree(m_pName);  // names may lie in the data file
}

void CLayer::SetBeginScript(const RValue* value) {
    if (value && ValidateValidScriptValue(value, "layer_script_begin")) StoreValue(this, &m_beginScript, value);
}

void CLayer::SetEndScript(const RValue* value) {
    if (value && ValidateValidScriptValue(value, "layer_script_end")) StoreValue(this, &m_endScript, value);
}

void CLayer::SetEffect(const RValue* value) {
    if (value) StoreValue(this, &m_effect, value);
}

CLayerBackgroundElement* CLayerManager::GetNewBackgroundElement() { return new CLayerBackgroundElement(); }
CLayerInstanceElement* CLayerManager::GetNewInstanceElement() { return new CLayerInstanceElement(); }
CLayerSpriteElement* CLayerManager::GetNewSpriteElement() { return new CLayerSpriteElement(); }
CLayerTilemapElement* CLayerManager::GetNewTilemapElement() { return new CLayerTilemapElement(); }
CLayerTileElement* CLayerManager::GetNewTileElement() { return new CLayerTileElement(); }

void CLayerManager::FreeElement(CLayerElementBase* element) {
    if (!element) return;
    if (!MemoryInWad(element->m_pName)) ZVStrFree(element->m_pName);
    delete[] element->m_pClipRect;
    // The removal mark does not change what the element owns.
    switch (element->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) {
        case LAYER_ELEMENT_BACKGROUND: {
            auto* e = static_cast<CLayerBackgroundElement*>(element);
            delete e->m_pBackground;
            delete e;
            break;
        }
        case LAYER_ELEMENT_INSTANCE:
            delete static_cast<CLayerInstanceElement*>(element);
            break;
        case LAYER_ELEMENT_SPRITE:
            delete static_cast<CLayerSpriteElement*>(element);
            break;
        case LAYER_ELEMENT_TILEMAP: {
            auto* e = static_cast<CLayerTilemapElement*>(element);
            if (!MemoryInWad(e->m_pTiles)) delete[] e->m_pTiles;
            delete e;
            break;
        }
        case LAYER_ELEMENT_TILE:
            delete static_cast<CLayerTileElement*>(element);
            break;
        default:
            // Only the kinds above are ever made; anything else is a broken
            // element that is better leaked than freed with the wrong size.
            break;
    }
}

void CLayerManager::AddElementToLayer(CRoom*, CLayer* layer, CLayerElementBase* element, bool atEnd) {
    if (!layer || !element) return;
    CLayerElementBase* at = nullptr;  // insert before this one (null: at the end)
    if (!atEnd) {
        if (layer->IsGuiLayer() || element->m_order != 0) {
            // UI layers: after every element of the same or a greater order.
            at = layer->m_pFirstElement;
            while (at && at->m_order >= element->m_order) at = at->m_pNext;
        } else if (element->m_type == LAYER_ELEMENT_INSTANCE) {
            at = layer->m_pFirstElement;
        } else {
            // After the leading elements of active instances, before the rest.
            at = layer->m_pFirstElement;
            while (at && at->m_type == LAYER_ELEMENT_INSTANCE) {
                const CInstance* inst = static_cast<CLayerInstanceElement*>(at)->m_pInstance;
                if (inst && (inst->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST)) break;
                at = at->m_pNext;
            }
        }
    }
    element->m_pNext = at;
    element->m_pPrev = at ? at->m_pPrev : layer->m_pLastElement;
    (element->m_pPrev ? element->m_pPrev->m_pNext : layer->m_pFirstElement) = element;
    (at ? at->m_pPrev : layer->m_pLastElement) = element;
    element->m_layer = layer;
    ++layer->m_elementCount;
    IndexLinked(layer, element);
}

CLayerInstanceElement* CLayerManager::FindInstanceElement(const CLayer* layer, int32_t instanceID) {
    if (!layer) return nullptr;
    auto layerIt = LayerIndexes().find(layer);
    if (layerIt == LayerIndexes().end()) return nullptr;
    auto it = layerIt->second.find(instanceID);
    if (it == layerIt->second.end()) return nullptr;
    if (it->second.element) return it->second.element;
    CLayerInstanceElement* found = nullptr;
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->m_instanceID == instanceID)
            found = static_cast<CLayerInstanceElement*>(e);
    return found;
}

int CLayerManager::AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData) {
    if (!room || !layer || !element) return -1;
    element->m_id = m_CurrentElementID++;
    AddElementToLayer(room, layer, element, false);
    // Backgrounds, sprites, tilemaps and tiles need nothing beyond their fields.
    if (buildRuntimeData && element->m_type != LAYER_ELEMENT_INSTANCE) element->m_bRuntimeDataInitialised = true;
    return element->m_id;
}

void CLayerManager::RemoveElement(CRoom*, CLayer* layer, CLayerElementBase* element) {
    if (!layer || !element || element->m_layer != layer) return;
    if (element->m_type == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // The instance keeps its layer id: carried instances find their layer by it.
        if (ie->m_pInstance) ie->m_pInstance->m_InstFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI);
    }
    (element->m_pPrev ? element->m_pPrev->m_pNext : layer->m_pFirstElement) = element->m_pNext;
    (element->m_pNext ? element->m_pNext->m_pPrev : layer->m_pLastElement) = element->m_pPrev;
    --layer->m_elementCount;
    IndexUnlinked(layer, element);
    FreeElement(element);
}

CLayerElementBase* CLayerManager::GetElementFromID(const CRoom* room, int id, CLayer** layerOut) {
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_id == id) {
                if (layerOut) *layerOut = l;
                return e;
            }
    if (layerOut) *layerOut = nullptr;
    return nullptr;
}
