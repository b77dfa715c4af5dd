// Room built-ins over the room list and its rooms. A room argument is checked
// against the list's length only: an empty slot inside it reaches the
// built-in, which then finds no room and does nothing.
#include "runtime/builtins/world/RoomFunctions.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerBuild.h"
#include "runtime/layers/TilemapCells.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

using namespace assetresults;

// The most tiles one tilemap's "tiles" array holds: the most elements of an
// array, which is also the most cells a tilemap may have. A map that memory
// cannot hold fails its allocation with the memory error instead.
constexpr int64_t kMaxTiles = INT32_MAX;

// Gives the index, not the room, for the built-ins that need the number itself: duplicating,
// assigning and choosing between the live and the stored room in room_get_info.
int32_t StrictRoom(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kRoom, Room_Number(), nullptr, false, false);
}

// The result may be null even though the index passed the check, so each caller tests it before
// touching a field.
CRoom* RoomArg(RValue* args, int i) { return Room_Data(StrictRoom(args, i)); }

// The record of view v (0..7) of the room, or null.
CViewKT* ViewOf(CRoom* room, int32_t v) { return room && v >= 0 && v < 8 ? room->m_Views[v] : nullptr; }

// ---- room_get_info's keys -------------------------------------------------

// Every key room_get_info writes: its name in the code and in the struct.
#define KT_ROOM_INFO_KEYS(X)                               \
    X(kWidth, "width")                                     \
    X(kHeight, "height")                                   \
    X(kPersistent, "persistent")                           \
    X(kCreationCode, "creationCode")                       \
    X(kPhysicsWorld, "physicsWorld")                       \
    X(kPhysicsGravityX, "physicsGravityX")                 \
    X(kPhysicsGravityY, "physicsGravityY")                 \
    X(kPhysicsPixToMeters, "physicsPixToMeters")           \
    X(kEnableViews, "enableViews")                         \
    X(kClearViewportBackground, "clearViewportBackground") \
    X(kViews, "views")                                     \
    X(kLayers, "layers")                                   \
    X(kInstances, "instances")                             \
    X(kVisible, "visible")                                 \
    X(kXView, "xview")                                     \
    X(kYView, "yview")                                     \
    X(kWView, "wview")                                     \
    X(kHView, "hview")                                     \
    X(kXPort, "xport")                                     \
    X(kYPort, "yport")                                     \
    X(kWPort, "wport")                                     \
    X(kHPort, "hport")                                     \
    X(kHBorder, "hborder")                                 \
    X(kVBorder, "vborder")                                 \
    X(kHSpeed, "hspeed")                                   \
    X(kVSpeed, "vspeed")                                   \
    X(kObject, "object")                                   \
    X(kCameraID, "cameraID")                               \
    X(kId, "id")                                           \
    X(kName, "name")                                       \
    X(kDepth, "depth")                                     \
    X(kXOffset, "xoffset")                                 \
    X(kYOffset, "yoffset")                                 \
    X(kBeginScript, "beginScript")                         \
    X(kEndScript, "endScript")                             \
    X(kEffect, "effect")                                   \
    X(kEffectEnabled, "effectEnabled")                     \
    X(kEffectToBeEnabled, "effectToBeEnabled")             \
    X(kShaderID, "shaderID")                               \
    X(kEffectInfo, "effectInfo")                           \
    X(kSingleLayerOnly, "singleLayerOnly")                 \
    X(kEffectParams, "effectParams")                       \
    X(kValues, "values")                                   \
    X(kElements, "elements")                               \
    X(kType, "type")                                       \
    X(kSpriteIndex, "sprite_index")                        \
    X(kHTiled, "htiled")                                   \
    X(kVTiled, "vtiled")                                   \
    X(kXScale, "xscale")                                   \
    X(kYScale, "yscale")                                   \
    X(kStretch, "stretch")                                 \
    X(kBlendColour, "blendColour")                         \
    X(kBlendAlpha, "blendAlpha")                           \
    X(kImageIndex, "image_index")                          \
    X(kImageSpeed, "image_speed")                          \
    X(kSpeedType, "speed_type")                            \
    X(kInstId, "inst_id")                                  \
    X(kImageXScale, "image_xscale")                        \
    X(kImageYScale, "image_yscale")                        \
    X(kImageAngle, "image_angle")                          \
    X(kImageBlend, "image_blend")                          \
    X(kImageAlpha, "image_alpha")                          \
    X(kX, "x")                                             \
    X(kY, "y")                                             \
    X(kDataMask, "data_mask")                              \
    X(kTilesetIndex, "tileset_index")                      \
    X(kTiles, "tiles")                                     \
    X(kPs, "ps")                                           \
    X(kAngle, "angle")                                     \
    X(kBlend, "blend")                                     \
    X(kAlpha, "alpha")                                     \
    X(kXO, "xo")                                           \
    X(kYO, "yo")                                           \
    X(kSeqId, "seq_id")                                    \
    X(kSpeedTypeCamel, "speedType")                        \
    X(kHeadPosition, "head_position")                      \
    X(kFontIndex, "font_index")                            \
    X(kXOrigin, "xorigin")                                 \
    X(kYOrigin, "yorigin")                                 \
    X(kOrigin, "origin")                                   \
    X(kText, "text")                                       \
    X(kHAlign, "h_align")                                  \
    X(kVAlign, "v_align")                                  \
    X(kCharSpacing, "char_spacing")                        \
    X(kLineSpacing, "line_spacing")                        \
    X(kParagraphSpacing, "paragraph_spacing")              \
    X(kFrameWidth, "frame_width")                          \
    X(kFrameHeight, "frame_height")                        \
    X(kWrap, "wrap")                                       \
    X(kWrapMode, "wrap_mode")                              \
    X(kObjectIndex, "object_index")                        \
    X(kCreationCodeInst, "creation_code")                  \
    X(kPreCreationCode, "pre_creation_code")               \
    X(kImageSpeedInst, "image_speed")                      \
    X(kColour, "colour")

