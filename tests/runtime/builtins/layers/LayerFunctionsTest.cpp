// The layer built-ins over a room packed with layers: the application's own
// calls (finding its layer "Background", setting its background's sprite and
// blend), layer creation and lookup, element creation, fields and removal,
// the target room, activation by layer, and the per-step layer update.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/GameHeader.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/support/TilesetChunk.h"
#include "tests/support/UILayerFile.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"
#include "tools/packer/Packer.h"

namespace {

using assetcall::Call;
using assetcall::ErrorOf;
using assetcall::IndexOf;
using assetcall::Number;
using assetcall::Ref;
using assetcall::TagOf;
using builtincall::Bool;

// Tag carried by a layer reference. LayerRefId checks it on a result, so a built-in that answered
// with a plain number or with a reference of another kind fails there.
constexpr uint32_t kLayerTag = 0x8000006u;
// Tag of a sprite reference. Besides checking results, it builds arguments, both where a sprite is
// wanted and where a layer is wanted and the wrong kind must be refused.
constexpr uint32_t kSpriteTag = 0x1000001u;

using madevalues::Text;

// Two rooms: the first with the application's layers, a pair of layers of
// one name and an instance on "la_10"; the second with one asset layer.
const char* kGame = R"({
  "objects": [{"name": "ob_child", "parent": "ob_base"}, {"name": "ob_base"}],
  "rooms": [
    {"name": "rm_main",
     "layers": [{"name": "la_12", "id": 1, "depth": -300}, {"name": "la_11", "id": 2, "depth": -200},
                {"name": "la_10", "id": 3, "depth": -100}, {"name": "la_9", "id": 4, "depth": 0},
                {"name": "Twin", "id": 6, "depth": 60}, {"name": "Twin", "id": 7, "depth": 50},
                {"name": "Background", "id": 5, "type": "background", "depth": 100,
                 "background": {"sprite": -1, "colour": 16777215}}],
     "instances": [{"object": "ob_child", "id": 100001, "layer": "la_10"},
                   {"object": "ob_base", "id": 100002, "layer": "la_10"}]},
    {"name": "rm_other",
     "layers": [{"name": "la_art", "id": 8, "type": "assets", "depth": 10,
                 "sprites": [{"name": "spr_a", "sprite": 0}]}]}
  ]
})";

// Fixture with a running room copied from the first room of kGame and one sprite of four frames.
// The world state it sets is global, so whatever a test changes outside the room has to be put
// back by that test or by TearDown.
class LayerBuiltins : public builtincall::WithFamilies<WorldTest, InitLayerFunctions> {
protected:
    // The order matters. The layer id counters are zeroed before the rooms load, so that ids
    // reached by an earlier test cannot raise the next created id: a test expects 9 after the
    // data's highest id, 8. The objects load before the rooms, whose instances name them. The
    // running room is assigned from the data room before its layers get their runtime data. m_file
    // must stay alive and unmoved, because the game data addresses point into it.
    void SetUp() override {
        WithFamilies::SetUp();
        Sprite_Init();
        m_console.emplace();
        CLayerManager::m_LayerIDWatermark = 0;
        CLayerManager::m_CurrentLayerID = 0;
        CLayerManager::m_nTargetRoom = -1;
        m_file = packer::PackGameData(kGame);
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        g_wadVersion = 17;
        const auto objt = FindChunk(m_file, "OBJT");
        Object_Init();
        Object_Load(m_file.data() + objt.first, objt.second, m_file.data());
        const auto room = FindChunk(m_file, "ROOM");
        Room_Load(m_file.data() + room.first, room.second, m_file.data());
        Run_Room = new CRoom();
        Run_Room->Assign(Room_Data(0), false, true);
        CLayerManager::BuildRoomLayerRuntimeData(Run_Room);
        // A sprite of four frames.
        auto* s = new CSprite();
        // Four frames at 1.5 a step make wrapping show up quickly: frame 3 goes to 4.5, which is
        // 0.5 after the wrap. The expected frame values in the stepping tests are worked out from
        // these numbers.
        s->m_numFrames = 4;
        s->m_playbackSpeed = 1.5f;
        s->m_playbackSpeedType = 1;
        m_sprite = Sprite_Add(s, "spr_four");
    }
    // Resets the target room because a test that stops early would otherwise leave the next one
    // working on another room. The UI layers are unloaded here as well, for tests that create them
    // and do not unload them. The base fixture goes last, undoing the set-up in reverse.
    void TearDown() override {
        CLayerManager::m_nTargetRoom = -1;
        m_console.reset();
        Sprite_Init();
        UILayers_Unload();
        FLEXPANEL_Reset();
        WithFamilies::TearDown();
    }
    CLayer* LayerNamed(const char* name) { return CLayerManager::GetLayerFromName(Run_Room, name); }
    // Takes the reference over: the index is read first, then the value is freed, so the caller
    // must not use it again. A lookup that finds nothing still passes the tag check, since it
    // comes back as a layer reference with index -1.
    int LayerRefId(RValue r) {
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
        EXPECT_EQ(TagOf(r), kLayerTag);
        const int id = IndexOf(r);
        FREE_RValue(&r);
        return id;
    }
    std::optional<builtincall::CollectedConsole> m_console;
    int m_sprite = -1;
};

// Goes from the layer to its background element and then to the sprite and blend of that element.
// The built-ins on backgrounds take the element's id, not the layer's, which is why bgID is read
// from the room first and compared with what the lookups return.
TEST_F(LayerBuiltins, TheApplicationsBackgroundIsFoundAndGetsItsSpriteAndBlend) {
    CLayer* bgLayer = LayerNamed("Background");
    ASSERT_NE(bgLayer, nullptr);
    ASSERT_EQ(bgLayer->m_pFirstElement->m_type, LAYER_ELEMENT_BACKGROUND);
    const int bgID = bgLayer->m_pFirstElement->m_id;

    // The numbers expected here are the ids written in kGame. For "Twin" the data lists id 6 at
    // depth 60 before id 7 at depth 50; 7 is the answer, so the search follows depth, lowest
    // first, and not the order of the data.
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("Background")})), 5);
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("background")})), 5);  // case is ignored
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("Twin")})), 7);        // the one nearer the front
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("la_99")})), -1);

    // The persistent controller's road: the id, then the element, then its sprite.
    EXPECT_EQ(Number("layer_background_get_id", {Call("layer_get_id", {Text("Background")})}), bgID);
    // The dark-mode script's road: the layer's name straight in.
    EXPECT_EQ(Number("layer_background_get_id", {Text("Background")}), bgID);
    // The setter answers -1 on success too, so its result proves nothing about the change. The
    // getter below shows that the sprite was stored.
    EXPECT_EQ(Number("layer_background_sprite", {Num(bgID), Ref(kSpriteTag, m_sprite)}), -1);
    RValue sprite = Call("layer_background_get_sprite", {Num(bgID)});
    EXPECT_EQ(KIND_OF(&sprite), uint32_t(KIND_REF));
    EXPECT_EQ(TagOf(sprite), kSpriteTag);
    EXPECT_EQ(IndexOf(sprite), m_sprite);
    FREE_RValue(&sprite);
    Number("layer_background_change", {Num(bgID), Num(7)});  // a plain number names a sprite too
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(bgLayer->m_pFirstElement)->m_pBackground->m_index, 7);
    // Undefined is refused and not taken as "no sprite". The message counts arguments from one:
    // the undefined value is the second argument.
    EXPECT_NE(ErrorOf("layer_background_sprite", {Num(bgID), Undef()}).find("argument 2 incorrect type"),
              std::string::npos);

    // A blend is kept as 32 bits and read back unsigned. So -1 returns as 4294967295, and
    // 0x80336699, whose top bit is set, returns as 2150852249 and not as a negative number.
    struct Blend {
        double set, get;
    } const blends[] = {{0x00FF00, 65280}, {-1, 4294967295.0}, {0x80336699, double(0x80336699u)}};
    for (const Blend& b : blends) {
        Number("layer_background_blend", {Num(bgID), Num(b.set)});
        EXPECT_EQ(Number("layer_background_get_blend", {Num(bgID)}), b.get) << b.set;
    }
}

