// Layers of rooms, their order, copies of them and the placement of instances.
#include "runtime/layers/Layer.h"

#include "runtime/core/values/String.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

int32_t CLayerManager::m_LayerIDWatermark = 0;
int32_t CLayerManager::m_CurrentLayerID = 0;

namespace {

constexpr uint32_t kLayerFlags = INSTANCE_ON_LAYER | INSTANCE_UI_VIEW | INSTANCE_UI_GUI;

int32_t NewLayerID() {
    const int32_t base = CLayerManager::m_CurrentLayerID > CLayerManager::m_LayerIDWatermark
                             ? CLayerManager::m_CurrentLayerID
                             : CLayerManager::m_LayerIDWatermark;
    CLayerManager::m_CurrentLayerID = base + 1;
    return base + 1;
}

void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* at) {
    layer->m_pNext = at;
    layer->m_pPrev = at ? at->m_pPrev : room->m_pLastLayer;
    (layer->m_pPrev ? layer->m_pPrev->m_pNext : room->m_pFirstLayer) = layer;
    (at ? at->m_pPrev : room->m_pLastLayer) = layer;
    ++room->m_layerCount;
}

void UnlinkLayer(CRoom* room, CLayer* layer) {
    (layer->m_pPrev ? layer->m_pPrev->m_pNext : room->m_pFirstLayer) = layer->m_pNext;
    (layer->m_pNext ? layer->m_pNext->m_pPrev : room->m_pLastLayer) = layer->m_pPrev;
    layer->m_pNext = layer->m_pPrev = nullptr;
    --room->m_layerCount;
}

void UnbindInstance(CLayerElementBase* e) {
    if (e->m_type != LAYER_ELEMENT_INSTANCE) return;
    auto* ie = static_cast<CLayerInstanceElement*>(e);
    if (ie->m_pInstance) ie->m_pInstance->m_InstFlags &= ~kLayerFlags;
    ie->m_pInstance = nullptr;
}

}  // namespace

CLayer* CLayerManager::AddLayer(CRoom* room, int depth, bool dynamic, const char* name) {
    if (!room) return nullptr;
    auto* layer = new CLayer();
    layer->m_id = NewLayerID();
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    layer->m_pName = name ? ZVStrDup(name) : nullptr;
    InsertLayerIntoActiveList(room, layer);
    return layer;
}

void CLayerManager::InsertLayerIntoActiveList(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    CLayer* at = room->m_pFirstLayer;
    if (!layer->IsGuiLayer()) {
        while (at && !at->IsGuiLayer() && at->m_depth >= layer->m_depth) at = at->m_pNext;
    } else {
        while (at && (!at->IsGuiLayer() || at->m_depth >= layer->m_depth)) at = at->m_pNext;
    }
    LinkLayerBefore(room, layer, at);
}

void CLayerManager::SetLayerIndexWatermark(int id) { m_LayerIDWatermark = id; }

CLayer* CLayerManager::GetLayerFromID(const CRoom* room, int id) {
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        if (l->m_id == id) return l;
    return nullptr;
}

int CLayerManager::GetLayerIDForInstance(const CRoom* room, int instanceID) {
    for (CLayer* l = room ? room->m_pFirstLayer : nullptr; l; l = l->m_pNext)
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_type == LAYER_ELEMENT_INSTANCE &&
                static_cast<CLayerInstanceElement*>(e)->m_instanceID == instanceID)
                return l->m_id;
    return -1;
}

void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, bool) {
    if (!room || !layer || !inst) return;
    // A layer that names the instance already (a room copy) takes it over.
    CLayerInstanceElement* element = FindInstanceElement(layer, inst->i_id);
    if (!element) {
        element = GetNewInstanceElement();
        element->m_instanceID = inst->i_id;
        AddNewElement(room, layer, element, false);
    }
    element->m_pInstance = inst;
    element->m_bRuntimeDataInitialised = true;
    inst->m_InstFlags &= ~kLayerFlags;
    inst->m_InstFlags |= INSTANCE_ON_LAYER;
    if (layer->IsGuiLayer()) inst->m_InstFlags |= INSTANCE_UI_VIEW;
    if (layer->m_type == LAYER_SPACE_GUI) inst->m_InstFlags |= INSTANCE_UI_GUI;
    inst->i_layerid = layer->m_id;
    inst->i_depth = float(layer->m_depth);
}

