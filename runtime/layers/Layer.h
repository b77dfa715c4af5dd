// Room layers as rooms and instances use them: layers with their elements,
// the instances' placement on layers, room copies and the saved layer record.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

class CInstance;
class CLayer;
class CRoom;
class IBuffer;

// Made the first time a layer stores a struct or method (a script or its
// effect), so the collector reaches those values through it while the layer lives.
class Layer_GCProxy : public ZVObjectBase {
public:
    explicit Layer_GCProxy(CLayer* layer);
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // Forgets the layer and lets the collector free the proxy (at once
    // when collection is off).
    void Detach();

    CLayer* m_pLayer;
};

// Element kinds (the kind word of every element).
enum : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLDTILEMAP = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
    LAYER_ELEMENT_TEXT = 9,
};

// Set in an element's kind while it waits in the deferred-removal set.
constexpr int32_t LAYER_ELEMENT_REMOVAL_MARK = 0x10000;

// A layer's draw space: room layers, and view- or GUI-space UI layers.
enum : int32_t {
    LAYER_SPACE_ROOM = 1,
    LAYER_SPACE_VIEW = 2,
    LAYER_SPACE_GUI = 4,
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
    // 1: the room's step adds the image speed to the index; else the speed
    // is divided by the game speed first.
    int32_t m_speedType = 0;

    void Serialise(IBuffer* buffer);
    // Reads the saved background record; false on damage (a read past the end).
    bool DeSerialise(IBuffer* buffer);
};

// The head every element kind starts with.
struct CLayerElementBase {
    int32_t m_type;
    int32_t m_id = -1;
    bool m_bEnabled = true;
    bool m_bRuntimeDataInitialised = false;
    int32_t m_order = 0;      // ordering key inside UI layers; 0 in room layers
    char* m_pName = nullptr;  // owned copy, or in the data file, or null
    CLayer* m_layer = nullptr;
    void* m_pUIItem = nullptr;
    float* m_pClipRect = nullptr;  // owned: left, top, right, bottom
    CLayerElementBase* m_pNext = nullptr;
    CLayerElementBase* m_pPrev = nullptr;

protected:
    explicit CLayerElementBase(int32_t type) : m_type(type) {}
};

struct CLayerBackgroundElement : CLayerElementBase {
    CLayerBackgroundElement() : CLayerElementBase(LAYER_ELEMENT_BACKGROUND) {}
    CBackKT2* m_pBackground = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElementBase {
    CLayerInstanceElement() : CLayerElementBase(LAYER_ELEMENT_INSTANCE) {}
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr;  // null until bound
};

struct CLayerSpriteElement : CLayerElementBase {
    CLayerSpriteElement() : CLayerElementBase(LAYER_ELEMENT_SPRITE) {}
    int32_t m_spriteIndex = -1;
    float m_sequencePos = 0;
    float m_sequenceDir = 1;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;  // a factor on the sprite's own playback speed
    int32_t m_speedType = 0;
    float m_imageScaleX = 1, m_imageScaleY = 1;
    float m_imageAngle = 0;
    uint32_t m_imageBlend = 0xFFFFFFFFu;
    float m_imageAlpha = 1;
    float m_x = 0, m_y = 0;
    bool m_htiled = false, m_vtiled = false;
    float m_tileRect[4] = {0, 0, 0, 0};
};

struct CLayerTilemapElement : CLayerElementBase {
    CLayerTilemapElement() : CLayerElementBase(LAYER_ELEMENT_TILEMAP) {}
    int32_t m_backgroundIndex = -1;  // tileset
    float m_x = 0, m_y = 0;
    int32_t m_mapWidth = 0, m_mapHeight = 0;  // in cells
    float m_animationFrame = 0;
    // width x height cells, row by row; owned unless they lie in the data file.
    uint32_t* m_pTiles = nullptr;
    uint32_t m_tiledataMask = 0x7FFFFFFFu;
};

struct CLayerTileElement : CLayerElementBase {
    CLayerTileElement() : CLayerElementBase(LAYER_ELEMENT_TILE) {}
    bool m_visible = false;
    int32_t m_index = -1;  // sprite index
    float m_x = 0, m_y = 0;
    int32_t m_w = 0, m_h = 0;  // region size
    float m_xscale = 1, m_yscale = 1;
    float m_extra = 0;  // kept with the tile, not used in drawing
    uint32_t m_blend = 0xFFFFFFFFu;
    float m_alpha = 1;
    int32_t m_xo = 0, m_yo = 0;  // region left, top
};

class CLayer {
public:
    CLayer();
    ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    int32_t m_id = -1;
    int32_t m_depth = 0;
    char* m_pName = nullptr;  // owned copy, or in the data file, or null
    float m_xoffset = 0, m_yoffset = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_inRemoval = false;
    bool m_dynamic = false;             // made at run time by depth
    int32_t m_type = LAYER_SPACE_ROOM;  // draw space
    RValue m_beginScript;               // script id (-1 none) or method
    RValue m_endScript;
    bool m_effectApplied = true;
    bool m_effectEnabled = true;
    RValue m_effect;  // undefined, or the effect attached to the layer
    int32_t m_shaderID = -1;
    int32_t m_effectPS = -1;
    CLayerElementBase* m_pFirstElement = nullptr;
    CLayerElementBase* m_pLastElement = nullptr;
    int32_t m_elementCount = 0;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
    Layer_GCProxy* m_pProxy = nullptr;