// The keys, resolved to a variable slot once.
enum Key : int {
#define KT_ROOM_INFO_KEY(key, name) key,
    KT_ROOM_INFO_KEYS(KT_ROOM_INFO_KEY)
#undef KT_ROOM_INFO_KEY
        kKeyCount
};

// Built from the same list as the enum, so name k belongs to key k without any hand-kept order.
// Two keys may share a text: kImageSpeed and kImageSpeedInst are both "image_speed".
const char* const kKeyNames[kKeyCount] = {
#define KT_ROOM_INFO_NAME(key, name) name,
    KT_ROOM_INFO_KEYS(KT_ROOM_INFO_NAME)
#undef KT_ROOM_INFO_NAME
};
#undef KT_ROOM_INFO_KEYS

// Indexed by Key. The numbers hold for one epoch of the name registry, so they are read after
// ResolveKeys has run, which the InfoStruct constructor sees to.
int g_keySlots[kKeyCount];
// Needed beside the epoch: g_keysEpoch starts at 0, so a registry whose epoch is also 0 would
// otherwise look already resolved while g_keySlots still holds zeros.
bool g_keysResolved = false;
uint32_t g_keysEpoch = 0;

// The slots are looked up once; a reset of the name registry (which hands
// out slots afresh) makes them stale, and only then are they looked up again.
void ResolveKeys(ZVObjectBase* obj) {
    if (g_keysResolved && g_keysEpoch == g_variableNamesEpoch) return;
    // The whole table is redone in one go, so it does not mix slots from two epochs.
    for (int k = 0; k < kKeyCount; ++k) g_keySlots[k] = Code_Variable_FindAlloc_Slot_From_Name(obj, kKeyNames[k]);
    g_keysEpoch = g_variableNamesEpoch;
    g_keysResolved = true;
}

// A struct being filled; each key is added through its slot.
class InfoStruct {
public:
    // Turns the given value into a new struct in place and keeps a reference to it. The value must
    // therefore outlive this helper and stay where it is in memory; array slots qualify because
    // their arrays are made at full length before being filled.
    explicit InfoStruct(RValue& into) : m_value(into) {
        JS_StandardBuiltInObjectConstructor(m_value, nullptr, nullptr, 0, nullptr);
        ResolveKeys(m_value.pObj);
    }
    // Takes over the value: it is stored under the key and then freed here, so a caller must not
    // use or free it afterwards.
    void Put(Key key, RValue& v) {
        // ARRAY_INDEX_NONE addresses the variable itself rather than an element of an array in it.
        // With no object there is nothing to store into, but the value is still freed below, so it
        // does not leak.
        if (m_value.pObj) Variable_SetValue_Direct(m_value.pObj, g_keySlots[key], ARRAY_INDEX_NONE, &v);
        FREE_RValue(&v);
    }
    // The value `set` makes of an undefined one, put under the key.
    template <typename Set>
    void PutMade(Key key, Set set) {
        // Starting from undefined means a setter that leaves the value alone stores undefined.
        // Undefined() relies on this with its empty setter.
        RValue v = Undef();
        set(v);
        Put(key, v);
    }
    void Number(Key key, double d) {
        PutMade(key, [d](RValue& v) { SetNumber(v, d); });
    }
    void Bool(Key key, bool b) {
        PutMade(key, [b](RValue& v) { SetBool(v, b); });
    }
    void Ref(Key key, uint32_t tag, int32_t index) {
        PutMade(key, [tag, index](RValue& v) { SetRef(v, tag, index); });
    }
    void Text(Key key, const char* text) {
        PutMade(key, [text](RValue& v) { SetText(v, text); });
    }
    void Undefined(Key key) {
        PutMade(key, [](RValue&) {});
    }
    // Sets all three fields by hand, so the outcome does not depend on what a freshly declared
    // RValue holds.
    static RValue Undef() {
        RValue v;
        v.flags = 0;
        v.kind = KIND_UNDEFINED;
        v.v64 = 0;
        return v;
    }

private:
    RValue& m_value;
};

// Despite the name this makes no struct. It is the undefined starting value for a local or an
// array slot, which InfoStruct or SetNewArray then fills; a slot that is skipped stays undefined.
RValue NewInfo() { return InfoStruct::Undef(); }

// Turns a code entry number into the number scripts see: the entry's own index plus 100000, so an
// m_index of 7 gives 100007. An entry that is not found gives -1.
double CodeKey(int entry) {
    const CCode* code = Code_GetEntry(entry);
    return code ? code->m_index + 100000.0 : -1.0;
}

// The order of the tests matters: pObj is read as an object once the kind says struct, and m_kind
// once the pointer is known to be set. A value of another kind, or a struct that is not a script
// reference, gives -1.
double MethodIndex(const RValue& v) {
    const bool method = KIND_OF(&v) == KIND_STRUCT && v.pObj && v.pObj->m_kind == OBJECT_KIND_SCRIPTREF;
    return method ? MethodGetIndex(&v) : -1.0;
}

// ---- a record's keys as a table of rows -----------------------------------

constexpr uint32_t kNoTag = 0;

// One key of a record: the key, the tag when the member is written as a
// typed reference (kNoTag otherwise), and how the member is written.
template <class Record>
struct KeyRow {
    // A Key rather than a slot, because the tables are compile-time constants while the slots are
    // found at run time and can change with the epoch.
    Key key;
    uint32_t tag;
    // The member to read is baked into the function as a template argument. The row is passed
    // along because the function still needs its key and, for references, its tag.
    void (*put)(InfoStruct& s, const KeyRow& row, const Record& r);
};

// Recovers the class from a member pointer's type, so a table row names its member once and the
// record type follows from it.
template <class Member>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Record = C;
};
// For example, RecordOf<&CViewKT::xview> is CViewKT. A member declared in a base class yields the
// base instead, so its writer does not fit a row of the derived class's table and the compiler
// rejects it.
template <auto Field>
using RecordOf = typename MemberOf<decltype(Field)>::Record;
template <auto Field>
using RowOf = KeyRow<RecordOf<Field>>;

