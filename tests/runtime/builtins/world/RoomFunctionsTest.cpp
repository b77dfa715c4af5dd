// The room built-ins over template rooms, the running room and their layers:
// missing rooms, views and cameras, copies, stored instances, and
// room_get_info with its tile data.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/builtins/world/RoomFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;
using builtincall::Bool;

// Checks the room built-ins by calling them by name and reading the returned values, structs and
// arrays through small helpers. The fixture loads three room slots, the middle one empty, and the
// tests then add layers, elements, stored instances or a running room as they need. Most checks go
// through room_get_info, whose nested result is unpacked step by step: Member, Element and
// ElementOfType hand out values that the test releases itself. Layers and cameras are shared
// runtime state, so TearDown cleans them after each test.
constexpr uint32_t kRoomTag = 0x1000003u;

using builtincall::Member;

// A key counts as present only if its value is neither undefined nor unset, so a member that holds
// undefined reads as absent too.
bool Has(const RValue& s, const char* key) {
    RValue v = Member(s, key);
    const bool has = KIND_OF(&v) != KIND_UNDEFINED && KIND_OF(&v) != KIND_UNSET;
    FREE_RValue(&v);
    return has;
}

// Accepts plain numbers and booleans. Anything else, including a missing key, a reference or a
// 64-bit integer, gives -12345, a value no test expects, so a wrong kind fails the comparison
// instead of passing as 0.
double NumberMember(const RValue& s, const char* key) {
    RValue v = Member(s, key);
    const double d = KIND_OF(&v) == KIND_NUMBER || KIND_OF(&v) == KIND_BOOL ? v.val : -12345.0;
    FREE_RValue(&v);
    return d;
}

// Element i of an array member (a copy the caller frees).
RValue Element(const RValue& s, const char* key, int i) {
    // An index past the end, or a member that is not an array, gives undefined. The index has to
    // be 0 or more.
    RValue a = Member(s, key);
    RValue out = Undef();
    if (KIND_OF(&a) == KIND_ARRAY && a.pRefArray && i < a.pRefArray->m_length)
        COPY_RValue(&out, &a.pRefArray->m_items[i]);
    // The element has been copied by now, so the result does not depend on this hold on the array.
    FREE_RValue(&a);
    return out;
}

// The first element of a layer struct's "elements" of a kind (a copy).
RValue ElementOfType(const RValue& layer, int type) {
    // Tests look elements up by type so that they need not rely on the order in which
    // room_get_info lists them. The types used below are 4 for a sprite, 5 for a tilemap, 7 for a
    // tile and 8 for a sequence. Without a match the result stays undefined.
    RValue a = Member(layer, "elements");
    RValue out = Undef();
    if (KIND_OF(&a) == KIND_ARRAY && a.pRefArray)
        for (int i = 0; i < a.pRefArray->m_length; ++i) {
            // This refers into the array itself, so the array may only be released after the loop.
            const RValue& e = a.pRefArray->m_items[i];
            RValue t = Member(e, "type");
            const bool match = KIND_OF(&t) == KIND_NUMBER && t.val == type;
            FREE_RValue(&t);
            if (match) {
                COPY_RValue(&out, &e);
                break;
            }
        }
    FREE_RValue(&a);
    return out;
}

// Gives -1 for a member that is missing or not an array, which keeps it apart from an empty array
// with length 0.
int Length(const RValue& s, const char* key) {
    RValue a = Member(s, key);
    const int n = KIND_OF(&a) == KIND_ARRAY && a.pRefArray ? a.pRefArray->m_length : -1;
    FREE_RValue(&a);
    return n;
}