// Two ways of failing are kept apart: a raised error that ends the call, and a warning on the
// console with a fallback result. Scripts can depend on which one they get, so a built-in must not
// drift from one table to the other.
TEST_F(LayerBuiltins, WrongCallsAndMissingLayersReportTheirMessages) {
    // Calls that raise. The message is compared whole, so a closing line break counts:
    // layer_sprite_create has one where layer_background_create has none. Layer 999 and instance
    // 99 do not exist in the room, while layer 3 does, which lets the last row get past the layer
    // check to the instance check.
    struct Raised {
        const char* name;
        std::vector<double> args;
        const char* message;
    } const raised[] = {
        {"layer_get_id", {}, "layer_get_id() - takes a single argument"},
        {"layer_get_id_at_depth", {1, 2}, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_destroy_instances", {}, "layer_destroy_instances() - takes one argument"},
        {"layer_create", {}, "layer_create() - must have at least 1 argument"},
        {"layer_destroy", {}, "layer_destroy() - wrong number of arguments"},
        {"layer_background_change", {1}, "layer_background_sprite() - wrong number of arguments"},
        {"layer_sprite_alpha", {1}, "layer_sprite_alpha() - wrong number of arguments"},
        {"instance_activate_layer", {}, "instance_activate_layer() - wrong number of arguments"},
        {"layer_sprite_create",
         {999, 0, 0, 0},
         "layer_sprite_create() - could not find specified layer in current room\n"},
        {"layer_background_create",
         {999, 0},
         "layer_background_create() - could not find specified layer in current room"},
        {"layer_add_instance", {999, 100001}, "layer_add_instance() - could not find specified layer in current room"},
        {"layer_add_instance", {3, 99}, "layer_add_instance() - could not find specified instance"},
    };
    for (const Raised& r : raised) {
        std::vector<RValue> args;
        for (double a : r.args) args.push_back(Num(a));
        EXPECT_EQ(ErrorOf(r.name, args), r.message) << r.name;
    }
    // Calls that go on with a fallback result when the layer is missing. An empty message means
    // that the built-in must stay silent, as layer_exists and layer_get_x do.
    struct Printed {
        const char* name;
        int argc;
        double result;
        const char* message;
    } const printed[] = {
        {"layer_get_depth", 1, -1, "layer_get_depth() - layer not found in current room\n"},
        {"layer_get_visible", 1, 0, "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_destroy", 1, -1, "layer_destroy() - layer not found in current room\n"},
        {"layer_destroy_instances", 1, -1, "layer_destroy_instances() - can't find specified layer\n"},
        {"layer_exists", 1, 0, ""},
        {"layer_get_x", 1, 0, ""},
    };
    for (const Printed& p : printed) {
        // Cleared for each row, since text left by an earlier row could satisfy the search for a
        // message and would break the check that the console is empty.
        builtincall::Console().clear();
        std::vector<RValue> args = {Text("la_missing")};
        if (p.argc == 2) args.push_back(Num(1));
        EXPECT_EQ(Number(p.name, args), p.result) << p.name;
        // Printed as warnings: the warning's own heading comes first.
        if (*p.message)
            EXPECT_NE(builtincall::Console().find(p.message), std::string::npos) << p.name;
        else
            EXPECT_EQ(builtincall::Console(), "") << p.name;
    }
    // A layer argument of another reference kind is a type error.
    EXPECT_NE(ErrorOf("layer_get_depth", {Ref(kSpriteTag, 3)}).find("incorrect type"), std::string::npos);
}

// Follows created layers from their ids and default names, through the space their name selects,
// to UI-space layers, whose offsets and visibility have two possible owners.
TEST_F(LayerBuiltins, CreatedLayersTakeIdsAboveTheDataFileAndNamesFromThem) {
    // The highest id, 8, belongs to a layer of rm_other, which is not running. New ids must
    // therefore clear the layers of the other rooms too, or a created layer could share an id with
    // one in the data.
    const int first = LayerRefId(Call("layer_create", {Num(100)}));
    EXPECT_EQ(first, 9);  // the data file's highest layer id is 8
    EXPECT_STREQ(CLayerManager::GetLayerFromID(Run_Room, first)->m_pName, "_layer_9");
    EXPECT_STREQ(CLayerManager::GetLayerFromID(Run_Room, LayerRefId(Call("layer_create", {Num(100)})))->m_pName,
                 "_layer_a");
    // The counter holds the last id given out, so 25 makes the next one 26. The default name
    // writes the id in lower-case hexadecimal: 26 is 1a, just as 10 was "a" above.
    CLayerManager::m_CurrentLayerID = 25;
    EXPECT_STREQ(CLayerManager::GetLayerFromID(Run_Room, LayerRefId(Call("layer_create", {Num(0)})))->m_pName,
                 "_layer_1a");
    // The ending of the name picks the layer's space, which m_type holds. "hud_gui_gui_layer" also
    // ends in "_gui_layer", so the longer ending has to be tried first, or it would come out as a
    // view layer. The match is case sensitive, unlike lookup by name: the upper-case name gives a
    // plain room layer.
    struct Space {
        const char* name;
        int32_t space;
    } const spaces[] = {{"hud_gui_layer", LAYER_SPACE_VIEW},
                        {"hud_gui_gui_layer", LAYER_SPACE_GUI},
                        {"HUD_GUI_LAYER", LAYER_SPACE_ROOM}};
    for (const Space& s : spaces) {
        CLayer* l = CLayerManager::GetLayerFromID(Run_Room, LayerRefId(Call("layer_create", {Num(5), Text(s.name)})));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->m_type, s.space) << s.name;
        EXPECT_STREQ(l->m_pName, s.name);
    }
    // The layers were added at depths 100, 100, 0 and three times 5, between and beside existing
    // ones. Insertion has to keep the list ordered by depth, which the lookup of the front-most
    // "Twin" relies on.
    EXPECT_TRUE(CLayerManager::IsLayerListInOrder(Run_Room));
    // A UI-space layer without its UI layer keeps its offsets and visibility itself.
    Number("layer_x", {Text("hud_gui_layer"), Num(12)});
    EXPECT_EQ(Number("layer_get_x", {Text("hud_gui_layer")}), 12);
    Number("layer_set_visible", {Text("hud_gui_layer"), Bool(false)});
    EXPECT_EQ(Number("layer_get_visible", {Text("hud_gui_layer")}), 0);
    // With its UI layer, the offsets are the UI layer's.
    gamedata::UILayerChunk chunk;
    gamedata::UILayerRecord hud;
    hud.name = "hud_ui";
    hud.children = {gamedata::uiSprite(m_sprite)};
    chunk.layers = {hud};
    // The UI layers come from a file built in memory. Loading only reads the description;
    // UILayers_Create then makes the layers and their elements in the running room, so the lookup
    // by name has to come after it.
    std::vector<uint8_t> file = WriteUILayerFile(chunk);
    ASSERT_TRUE(LoadUILayerFile(file));
    UILayers_Create();
    kt::uilayer::UILayer* ui = UILayers_Get_By_Name("hud_ui");
    ASSERT_NE(ui, nullptr);
    Number("layer_y", {Text("hud_ui"), Num(7)});
    Number("layer_x", {Text("hud_ui"), Num(25)});
    // Once a UI layer stands behind the room layer, the built-ins write to the UI layer and read
    // from it. The room layer's own offset stays 0, as checked below; writing both would leave two
    // values that can differ.
    EXPECT_EQ(ui->get_yoffset(), 7.0f);
    EXPECT_EQ(Number("layer_get_x", {Text("hud_ui")}), 25);
    EXPECT_EQ(LayerNamed("hud_ui")->m_yoffset, 0.0f);
    // Shown again, it is laid out at once with its new offsets.
    auto* sprite = static_cast<CLayerSpriteElement*>(
        CLayerManager::GetElementFromID(Run_Room, ui->elements()[0]->get_element_id()));
    ASSERT_NE(sprite, nullptr);
    // Read after the offset of 25 was set but before the layer is laid out again. The offset alone
    // has not moved the sprite yet; the switch from hidden to visible does, which is why the layer
    // is hidden first.
    const float before = sprite->m_x;
    Number("layer_set_visible", {Text("hud_ui"), Bool(false)});
    Number("layer_set_visible", {Text("hud_ui"), Bool(true)});
    EXPECT_EQ(sprite->m_x, before + 25);
    // Its root node is the flex panel the layer hands out.
    RValue node = Call("layer_get_flexpanel_node", {Text("hud_ui")});
    EXPECT_EQ(TagOf(node), 0x08000007u);
    // The index inside the returned reference is the panel's own index, so a script can hand it on
    // to the flex panel built-ins and reach the same node.
    EXPECT_EQ(IndexOf(node), FLEXPANEL_Get_Index(ui->get_flexpanel_node()));
    UILayers_Unload();
}