// The ways a member is written: as a number, a number cut to a whole one, a
// flag, a text, or a reference of the row's tag.
template <auto Field>
void AsNumber(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    // The member is converted to double on the way, which holds 32-bit integers and floats
    // exactly.
    s.Number(row.key, r.*Field);
}
// Scripts set these floats freely, so NaN and values past the 32-bit range
// reach the cut too; they give the most negative integer.
template <auto Field>
void AsWhole(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    // The cut goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    s.Number(row.key, DoubleToInt32Trunc(r.*Field));
}
template <auto Field>
void AsFlag(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    // A member that is not a bool is converted by the language's rule, so any value other than
    // zero is written as true.
    s.Bool(row.key, r.*Field);
}
template <auto Field>
void AsText(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    s.Text(row.key, r.*Field);
}
template <auto Field>
void AsRef(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    // The tag comes from the row, so a row using this writer has to name a real reference kind
    // instead of kNoTag.
    s.Ref(row.key, row.tag, r.*Field);
}

// For members that hold a script value which may be a method: the struct gets the method's index,
// or -1 when the value is something else.
template <auto Field>
void AsMethod(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    s.Number(row.key, MethodIndex(r.*Field));
}
// For members that hold a code entry number; CodeKey supplies the number scripts see, or -1 when
// there is no such entry.
template <auto Field>
void AsCode(InfoStruct& s, const RowOf<Field>& row, const RecordOf<Field>& r) {
    s.Number(row.key, CodeKey(r.*Field));
}

// The table's length is deduced, so a new row needs no count changed elsewhere. Keys are put in
// row order, after whatever the caller has already put into the same struct.
template <class Record, size_t N>
void PutRows(InfoStruct& s, const Record& r, const KeyRow<Record> (&rows)[N]) {
    for (const KeyRow<Record>& row : rows) row.put(s, row, r);
}

// The view's object and camera are missing here because the object's tag depends on its value;
// PutViews adds both by hand.
constexpr KeyRow<CViewKT> kViewKeys[] = {
    {kVisible, kNoTag, AsFlag<&CViewKT::visible>},   {kXView, kNoTag, AsNumber<&CViewKT::xview>},
    {kYView, kNoTag, AsNumber<&CViewKT::yview>},     {kWView, kNoTag, AsNumber<&CViewKT::wview>},
    {kHView, kNoTag, AsNumber<&CViewKT::hview>},     {kXPort, kNoTag, AsNumber<&CViewKT::xport>},
    {kYPort, kNoTag, AsNumber<&CViewKT::yport>},     {kWPort, kNoTag, AsNumber<&CViewKT::wport>},
    {kHPort, kNoTag, AsNumber<&CViewKT::hport>},     {kHBorder, kNoTag, AsNumber<&CViewKT::hborder>},
    {kVBorder, kNoTag, AsNumber<&CViewKT::vborder>}, {kHSpeed, kNoTag, AsNumber<&CViewKT::hspeed>},
    {kVSpeed, kNoTag, AsNumber<&CViewKT::vspeed>},
};

// Writes eight entries whatever the room has, so that the position in the array is the view's
// number.
void PutViews(InfoStruct& info, CRoom* room) {
    RValue views = NewInfo();
    // A plain pointer to the array held by views, so all filling is finished before views is
    // handed to Put, which frees it.
    RefDynamicArrayOfRValue* a = SetNewArray(views, 8);
    for (int i = 0; i < 8; ++i) {
        RValue& slot = a->m_items[i];
        // Set before the null test, so a room without a record for this view shows undefined at
        // that position instead of shifting the later views down.
        slot = NewInfo();
        const CViewKT* view = room->m_Views[i];
        if (!view) continue;
        InfoStruct s(slot);
        PutRows(s, *view, kViewKeys);
        // One field holds either an object or an instance, told apart by size: 99999 is written as
        // an object reference and 100000 as an instance reference. A negative value such as -1
        // falls on the object side.
        s.Ref(kObject, view->index < 100000 ? reftag::kObject : reftag::kInstance, view->index);
        s.Number(kCameraID, view->cameraID);
    }
    info.Put(kViews, views);
}

// Writes the map's cells as one flat array. When the map is too large or an array cannot be had,
// the "tiles" key is left out and the element keeps its other keys.
void PutTiles(InfoStruct& s, const CLayerTilemapElement* e) {
    // One side is widened before multiplying, so the product cannot overflow: 65536 x 65536 is
    // 4294967296 here, where 32 bits would wrap to 0. A zero or negative side gives no tiles and
    // an empty array.
    const int64_t count = e->m_mapWidth > 0 && e->m_mapHeight > 0 ? int64_t(e->m_mapWidth) * e->m_mapHeight : 0;
    // Checked before anything is allocated. A 46340 x 46340 map has 2147395600 cells and passes;
    // 46341 x 46341 has 2147488281 and is refused. From here on count fits an int, which the casts
    // below depend on.
    if (count > kMaxTiles) {
        ZVError("room_get_info: tilemap %d of %d x %d tiles is too large", e->m_id, e->m_mapWidth, e->m_mapHeight);
        return;
    }
    // Both allocations below raise the memory error when they fail.
    const std::unique_ptr<uint32_t[]> words(Tilemap_NewCells(count));
    // Null is accepted for an empty map, since nothing is then read from words; for a map with
    // cells it ends the work.
    if (count > 0 && !words) return;
    // A map without tile data skips both branches, and its cells go out as Tilemap_NewCells left
    // them.
    if (count > 0 && e->m_pTiles) {
        // The same pointer can lead to two formats. Inside the wad the cells are encoded and must
        // be decoded; elsewhere they are plain 32-bit words. Copying wad data directly would yield
        // encoded bytes as tiles.
        if (MemoryInWad(e->m_pTiles)) {
            // The encoded length is not known here, so the decoder gets the end of the wad as its
            // limit. Its result is the measure of success: 90 cells for a 10 x 10 map is fewer
            // than the 100 wanted and is reported.
            if (DecodeTileMap(reinterpret_cast<const uint8_t*>(e->m_pTiles), g_pWADEndAddress, words.get(),
                              int(count)) < int(count))
                ZVError("room_get_info: the tile data of tilemap %d is damaged", e->m_id);
        } else {
            // The size is computed in bytes as size_t, because four bytes a cell can exceed 32
            // bits even when the count does not.
            std::memcpy(words.get(), e->m_pTiles, size_t(count) * sizeof(uint32_t));
        }
    }
    RValue tiles = NewInfo();
    RefDynamicArrayOfRValue* a = SetNewArray(tiles, int32_t(count));
    // The loop below writes count items, so an array of another length must not reach it. The
    // value is freed here because Put, which would normally do so, is not called on this path.
    if (a->m_length != count) {
        FREE_RValue(&tiles);
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        // The items are filled field by field, which spares a setter call for each of what may be
        // millions of cells.
        a->m_items[i].flags = 0;
        a->m_items[i].kind = KIND_INT64;
        // The word is unsigned, so widening adds zeros: 0x80000000 becomes 2147483648, not a
        // negative number, and the top bits can still be tested by a script.
        a->m_items[i].v64 = int64_t(words[size_t(i)]);
    }
    s.Put(kTiles, tiles);
}

