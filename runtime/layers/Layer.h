// Room layers as rooms and instances use them: layers with their elements,
// the instances' placement on layers, and the copies made with a room.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

enum : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
};

struct CLayerElement {
    int32_t m_type = LAYER_ELEMENT_INSTANCE;
    int32_t m_id = 0;
    int32_t m_instanceID = -1;  // instance elements: the instance's id
    CInstance* m_pInstance = nullptr;
    CLayerElement* m_pNext = nullptr;
    CLayerElement* m_pPrev = nullptr;
};

class CLayer {
public:
    ~CLayer();
    int32_t m_id = 0;
    int32_t m_depth = 0;
    char* m_pName = nullptr;
    float m_xoffset = 0, m_yoffset = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_dynamic = false;
    int32_t m_type = 1;  // 1 room layer; others are UI layers
    CLayerElement* m_pFirstElement = nullptr;
    CLayerElement* m_pLastElement = nullptr;
    int32_t m_elementCount = 0;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
};

class CLayerManager {
public:
    // Places the instance on the layer it records, or on a dynamic layer of its
    // depth (made when none exists); nothing when it is on a layer already.
    static void AddInstance(CRoom* room, CInstance* inst);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, bool flag = false);
    static void RemoveInstance(CRoom* room, CInstance* inst);
    static void UpdateInstanceActivation(CRoom* room, CInstance* inst);
    // The room's layers from a room record's layer data (none when absent).
    static void BuildRoomLayers(CRoom* room, const uint8_t* layerData);
    static void CleanRoomLayers(CRoom* room);
    // Copies the source's layers (not the dynamic ones) with their instance elements.
    static void DuplicateRoomLayers(CRoom* room, const CRoom* source);
    static CLayer* GetLayerFromID(const CRoom* room, int id);
    // The layer whose instance element names the instance id, or -1.
    static int GetLayerIDForInstance(const CRoom* room, int instanceID);
    // A new layer at the depth, kept in depth order (highest depth first).
    static CLayer* AddLayer(CRoom* room, int depth, bool dynamic, const char* name = nullptr);
};