// A dynamic layer may share a depth with ordinary ones but must not show up in the answer, which
// is an array even for a single layer.
TEST_F(LayerBuiltins, LayersAtADepthLeaveDynamicOnesOut) {
    CLayerManager::AddDynamicLayer(Run_Room, 777);
    // The one layer at 777 is dynamic, so nothing is found. The answer is then an array of one
    // item, a layer reference with index -1, and not an empty array; a script can read item 0
    // without checking the length.
    RValue only = Call("layer_get_id_at_depth", {Num(777)});
    ASSERT_EQ(KIND_OF(&only), uint32_t(KIND_ARRAY));
    ASSERT_EQ(only.pRefArray->m_length, 1);
    EXPECT_EQ(TagOf(only.pRefArray->m_items[0]), kLayerTag);
    EXPECT_EQ(IndexOf(only.pRefArray->m_items[0]), -1);
    FREE_RValue(&only);
    CLayerManager::AddLayer(Run_Room, 60, false, "third");
    // Depth 60 holds "Twin" with id 6 and the new layer. The layer that was there first keeps its
    // place, so a layer added at an equal depth goes behind it in the list.
    RValue three = Call("layer_get_id_at_depth", {Num(60)});
    ASSERT_EQ(three.pRefArray->m_length, 2);
    EXPECT_EQ(IndexOf(three.pRefArray->m_items[0]), 6);
    EXPECT_STREQ(CLayerManager::GetLayerFromID(Run_Room, IndexOf(three.pRefArray->m_items[1]))->m_pName, "third");
    FREE_RValue(&three);
}

// An instance and its layer are linked from both sides: the instance holds the layer's id and the
// layer holds an element for the instance. These calls must keep the two in step.
TEST_F(LayerBuiltins, InstancesOnLayersAreFoundMovedAndActivatedByLayer) {
    CInstance* child = CInstance::Find(100001);
    CInstance* base = CInstance::Find(100002);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(child->i_layerid, 3);
    // The second argument may be an instance id or an object index. 100001 is an instance; 1 below
    // is ob_base, the second object of kGame.
    EXPECT_TRUE(Number("layer_has_instance", {Text("la_10"), Num(100001)}));
    EXPECT_TRUE(Number("layer_has_instance", {Text("la_10"), Num(1)}));  // an instance of a child of ob_base
    EXPECT_FALSE(Number("layer_has_instance", {Text("la_9"), Num(1)}));
    builtincall::Console().clear();
    // 100099 is neither an object of the game nor an instance of the room. That is reported on the
    // console, unlike the silent "no" above, where the object exists but has no instance on the
    // layer.
    EXPECT_FALSE(Number("layer_has_instance", {Text("la_10"), Num(100099)}));
    EXPECT_NE(builtincall::Console().find("layer_has_instance() - could not find specified instance\n"),
              std::string::npos);

    // The move changes three things together: the instance's layer id becomes 4, its depth goes
    // from the -100 of la_10 to the 0 of la_9, and la_10 drops from two elements to one.
    Number("layer_add_instance", {Text("la_9"), Num(100001)});
    EXPECT_EQ(child->i_layerid, 4);
    EXPECT_EQ(child->i_depth, 0.0f);
    EXPECT_EQ(LayerNamed("la_10")->m_elementCount, 1);

    // Deactivating then activating the layer restores every instance on it.
    Number("layer_add_instance", {Text("la_10"), Num(100001)});
    base->SetDeactivated(true);  // already deactivated before
    // The flag is set during the call, so it can be tested at once, without running a step.
    // Activation by layer then makes no difference between an instance this call deactivated and
    // one that was deactivated on its own before.
    EXPECT_EQ(Number("instance_deactivate_layer", {Text("la_10")}), 0);
    EXPECT_TRUE(child->m_InstFlags & INSTANCE_DEACTIVATED);
    Number("instance_activate_layer", {Text("la_10")});
    EXPECT_FALSE(child->m_InstFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(base->m_InstFlags & INSTANCE_DEACTIVATED);
}

// The position of a sprite in a UI layer is recomputed at each layout from its leaf's parameters.
// The setters therefore have to change the leaf, and the test lays the layer out again to see that
// the change lasts.
TEST_F(LayerBuiltins, AUISpriteMovesThroughItsLeafFromWhereTheLayoutPutIt) {
    // A GUI layer whose one sprite leaf sits 10, 20 from the layer's top left.
    gamedata::UILayerChunk chunk;
    gamedata::UILayerRecord hud;
    hud.name = "hud_sprites";
    gamedata::UINode leaf = gamedata::uiSprite(m_sprite);
    leaf.asset.x = 10;
    leaf.asset.y = 20;
    hud.children = {leaf};
    chunk.layers = {hud};
    std::vector<uint8_t> file = WriteUILayerFile(chunk);
    ASSERT_TRUE(LoadUILayerFile(file));
    UILayers_Create();
    kt::uilayer::UILayer* ui = UILayers_Get_By_Name("hud_sprites");
    ASSERT_NE(ui, nullptr);
    // The cast checks that the layer's first element is a sprite leaf; its parameters are read
    // through this type. A null result stops the test before they are touched.
    auto* item = dynamic_cast<kt::uilayer::UILayerSpriteGraphic*>(ui->elements()[0].get());
    ASSERT_NE(item, nullptr);
    const int id = item->get_element_id();
    const tagZVRECT rect{0, 0, 100, 100};
    // This layout gives the sprite a known place. The setters measure their distance from it, so
    // without it the numbers below would have no starting point.
    ui->layout(rect, LAYER_SPACE_GUI);
    ASSERT_EQ(Number("layer_sprite_get_x", {Num(id)}), 10);
    ASSERT_EQ(Number("layer_sprite_get_y", {Num(id)}), 20);
    // The leaf moves by the distance from where the layout put the sprite, so
    // the next layout puts it where the script asked (a plain store would be
    // undone by it).
    Number("layer_sprite_x", {Num(id), Num(100)});
    // Worked through: x goes from 10 to 100, a distance of 90, added to the leaf's 10. y goes from
    // 20 to 5, a distance of -15, added to the leaf's 20.
    Number("layer_sprite_y", {Num(id), Num(5)});
    EXPECT_EQ(item->params().x, 100);
    EXPECT_EQ(item->params().y, 5);
    ui->layout(rect, LAYER_SPACE_GUI);
    EXPECT_EQ(Number("layer_sprite_get_x", {Num(id)}), 100);
    EXPECT_EQ(Number("layer_sprite_get_y", {Num(id)}), 5);
    // A sprite of a room layer takes the position itself.
    const int plain = int(Number("layer_sprite_create", {Text("la_10"), Num(1), Num(2), Num(m_sprite)}));
    Number("layer_sprite_x", {Num(plain), Num(33)});
    EXPECT_EQ(Number("layer_sprite_get_x", {Num(plain)}), 33);
}

// Background and sprite elements share one list per layer, so each built-in has to check the kind
// of what it finds. Some calls refuse the wrong kind, while destroying accepts it.
TEST_F(LayerBuiltins, ElementsAreCreatedChangedAndRemovedByTheirKind) {
    const double bg = Number("layer_background_create", {Text("la_9"), Num(m_sprite)});
    const double bg2 = Number("layer_background_create", {Text("la_9"), Num(-1)});
    EXPECT_GT(bg2, bg);
    // The starting values of a background made by script. A blend of 0xFFFFFFFF with alpha 1
    // leaves the picture unchanged, and an x scale of 1 draws it at its own width, so the
    // background appears without further calls.
    const CBackKT2* fresh =
        static_cast<CLayerBackgroundElement*>(CLayerManager::GetElementFromID(Run_Room, int(bg)))->m_pBackground;
    EXPECT_TRUE(fresh->m_visible);
    EXPECT_FALSE(fresh->m_htiled);
    EXPECT_EQ(fresh->m_xscale, 1.0f);
    EXPECT_EQ(fresh->m_blend, 0xFFFFFFFFu);
    EXPECT_EQ(fresh->m_alpha, 1.0f);
    // No element named after the layer: the background nearest the end.
    EXPECT_EQ(Number("layer_background_get_id", {Text("la_9")}), bg);

    // A frame index is wrapped into the sprite's four frames: -1 becomes 3 and 9 becomes 1. The
    // second background has sprite -1 and so no frame count to wrap by; its -1 is stored as it is,
    // which also avoids dividing by zero frames.
    struct Index {
        double element;
        double set, stored;
    } const indices[] = {{bg, -1, 3}, {bg, 9, 1}, {bg2, -1, -1}};
    for (const Index& c : indices) {
        Number("layer_background_index", {Num(c.element), Num(c.set)});
        EXPECT_EQ(Number("layer_background_get_index", {Num(c.element)}), c.stored) << c.set;
    }

    const double spr = Number("layer_sprite_create", {Text("la_9"), Num(10), Num(20), Num(m_sprite)});
    EXPECT_EQ(Number("layer_sprite_get_x", {Num(spr)}), 10);
    EXPECT_EQ(Number("layer_sprite_index", {Num(spr), Num(2.5)}), 0);
    EXPECT_EQ(Number("layer_sprite_get_index", {Num(spr)}), 2.5);  // no sequence: stored as given
    // A background built-in on a sprite element does nothing.
    EXPECT_EQ(Number("layer_background_visible", {Num(spr), Bool(false)}), -1);
    EXPECT_EQ(Number("layer_background_get_visible", {Num(spr)}), -1);
    // Both calls name the same layer and element. They differ in the kind they accept, so a
    // sprite's id exists for one and not for the other.
    EXPECT_EQ(Number("layer_sprite_exists", {Text("la_9"), Num(spr)}), 1);
    EXPECT_EQ(Number("layer_background_exists", {Text("la_9"), Num(spr)}), 0);

    // The name of a background hides a later sprite of the same name.
    CLayerManager::GetElementFromID(Run_Room, int(bg2))->m_pName = ZVStrDup("shared");
    const double named = Number("layer_sprite_create", {Text("la_9"), Num(0), Num(0), Num(0)});
    CLayerManager::GetElementFromID(Run_Room, int(named))->m_pName = ZVStrDup("shared");
    // The newer sprite stands before the background: move it after.
    CLayerElementBase* ne = CLayerManager::GetElementFromID(Run_Room, int(named));
    CLayer* la9 = LayerNamed("la_9");
    CLayerManager::RemoveElement(Run_Room, la9, ne);
    auto* late = CLayerManager::GetNewSpriteElement();
    late->m_pName = ZVStrDup("shared");
    // An element built by hand needs its id from the shared counter, as the built-ins would give
    // it. A repeated id would make the lookup by id ambiguous.
    late->m_id = CLayerManager::m_CurrentElementID++;
    // With true the element goes to the end of the layer's list, behind the background of the same
    // name. Added at the front it would be found first, and the check below would test nothing.
    CLayerManager::AddElementToLayer(Run_Room, la9, late, true);
    // The name is matched without regard to case and the search ends at the first element that
    // bears it. That one is a background, so the answer is -1 although a sprite of that name
    // follows.
    EXPECT_EQ(Number("layer_sprite_get_id", {Text("la_9"), Text("SHARED")}), -1);

    // Destroying through the background built-in removes a sprite element too,
    // at the next removal pass; until then it counts as gone.
    Number("layer_background_destroy", {Num(spr)});
    EXPECT_EQ(Number("layer_sprite_get_x", {Num(spr)}), -1);
    // The element is still in the room although the getter above already treats it as gone. Code
    // that reaches elements through GetElementFromID has to allow for such marked ones until the
    // removal pass.
    EXPECT_NE(CLayerManager::GetElementFromID(Run_Room, int(spr)), nullptr);
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, int(spr)), nullptr);
}