// ---- the keys of a layer element's record, one table a kind ------------

using BackgroundEl = CBackKT2;
// These members belong to the background record the element points to, not to the element itself,
// which is why PutElement follows a pointer before using this table.
constexpr KeyRow<BackgroundEl> kBackgroundKeys[] = {
    {kVisible, kNoTag, AsFlag<&BackgroundEl::m_visible>},
    {kSpriteIndex, reftag::kSprite, AsRef<&BackgroundEl::m_index>},
    {kHTiled, kNoTag, AsFlag<&BackgroundEl::m_htiled>},
    {kVTiled, kNoTag, AsFlag<&BackgroundEl::m_vtiled>},
    {kXScale, kNoTag, AsNumber<&BackgroundEl::m_xscale>},
    {kYScale, kNoTag, AsNumber<&BackgroundEl::m_yscale>},
    {kStretch, kNoTag, AsFlag<&BackgroundEl::m_stretch>},
    {kBlendColour, kNoTag, AsNumber<&BackgroundEl::m_blend>},
    {kBlendAlpha, kNoTag, AsNumber<&BackgroundEl::m_alpha>},
    {kImageIndex, kNoTag, AsNumber<&BackgroundEl::m_imageIndex>},
    {kImageSpeed, kNoTag, AsNumber<&BackgroundEl::m_imageSpeed>},
    {kSpeedType, kNoTag, AsNumber<&BackgroundEl::m_speedType>},
};

using SpriteEl = CLayerSpriteElement;
// The sprite goes out as a typed reference and the rest as plain numbers, with fractions kept.
constexpr KeyRow<SpriteEl> kSpriteKeys[] = {
    {kSpriteIndex, reftag::kSprite, AsRef<&SpriteEl::m_spriteIndex>},
    {kImageIndex, kNoTag, AsNumber<&SpriteEl::m_imageIndex>},
    {kImageSpeed, kNoTag, AsNumber<&SpriteEl::m_imageSpeed>},
    {kSpeedType, kNoTag, AsNumber<&SpriteEl::m_speedType>},
    {kImageXScale, kNoTag, AsNumber<&SpriteEl::m_imageScaleX>},
    {kImageYScale, kNoTag, AsNumber<&SpriteEl::m_imageScaleY>},
    {kImageAngle, kNoTag, AsNumber<&SpriteEl::m_imageAngle>},
    {kImageBlend, kNoTag, AsNumber<&SpriteEl::m_imageBlend>},
    {kImageAlpha, kNoTag, AsNumber<&SpriteEl::m_imageAlpha>},
    {kX, kNoTag, AsNumber<&SpriteEl::m_x>},
    {kY, kNoTag, AsNumber<&SpriteEl::m_y>},
};

using TilemapEl = CLayerTilemapElement;
// The width and height are counts of cells. They are written even when the tile data is not asked
// for, so a script can still learn the map's size.
constexpr KeyRow<TilemapEl> kTilemapKeys[] = {
    {kX, kNoTag, AsNumber<&TilemapEl::m_x>},
    {kY, kNoTag, AsNumber<&TilemapEl::m_y>},
    {kWidth, kNoTag, AsNumber<&TilemapEl::m_mapWidth>},
    {kHeight, kNoTag, AsNumber<&TilemapEl::m_mapHeight>},
    {kDataMask, kNoTag, AsNumber<&TilemapEl::m_tiledataMask>},
    {kTilesetIndex, reftag::kTileset, AsRef<&TilemapEl::m_backgroundIndex>},
};

using ParticleEl = CLayerParticleElement;
// "ps" refers to the particle system resource the element was set up from, as the tag says, not to
// a running system.
constexpr KeyRow<ParticleEl> kParticleKeys[] = {
    {kX, kNoTag, AsNumber<&ParticleEl::m_x>},
    {kY, kNoTag, AsNumber<&ParticleEl::m_y>},
    {kPs, reftag::kParticleSystemResource, AsRef<&ParticleEl::m_assetIndex>},
    {kXScale, kNoTag, AsNumber<&ParticleEl::m_xscale>},
    {kYScale, kNoTag, AsNumber<&ParticleEl::m_yscale>},
    {kAngle, kNoTag, AsNumber<&ParticleEl::m_angle>},
    {kBlend, kNoTag, AsNumber<&ParticleEl::m_blend>},
    {kAlpha, kNoTag, AsNumber<&ParticleEl::m_alpha>},
};