void CLayerManager::AddInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst || (inst->m_InstFlags & INSTANCE_ON_LAYER)) return;
    CLayer* layer = GetLayerFromID(room, inst->i_layerid);
    if (!layer) {
        const int depth = int(inst->i_depth);
        for (CLayer* l = room->m_pFirstLayer; l && !layer; l = l->m_pNext)
            if (l->m_dynamic && !l->IsGuiLayer() && l->m_depth == depth) layer = l;
        if (!layer) layer = AddLayer(room, depth, true);
    }
    AddInstanceToLayer(room, layer, inst);
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst) return;
    if (CLayer* layer = GetLayerFromID(room, inst->i_layerid)) {
        // The element bound to the instance names its id: found through the
        // index, or (when that element is bound elsewhere) by walking the layer.
        CLayerElementBase* bound = FindInstanceElement(layer, inst->i_id);
        if (!bound || static_cast<CLayerInstanceElement*>(bound)->m_pInstance != inst) {
            bound = nullptr;
            for (CLayerElementBase* e = layer->m_pFirstElement; e && !bound; e = e->m_pNext)
                if (e->m_type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->m_pInstance == inst)
                    bound = e;
        }
        if (bound) RemoveElement(room, layer, bound);
    }
    inst->m_InstFlags &= ~kLayerFlags;
}

void CLayerManager::UpdateInstanceActivation(CRoom*, CInstance*) {
    // Instance elements point at their instance whether it is active or not.
}

void CLayerManager::BuildRoomLayers(CRoom*, const uint8_t*) {
    // Layer records in the data file come with the layer subsystem's chunk
    // reader; until then a room starts with dynamic layers only.
}

void CLayerManager::CleanRoomLayers(CRoom* room) {
    if (!room) return;
    TransitionUILayers(room);
    while (CLayer* l = room->m_pFirstLayer) {
        for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) UnbindInstance(e);
        UnlinkLayer(room, l);
        delete l;
    }
    room->m_layerCount = 0;
}

void CLayerManager::DuplicateRoomLayers(CRoom* room, const CRoom* source) {
    if (!room || !source) return;
    CleanRoomLayers(room);
    for (CLayer* s = source->m_pFirstLayer; s; s = s->m_pNext) {
        auto* l = new CLayer();
        l->m_id = s->m_id;  // instance records name their layer by id
        l->m_depth = s->m_depth;
        l->m_type = s->m_type;
        l->m_pName = s->m_pName ? ZVStrDup(s->m_pName) : nullptr;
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
        // The copy keeps the source's order: appended, not inserted by depth.
        LinkLayerBefore(room, l, nullptr);
        for (CLayerElementBase* e = s->m_pFirstElement; e; e = e->m_pNext) {
            CLayerElementBase* copy = nullptr;
            switch (e->m_type) {
                case LAYER_ELEMENT_BACKGROUND: {
                    const auto* src = static_cast<const CLayerBackgroundElement*>(e);
                    if (!src->m_pBackground) continue;
                    auto* c = GetNewBackgroundElement();
                    c->m_pBackground = new CBackKT2(*src->m_pBackground);
                    copy = c;
                    break;
                }
                case LAYER_ELEMENT_INSTANCE: {
                    auto* c = GetNewInstanceElement();
                    c->m_instanceID = static_cast<const CLayerInstanceElement*>(e)->m_instanceID;
                    copy = c;
                    break;
                }
                case LAYER_ELEMENT_SPRITE: {
                    const auto* src = static_cast<const CLayerSpriteElement*>(e);
                    auto* c = GetNewSpriteElement();
                    c->m_spriteIndex = src->m_spriteIndex;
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
                    copy = c;
                    break;
                }
                case LAYER_ELEMENT_TILEMAP: {
                    const auto* src = static_cast<const CLayerTilemapElement*>(e);
                    auto* c = GetNewTilemapElement();
                    c->m_backgroundIndex = src->m_backgroundIndex;
                    c->m_x = src->m_x;
                    c->m_y = src->m_y;
                    c->m_animationFrame = src->m_animationFrame;
                    if (src->m_pTiles && src->m_mapWidth > 0 && src->m_mapHeight > 0) {
                        const size_t n = size_t(src->m_mapWidth) * size_t(src->m_mapHeight);
                        c->m_pTiles = new uint32_t[n];
                        for (size_t i = 0; i < n; ++i) c->m_pTiles[i] = src->m_pTiles[i];
                        c->m_mapWidth = src->m_mapWidth;
                        c->m_mapHeight = src->m_mapHeight;
                    }
                    copy = c;
                    break;
                }
                case LAYER_ELEMENT_TILE: {
                    auto* c = GetNewTileElement();
                    const int32_t id = c->m_id;
                    *static_cast<CLayerTileElement*>(c) = *static_cast<const CLayerTileElement*>(e);
                    c->m_id = id;
                    c->m_pName = nullptr;
                    c->m_pClipRect = nullptr;
                    copy = c;
                    break;
                }
                default:
                    continue;  // kinds without a copy rule yet
            }
            copy->m_id = e->m_id;
            copy->m_pName = e->m_pName ? ZVStrDup(e->m_pName) : nullptr;
            copy->m_layer = nullptr;
            copy->m_pNext = copy->m_pPrev = nullptr;
            // Appended, so a copy draws its elements in the source's order.
            AddElementToLayer(room, l, copy, true);
        }
    }
}
