// Room layers as rooms and instances use them: layers with their elements,
// the instances' placement on layers, room copies and the saved layer record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"

class CInstance;
class CLayer;
class CRoom;
class DataFileView;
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

// Whether the layers' per-step update advances an element of this kind (its
// image or scroll); the others are only drawn. A kind never changes while the
// element is on a layer (only the removal mark comes and goes).
inline bool LayerElementIsStepped(const CLayerElementBase* e) {
    const int32_t kind = e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK;
    return kind == LAYER_ELEMENT_BACKGROUND || kind == LAYER_ELEMENT_SPRITE || kind == LAYER_ELEMENT_TILEMAP;
}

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
    int32_t m_colmaskSprite = -1;  // -1: the tileset's own sprite
    // Changes the grid to width x height cells (each at least 1), keeping
    // the cells both grids share; new cells are empty. False (and an error
    // raised) when the grid is too large: the old grid stays.
    bool Resize(int32_t width, int32_t height);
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

// A legacy tile (the tiles of a legacy tile list).
struct CLegacyTile {
    float x = 0, y = 0;
    int32_t index = -1;  // sprite or background
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1;
    int32_t visible = 1;
};

// A block of legacy tiles, pooled like elements.
struct CTileSlab {
    static constexpr int kTiles = 32;
    CLegacyTile m_tiles[kTiles];
    int32_t m_count = 0;
    CTileSlab* m_pNext = nullptr;
    CTileSlab* m_pPrev = nullptr;
};

// The size of one legacy tile record in a legacy tile list's source block.
constexpr size_t kLegacyTileRecordSize = 48;

struct CLayerOldTilemapElement : CLayerElementBase {
    CLayerOldTilemapElement() : CLayerElementBase(LAYER_ELEMENT_OLDTILEMAP) {}
    // Owned: a 32-bit count followed by that many pointers to legacy tiles.
    void* m_pSourceTiles = nullptr;
    int32_t m_tileCount = 0;
    CTileSlab* m_pFirstSlab = nullptr;
    CTileSlab* m_pLastSlab = nullptr;
    int32_t m_slabCount = 0;
};

struct CLayerParticleElement : CLayerElementBase {
    CLayerParticleElement() : CLayerElementBase(LAYER_ELEMENT_PARTICLE) {}
    int32_t m_systemID = -1;
    int32_t m_assetIndex = -1;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFFu;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
};

struct CLayerSequenceElement : CLayerElementBase {
    CLayerSequenceElement() : CLayerElementBase(LAYER_ELEMENT_SEQUENCE) {}
    int32_t m_sequenceIndex = -1;
    int32_t m_instanceIndex = -1;
    float m_speed = 1;
    int32_t m_speedType = 0;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFFFFu;
    float m_alpha = 1;
    float m_x = 0, m_y = 0;
    float m_headPosition = 0;
    // What scripts changed since the last evaluation (bit 8 angle, 14
    // position, 15 scale, 48 head position): a paused or finished instance is
    // evaluated once more while any is set.
    uint64_t m_dirtyFlags = 0;
};

struct CLayerTextElement : CLayerElementBase {
    CLayerTextElement() : CLayerElementBase(LAYER_ELEMENT_TEXT) {}
    float m_x = 0, m_y = 0;
    int32_t m_fontIndex = -1;
    float m_xscale = 1, m_yscale = 1;
    float m_angle = 0;
    uint32_t m_blend = 0xFFFFFFu;
    float m_alpha = 1;
    float m_xorigin = 0, m_yorigin = 0;
    int32_t m_originAnchor = 0;  // column = anchor mod 3, row = anchor div 3
    char* m_pText = nullptr;     // owned unless it lies in the data file
    uint8_t m_halign = 0, m_valign = 0;
    float m_charSpacing = 0, m_lineSpacing = 0, m_paragraphSpacing = 0;
    float m_frameWidth = -1, m_frameHeight = -1;
    bool m_wrap = false;
    int32_t m_wrapMode = 0;
};

// The effect described for a layer in the data file (type and parameters).
struct CLayerEffectInfo {
    struct Param {
        char* m_pName = nullptr;  // owned
        int32_t m_type = 0;       // 1 float, 2 integer, 3 bool, 4 sprite name
        int32_t m_count = 0;
        void* m_pValues = nullptr;  // owned: floats or integers, bytes, or owned string pointers
    };
    CLayerEffectInfo() = default;
    CLayerEffectInfo(const CLayerEffectInfo& other);
    CLayerEffectInfo& operator=(const CLayerEffectInfo&) = delete;
    ~CLayerEffectInfo();