using TileEl = CLayerTileElement;
// The member names differ from the keys in places: the sprite comes from m_index and "image_angle"
// from m_extra. Alpha is cut to a whole number, while the scales keep their fraction.
constexpr KeyRow<TileEl> kTileKeys[] = {
    {kVisible, kNoTag, AsFlag<&TileEl::m_visible>},
    {kSpriteIndex, reftag::kSprite, AsRef<&TileEl::m_index>},
    {kX, kNoTag, AsNumber<&TileEl::m_x>},
    {kY, kNoTag, AsNumber<&TileEl::m_y>},
    {kWidth, kNoTag, AsNumber<&TileEl::m_w>},
    {kHeight, kNoTag, AsNumber<&TileEl::m_h>},
    {kImageXScale, kNoTag, AsNumber<&TileEl::m_xscale>},
    {kImageYScale, kNoTag, AsNumber<&TileEl::m_yscale>},
    {kImageAngle, kNoTag, AsNumber<&TileEl::m_extra>},
    {kImageBlend, kNoTag, AsNumber<&TileEl::m_blend>},
    {kImageAlpha, kNoTag, AsWhole<&TileEl::m_alpha>},
    {kXO, kNoTag, AsNumber<&TileEl::m_xo>},
    {kYO, kNoTag, AsNumber<&TileEl::m_yo>},
};

using SequenceEl = CLayerSequenceElement;
// The speed type is spelled "speedType" here but "speed_type" for sprites and backgrounds, and
// scripts read these names. Position, alpha and head position are cut to whole numbers; speed,
// scales and angle are not.
constexpr KeyRow<SequenceEl> kSequenceKeys[] = {
    {kSeqId, reftag::kSequence, AsRef<&SequenceEl::m_sequenceIndex>},
    {kImageSpeed, kNoTag, AsNumber<&SequenceEl::m_speed>},
    {kSpeedTypeCamel, kNoTag, AsNumber<&SequenceEl::m_speedType>},
    {kImageXScale, kNoTag, AsNumber<&SequenceEl::m_xscale>},
    {kImageYScale, kNoTag, AsNumber<&SequenceEl::m_yscale>},
    {kImageAngle, kNoTag, AsNumber<&SequenceEl::m_angle>},
    {kImageBlend, kNoTag, AsNumber<&SequenceEl::m_blend>},
    {kImageAlpha, kNoTag, AsWhole<&SequenceEl::m_alpha>},
    {kX, kNoTag, AsWhole<&SequenceEl::m_x>},
    {kY, kNoTag, AsWhole<&SequenceEl::m_y>},
    {kHeadPosition, kNoTag, AsWhole<&SequenceEl::m_headPosition>},
};

using TextEl = CLayerTextElement;
// The drawing keys are "angle", "blend" and "alpha" as for particles, without the "image_" prefix
// that sprites, tiles and sequences use.
constexpr KeyRow<TextEl> kTextKeys[] = {
    {kX, kNoTag, AsNumber<&TextEl::m_x>},
    {kY, kNoTag, AsNumber<&TextEl::m_y>},
    {kFontIndex, reftag::kFont, AsRef<&TextEl::m_fontIndex>},
    {kXScale, kNoTag, AsNumber<&TextEl::m_xscale>},
    {kYScale, kNoTag, AsNumber<&TextEl::m_yscale>},
    {kAngle, kNoTag, AsNumber<&TextEl::m_angle>},
    {kBlend, kNoTag, AsNumber<&TextEl::m_blend>},
    {kAlpha, kNoTag, AsNumber<&TextEl::m_alpha>},
    {kXOrigin, kNoTag, AsNumber<&TextEl::m_xorigin>},
    {kYOrigin, kNoTag, AsNumber<&TextEl::m_yorigin>},
    {kOrigin, kNoTag, AsNumber<&TextEl::m_originAnchor>},
    {kText, kNoTag, AsText<&TextEl::m_pText>},
    {kHAlign, kNoTag, AsNumber<&TextEl::m_halign>},
    {kVAlign, kNoTag, AsNumber<&TextEl::m_valign>},
    {kCharSpacing, kNoTag, AsNumber<&TextEl::m_charSpacing>},
    {kLineSpacing, kNoTag, AsNumber<&TextEl::m_lineSpacing>},
    {kParagraphSpacing, kNoTag, AsNumber<&TextEl::m_paragraphSpacing>},
    {kFrameWidth, kNoTag, AsNumber<&TextEl::m_frameWidth>},
    {kFrameHeight, kNoTag, AsNumber<&TextEl::m_frameHeight>},
    {kWrap, kNoTag, AsFlag<&TextEl::m_wrap>},
    {kWrapMode, kNoTag, AsNumber<&TextEl::m_wrapMode>},
};

// Writes the keys common to all kinds, then those of the element's own kind. The slot must already
// hold a proper value, as it is turned into a struct in place.
void PutElement(RValue& slot, const CLayerElementBase* base, bool tileData) {
    InfoStruct s(slot);
    // An element without a name has no "name" key at all, so a script has to test for it before
    // reading.
    if (base->m_pName) s.Text(kName, base->m_pName);
    s.Number(kId, base->m_id);
    s.Number(kType, base->m_type);
    // The type number is the sole guide to the element's real class. The casts below are
    // unchecked, so each case must pair a number with exactly the class that carries it.
    switch (base->m_type) {
        case LAYER_ELEMENT_BACKGROUND:
            // A background element may have no record behind it; it then keeps just its common
            // keys.
            if (const BackgroundEl* b = static_cast<const CLayerBackgroundElement*>(base)->m_pBackground)
                PutRows(s, *b, kBackgroundKeys);
            break;
        case LAYER_ELEMENT_INSTANCE:
            // Gives just the reference. The instance's position and settings are found in the
            // room's "instances" array, if that was asked for.
            s.Ref(kInstId, reftag::kInstance, static_cast<const CLayerInstanceElement*>(base)->m_instanceID);
            break;
        case LAYER_ELEMENT_SPRITE:
            PutRows(s, *static_cast<const SpriteEl*>(base), kSpriteKeys);
            break;
        case LAYER_ELEMENT_TILEMAP: {
            const auto* e = static_cast<const TilemapEl*>(base);
            PutRows(s, *e, kTilemapKeys);
            if (tileData) PutTiles(s, e);
            break;
        }
        case LAYER_ELEMENT_PARTICLE:
            PutRows(s, *static_cast<const ParticleEl*>(base), kParticleKeys);
            break;
        case LAYER_ELEMENT_TILE:
            PutRows(s, *static_cast<const TileEl*>(base), kTileKeys);
            break;
        case LAYER_ELEMENT_SEQUENCE:
            PutRows(s, *static_cast<const SequenceEl*>(base), kSequenceKeys);
            break;
        case LAYER_ELEMENT_TEXT:
            PutRows(s, *static_cast<const TextEl*>(base), kTextKeys);
            break;
        // An element of a kind not listed still appears, with its id, its type and any name, so
        // the array keeps its place for it.
        default:
            break;
    }
}