    bool IsGuiLayer() const { return m_type != LAYER_SPACE_ROOM; }
    // Store a copy of a script id (-1 none) or method run around the layer.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetEffect(const RValue* value);

    // The saved layer record with its elements.
    void Serialize(IBuffer* buffer);
};

class CLayerManager {
public:
    // Ids: run-time layers get max(current, watermark) + 1; element ids only grow.
    static int32_t m_LayerIDWatermark;
    static int32_t m_CurrentLayerID;
    static int32_t m_CurrentElementID;

    // Places the instance on the layer it records, or on a dynamic layer of its
    // depth (made when none exists); nothing when it is on a layer already.
    static void AddInstance(CRoom* room, CInstance* inst);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, bool flag = false);
    static void RemoveInstance(CRoom* room, CInstance* inst);
    static void UpdateInstanceActivation(CRoom* room, CInstance* inst);
    // The room's layers from a room record's layer data (none when absent).
    static void BuildRoomLayers(CRoom* room, const uint8_t* layerData);
    // Frees the room's room-space layers; UI layers wait for the next room.
    static void CleanRoomLayers(CRoom* room);
    // Copies the source's layers (the dynamic ones become normal) with their elements.
    static void DuplicateRoomLayers(CRoom* room, const CRoom* source);
    static CLayer* GetLayerFromID(const CRoom* room, int id);
    // The layer whose instance element names the instance id, or -1.
    static int GetLayerIDForInstance(const CRoom* room, int instanceID);
    // A new room-space layer at the depth with a new run-time id, in depth order.
    static CLayer* AddLayer(CRoom* room, int depth, bool dynamic, const char* name = nullptr);
    // Links the layer into the room's list. The list runs from the highest depth
    // at the front to the lowest, a new layer after those of equal depth; UI
    // layers come after all room-space layers.
    static void InsertLayerIntoActiveList(CRoom* room, CLayer* layer);
    static void SetLayerIndexWatermark(int id);

    // Fresh elements of a kind (a background element without its record).
    static CLayerBackgroundElement* GetNewBackgroundElement();
    static CLayerInstanceElement* GetNewInstanceElement();
    static CLayerSpriteElement* GetNewSpriteElement();
    static CLayerTilemapElement* GetNewTilemapElement();
    static CLayerTileElement* GetNewTileElement();
    // Frees an element of any kind with what it owns; it must be unlinked.
    static void FreeElement(CLayerElementBase* element);
    // Links the element into the layer (at the end, or by the ordering rules).
    static void AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
    // Gives the element the next element id and adds it; its id, or -1.
    static int AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData);
    // Unlinks the element from its layer and frees it.
    static void RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
    static CLayerElementBase* GetElementFromID(const CRoom* room, int id, CLayer** layerOut = nullptr);
    // The last instance element of the layer (in its order) naming the
    // instance id, or null; found through the layer's index of instance ids
    // unless several elements name the same id.
    static CLayerInstanceElement* FindInstanceElement(const CLayer* layer, int32_t instanceID);

    // Reads one saved layer record with its elements into a room that is not
    // current yet; false on damage (the room's destructor frees what was built).
    static bool DeSerializeLayer(CRoom* room, IBuffer* buffer);
    // UI layers taken out of a room that ends wait for the next room.
    static void TransitionUILayers(CRoom* room);
    // Puts the waiting UI layers into the room, with their ids and elements.
    static void RestoreUILayers(CRoom* room);
    // The number of UI layers waiting for a room.
    static int TransitioningUILayerCount();
};