    char* m_pType = nullptr;  // owned
    int32_t m_paramCount = 0;
    Param* m_pParams = nullptr;  // owned
    bool m_singleLayerOnly = true;
};

// A pool of free objects linked through their own next and previous links.
// Taken objects come from the front; an empty pool first grows by its grow
// count and then doubles it. Objects return reset to their defaults.
template <typename T>
struct ObjectPool {
    T* m_pFirst = nullptr;
    int32_t m_count = 0;
    int32_t m_growCount = 0;

    T* Get() {
        if (!m_pFirst) Grow();
        T* o = m_pFirst;
        m_pFirst = static_cast<T*>(o->m_pNext);
        --m_count;
        o->m_pNext = nullptr;
        o->m_pPrev = nullptr;
        return o;
    }
    // Takes back an object whose own resources have been released.
    void Put(T* o) {
        o->~T();
        new (o) T();
        o->m_pNext = m_pFirst;
        m_pFirst = o;
        ++m_count;
    }
    void Fill(int32_t n) {
        m_growCount = n;
        for (int32_t i = 0; i < n; ++i) PutNew(new T());
    }
    void Grow() {
        if (m_growCount <= 0) m_growCount = 1;
        for (int32_t i = 0; i < m_growCount; ++i) PutNew(new T());
        m_growCount *= 2;
    }
    void FreeAll() {
        while (T* o = m_pFirst) {
            m_pFirst = static_cast<T*>(o->m_pNext);
            delete o;
        }
        m_count = 0;
    }

private:
    void PutNew(T* o) {
        o->m_pNext = m_pFirst;
        m_pFirst = o;
        ++m_count;
    }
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
    CLayerEffectInfo* m_pEffectInfo = nullptr;  // owned
    CLayerElementBase* m_pFirstElement = nullptr;
    CLayerElementBase* m_pLastElement = nullptr;
    int32_t m_elementCount = 0;
    // How many of the elements are stepped (LayerElementIsStepped): a layer of
    // instances alone is not walked by the per-step update. Kept by the
    // element list's link and unlink.
    int32_t m_steppedElementCount = 0;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrev = nullptr;
    Layer_GCProxy* m_pProxy = nullptr;
    // What SetView replaced for a view-space layer: the viewport and the
    // active camera's view rectangle, put back by RestoreView.
    int32_t m_savedViewPort[4] = {0, 0, 0, 0};
    float m_savedCameraView[4] = {0, 0, 0, 0};

    bool IsGuiLayer() const { return m_type != LAYER_SPACE_ROOM; }
    // Store a copy of a script id (-1 none) or method run around the layer.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetEffect(const RValue* value);

    // The saved layer record with its elements.
    void Serialize(IBuffer* buffer);

    // Around the drawing of a view-space layer: its drawing in the current
    // view port's own space, and back (nothing for other draw spaces).
    void SetView();
    void RestoreView();
};

class CLayerManager {
public:
    // Ids: run-time layers get max(current, watermark) + 1; element ids only grow.
    static int32_t m_LayerIDWatermark;
    static int32_t m_CurrentLayerID;
    static int32_t m_CurrentElementID;
    static bool m_bInitialised;
    // When set, room drawing uses the forced depth instead of each layer's.
    static bool m_ForceDepth;
    static float m_ForcedDepth;
    // The room that the layer built-ins work on (-1: the current room).
    static int32_t m_nTargetRoom;
    // Applied to every tile cell when tiles are drawn or set.
    static uint32_t m_TiledataMask;
    static ObjectPool<CLayer> m_LayerPool;
    static ObjectPool<CLayerBackgroundElement> m_BackgroundElementPool;
    static ObjectPool<CLayerInstanceElement> m_InstanceElementPool;
    static ObjectPool<CLayerOldTilemapElement> m_OldTilemapElementPool;
    static ObjectPool<CLayerSpriteElement> m_SpriteElementPool;
    static ObjectPool<CLayerTilemapElement> m_TilemapElementPool;
    static ObjectPool<CLayerParticleElement> m_ParticleElementPool;
    static ObjectPool<CLayerTileElement> m_TileElementPool;
    static ObjectPool<CLayerSequenceElement> m_SequenceElementPool;
    static ObjectPool<CLayerTextElement> m_TextElementPool;
    static ObjectPool<CTileSlab> m_TilePool;

