// The rooms' layers and cameras as the world asks for them.
#include "runtime/layers/LayerLinks.h"

#include <cstring>

#include "runtime/data/SavedFields.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "runtime/world/WorldHooks.h"

namespace {

// instance_create_layer's layer by name: the name as written, case and all
// (the layer built-ins' lookup ignores case).
CLayer* LayerNamed(const CRoom* room, const char* name) {
    // A null name finds nothing, and unnamed layers are passed over. With equal names the first in
    // list order wins.
    if (!name) return nullptr;
    for (CLayer* layer = room->m_pFirstLayer; layer; layer = layer->m_pNext)
        if (layer->m_pName && std::strcmp(layer->m_pName, name) == 0) return layer;
    return nullptr;
}

// UI layers are not saved: they come back through the UI-layer transition
// list, whatever room a load enters.
void SerialiseLayers(CRoom* room, IBuffer* buffer) {
    // The count is written ahead of the layers, so both loops must apply the same test; otherwise
    // a reader would expect more or fewer layers than follow.
    int32_t count = 0;
    for (const CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (!l->IsGuiLayer()) ++count;
    saved::PutS32(buffer, count);
    for (CLayer* l = room->m_pFirstLayer; l; l = l->m_pNext)
        if (!l->IsGuiLayer()) l->Serialize(buffer);
}

// Gives the world a plain id in place of a pointer, with -1 where no camera came back.
int CameraId(CCamera* camera) { return camera ? camera->GetID() : -1; }

}  // namespace

void Layers_Link() {
    WorldLayerHooks hooks;
    hooks.buildRoomLayers = CLayerManager::BuildRoomLayers;
    hooks.cleanRoomLayers = CLayerManager::CleanRoomLayers;
    hooks.duplicateRoomLayers = CLayerManager::DuplicateRoomLayers;
    hooks.addInstance = CLayerManager::AddInstance;
    // Wrapped in a lambda that leaves the order argument at its default and drops the result.
    hooks.addInstanceToLayer = [](CRoom* room, CLayer* layer, CInstance* instance) {
        CLayerManager::AddInstanceToLayer(room, layer, instance);
    };
    hooks.removeInstance = CLayerManager::RemoveInstance;
    hooks.updateInstanceActivation = CLayerManager::UpdateInstanceActivation;
    hooks.layerFromId = CLayerManager::GetLayerFromID;
    hooks.layerNamed = LayerNamed;
    hooks.layerIdForInstance = CLayerManager::GetLayerIDForInstance;
    // Reads the layer straight away, so the caller must pass one that exists.
    hooks.layerDepth = [](const CLayer* layer) { return layer->m_depth; };
    hooks.serialiseLayers = SerialiseLayers;
    hooks.deserialiseLayer = [](CRoom* room, IBuffer* buffer, bool tilemapMaskSprite) {
        return CLayerManager::DeSerializeLayer(room, buffer, tilemapMaskSprite);
    };
    hooks.cameraFromView = [](const int32_t* viewWords) { return CameraId(g_CM.CreateCameraFromView(viewWords)); };
    hooks.cloneCamera = [](int cameraId) { return CameraId(g_CM.CloneCamera(cameraId)); };
    // Clears the room-clone flag of the camera; an id with no camera is ignored.
    hooks.keepCamera = [](int cameraId) {
        if (CCamera* camera = g_CM.GetCamera(cameraId)) camera->m_roomClone = false;
    };
    // The present camera count becomes the first runtime index: with three cameras it is set to 3.
    // It must therefore run after the permanent ones are made.
    hooks.markPermanentCameras = [] { g_CM.m_firstRuntimeCamera = g_CM.CameraCount(); };
    // Handed over last, when each hook above has been filled in.
    World_SetLayerHooks(hooks);
}