// Room 0 "rm_main" (8 views, view 3 visible with a port, two stored
// instances of object 0 and of object 7, which does not exist), room 1 empty
// slot, room 2 "rm_other".
class RoomBuiltins : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        gamedata::RoomRecord main;
        main.name = "rm_main";
        main.width = 800;
        main.height = 600;
        main.clearViewportBackground = true;
        main.views.resize(8);
        main.views[3].visible = true;
        main.views[3].xport = 10;
        main.views[3].yport = 20;
        main.views[3].wport = 300;
        main.views[3].hport = 200;
        // The value lies above 100000, so it is reported as an instance. The other views keep the
        // default, which is reported as object -1.
        main.views[3].follow = 100004;
        gamedata::RoomInstance a;
        a.x = 5;
        a.y = 6;
        a.objectIndex = 0;
        a.id = 100001;
        a.scaleX = 2;
        // The second record copies position and scale from the first; only the object and the id
        // differ.
        gamedata::RoomInstance b = a;
        b.objectIndex = 7;
        b.id = 100002;
        main.instances = {a, b};
        gamedata::RoomRecord empty;
        // The record still takes up slot 1, so rm_other is room 2 and the table size is 3.
        empty.present = false;
        gamedata::RoomRecord other;
        other.name = "rm_other";
        Load({Obj("o_a")}, {main, empty, other});
        // This is the highest instance id in use; the next instance added gets 100003.
        room_maxid = 100002;
        CLayerManager::Init();
    }
    void TearDown() override {
        // Slot 1 has no room, so Room_Data may give null here. The loop runs before the base
        // TearDown, while the rooms can still be looked up.
        for (int i = 0; i < Room_Number(); ++i)
            if (CRoom* r = Room_Data(i)) CLayerManager::CleanRoomLayers(r);
        g_CM.Clean();
        ResourceBuiltins::TearDown();
    }
};