// Builds a nested struct: the effect's type name, its flag, and an array of parameters, each with
// a name and an array of values.
void PutEffectInfo(InfoStruct& layer, const CLayerEffectInfo* fx) {
    RValue info = NewInfo();
    {
        // The inner block ends this helper's life before info is handed to the layer and freed,
        // since the helper refers to info.
        InfoStruct s(info);
        s.Text(kName, fx->m_pType);
        s.Bool(kSingleLayerOnly, fx->m_singleLayerOnly);
        // A missing parameter list counts as none whatever m_paramCount says. A negative count
        // gives an empty array below and no pass through the loop.
        const int32_t n = fx->m_pParams ? fx->m_paramCount : 0;
        RValue params = NewInfo();
        RefDynamicArrayOfRValue* a = SetNewArray(params, n > 0 ? n : 0);
        for (int32_t i = 0; i < n; ++i) {
            const CLayerEffectInfo::Param& p = fx->m_pParams[i];
            a->m_items[i] = NewInfo();
            InfoStruct ps(a->m_items[i]);
            ps.Text(kName, p.m_pName);
            // A parameter with no values still gets a "values" key, holding an empty array.
            const int32_t count = p.m_pValues && p.m_count > 0 ? p.m_count : 0;
            RValue values = NewInfo();
            RefDynamicArrayOfRValue* va = SetNewArray(values, count);
            for (int32_t j = 0; j < count; ++j) {
                RValue& v = va->m_items[j];
                // Undefined stays in place when the parameter's type is none of the four handled
                // below.
                v = NewInfo();
                // The type decides how the untyped buffer is read, and with it the step from one
                // value to the next: four bytes for types 1 and 2, one byte for type 3, a pointer
                // for type 4. Value j is found correctly when the type matches the buffer.
                switch (p.m_type) {
                    case 1:
                        SetNumber(v, static_cast<const float*>(p.m_pValues)[j]);
                        break;
                    case 2:
                        SetNumber(v, static_cast<const int32_t*>(p.m_pValues)[j]);
                        break;
                    case 3:
                        // Read as a byte and compared with zero, so a stored 2 also becomes true;
                        // reading it as a C++ bool would be undefined for values other than 0 and
                        // 1.
                        SetBool(v, static_cast<const uint8_t*>(p.m_pValues)[j] != 0);
                        break;
                    case 4:
                        SetText(v, static_cast<char* const*>(p.m_pValues)[j]);
                        break;
                    default:
                        break;
                }
            }
            ps.Put(kValues, values);
        }
        s.Put(kEffectParams, params);
    }
    layer.Put(kEffectInfo, info);
}

// Two effect keys cross over with the members' names: "effectEnabled" reads m_effectApplied, while
// "effectToBeEnabled" reads m_effectEnabled. The begin script, end script and effect are script
// values, written as method indexes or -1.
constexpr KeyRow<CLayer> kLayerKeys[] = {
    {kId, kNoTag, AsNumber<&CLayer::m_id>},
    {kName, kNoTag, AsText<&CLayer::m_pName>},
    {kDepth, kNoTag, AsNumber<&CLayer::m_depth>},
    {kXOffset, kNoTag, AsNumber<&CLayer::m_xoffset>},
    {kYOffset, kNoTag, AsNumber<&CLayer::m_yoffset>},
    {kHSpeed, kNoTag, AsNumber<&CLayer::m_hspeed>},
    {kVSpeed, kNoTag, AsNumber<&CLayer::m_vspeed>},
    {kVisible, kNoTag, AsFlag<&CLayer::m_visible>},
    {kBeginScript, kNoTag, AsMethod<&CLayer::m_beginScript>},
    {kEndScript, kNoTag, AsMethod<&CLayer::m_endScript>},
    {kEffect, kNoTag, AsMethod<&CLayer::m_effect>},
    {kEffectEnabled, kNoTag, AsFlag<&CLayer::m_effectApplied>},
    {kEffectToBeEnabled, kNoTag, AsFlag<&CLayer::m_effectEnabled>},
    {kShaderID, reftag::kShader, AsRef<&CLayer::m_shaderID>},
};