// With a target room set, the built-ins work on that room's data and not on the running room.
// Elements made there have no runtime data yet, and removal cannot be put off to the running
// room's pass.
TEST_F(LayerBuiltins, AnotherTargetRoomIsChangedInItsDataRoom) {
    Call("layer_set_target_room", {Num(1)});
    EXPECT_EQ(Number("layer_get_target_room", {}), 1);
    CRoom* other = Room_Data(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("LA_ART")})), 8);
    const double e = Number("layer_sprite_create", {Text("la_art"), Num(1), Num(2), Num(0)});
    CLayerElementBase* made = CLayerManager::GetElementFromID(other, int(e));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->m_bRuntimeDataInitialised);  // built when the room starts
    // The id is given out, but the running room must not contain it; otherwise an element meant
    // for the other room would also be drawn and stepped here.
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, int(e)), nullptr);
    // Destroyed at once there: the running room's pass never sees it.
    Number("layer_sprite_destroy", {Num(e)});
    EXPECT_EQ(CLayerManager::GetElementFromID(other, int(e)), nullptr);
    EXPECT_EQ(CLayerManager::PendingElementRemovals(), 0);
    Call("layer_reset_target_room", {});
    EXPECT_EQ(Number("layer_get_target_room", {}), -1);
    // With the target reset, lookups are back in the running room, which has no layer of that
    // name.
    EXPECT_EQ(LayerRefId(Call("layer_get_id", {Text("la_art")})), -1);
}

// One step adds a layer's speed to its offset once and advances the frame of its background. Both
// speed kinds are covered: frames per step, and frames per second divided by the frame rate.
TEST_F(LayerBuiltins, EachStepScrollsLayersAndAnimatesBackgrounds) {
    CLayer* l = LayerNamed("Background");
    Number("layer_hspeed", {Text("Background"), Num(2)});
    Number("layer_vspeed", {Text("Background"), Num(-1)});
    CBackKT2* b = static_cast<CLayerBackgroundElement*>(l->m_pFirstElement)->m_pBackground;
    b->m_index = m_sprite;
    // Speed kind 1 is frames per step, so two steps from frame 2 give 3.5 and then 5. With four
    // frames, 5 wraps to 1.
    b->m_speedType = 1;
    b->m_imageSpeed = 1.5f;
    b->m_imageIndex = 2;
    Run_Room->UpdateLayers();
    EXPECT_EQ(l->m_xoffset, 2.0f);
    EXPECT_EQ(l->m_yoffset, -1.0f);
    EXPECT_EQ(b->m_imageIndex, 3.5f);
    Run_Room->UpdateLayers();
    EXPECT_EQ(l->m_xoffset, 4.0f);
    EXPECT_EQ(l->m_yoffset, -2.0f);
    EXPECT_EQ(b->m_imageIndex, 1.0f);  // 5 wraps into four frames
    EXPECT_EQ(Number("layer_get_hspeed", {Text("Background")}), 2);

    // A sprite element without a sequence advances by the sprite's speed.
    const double spr = Number("layer_sprite_create", {Text("la_9"), Num(0), Num(0), Num(m_sprite)});
    auto* s = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Run_Room, int(spr)));
    s->m_speedType = 1;
    s->m_imageIndex = 3;
    // Kind 0 divides by the timer's rate, so the rate has to be a known number: 30 frames per
    // second at 60 steps per second is 0.5 a step, and the background goes from 1 to 1.5. The
    // timer is global, so the rate goes back to 0 right after the step.
    g_GameTimer.SetFrameRate(60);
    ASSERT_EQ(g_GameTimer.GetFPS(), 60.0);
    b->m_speedType = 0;  // frames per second: a sixtieth of the speed each step
    b->m_imageSpeed = 30;
    Run_Room->UpdateLayers();
    g_GameTimer.SetFrameRate(0);
    EXPECT_EQ(s->m_imageIndex, 0.5f);  // 4.5 wraps into four frames
    EXPECT_EQ(b->m_imageIndex, 1.5f);
}

