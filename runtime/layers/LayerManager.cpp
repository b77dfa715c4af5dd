// Layers of rooms and the placement of instances on them.
#include "runtime/layers/Layer.h"

#include "runtime/core/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

int32_t g_nextLayerID = 1;
int32_t g_nextElementID = 1;

void AppendElement(CLayer* layer, CLayerElement* e) {
    e->m_pPrev = layer->m_pLastElement;
    e->m_pNext = nullptr;
    (layer->m_pLastElement ? layer->m_pLastElement->m_pNext : layer->m_pFirstElement) = e;
    layer->m_pLastElement = e;
    ++layer->m_elementCount;
}

void UnlinkElement(CLayer* layer, CLayerElement* e) {
    (e->m_pPrev ? e->m_pPrev->m_pNext : layer->m_pFirstElement) = e->m_pNext;
    (e->m_pNext ? e->m_pNext->m_pPrev : layer->m_pLastElement) = e->m_pPrev;
    --layer->m_elementCount;
    delete e;
}

}  // namespace

CLayer::~CLayer() {
    while (m_pFirstElement) {
        CLayerElement* next = m_pFirstElement->m_pNext;
        delete m_pFirstElement;
        m_pFirstElement = next;
    }
    ZVStrFree(m_pName);
}

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, bool dynamic, const char* name) {
    auto* layer = new CLayer();
    layer->m_id = g_nextLayerID++;
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    layer->m_pName = name ? ZVStrDup(name) : nullptr;
    CLayer* at = room->m_pFirstLayer;
    while (at && at->m_depth >= depth) at = at->m_pNext;
    layer->m_pNext = at;
    layer->m_pPrev = at ? at->m_pPrev : room->m_pLastLayer;
    (layer->m_pPrev ? layer->m_pPrev->m_pNext : room->m_pFirstLayer) = layer;
    (at ? at->m_pPrev : room->m_pLastLayer) = layer;
    ++room->m_layerCount;
    return layer;
}

CLayer* CLayerManager::GetLayerFromID(const CRoom* room, int id) {
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        if (l->m_id == id) return l;
    return nullptr;
}

int CLayerManager::GetLayerIDForInstance(const CRoom* room, int instanceID) {
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        for (CLayerElement* e = l->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_type == LAYER_ELEMENT_INSTANCE && e->m_instanceID == instanceID) return l->m_id;
    return -1;
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, bool) {
    if (!room || !layer || !inst) return;
    // A layer that names the instance already (a room copy) takes it over.
    CLayerElement* element = nullptr;
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_type == LAYER_ELEMENT_INSTANCE && e->m_instanceID == inst->i_id) element = e;
    if (!element) {
        element = new CLayerElement();
        element->m_id = g_nextElementID++;
        element->m_instanceID = inst->i_id;
        AppendElement(layer, element);
    }
    element->m_pInstance = inst;
    inst->m_InstFlags |= INSTANCE_ON_LAYER;
    if (layer->m_type != 1) inst->m_InstFlags |= INSTANCE_UI_VIEW;
    inst->i_layerid = layer->m_id;
    inst->i_depth = float(layer->m_depth);
}

void CLayerManager::AddInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = GetLayerFromID(room, inst->i_layerid);
    if (!layer) {
        const int depth = int(inst->i_depth);
        for (CLayer* l = room->m_pFirstLayer; l && !layer; l = l->m_pNext)
            if (l->m_dynamic && l->m_depth == depth) layer = l;
        if (!layer) layer = AddLayer(room, depth, true);
    }
    AddInstanceToLayer(room, layer, inst);
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst) return;
    if (CLayer* layer = GetLayerFromID(room, inst->i_layerid))
        for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_type == LAYER_ELEMENT_INSTANCE && e->m_pInstance == inst) {
                UnlinkElement(layer, e);
                break;
            }
    inst->m_InstFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI);
}

void CLayerManager::UpdateInstanceActivation(CRoom*, CInstance*) {
    // Instance elements point at their instance whether it is active or not.
}

void CLayerManager::BuildRoomLayers(CRoom*, const uint8_t*) {
    // Layer records in the data file come with the layer subsystem's chunk
    // reader; until then a room starts with dynamic layers only.
}

void CLayerManager::CleanRoomLayers(CRoom* room) {
    while (CLayer* l = room->m_pFirstLayer) {
        for (CLayerElement* e = l->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_pInstance) e->m_pInstance->m_InstFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI);
        room->m_pFirstLayer = l->m_pNext;
        delete l;
    }
    room->m_pLastLayer = nullptr;
    room->m_layerCount = 0;
}

void CLayerManager::DuplicateRoomLayers(CRoom* room, const CRoom* source) {
    for (CLayer* s = source ? source->m_pFirstLayer : nullptr; s; s = s->m_pNext) {
        if (s->m_dynamic) continue;
        CLayer* l = AddLayer(room, s->m_depth, false, s->m_pName);
        l->m_id = s->m_id;  // instance records name their layer by id
        l->m_xoffset = s->m_xoffset;
        l->m_yoffset = s->m_yoffset;
        l->m_hspeed = s->m_hspeed;
        l->m_vspeed = s->m_vspeed;
        l->m_visible = s->m_visible;
        l->m_type = s->m_type;
        for (CLayerElement* e = s->m_pFirstElement; e; e = e->m_pNext) {
            auto* copy = new CLayerElement(*e);
            copy->m_pInstance = nullptr;
            AppendElement(l, copy);
        }
    }
}