TEST_F(RoomBuiltins, MissingRoomsAndViews) {
    EXPECT_EQ(Number("room_exists", {Num(0)}), 1);
    EXPECT_EQ(Number("room_exists", {Num(1)}), 0);
    EXPECT_EQ(Number("room_exists", {Ref(0x1000001u, 0)}), 0) << "a sprite reference, without an error";
    EXPECT_EQ(TextOf("room_get_name", {Num(2)}), "rm_other");
    EXPECT_EQ(TextOf("room_get_name", {Num(9999)}), "<undefined>");
    // With three slots, index 3 is the first one outside, and the reported maximum is the table
    // size.
    EXPECT_EQ(ErrorOf("room_set_width", {Num(3), Num(1)}),
              "room_set_width argument 1 invalid reference to (room) - requested 3 max is 3");
    // The empty slot passes the check and makes the built-ins do nothing.
    EXPECT_EQ(ErrorOf("room_set_width", {Num(1), Num(50)}), "");
    EXPECT_EQ(Number("room_get_camera", {Num(1), Num(0)}), -1);
    EXPECT_EQ(Number("room_get_camera", {Num(0), Num(-1)}), -1);
    // View 8 is one past the last of the eight views. The result is still an array of five values,
    // all 0, so a script can index it without a check.
    RValue port = Call("room_get_viewport", {Num(0), Num(8)});
    ASSERT_EQ(KIND_OF(&port), uint32_t(KIND_ARRAY));
    ASSERT_EQ(port.pRefArray->m_length, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(port.pRefArray->m_items[i].val, 0);
    FREE_RValue(&port);
    port = Call("room_get_viewport", {Num(0), Num(3)});
    // The order is visible, x, y, width and height, with the values SetUp gave view 3.
    // room_set_viewport takes its values in the same order.
    const double expected[5] = {1, 10, 20, 300, 200};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(port.pRefArray->m_items[i].val, expected[i]) << i;
    FREE_RValue(&port);
    Call("room_set_viewport", {Num(0), Num(3), Num(0), Num(1), Num(2), Num(3), Num(4)});
    port = Call("room_get_viewport", {Num(0), Num(3)});
    const double changed[5] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(port.pRefArray->m_items[i].val, changed[i]) << i;
    FREE_RValue(&port);
    Call("room_set_camera", {Num(0), Num(2), Num(77)});
    EXPECT_EQ(Number("room_get_camera", {Num(0), Num(2)}), 77);
}

TEST_F(RoomBuiltins, ADuplicateKeepsItsCamerasWhenARoomEnds) {
    RValue copy = Call("room_duplicate", {Num(0)});
    ASSERT_EQ(TagOf(copy), kRoomTag);
    const int32_t index = IndexOf(copy);
    EXPECT_EQ(TextOf("room_get_name", {Num(index)}), "__newroom" + std::to_string(index));
    CRoom* room = Room_Data(index);
    ASSERT_NE(room, nullptr);
    int cameras = 0;
    for (CViewKT* v : room->m_Views) {
        ASSERT_NE(v, nullptr);
        // Skipping views without a camera cannot hide a loss, because the count below must still
        // come to 8.
        if (v->cameraID == -1) continue;
        CCamera* camera = g_CM.GetCamera(v->cameraID);
        ASSERT_NE(camera, nullptr);
        // The flag has to be clear on the cameras of the copy, or they would count as belonging to
        // a temporary clone of a room and not to a lasting one.
        EXPECT_FALSE(camera->m_roomClone) << "camera " << v->cameraID;
        EXPECT_NE(v->cameraID, Room_Data(0)->m_Views[0]->cameraID) << "the copy has cameras of its own";
        ++cameras;
    }
    EXPECT_EQ(cameras, 8);
    // Duplicating the empty slot raises no error and gives a reference with index -1, while
    // assigning from that slot does raise one.
    RValue missing = Call("room_duplicate", {Num(1)});
    EXPECT_EQ(IndexOf(missing), -1);
    EXPECT_EQ(ErrorOf("room_assign", {Num(0), Num(1)}), "Error assigning a room.");
}

TEST_F(RoomBuiltins, StoredInstancesOfARoomThatIsNotRunning) {
    // Room 2 starts without stored instances, so the new record is the only one in the info. The
    // fractions are there to be cut toward zero: -3.2 becomes -3, where rounding down would give
    // -4.
    RValue inst = Call("room_instance_add", {Num(2), Num(12.7), Num(-3.2), Num(0)});
    ASSERT_EQ(TagOf(inst), 0x4000001u);
    EXPECT_EQ(IndexOf(inst), 100003);
    RValue info = Call("room_get_info", {Num(2)});
    ASSERT_EQ(Length(info, "instances"), 1);
    RValue record = Element(info, "instances", 0);
    EXPECT_EQ(NumberMember(record, "x"), 12);
    EXPECT_EQ(NumberMember(record, "y"), -3);
    // The id is a reference, not a number, so it is read with IndexOf; NumberMember would give its
    // marker value.
    RValue id = Member(record, "id");
    EXPECT_EQ(IndexOf(id), 100003);
    FREE_RValue(&record);
    FREE_RValue(&info);
    Call("room_instance_clear", {Num(2)});
    info = Call("room_get_info", {Num(2)});
    // A cleared room still has the "instances" array, with nothing in it.
    EXPECT_EQ(Length(info, "instances"), 0);
    FREE_RValue(&info);
    EXPECT_EQ(IndexOf(Call("room_instance_add", {Num(1), Num(0), Num(0), Num(0)})), -1);
}

TEST_F(RoomBuiltins, InfoOfARoomDefinition) {
    RValue info = Call("room_get_info", {Num(0)});
    ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_STRUCT));
    EXPECT_EQ(NumberMember(info, "width"), 800);
    EXPECT_EQ(NumberMember(info, "height"), 600);
    EXPECT_EQ(NumberMember(info, "creationCode"), -1);
    EXPECT_EQ(NumberMember(info, "clearViewportBackground"), 1);
    ASSERT_EQ(Length(info, "views"), 8);
    RValue view = Element(info, "views", 3);
    EXPECT_EQ(NumberMember(view, "visible"), 1);
    EXPECT_EQ(NumberMember(view, "wport"), 300);
    // "object" holds a reference whose tag depends on the id: 100004 gives an instance reference,
    // and the default of view 0 below gives an object reference with index -1.
    RValue follow = Member(view, "object");
    EXPECT_EQ(TagOf(follow), 0x4000001u) << "an id above 100000 follows an instance";
    EXPECT_EQ(IndexOf(follow), 100004);
    FREE_RValue(&view);
    view = Element(info, "views", 0);
    follow = Member(view, "object");
    EXPECT_EQ(TagOf(follow), 0x1000000u);
    EXPECT_EQ(IndexOf(follow), -1);
    FREE_RValue(&view);
    ASSERT_EQ(Length(info, "instances"), 2);
    RValue known = Element(info, "instances", 0);
    // Despite its key, "object_index" holds the name of the object as a string.
    RValue name = Member(known, "object_index");
    ASSERT_EQ(KIND_OF(&name), uint32_t(KIND_STRING));
    EXPECT_STREQ(RValueStringText(&name), "o_a");
    EXPECT_EQ(NumberMember(known, "xscale"), 2);
    EXPECT_EQ(NumberMember(known, "creation_code"), -1);
    FREE_RValue(&name);
    FREE_RValue(&known);
    // A record of an object that does not exist has no name to report.
    RValue unknown = Element(info, "instances", 1);
    // The record itself is still listed with its position; only the name is left undefined.
    EXPECT_TRUE(Has(unknown, "x"));
    RValue none = Member(unknown, "object_index");
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
    FREE_RValue(&unknown);
    FREE_RValue(&info);
}