// A layer is walked each step only while it holds an element that the step
// advances: a sprite among instances, one left after another sprite went,
// and one moved between layers are each advanced every step.
TEST_F(LayerBuiltins, SpriteElementsAdvanceWhereverTheyAreAndWhateverLeft) {
    // Creates a sprite at frame 0 that advances 1.5 frames a step. The element pointer is returned
    // along with the id because the tests below read the frame directly. It stays valid when the
    // element moves to another layer, but not once the element is removed.
    auto sprite = [&](const char* layer) {
        const double id = Number("layer_sprite_create", {Text(layer), Num(0), Num(0), Num(m_sprite)});
        auto* e = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Run_Room, int(id)));
        e->m_speedType = 1;
        e->m_imageIndex = 0;
        return std::make_pair(id, e);
    };
    ASSERT_EQ(LayerNamed("la_10")->m_elementCount, 2) << "a layer of instances";
    const auto [id, s] = sprite("la_10");
    const auto [otherId, other] = sprite("la_10");
    Run_Room->UpdateLayers();
    EXPECT_EQ(s->m_imageIndex, 1.5f);
    EXPECT_EQ(other->m_imageIndex, 1.5f);
    Number("layer_sprite_destroy", {Num(otherId)});
    // Marked, the other sprite waits for the step's active-list update, and
    // is not advanced meanwhile.
    Run_Room->UpdateLayers();
    EXPECT_EQ(other->m_imageIndex, 1.5f);
    EXPECT_EQ(s->m_imageIndex, 3.0f);
    CLayerManager::ProcessLayerElementDeletedList();
    ASSERT_EQ(CLayerManager::GetElementFromID(Run_Room, int(otherId)), nullptr);
    Run_Room->UpdateLayers();
    // 3 plus 1.5 is 4.5, which wraps to 0.5. Removing the other sprite must lower the layer's
    // count by one and not clear it, or this sprite would stop here at 3.
    EXPECT_EQ(s->m_imageIndex, 0.5f) << "the other sprite's going leaves this one stepped";
    Call("layer_element_move", {Num(id), Text("la_9")});
    ASSERT_EQ(s->m_layer, LayerNamed("la_9"));
    Run_Room->UpdateLayers();
    EXPECT_EQ(s->m_imageIndex, 2.0f) << "stepped on the layer it moved to";
    Call("layer_element_move", {Num(id), Text("la_10")});
    Run_Room->UpdateLayers();
    EXPECT_EQ(s->m_imageIndex, 3.5f) << "and back";
    // The count says whether a layer needs walking at all. Adding, removing and moving have to
    // keep it exact: too low, and sprites freeze; too high, and layers of instances are walked for
    // nothing.
    EXPECT_EQ(LayerNamed("la_9")->m_steppedElementCount, 0);
    EXPECT_EQ(LayerNamed("la_10")->m_steppedElementCount, 1);
}

// When a sprite has a sequence, the frame index and the sequence position are two views of the
// same state. Setting the index must place the head, and moving the head must update the index.
TEST_F(LayerBuiltins, ASpriteWithASpriteFramesTrackMovesItsHeadByKeyFrames) {
    // A sequence of four key frames, two frames long each.
    auto* s = new CSprite();
    s->m_numFrames = 4;
    s->m_playbackSpeed = 1;
    s->m_playbackSpeedType = 1;
    s->m_pSequence = new CSequence();
    s->m_pSequence->m_length = 8;
    const int sprite = Sprite_Add(s, "spr_sequenced");
    const LayerRuntimeHooks installed = GetLayerRuntimeHooks();
    LayerRuntimeHooks hooks;
    hooks.spriteFrameKeyCount = [](const CSprite*) { return 4; };
    hooks.spriteFrameKey = [](const CSprite*, int k, float* frame, float* length) {
        *frame = float(k) * 2;
        *length = 2;
        return true;
    };
    hooks.spriteFrameAtHead = [](const CSprite*, float head, int* frame) {
        *frame = int(head / 2);
        return true;
    };
    SetLayerRuntimeHooks(hooks);
    const double e = Number("layer_sprite_create", {Text("la_9"), Num(0), Num(0), Num(sprite)});
    auto* el = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Run_Room, int(e)));
    // 5.5 wraps to 1.5 over four keys. The whole part picks key 1, which starts at 2, and the half
    // adds half of its length of 2, which puts the head at 3.
    Number("layer_sprite_index", {Num(e), Num(5.5)});
    EXPECT_EQ(el->m_imageIndex, 1.5f);   // wrapped into the four key frames
    EXPECT_EQ(el->m_sequencePos, 3.0f);  // key 1 at frame 2, half its length on
    g_GameTimer.SetFrameRate(60);
    Run_Room->UpdateLayers();
    Run_Room->UpdateLayers();
    g_GameTimer.SetFrameRate(0);
    // The sprite plays one sequence frame a step, so two steps take the head from 3 to 5. The
    // index is then the whole key number 2; the fraction it had after being set is not kept.
    EXPECT_EQ(el->m_sequencePos, 5.0f);
    EXPECT_EQ(el->m_imageIndex, 2.0f);  // the key frame at the head
    SetLayerRuntimeHooks(installed);
}

}  // namespace

// The mask is a 32-bit word that a script sees as an unsigned number. Both built-ins look for an
// element that is a tilemap and is not marked for removal.
TEST_F(LayerBuiltins, TheTilemapMaskNeedsATilemapThatIsNotBeingRemoved) {
    auto* t = CLayerManager::GetNewTilemapElement();
    t->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(Run_Room, LayerNamed("la_9"), t, false);
    // A new tilemap starts with the top bit of its mask off. Setting -1 below turns on all 32
    // bits, which read back as 4294967295.
    EXPECT_EQ(Number("tilemap_get_mask", {Num(t->m_id)}), double(0x7FFFFFFF));
    EXPECT_EQ(Number("tilemap_set_mask", {Num(t->m_id), Num(-1)}), -1);
    EXPECT_EQ(t->m_tiledataMask, 0xFFFFFFFFu);
    EXPECT_EQ(Number("tilemap_get_mask", {Num(t->m_id)}), 4294967295.0);
    // A sprite element is no tilemap; a tilemap being removed is gone.
    auto* s = CLayerManager::GetNewSpriteElement();
    s->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(Run_Room, LayerNamed("la_9"), s, false);
    builtincall::Console().clear();
    // The setter also answers -1 when it succeeds, as above, so the result cannot tell a failure.
    // The console text checked at the end does, which is why the console is cleared first.
    EXPECT_EQ(Number("tilemap_set_mask", {Num(s->m_id), Num(5)}), -1);
    CLayerManager::MarkElementForRemoval(t);
    EXPECT_EQ(Number("tilemap_get_mask", {Num(t->m_id)}), -1);
    EXPECT_NE(builtincall::Console().find("tilemap_set_mask() - couldn't find specified tilemap\n"), std::string::npos);
    EXPECT_NE(builtincall::Console().find("tilemap_get_mask() - couldn't find specified tilemap\n"), std::string::npos);
}

// Uses an empty room of its own, so that the expected list holds just the layers added here. They
// are added out of depth order to show that the answer is sorted.
TEST_F(LayerBuiltins, LayerGetAllListsUILayersFirstAndLeavesOutDynamicOnes) {
    CRoom* saved = Run_Room;
    Run_Room = new CRoom();
    const int d100 = CLayerManager::AddLayer(Run_Room, 100, false, "a")->m_id;
    const int dm50 = CLayerManager::AddLayer(Run_Room, -50, false, "b")->m_id;
    const int d0 = CLayerManager::AddLayer(Run_Room, 0, false, "c")->m_id;
    const int ui = CLayerManager::AddLayer(Run_Room, 10, "hud", LAYER_SPACE_GUI)->m_id;
    CLayerManager::AddDynamicLayer(Run_Room, 5);
    RValue all = Call("layer_get_all", {});
    ASSERT_EQ(KIND_OF(&all), uint32_t(KIND_ARRAY));
    std::vector<int> ids;
    for (int i = 0; i < all.pRefArray->m_length; ++i) {
        EXPECT_EQ(TagOf(all.pRefArray->m_items[i]), kLayerTag);
        ids.push_back(IndexOf(all.pRefArray->m_items[i]));
    }
    FREE_RValue(&all);
    // The GUI layer comes first although its depth of 10 lies between the others. The room layers
    // follow by rising depth, -50, 0 and 100, and the dynamic layer at 5 is missing.
    EXPECT_EQ(ids, (std::vector<int>{ui, dm50, d0, d100}));
    EXPECT_EQ(Number("layer_get_type", {Num(ui)}), LAYER_SPACE_GUI);
    EXPECT_EQ(Number("layer_get_type", {Num(d0)}), LAYER_SPACE_ROOM);
    EXPECT_EQ(ErrorOf("layer_depth", {Num(ui), Num(10)}), "Can't set depth on a UI layer");
    EXPECT_EQ(ErrorOf("layer_get_all", {Num(1)}), "layer_get_all() - doesn't take any arguments");
    // The test's own room is deleted before the pointer goes back to the fixture's room, so that
    // room is not left behind and is what later code finds.
    delete Run_Room;
    Run_Room = saved;
}