// Walks the room's linked list of layers in list order. The two flags pass down: elements decides
// whether the element arrays are built, and tileData matters just inside them.
void PutLayers(InfoStruct& info, CRoom* room, bool elements, bool tileData) {
    RValue layers = NewInfo();
    RefDynamicArrayOfRValue* a = SetNewArray(layers, room->m_layerCount > 0 ? room->m_layerCount : 0);
    int32_t i = 0;
    // The walk stops at the end of the list or of the array, whichever comes first, so a count
    // that disagrees with the list cannot cause a write past the array.
    for (const CLayer* l = room->m_pFirstLayer; l && i < a->m_length; l = l->m_pNext, ++i) {
        a->m_items[i] = NewInfo();
        InfoStruct s(a->m_items[i]);
        PutRows(s, *l, kLayerKeys);
        // A layer without an effect has no "effectInfo" key.
        if (l->m_pEffectInfo) PutEffectInfo(s, l->m_pEffectInfo);
        // With elements switched off the key is absent, which a script can tell from the empty
        // array of a layer that has no elements.
        if (!elements) continue;
        RValue list = NewInfo();
        RefDynamicArrayOfRValue* ea = SetNewArray(list, l->m_elementCount > 0 ? l->m_elementCount : 0);
        int32_t j = 0;
        // Bounded twice in the same way as the layer walk. The element's slot is set to undefined
        // first because PutElement builds its struct there.
        for (const CLayerElementBase* e = l->m_pFirstElement; e && j < ea->m_length; e = e->m_pNext, ++j) {
            ea->m_items[j] = NewInfo();
            PutElement(ea->m_items[j], e, tileData);
        }
        s.Put(kElements, list);
    }
    info.Put(kLayers, layers);
}

// An instance record's keys after its position and object.
constexpr KeyRow<SRoomInstanceRecord> kInstanceKeys[] = {
    {kCreationCodeInst, kNoTag, AsCode<&SRoomInstanceRecord::creationCode>},
    {kPreCreationCode, kNoTag, AsCode<&SRoomInstanceRecord::preCreateCode>},
    {kXScale, kNoTag, AsNumber<&SRoomInstanceRecord::scaleX>},
    {kYScale, kNoTag, AsNumber<&SRoomInstanceRecord::scaleY>},
    {kImageSpeedInst, kNoTag, AsNumber<&SRoomInstanceRecord::imageSpeed>},
    {kImageIndex, kNoTag, AsNumber<&SRoomInstanceRecord::imageIndex>},
    {kColour, kNoTag, AsNumber<&SRoomInstanceRecord::colour>},
    {kAngle, kNoTag, AsNumber<&SRoomInstanceRecord::angle>},
    {kId, reftag::kInstance, AsRef<&SRoomInstanceRecord::id>},
};

// Lists the instances stored in the room's records, in storage order, not the instances currently
// running.
void PutInstances(InfoStruct& info, CRoom* room) {
    const SRoomStorage* storage = room->m_pStorage;
    // A room may have no storage at all, which gives an empty array just as a count of zero does.
    const int32_t n = storage && storage->count > 0 ? int32_t(storage->count) : 0;
    RValue list = NewInfo();
    RefDynamicArrayOfRValue* a = SetNewArray(list, n);
    for (int32_t i = 0; i < n; ++i) {
        a->m_items[i] = NewInfo();
        const SRoomInstanceRecord* r = storage->records[i];
        // An empty record leaves undefined at its position, so index i in the array remains record
        // i of the storage.
        if (!r) continue;
        InfoStruct s(a->m_items[i]);
        s.Number(kX, r->x);
        s.Number(kY, r->y);
        // A record may name an object that does not exist (room_instance_add
        // takes any index): it has no name to give.
        if (Object_Exists(r->objectIndex))
            s.Text(kObjectIndex, Object_Name(r->objectIndex));
        else
            s.Undefined(kObjectIndex);
        PutRows(s, *r, kInstanceKeys);
    }
    info.Put(kInstances, list);
}

// Sets the field of the room of the first argument to the second (a whole
// number or a flag, as the field is); read even when there is no room.
template <auto Field>
void SetRoomField(RValue* args) {
    CRoom* room = RoomArg(args, 0);
    using Type = std::remove_reference_t<decltype(std::declval<CRoom&>().*Field)>;
    // The field's own type picks the converter: bool fields take a flag and all others go through
    // a 32-bit whole number. A fractional field would lose its fraction if set through this
    // template.
    Type value;
    if constexpr (std::is_same_v<Type, bool>)
        value = ZVGetBool(args, 1);
    else
        value = ZVGetInt32(args, 1);
    if (room) room->*Field = value;
}

// An optional flag of room_get_info: its default when absent or undefined.
bool Flag(int argc, RValue* args, int i, bool fallback) {
    // The count is tested first, because args[i] does not exist when i is past it. Taking
    // undefined as absent lets a script skip ahead: undefined for arguments 1 to 4 and false for
    // argument 5 turns off the tile data alone.
    if (i >= argc || KIND_OF(&args[i]) == KIND_UNDEFINED) return fallback;
    return ZVGetBool(args, i);
}

}  // namespace

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kRoom, Room_Number(), nullptr, true, true);
    // The answer is the number 1 or 0 rather than a bool. Room_Exists makes the decision, so an
    // index that names no room leads to 0.
    SetNumber(result, Room_Exists(index) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Room_Name(ZVGetRef(args, 0, reftag::kRoom, Room_Number(), nullptr, true, false)));
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args) { SetRoomField<&CRoom::m_width>(args); }

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) { SetRoomField<&CRoom::m_height>(args); }

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    SetRoomField<&CRoom::m_persistent>(args);
}

void F_RoomSetBackgroundColour(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args) {
    SetRoomField<&CRoom::m_enableViews>(args);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    CViewKT* view = ViewOf(room, ZVGetInt32(args, 1));
    // Stops before the remaining arguments are read, so a view number such as 8 or -1 changes
    // nothing.
    if (!view) return;
    view->visible = ZVGetBool(args, 2);
    view->xport = ZVGetInt32(args, 3);
    view->yport = ZVGetInt32(args, 4);
    view->wport = ZVGetInt32(args, 5);
    view->hport = ZVGetInt32(args, 6);
}