TEST_F(RoomBuiltins, LiveInfoOfTheRunningRoomHasOnlyTheTopLevelKeys) {
    auto* running = new CRoom();
    // The definition of room 0 is 800 wide, so 1234 can only come from the running room.
    running->m_width = 1234;
    Run_Room = running;
    Current_Room = 0;
    // After the room come five flags that choose which parts to include, and last the live flag.
    // With the five off, the three large arrays are left out while plain settings such as
    // "enableViews" remain.
    RValue info =
        Call("room_get_info", {Num(0), Bool(false), Bool(false), Bool(false), Bool(false), Bool(false), Bool(true)});
    EXPECT_EQ(NumberMember(info, "width"), 1234) << "read from the running room";
    for (const char* key : {"views", "layers", "instances"}) EXPECT_FALSE(Has(info, key)) << key;
    EXPECT_TRUE(Has(info, "enableViews"));
    FREE_RValue(&info);
    // Undefined flags take their defaults: live off reads the definition.
    info = Call("room_get_info", {Num(0), Undef(), Undef(), Undef(), Undef(), Undef(), Undef()});
    // Room 0 is still the current room here, so a width of 800 shows that the live flag decides
    // the source, not the fact that the room is running.
    EXPECT_EQ(NumberMember(info, "width"), 800);
    EXPECT_EQ(Length(info, "views"), 8);
    FREE_RValue(&info);
    Current_Room = -1;
}

