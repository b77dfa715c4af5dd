// Room layers as rooms and instances use them: layers with their elements,
// the instances' placement on layers, and the copies made with a room.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class IBuffer;

enum : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
};

// The record a background element owns.
struct CBackKT2 {
    bool m_visible = true;
    bool m_foreground = false;
    int32_t m_index = -1;  // sprite index
    bool m_htiled = false;
    bool m_vtiled = false;
    float m_xscale = 1, m_yscale = 1;
    bool m_stretch = false;
    uint32_t m_blend = 0xFFFFFFFFu;
    float m_alpha = 1;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    int32_t m_speedType = 0;

    void Serialise(IBuffer* buffer);
    // Reads the saved background record; false on damage (a read past the end).
    bool DeSerialise(IBuffer* buffer);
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

    // The saved layer record with its elements.
    void Serialize(IBuffer* buffer);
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
    // Reads one saved layer record with its elements into a room that is not
    // current yet; false on damage (the room's destructor frees what was built).
    static bool DeSerializeLayer(CRoom* room, IBuffer* buffer);
    // Puts the room's UI layers back in the form a loaded game expects.
    static void RestoreUILayers(CRoom* room);
};