// Gives the visible flag, x, y, width and height, in the order room_set_viewport takes them.
// Without a view all five are 0, which looks the same as a hidden view with an empty port.
void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    const CViewKT* view = ViewOf(room, ZVGetInt32(args, 1));
    RefDynamicArrayOfRValue* a = SetNewArray(result, 5);
    const double values[5] = {view && view->visible ? 1.0 : 0.0, view ? double(view->xport) : 0.0,
                              view ? double(view->yport) : 0.0, view ? double(view->wport) : 0.0,
                              view ? double(view->hport) : 0.0};
    for (int i = 0; i < 5; ++i) {
        // The array's items are written whole, flags and kind included, so each is a plain number
        // whatever the new array held.
        a->m_items[i].flags = 0;
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = values[i];
    }
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    const CViewKT* view = ViewOf(room, ZVGetInt32(args, 1));
    // -1 stands for no view here, and is also what F_RoomDuplicate treats as a view with no
    // camera, so a script cannot tell the two apart.
    SetNumber(result, view ? view->cameraID : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    CViewKT* view = ViewOf(room, ZVGetInt32(args, 1));
    // Read before the view is tested, so the argument is converted whether or not there is a view
    // to store it in. The camera number is stored without checking that such a camera exists.
    const int32_t camera = ZVGetInt32(args, 2);
    if (view) view->cameraID = camera;
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { SetRef(result, reftag::kRoom, Room_Add()); }

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictRoom(args, 0);
    // Set first so that the early return below already has its answer, a room reference of -1.
    SetRef(result, reftag::kRoom, -1);
    if (!Room_Exists(index)) return;
    const int copy = Room_Duplicate(index);
    // The copy's cameras belong to the copy, not to the room that is running:
    // without the mark, leaving that room does not take them along.
    if (CRoom* room = Room_Data(copy))
        for (CViewKT* view : room->m_Views)
            if (view && view->cameraID != -1)
                if (CCamera* camera = g_CM.GetCamera(view->cameraID)) camera->m_roomClone = false;
    SetRef(result, reftag::kRoom, copy);
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t destination = StrictRoom(args, 0);
    const int32_t source = StrictRoom(args, 1);
    // The copying and its checks are left to Room_Assign; a false result is turned into a script
    // error here.
    if (!Room_Assign(destination, source)) ZVError("Error assigning a room.");
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    const float x = ZVGetFloat(args, 1);
    const float y = ZVGetFloat(args, 2);
    const int32_t object = ZVGetInt32(args, 3);
    // The reference holds the id that the storage gave the new record, or -1 when there is no
    // room. The object index is passed on unchecked, which is why PutInstances tests it before
    // asking for a name.
    SetRef(result, reftag::kInstance, room ? room->AddInstanceToStorage(object, x, y) : -1);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args, 0)) room->ClearStorageInstances();
}

// Gathers a room's settings into a struct, with the views, layers and instances as optional
// arrays. The options are all read before the room is looked up.
void F_RoomGetInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = StrictRoom(args, 0);
    const bool views = Flag(argc, args, 1, true);
    const bool instances = Flag(argc, args, 2, true);
    const bool layers = Flag(argc, args, 3, true);
    const bool elements = Flag(argc, args, 4, true);
    const bool tileData = Flag(argc, args, 5, true);
    // The one option that is off by default: without it the stored room is described, even if that
    // room is running.
    const bool live = Flag(argc, args, 6, false);
    CRoom* room = nullptr;
    if (live) {
        // The running room is tried first, then a kept room from Run_Room_List. The index is
        // checked for its sign before the cast to size_t, which would turn -1 into a huge number.
        if (index == Current_Room && Run_Room)
            room = Run_Room;
        else if (index >= 0 && size_t(index) < Run_Room_List.size() && Run_Room_List[size_t(index)])
            room = Run_Room_List[size_t(index)];
    }
    // Reached without the live option, and also when there is no live copy of the room, so asking
    // for live data still gives the stored room as a fallback.
    if (!room) room = Room_Data(index);
    // Leaves before the struct is made, so result stays as the caller handed it over.
    if (!room) return;
    InfoStruct info(result);
    info.Number(kWidth, room->m_width);
    info.Number(kHeight, room->m_height);
    info.Bool(kPersistent, room->m_persistent);
    // The same number CodeKey gives, but worked out from the code object the room already points
    // to, so no entry is looked up.
    info.Number(kCreationCode, room->m_CreationCode ? room->m_CreationCode->m_index + 100000.0 : -1.0);
    info.Bool(kPhysicsWorld, room->m_physicsWorld);
    info.Number(kPhysicsGravityX, room->m_physicsGravityX);
    info.Number(kPhysicsGravityY, room->m_physicsGravityY);
    info.Number(kPhysicsPixToMeters, room->m_physicsPixToMeters);
    info.Bool(kEnableViews, room->m_enableViews);
    info.Bool(kClearViewportBackground, room->m_clearscreen);
    if (views) PutViews(info, room);
    // The elements and tileData options take effect through this call alone; with layers off they
    // change nothing.
    if (layers) PutLayers(info, room, elements, tileData);
    if (instances) PutInstances(info, room);
}

void InitRoomFunctions() {
    Function_Add("room_exists", F_RoomExists, 1, false);
    Function_Add("room_get_name", F_RoomGetName, 1, false);
    // Registered with 1 although the built-in reads up to seven arguments; the six optional ones
    // are found through argc.
    Function_Add("room_get_info", F_RoomGetInfo, 1, false);
    Function_Add("room_set_width", F_RoomSetWidth, 2, false);
    Function_Add("room_set_height", F_RoomSetHeight, 2, false);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, false);
    Function_Add("room_set_background_color", F_RoomSetBackgroundColour, 3, false);
    Function_Add("room_set_background_colour", F_RoomSetBackgroundColour, 3, false);
    Function_Add("room_set_viewport", F_RoomSetViewport, 7, false);
    Function_Add("room_get_viewport", F_RoomGetViewport, 2, false);
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, false);
    Function_Add("room_add", F_RoomAdd, 0, false);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, false);
    Function_Add("room_assign", F_RoomAssign, 2, false);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, false);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, false);
    Function_Add("room_get_camera", F_RoomGetCamera, 2, false);
    Function_Add("room_set_camera", F_RoomSetCamera, 3, false);
}