TEST_F(RoomBuiltins, LayersElementsAndTheDataFilesCodedTiles) {
    CRoom* room = Room_Data(0);
    CLayer* layer = CLayerManager::AddLayer(room, 100, false, "Tiles");
    ASSERT_NE(layer, nullptr);
    auto* tile = CLayerManager::GetNewTileElement();
    // Tile and sprite get the same alpha on purpose: the tile's is reported as 0 and the sprite's
    // as 0.5.
    tile->m_alpha = 0.5f;
    tile->m_index = 3;
    CLayerManager::AddNewElement(room, layer, tile, false);
    auto* sprite = CLayerManager::GetNewSpriteElement();
    sprite->m_imageAlpha = 0.5f;
    CLayerManager::AddNewElement(room, layer, sprite, false);
    // A 4 x 2 tilemap whose words are the data file's run-length code.
    std::vector<uint8_t> wad = {0, 0, 0, 0, 0x87, 5, 0, 0, 0};
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_mapWidth = 4;
    map->m_mapHeight = 2;
    map->m_pTiles = reinterpret_cast<uint32_t*>(wad.data() + 4);
    CLayerManager::AddNewElement(room, layer, map, false);
    // The bounds of the data file are global. They are pointed at the local buffer for the calls
    // below and must be put back before it goes away, or later tests would work with stale
    // addresses.
    uint8_t* savedBase = g_pWADBaseAddress;
    uint8_t* savedEnd = g_pWADEndAddress;
    g_pWADBaseAddress = wad.data();
    g_pWADEndAddress = wad.data() + wad.size();
    RValue info = Undef();
    std::string error;
    // No exception may leave this block, since the bounds are restored after it. For the same
    // reason the results are only checked further down. An exception that ErrorOf does not turn
    // into text ends up as "unexpected" and fails the comparison.
    try {
        info = Call("room_get_info", {Num(0)});
        wad[4] = 0x8F;  // a run of 16 in a map of 8: cut, not overflowed
        RValue again = Call("room_get_info", {Num(0)});
        FREE_RValue(&again);
        // Of the 9 bytes 7 remain, so only two of the four bytes of the tile word lie before the
        // new end.
        wad.resize(7);  // the word cut off by the end of the data
        g_pWADEndAddress = wad.data() + wad.size();
        map->m_pTiles = reinterpret_cast<uint32_t*>(wad.data() + 4);
        error = ErrorOf("room_get_info", {Num(0)});
    } catch (...) {
        error = "unexpected";
    }
    g_pWADBaseAddress = savedBase;
    g_pWADEndAddress = savedEnd;
    // The buffer is a local, while the map lives on until TearDown cleans the layers, so the map
    // must not keep a pointer into it.
    map->m_pTiles = nullptr;
    EXPECT_EQ(error, "room_get_info: the tile data of tilemap " + std::to_string(map->m_id) + " is damaged");
    ASSERT_EQ(Length(info, "layers"), 1);
    RValue l = Element(info, "layers", 0);
    RValue name = Member(l, "name");
    EXPECT_STREQ(RValueStringText(&name), "Tiles");
    EXPECT_EQ(NumberMember(l, "depth"), 100);
    EXPECT_EQ(NumberMember(l, "beginScript"), -1);
    ASSERT_EQ(Length(l, "elements"), 3);
    // The tile is found by type, and its sprite comes back as a sprite reference built from
    // m_index.
    RValue t = ElementOfType(l, 7);
    EXPECT_EQ(NumberMember(t, "image_alpha"), 0) << "a tile's alpha is truncated";
    RValue spriteIndex = Member(t, "sprite_index");
    EXPECT_EQ(TagOf(spriteIndex), 0x1000001u);
    EXPECT_EQ(IndexOf(spriteIndex), 3);
    RValue s = ElementOfType(l, 4);
    EXPECT_EQ(NumberMember(s, "image_alpha"), 0.5);
    RValue m = ElementOfType(l, 5);
    EXPECT_EQ(NumberMember(m, "width"), 4);
    RValue tiles = Member(m, "tiles");
    ASSERT_EQ(KIND_OF(&tiles), uint32_t(KIND_ARRAY));
    ASSERT_EQ(tiles.pRefArray->m_length, 8);
    // The single run in the buffer fills all 4 * 2 cells with the value 5. Tiles are 64-bit
    // integers, so they are read from v64 and not through NumberMember.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(KIND_OF(&tiles.pRefArray->m_items[i]), uint32_t(KIND_INT64));
        EXPECT_EQ(tiles.pRefArray->m_items[i].v64, 5);
    }
    for (RValue* v : {&name, &t, &s, &m, &tiles, &l, &info}) FREE_RValue(v);
    // Without tile data the map has no "tiles".
    info = Call("room_get_info", {Num(0), Bool(true), Bool(true), Bool(true), Bool(true), Bool(false)});
    l = Element(info, "layers", 0);
    m = ElementOfType(l, 5);
    EXPECT_FALSE(Has(m, "tiles"));
    // Leaving out the tile data removes just the cells; the rest of the tilemap's description
    // stays.
    EXPECT_TRUE(Has(m, "tileset_index"));
    for (RValue* v : {&m, &l, &info}) FREE_RValue(v);
}