    // Fills the pools the first time (and lets a script instance left from
    // before go); always resets the tile data mask.
    static void Init();
    // Frees every pooled object and the script instance; nothing when not
    // initialised.
    static void Close();

    // Places the instance on the layer it records, or on a dynamic layer of its
    // depth (made when none exists); nothing when it is on a layer already.
    static void AddInstance(CRoom* room, CInstance* inst);
    // Puts the instance on the layer with `order` as its element's order;
    // the insertion's result (1), 0 when nothing was done.
    static int AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst, int order = 0);
    static void RemoveInstance(CRoom* room, CInstance* inst);
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst);
    // The same by instance id, for instances that exist only as stored records.
    static void RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int instanceID);
    // Moves a deactivated instance's element to the end of its room-space
    // layer, an active one's to the front.
    static void UpdateInstanceActivation(CRoom* room, CInstance* inst);
    // Applies a depth set on the instance (once per step, from the queue).
    static void ChangeInstanceDepth(CRoom* room, CInstance* inst);
    // The queued depth changes of the current room, then the queue emptied.
    static void ChangeInstanceDepths();
    static void SortDeactivatedInstances(CLayer* layer);
    static void RemoveDisconnectedInstances(CRoom* room, CLayer* layer);

    // The data room's layers from the room record's layer list at a file
    // offset (none for 0); names, texts and coded cells stay in the file.
    // Throws DataFileError when a record reaches outside the file.
    static void BuildRoomLayers(CRoom* room, const DataFileView& file, uint32_t layerData);
    // Runtime data of the elements: instances bound, legacy tiles in slabs,
    // sequence and particle instances made. The room's runs at room start,
    // one element's when it is added to the running room.
    static void BuildRoomLayerRuntimeData(CRoom* room);
    static void BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element);
    static void CleanRoomLayerRuntimeData(CRoom* room);
    static void CleanElementRuntimeData(CRoom* room, CLayerElementBase* element);
    // A list of enough tile slabs for that many legacy tiles.
    static CTileSlab* GetTilesFromPool(int tileCount, CTileSlab** last, int32_t* slabCount);
    // The instance that runs layer begin and end scripts (made when a layer
    // first gets a script, of the dummy object).
    static CInstance* m_pScriptInstance;
    static void EnsureScriptInstance();
    // Lets the script instance go (deleted at once when the collector did not
    // take it as a root; else left to the collector); the pointer is cleared.
    static void DeleteScriptInstance();
    // Frees the room's room-space layers; UI layers wait for the next room.
    static void CleanRoomLayers(CRoom* room);
    // Copies the source's layers (the dynamic ones become normal) with their elements.
    static void DuplicateRoomLayers(CRoom* room, const CRoom* source);
    static CLayer* GetLayerFromID(const CRoom* room, int id);
    // The depth of the layer with that id, or -1.
    static int GetLayerDepth(const CRoom* room, int id);
    // The number of the room's layers (0 without a room), and the n-th from
    // the front (null for n < 0 or past the end).
    static int GetNumLayersInRoom(const CRoom* room);
    static CLayer* GetNthLayerInRoom(const CRoom* room, int n);
    // Replaces the layer's name by a copy (null: none); a name in the data
    // file is left there.
    static void RenameLayer(CLayer* layer, const char* name);
    // The first layer with the name, ignoring case.
    static CLayer* GetLayerFromName(const CRoom* room, const char* name);
    // The first room-space layer of the depth (a dynamic one when asked).
    static CLayer* GetLayerWithDepth(const CRoom* room, int depth, bool dynamicOnly);
    // The layer whose instance element names the instance id, or -1.
    static int GetLayerIDForInstance(const CRoom* room, int instanceID);
    // A new room-space layer at the depth with a new run-time id, in depth order.
    static CLayer* AddLayer(CRoom* room, int depth, bool dynamic, const char* name = nullptr);
    // A new layer of a draw space.
    static CLayer* AddLayer(CRoom* room, int depth, const char* name, int drawSpace);
    static CLayer* AddDynamicLayer(CRoom* room, int depth);
    // Links the layer into the room's list and layer map. The list runs from
    // the lowest depth at the front to the highest; UI layers come before
    // all room-space layers; a new layer goes after those of equal depth.
    static void InsertLayerIntoActiveList(CRoom* room, CLayer* layer);
    // Links the layer at the end of the room's list, whatever its depth (copies
    // keep their source's order), and into the layer map.
    static void AppendLayer(CRoom* room, CLayer* layer);
    static void SetLayerIndexWatermark(int id);
    // Removes the layer with its elements (destroying its instances).
    static void RemoveLayer(CRoom* room, int layerID);
    // Moves the layer to a new depth, merging a dynamic one into a dynamic
    // layer of exactly that depth when asked.
    static void ChangeLayerDepth(CRoom* room, CLayer* layer, int depth, bool merge);
    static void ChangeLayerDepth(CRoom* room, int layerID, int depth, bool merge);

    // Fresh elements of a kind (a background element without its record).
    static CLayerBackgroundElement* GetNewBackgroundElement();
    static CLayerInstanceElement* GetNewInstanceElement();
    static CLayerOldTilemapElement* GetNewOldTilemapElement();
    static CLayerSpriteElement* GetNewSpriteElement();
    static CLayerTilemapElement* GetNewTilemapElement();
    static CLayerParticleElement* GetNewParticleElement();
    static CLayerTileElement* GetNewTileElement();
    static CLayerSequenceElement* GetNewSequenceElement();
    static CLayerTextElement* GetNewTextElement();
    // Frees what an element of any kind owns and returns it to its pool; it
    // must be unlinked.
    static void FreeElement(CLayerElementBase* element);
    // Links the element into the layer (at the end, or by the ordering rules)
    // and enters it in the room's maps.
    static void AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
    // Gives the element the next element id and adds it; its id, or -1.
    static int AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool buildRuntimeData);
    // Adds the element to the first layer of the depth (a dynamic one with
    // the flag, made when missing); its id, or -1 when no layer took it.
    static int AddNewElementAtDepth(CRoom* room, int depth, CLayerElementBase* element, bool dynamicOnly,
                                    bool buildRuntimeData);
    static void RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance = false,
                              bool unmark = false);
    static void RemoveElement(CRoom* room, int elementID, bool removeEmptyDynamicLayer, bool destroyInstance,
                              bool unmark);
    static void RemoveElement(CRoom* room, CLayerElementBase* element, bool removeEmptyDynamicLayer,
                              bool destroyInstance, bool unmark);
    // Marks the element; the frame's deferred pass removes it.
    static void MarkElementForRemoval(CLayerElementBase* element);
    // The element of that id goes, whatever its kind: marked in the running
    // room, removed at once in any other (only the running room's removal
    // pass empties the deferred set).
    static void DestroyElement(CRoom* room, int elementID);
    static void ProcessLayerElementDeletedList();
    static int PendingElementRemovals();
    static void MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer);
    static CLayerElementBase* GetElementFromID(CRoom* room, int id, CLayer** layerOut = nullptr);
    static CLayerElementBase* GetElementFromID(CLayer* layer, int id);
    static CLayerElementBase* GetElementFromName(const CRoom* room, const char* name, CLayer** layerOut = nullptr);
    static CLayerElementBase* GetElementFromName(CLayer* layer, const char* name);
    // Searches from the end of the layer's list.
    static CLayerElementBase* GetFirstElementOfType(CLayer* layer, int kind);
    static CRoom* GetTargetRoomObj();
    // Destroys the instance of an id with its Destroy event, for the removal
    // of instance elements; the instance built-ins install theirs.
    using InstanceDestroyer = void (*)(int instanceID);
    static void SetInstanceDestroyer(InstanceDestroyer destroyer);
    static void DestroyLayerInstance(int instanceID);
    static void SetForcedDepth(float depth);
    // Debugging checks.
    static bool ElementsHaveLoop(const CLayer* layer);
    static bool IsLayerListInOrder(const CRoom* room);

    // Reads one saved layer record with its elements into a room that is not
    // current yet; false on damage (the room's destructor frees what was built).
    // A tilemap record holds its collision-mask sprite after its data mask;
    // records of saves made before it did (`tilemapMaskSprite` false) lack
    // it, and their tilemaps take the tileset's own sprite.
    static bool DeSerializeLayer(CRoom* room, IBuffer* buffer, bool tilemapMaskSprite = true);
    // UI layers taken out of a room that ends wait for the next room.
    static void TransitionUILayers(CRoom* room);
    // Puts the waiting UI layers into the room, with their ids and elements.
    static void RestoreUILayers(CRoom* room);
    // The number of UI layers waiting for a room.
    static int TransitioningUILayerCount();
};