// Queries by element id still answer for an element marked for removal, unlike the tilemap
// built-ins. The list of a layer's elements, on the other hand, leaves out an instance flagged as
// removed.
TEST_F(LayerBuiltins, ElementQueriesSeeRemovedElementsUntilThePhaseEnds) {
    CLayer* la10 = LayerNamed("la_10");
    const double sprite = Number("layer_sprite_create", {Text("la_10"), Num(0), Num(0), Num(m_sprite)});
    CInstance::Find(100002)->m_InstFlags |= INSTANCE_REMOVED;
    RValue all = Call("layer_get_all_elements", {Text("la_10")});
    ASSERT_EQ(KIND_OF(&all), uint32_t(KIND_ARRAY));
    // la_10 holds two instances and the new sprite. One instance bears the removed flag, so two of
    // the three are listed. The flag is taken off again below so that the instance is ordinary for
    // the rest of the test.
    EXPECT_EQ(all.pRefArray->m_length, 2);
    FREE_RValue(&all);
    CInstance::Find(100002)->m_InstFlags &= ~INSTANCE_REMOVED;

    auto* t = CLayerManager::GetNewTilemapElement();
    t->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(Run_Room, la10, t, false);
    CLayerManager::MarkElementForRemoval(t);
    // While an element waits for removal its type is raised by 0x10000, and the query returns it
    // that way. A script or a check that compares it with LAYER_ELEMENT_TILEMAP will not match it
    // any more.
    EXPECT_EQ(Number("layer_get_element_type", {Num(t->m_id)}), LAYER_ELEMENT_TILEMAP + 0x10000);
    EXPECT_EQ(Number("layer_get_element_layer", {Num(t->m_id)}), la10->m_id);
    EXPECT_EQ(Number("layer_get_element_type", {Num(sprite)}), LAYER_ELEMENT_SPRITE);
    // A tilemap is no instance element.
    RValue r = Call("layer_instance_get_instance", {Num(t->m_id)});
    EXPECT_EQ(TagOf(r), 0x4000001u);
    // An element of the wrong kind gives an instance reference with index -4 and no error, so the
    // caller still gets a value of the expected kind.
    EXPECT_EQ(IndexOf(r), -4);
    builtincall::Console().clear();
    EXPECT_EQ(Number("layer_get_element_type", {Num(99999)}), -1);
    EXPECT_NE(builtincall::Console().find("layer_get_element_type() - can't find specified element\n"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("layer_get_element_layer", {}), "layer_get_element_layer() - takes a single parameter");
}

// Moving an instance's element between layers must also update the instance: its layer id and the
// flags that tell UI instances from room ones. Flags left from the old layer would have it handled
// in the wrong space.
TEST_F(LayerBuiltins, MovingAnInstanceElementToAGuiLayerMarksTheInstance) {
    CInstance* inst = CInstance::Find(100001);
    CLayer* gui = CLayerManager::AddLayer(Run_Room, 10, "hud", LAYER_SPACE_GUI);
    CLayerElementBase* e = nullptr;
    // An instance has no direct way to its element here, so the layer's list is searched for it.
    // The type test comes before the cast, since the list also holds elements of other kinds that
    // have no instance.
    for (CLayerElementBase* x = LayerNamed("la_10")->m_pFirstElement; x; x = x->m_pNext)
        if (x->m_type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(x)->m_pInstance == inst) e = x;
    ASSERT_NE(e, nullptr);
    RValue r = Call("layer_instance_get_instance", {Num(e->m_id)});
    EXPECT_EQ(IndexOf(r), 100001);
    Number("layer_element_move", {Num(e->m_id), Num(gui->m_id)});
    EXPECT_EQ(e->m_layer, gui);
    EXPECT_EQ(inst->i_layerid, gui->m_id);
    // A GUI layer sets both UI flags, the view one as well as the GUI one, so testing the view
    // flag alone does not tell the two spaces apart. Back on a room layer both must be cleared, as
    // checked below.
    EXPECT_EQ(inst->m_InstFlags & (INSTANCE_UI_VIEW | INSTANCE_UI_GUI | INSTANCE_ON_LAYER),
              uint32_t(INSTANCE_UI_VIEW | INSTANCE_UI_GUI | INSTANCE_ON_LAYER));
    Number("layer_element_move", {Num(e->m_id), Text("la_9")});
    EXPECT_EQ(inst->m_InstFlags & (INSTANCE_UI_VIEW | INSTANCE_UI_GUI), 0u);
    EXPECT_EQ(e->m_layer, LayerNamed("la_9"));
    builtincall::Console().clear();
    Number("layer_element_move", {Num(e->m_id), Text("nowhere")});
    EXPECT_NE(builtincall::Console().find("layer_element_move() - can't find target layer\n"), std::string::npos);
}

// The new depth reaches the instances during the call, while their place in the drawing order is
// settled later.
TEST_F(LayerBuiltins, LayerDepthMovesItsInstancesAtOnce) {
    Number("layer_depth", {Text("la_10"), Num(300)});
    EXPECT_EQ(LayerNamed("la_10")->m_depth, 300);
    EXPECT_EQ(CInstance::Find(100001)->i_depth, 300.0f);
    EXPECT_EQ(CInstance::Find(100002)->i_depth, 300.0f);
    // Both instances are on the list of changed depths, one entry each. ChangeInstanceDepths works
    // the list off and leaves it empty.
    ASSERT_EQ(g_InstanceChangeDepthCount, 2);
    // Named by its own name whatever the case of the argument.
    EXPECT_EQ(assetcall::TextOf("layer_get_name", {Text("LA_10")}), "la_10");
    // A dynamic layer has no name of its own, and the answer is an empty text.
    EXPECT_EQ(assetcall::TextOf("layer_get_name", {Num(CLayerManager::AddDynamicLayer(Run_Room, 9)->m_id)}), "");
    CLayerManager::ChangeInstanceDepths();
    EXPECT_EQ(g_InstanceChangeDepthCount, 0);
}

// The depth is cut toward zero and held between -16000 and 16000: -3.9 gives -3, not -4, and
// 99999.7 gives 16000. The stored value is read back through the getter.
TEST_F(LayerBuiltins, TheForcedDrawDepthIsClampedToAWholeNumber) {
    struct Case {
        double depth, stored;
    };
    for (const Case c : {Case{99999.7, 16000}, Case{-3.9, -3}, Case{-99999, -16000}}) {
        Call("layer_force_draw_depth", {Bool(true), Num(c.depth)});
        EXPECT_EQ(Number("layer_get_forced_depth", {}), c.stored);
    }
    EXPECT_EQ(Number("layer_is_draw_depth_forced", {}), 1);
    Call("layer_force_draw_depth", {Bool(false), Num(0)});
    EXPECT_EQ(Number("layer_is_draw_depth_forced", {}), 0);
    EXPECT_EQ(ErrorOf("layer_force_draw_depth", {Num(1)}), "layer_force_draw_depth() - takes two parameters");
}

// A tileset of 4 tiles of 16 x 16 for the tilemap built-ins.
class TilemapBuiltins : public LayerBuiltins {
protected:
    // The layer fixture has to run first, because the tileset is loaded beside its game data and
    // la_9 must exist. The load skips the first 8 bytes, the chunk's heading. The sizes are then
    // set by hand: tile indices 0 to 3 are valid and a cell is 16 by 16. la_9 is shifted by 8 so
    // that a pixel lookup that forgets the layer's offset fails.
    void SetUp() override {
        LayerBuiltins::SetUp();
        m_chunk = OneTilesetChunk();
        Tileset_Init();
        Tileset_Load(m_chunk.data() + 8, uint32_t(m_chunk.size() - 8), m_chunk.data());
        CTileset* ts = Tileset_Data(0);
        ts->tile_width = ts->tile_height = 16;
        ts->tile_count = 4;
        m_savedMask = CLayerManager::m_TiledataMask;
        LayerNamed("la_9")->m_xoffset = 8;
    }
    // The global mask is put back because tests change it, and it decides which tile indices are
    // accepted. The tileset goes before the base fixture, in reverse order of the set-up.
    void TearDown() override {
        CLayerManager::m_TiledataMask = m_savedMask;
        FINALIZE_Tileset();
        LayerBuiltins::TearDown();
    }
    // Makes a tilemap on la_9 with tileset 0 and y 0, its size counted in cells. It returns the
    // element id out of the tagged reference, and the tilemap built-ins take that as a plain
    // number.
    int Create(double width, double height, double x = 0) {
        RValue r = Call("layer_tilemap_create", {Text("la_9"), Num(x), Num(0), Num(0), Num(width), Num(height)});
        EXPECT_EQ(TagOf(r), 0x100000Cu);
        return IndexOf(r);
    }
    std::vector<uint8_t> m_chunk;
    uint32_t m_savedMask = 0;
};

// A cell is a 32-bit word: the tile index in the low bits and flags above it. The range check
// looks at the masked index, while the cell stores the whole word.
TEST_F(TilemapBuiltins, CellsAreWrittenAndReadWithTheirWholeWord) {
    const int t = Create(3, 2);
    EXPECT_TRUE(Number("tilemap_set", {Num(t), Num(2), Num(1), Num(1)}));
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(1), Num(1)}), 2);
    // tilemap_get at (width, 0) is outside, not the next row's first cell.
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(3), Num(0)}), -1);
    // A negative column is refused as well. Taken into the cell arithmetic unchecked, it would
    // point before the first cell.
    EXPECT_FALSE(Number("tilemap_set", {Num(t), Num(1), Num(-1), Num(0)}));
    // A word with bit 31 set, as tile_set_empty gives it, keeps its 32 bits.
    const double negative = Number("tile_set_empty", {Num(double(0x80000003u))});
    EXPECT_LT(negative, 0);
    EXPECT_TRUE(Number("tilemap_set", {Num(t), Num(negative), Num(0), Num(0)}));
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(0), Num(0)}), double(0x80000000u));
    // Index 4 is past the tileset unless the global mask clears the low bits.
    builtincall::Console().clear();
    EXPECT_FALSE(Number("tilemap_set", {Num(t), Num(4), Num(0), Num(0)}));
    EXPECT_NE(builtincall::Console().find("tilemap_set() - tile index outside tile set size\n"), std::string::npos);
    // This mask drops the low four bits, so 5 counts as index 0 in the range check and passes,
    // although the tileset has just four tiles.
    CLayerManager::m_TiledataMask = 0x7FFFF0u;
    EXPECT_TRUE(Number("tilemap_set", {Num(t), Num(5), Num(0), Num(0)}));
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(0), Num(0)}), 5);  // stored unmasked
    Call("tilemap_clear", {Num(t), Num(7)});
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(2), Num(1)}), 7);
    EXPECT_EQ(ErrorOf("tilemap_set", {Num(t)}), "tilemap_set() - wrong number of arguments\n");
}