// A float cut to a whole number goes toward zero; NaN and values past the
// 32-bit range give the most negative integer, as every other truncation of
// the runtime does.
TEST_F(RoomBuiltins, FloatsCutToWholeNumbersStayDefinedOutsideTheRange) {
    constexpr double kMostNegative = -2147483648.0;
    // Floats just below 2^31 are 128 apart, so 2147483520 is 2^31 - 128, and the next float up is
    // already outside the range. 3e9 and -3e9 give the same result, so the sign of the input is
    // lost.
    const struct {
        float value;
        double reported;
    } cases[] = {
        {12.7f, 12},
        {-12.7f, -12},
        {2147483520.0f, 2147483520.0},  // the largest float inside the range
        {3e9f, kMostNegative},
        {-3e9f, kMostNegative},
        {std::numeric_limits<float>::infinity(), kMostNegative},
        {std::numeric_limits<float>::quiet_NaN(), kMostNegative},
    };
    CRoom* room = Room_Data(2);
    CLayer* layer = CLayerManager::AddLayer(room, 0, false, "Cuts");
    auto* sequence = CLayerManager::GetNewSequenceElement();
    CLayerManager::AddNewElement(room, layer, sequence, false);
    auto* tile = CLayerManager::GetNewTileElement();
    CLayerManager::AddNewElement(room, layer, tile, false);
    for (const auto& c : cases) {
        // The elements are added once and only their values change, because each room_get_info
        // call reads them anew. A sequence has its alpha cut to a whole number like its position,
        // unlike the sprite in the test above.
        sequence->m_x = sequence->m_y = sequence->m_alpha = sequence->m_headPosition = c.value;
        tile->m_alpha = c.value;
        RValue info = Call("room_get_info", {Num(2)});
        RValue l = Element(info, "layers", 0);
        RValue seq = ElementOfType(l, 8);
        for (const char* key : {"x", "y", "image_alpha", "head_position"})
            EXPECT_EQ(NumberMember(seq, key), c.reported) << key << " of " << c.value;
        RValue t = ElementOfType(l, 7);
        EXPECT_EQ(NumberMember(t, "image_alpha"), c.reported) << "tile alpha of " << c.value;
        for (RValue* v : {&t, &seq, &l, &info}) FREE_RValue(v);
    }
    // A stored instance's position is cut the same way.
    Call("room_instance_add", {Num(2), Num(1e10), Num(std::numeric_limits<double>::quiet_NaN()), Num(0)});
    // -7.9 is cut to -7, and 2147483520 fits the range and stays as it is. Both values of the
    // record before it, 1e10 and NaN, lie outside and give the most negative integer.
    Call("room_instance_add", {Num(2), Num(-7.9), Num(2147483520.0), Num(0)});
    RValue info = Call("room_get_info", {Num(2)});
    ASSERT_EQ(Length(info, "instances"), 2);
    // The records are expected in the order they were added; room 2 had none before.
    const double positions[2][2] = {{kMostNegative, kMostNegative}, {-7, 2147483520.0}};
    for (int i = 0; i < 2; ++i) {
        RValue record = Element(info, "instances", i);
        EXPECT_EQ(NumberMember(record, "x"), positions[i][0]) << i;
        EXPECT_EQ(NumberMember(record, "y"), positions[i][1]) << i;
        FREE_RValue(&record);
    }
    FREE_RValue(&info);
}

TEST_F(RoomBuiltins, ATilemapTooLargeForAnArrayIsAnError) {
    CRoom* room = Room_Data(2);
    CLayer* layer = CLayerManager::AddLayer(room, 0, false, "Huge");
    auto* map = CLayerManager::GetNewTilemapElement();
    // Only the dimensions are set and no cells are allocated, so the size has to be refused before
    // any tile is read.
    map->m_mapWidth = 65536;  // 2^31 cells, one past what an array holds
    map->m_mapHeight = 32768;
    CLayerManager::AddNewElement(room, layer, map, false);
    EXPECT_EQ(ErrorOf("room_get_info", {Num(2)}),
              "room_get_info: tilemap " + std::to_string(map->m_id) + " of 65536 x 32768 tiles is too large");
    // Without tile data the map is described all the same.
    RValue info = Call("room_get_info", {Num(2), Bool(true), Bool(true), Bool(true), Bool(true), Bool(false)});
    RValue l = Element(info, "layers", 0);
    RValue m = ElementOfType(l, 5);
    // A height of 32768 is reported unchanged, so the limit applies to the tile array and not to
    // the map.
    EXPECT_EQ(NumberMember(m, "height"), 32768);
    for (RValue* v : {&m, &l, &info}) FREE_RValue(v);
}

// A grid of more than 4096 x 4096 cells is one a script may make: its tiles
// are all reported, in row order.
TEST_F(RoomBuiltins, ALargeRunTimeTilemapReportsEveryTile) {
    // 4097 * 4097 is 16785409 cells, just over the 16777216 of a 4096 x 4096 grid and far below
    // the limit of an array.
    constexpr int32_t kSide = 4097;
    CRoom* room = Room_Data(2);
    CLayer* layer = CLayerManager::AddLayer(room, 0, false, "Large");
    auto* map = CLayerManager::GetNewTilemapElement();
    CLayerManager::AddNewElement(room, layer, map, false);
    // Resize gives the map cells of its own; those not written below are expected to read 0. The
    // writes need it to have succeeded, hence the fatal check.
    ASSERT_TRUE(map->Resize(kSide, kSide));
    map->m_pTiles[1] = 7;
    // Cells are stored row by row, so column x of row y is at y * 4097 + x, and index 4097 is
    // column 0 of row 1.
    map->m_pTiles[kSide] = 9;  // the first cell of the second row
    map->m_pTiles[int64_t(kSide) * kSide - 1] = 0x80000011u;
    RValue info = Undef();
    try {
        // An error raised for the size would end the test here with the built-in's own message.
        info = Call("room_get_info", {Num(2)});
    } catch (const ZVKTLException& e) {
        FAIL() << e.message();
    }
    RValue l = Element(info, "layers", 0);
    RValue m = ElementOfType(l, 5);
    EXPECT_EQ(NumberMember(m, "width"), kSide);
    RValue tiles = Member(m, "tiles");
    ASSERT_EQ(KIND_OF(&tiles), uint32_t(KIND_ARRAY));
    ASSERT_EQ(tiles.pRefArray->m_length, kSide * kSide);
    const RValue* items = tiles.pRefArray->m_items;
    EXPECT_EQ(items[0].v64, 0);
    EXPECT_EQ(items[1].v64, 7);
    EXPECT_EQ(items[kSide].v64, 9);
    EXPECT_EQ(KIND_OF(&items[kSide * kSide - 1]), uint32_t(KIND_INT64));
    // The word has its top bit set, so it shows whether it is widened without a sign: 2147483665
    // is right, while a signed reading would give -2147483631.
    EXPECT_EQ(items[kSide * kSide - 1].v64, 0x80000011) << "the unsigned word";
    for (RValue* v : {&tiles, &m, &l, &info}) FREE_RValue(v);
}

}  // namespace