// Covers the limits of a map's size: no cells at all, a shrink below one column, a negative size
// and a size too large for memory.
TEST_F(TilemapBuiltins, AMapWithoutCellsAndResizing) {
    const int t = Create(0, 4);
    builtincall::Console().clear();
    // On a map without cells, writing warns and returns false while reading raises an error. The
    // difference is intended to be kept.
    EXPECT_FALSE(Number("tilemap_set", {Num(t), Num(1), Num(0), Num(0)}));
    EXPECT_NE(builtincall::Console().find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("tilemap_get", {Num(t), Num(0), Num(0)}), "tilemap_get() - tilemap element corrupted");
    Call("tilemap_set_width", {Num(t), Num(3)});
    EXPECT_EQ(Number("tilemap_get_width", {Num(t)}), 3);
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(2), Num(3)}), 0);
    // Shrinking to below 1 keeps column 0; growing again brings empty cells.
    Number("tilemap_set", {Num(t), Num(1), Num(0), Num(2)});
    Number("tilemap_set", {Num(t), Num(2), Num(1), Num(2)});
    Call("tilemap_set_width", {Num(t), Num(-5)});
    EXPECT_EQ(Number("tilemap_get_width", {Num(t)}), 1);
    Call("tilemap_set_width", {Num(t), Num(2)});
    // Cells are stored row by row, so a change of width moves them: the cell at column 0, row 2 is
    // number 6 at width 3 and number 2 at width 1. A resize that copied the array straight through
    // would lose this value.
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(0), Num(2)}), 1);
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(1), Num(2)}), 0);
    Call("tilemap_set_height", {Num(t), Num(1)});
    EXPECT_EQ(Number("tilemap_get_height", {Num(t)}), 1);
    // A negative size makes a map without cells; one too large is refused.
    const int neg = Create(-3, 5);
    EXPECT_EQ(Number("tilemap_get_width", {Num(neg)}), 0);
    // Its byte count is past what a signed 64-bit number holds, and is told exactly.
    EXPECT_NE(ErrorOf("layer_tilemap_create", {Text("la_9"), Num(0), Num(0), Num(0), Num(2000000000), Num(2000000000)})
                  .find("Memory allocation failed: tilemap of 4000000000000000000 cells (16000000000000000000 bytes)"),
              std::string::npos);
}

// A room position becomes a cell by taking off the tilemap's origin, which includes the layer's
// offset, and dividing by the tile size. The map covers x from 10 up to but not including 74, and
// y from 0 up to 32.
TEST_F(TilemapBuiltins, RoomPositionsFindCells) {
    const int t = Create(4, 2, 2);  // origin 2 + the layer's offset 8 = 10
    EXPECT_TRUE(Number("tilemap_set_at_pixel", {Num(t), Num(3), Num(10), Num(0)}));
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(0), Num(0)}), 3);
    EXPECT_FALSE(Number("tilemap_set_at_pixel", {Num(t), Num(3), Num(10 + 64), Num(0)}));  // just outside
    // This lies 0.1 to the left of the map. Cutting -0.1 / 16 toward zero would give column 0 and
    // write a cell, so the position has to be rounded down or checked before the division.
    EXPECT_FALSE(Number("tilemap_set_at_pixel", {Num(t), Num(3), Num(9.9), Num(0)}));
    EXPECT_TRUE(Number("tilemap_set_at_pixel", {Num(t), Num(2), Num(10 + 63.9), Num(31.9)}));
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(3), Num(1)}), 2);
    // 73 is 63 into the map, which is column 3, and 20 is row 1: the cell just written. With y at
    // 42 the row would be 2, past the map's two rows, so the next lookup gives -1.
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Num(t), Num(73), Num(20)}), 2);
    EXPECT_EQ(Number("tilemap_get_at_pixel", {Num(t), Num(73), Num(42)}), -1);
    EXPECT_EQ(Number("tilemap_get_cell_x_at_pixel", {Num(t), Num(42), Num(20)}), 2);
    EXPECT_EQ(Number("tilemap_get_cell_y_at_pixel", {Num(t), Num(42), Num(20)}), 1);
    // The tileset index is stored without being checked; 9 has no tileset behind it. The error
    // comes when a built-in needs the tile size.
    Call("tilemap_tileset", {Num(t), Num(9)});
    EXPECT_EQ(ErrorOf("tilemap_get_at_pixel", {Num(t), Num(0), Num(0)}),
              "tilemap_get_at_pixel() - could not find tileset for this map");
    EXPECT_EQ(ErrorOf("tilemap_get_tile_width", {Num(t)}),
              "tilemap_get_tile_width() - could not find tileset for this map");
}

// Lookup by layer has two stages: a tilemap named like the layer, and failing that one found by
// its position in the list. Tilemaps marked for removal count in neither.
TEST_F(TilemapBuiltins, TheLayersTilemapIsFoundAndADestroyedOneIsGoneAtOnce) {
    const int first = Create(1, 1);
    const int second = Create(1, 1);
    RValue id = Call("layer_tilemap_get_id", {Text("la_9")});
    // The last tilemap of the list (the newest goes first among non-instances).
    const int found = IndexOf(id);
    EXPECT_TRUE(found == first || found == second);
    EXPECT_EQ(Number("layer_tilemap_exists", {Text("la_9"), Num(first)}), 1);
    Call("layer_tilemap_destroy", {Num(found)});
    builtincall::Console().clear();
    // No removal pass has run here. Marking is enough to make the tilemap unreachable for the
    // built-ins.
    EXPECT_EQ(Number("tilemap_get", {Num(found), Num(0), Num(0)}), -1);
    EXPECT_NE(builtincall::Console().find("tilemap_get() - couldn't find specified tilemap\n"), std::string::npos);
    RValue next = Call("layer_tilemap_get_id", {Text("la_9")});
    EXPECT_NE(IndexOf(next), found);
    // A named tilemap of the layer's name wins.
    CLayerTilemapElement* named = CLayerManager::GetNewTilemapElement();
    named->m_id = CLayerManager::m_CurrentElementID++;
    // The name differs from "la_9" in case to show that the comparison ignores it. It points at a
    // literal, which must not be freed, so the pointer is taken out again at the end, before the
    // element is torn down.
    named->m_pName = const_cast<char*>("LA_9");
    CLayerManager::AddElementToLayer(Run_Room, LayerNamed("la_9"), named, false);
    RValue byName = Call("layer_tilemap_get_id", {Text("la_9")});
    EXPECT_EQ(IndexOf(byName), named->m_id);
    named->m_pName = nullptr;
}

// Tile elements have presets that getters return for a missing or marked tile, so a getter's
// result does not prove that the tile exists.
TEST_F(LayerBuiltins, LegacyTilesAreMadeChangedAndGoneAtOnceWhenDestroyed) {
    const double t =
        Number("layer_tile_create", {Text("la_9"), Num(5), Num(6), Num(m_sprite), Num(1), Num(2), Num(3), Num(4)});
    ASSERT_GE(t, 0);
    EXPECT_EQ(Number("layer_tile_get_blend", {Num(t)}), 4294967295.0);
    EXPECT_EQ(Number("layer_tile_get_x", {Num(t)}), 5);
    EXPECT_EQ(Number("layer_tile_get_visible", {Num(t)}), 1);
    Call("layer_tile_visible", {Num(t), Num(0)});
    EXPECT_EQ(Number("layer_tile_get_visible", {Num(t)}), 0);
    // Any number other than zero shows the tile; 0.0001 must not be rounded down to false on its
    // way to the flag.
    Call("layer_tile_visible", {Num(t), Num(0.0001)});
    EXPECT_EQ(Number("layer_tile_get_visible", {Num(t)}), 1);
    Call("layer_tile_region", {Num(t), Num(7), Num(8), Num(9), Num(10)});
    RValue region = Call("layer_tile_get_region", {Num(t)});
    ASSERT_EQ(KIND_OF(&region), uint32_t(KIND_ARRAY));
    // The region comes back as an array in the order in which it was given, so the first and last
    // items are enough to show that none were swapped or dropped at the ends.
    EXPECT_EQ(region.pRefArray->m_items[0].val, 7);
    EXPECT_EQ(region.pRefArray->m_items[3].val, 10);
    FREE_RValue(&region);
    // A missing tile: the presets.
    EXPECT_EQ(Number("layer_tile_get_xscale", {Num(99999)}), 1);
    EXPECT_EQ(Number("layer_tile_get_sprite", {Num(99999)}), -1);
    // One argument: any element; a layer and an id: only a tile.
    const double sprite = Number("layer_sprite_create", {Text("la_9"), Num(0), Num(0), Num(m_sprite)});
    EXPECT_EQ(Number("layer_tile_exists", {Num(sprite)}), 1);
    EXPECT_EQ(Number("layer_tile_exists", {Text("la_9"), Num(sprite)}), 0);
    EXPECT_EQ(Number("layer_tile_exists", {Text("la_9"), Num(t)}), 1);
    Call("layer_tile_destroy", {Num(t)});
    // The tile is marked, so its x is the preset 0 and no longer 5. The one-argument form of
    // layer_tile_exists looks for the element alone and still finds it until the removal pass.
    EXPECT_EQ(Number("layer_tile_get_x", {Num(t)}), 0);
    EXPECT_EQ(Number("layer_tile_exists", {Num(t)}), 1);
    CLayerManager::ProcessLayerElementDeletedList();
    EXPECT_EQ(Number("layer_tile_exists", {Num(t)}), 0);

    EXPECT_EQ(ErrorOf("layer_tile_x", {Num(t)}), "\"layer_tile_x\"() - wrong number of arguments");
    EXPECT_EQ(ErrorOf("layer_tile_region", {Num(t)}), "layer_tile_region() - wrong number of arguments");
    EXPECT_EQ(ErrorOf("layer_tile_exists", {}), "layer_tile_exists() - takes one or two parameters");
    builtincall::Console().clear();
    Number("layer_tile_create", {Text("nowhere"), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_NE(builtincall::Console().find("layer_tile_create() - could not find specified layer in current room\n"),
              std::string::npos);
}

// A tilemap loaded from the game data may point at coded cells there. The first access has to
// expand them into an array of the element's own, since the coded bytes can neither be indexed by
// cell nor be written.
TEST_F(TilemapBuiltins, CodedCellsStillInTheGameDataAreExpandedBeforeUse) {
    const int t = Create(3, 2);
    auto* e = static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(Run_Room, t));
    // Create gave the map its own array. It is released before the pointer is replaced, as nothing
    // else would refer to it afterwards.
    delete[] e->m_pTiles;
    // 3 x cell 1, then 3 and 0x80000001 as they are, then a run cut off
    // before its cell: the last cell stays empty and nothing past the
    // stream is read.
    std::vector<uint8_t> data = {0x82, 1, 0, 0, 0, 0x02, 3, 0, 0, 0, 1, 0, 0, 0x80, 0x85};
    uint8_t* savedBase = g_pWADBaseAddress;
    uint8_t* savedEnd = g_pWADEndAddress;
    // The data bounds are moved around the small buffer because the address decides whether the
    // cells count as coded. Outside these bounds the bytes would be read as finished cells.
    g_pWADBaseAddress = data.data();
    g_pWADEndAddress = data.data() + data.size();
    e->m_pTiles = reinterpret_cast<uint32_t*>(data.data());
    const double last = Number("tilemap_get", {Num(t), Num(1), Num(1)});
    // Tested before the bounds are put back. With the old bounds the small buffer would lie
    // outside the game data, and the answer would be true even if nothing had been expanded.
    const bool expanded = !MemoryInWad(e->m_pTiles);
    g_pWADBaseAddress = savedBase;
    g_pWADEndAddress = savedEnd;
    EXPECT_TRUE(expanded);
    // Row by row the six cells are 1, 1, 1, 3, 0x80000001 and 0. Column 1 of row 1 is the fifth,
    // at width 3, and reads as an unsigned number.
    EXPECT_EQ(last, 2147483649.0);
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(2), Num(0)}), 1);
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(0), Num(1)}), 3);
    EXPECT_EQ(Number("tilemap_get", {Num(t), Num(2), Num(1)}), 0);
}

// A tilemap starts out with the tileset's sprite as its collision mask. A replacement must have
// the same width and height, and a refused one leaves the former mask in place.
TEST_F(TilemapBuiltins, TheColmaskSpriteMustMatchTheTilesetsSprite) {
    auto* own = new CSprite();
    // The second sprite matches the first in width and differs in height, so a check of the width
    // alone would let it through.
    own->m_width = own->m_height = 64;
    auto* other = new CSprite();
    other->m_width = 64;
    other->m_height = 32;
    auto* same = new CSprite();
    same->m_width = same->m_height = 64;
    const int ownIndex = Sprite_Add(own, "spr_tiles");
    const int otherIndex = Sprite_Add(other, "spr_other");
    const int sameIndex = Sprite_Add(same, "spr_same");
    Tileset_Data(0)->sprite_index = ownIndex;
    const int t = Create(2, 2);
    RValue fresh = Call("layer_tilemap_get_colmask", {Num(t)});
    EXPECT_EQ(TagOf(fresh), kSpriteTag);
    EXPECT_EQ(IndexOf(fresh), ownIndex);
    EXPECT_EQ(ErrorOf("layer_tilemap_set_colmask", {Num(t), Num(otherIndex)}),
              "layer_tilemap_set_colmask size mismatch, expecting 64 by 64 and received 64 by 32\n");
    EXPECT_EQ(IndexOf(Call("layer_tilemap_get_colmask", {Num(t)})), ownIndex);
    EXPECT_EQ(Number("layer_tilemap_set_colmask", {Num(t), Num(sameIndex)}), 0);
    EXPECT_EQ(IndexOf(Call("layer_tilemap_get_colmask", {Num(t)})), sameIndex);
    EXPECT_NE(ErrorOf("layer_tilemap_set_colmask", {Num(t), Num(9999)}).find("invalid reference"), std::string::npos);
}
