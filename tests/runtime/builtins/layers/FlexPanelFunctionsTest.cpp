// The flexpanel built-ins called by name: nodes made, joined, named, laid
// out and read back, trees inserted into a live UI layer, and every style
// property read and written in the layout engine's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/layers/FlexPanelFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Room.h"
#include "tests/support/UILayerFile.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"

namespace {
namespace FlexPanelFunctionsTestLocal {

using assetcall::Call;
using assetcall::ErrorOf;
using assetcall::IndexOf;
using assetcall::Number;
using assetcall::TagOf;
using builtincall::Bool;

using madevalues::Text;

// Wraps a bare index without asking whether a node stands behind it, so tests can also pass
// handles such as 99 or -3 and read the refusal.
RValue Node(int32_t index) { return assetcall::Ref(kFlexpanelRefKind, index); }

// A script measure function answering 10 x 10.
ZVRValue& MeasureTen(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The layout takes its numbers from the members "width" and "height" of this struct; the 10
    // expected later as the parent's laid-out width comes from here.
    ZVObjectBase* s = JS_NewStandardObject();
    s->Add("width", 10.0, 0);
    s->Add("height", 10.0, 0);
    // Whatever the result slot held is released before kind and pointer are overwritten;
    // afterwards nothing would refer to it any more.
    FREE_RValue(&result);
    result.kind = KIND_STRUCT;
    result.pObj = s;
    return result;
}

// Gives each test an empty node table, a collected console and the sub-function option switched
// on. The helpers go through the built-ins by name, so a test that uses them also exercises
// argument reading and error checks, while FLEXPANEL_Get_Node and the YG calls look at the same
// nodes from the engine's side.
class FlexPanelBuiltins : public builtincall::WithFamilies<WorldTest, InitYogaFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        Sprite_Init();
        m_console.emplace();
        // The option is a global that outlives the fixture, so its old value is kept here and
        // written back in TearDown.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
    }
    // The layers are unloaded before the node table is reset, because a live layer holds a root
    // node that sits in that table. The base class goes last, mirroring SetUp, where it goes
    // first.
    void TearDown() override {
        UILayers_Unload();
        FLEXPANEL_Reset();
        g_subFunctionsOption = m_savedSubFunctions;
        m_console.reset();
        Sprite_Init();
        WithFamilies::TearDown();
    }
    // A new node (from a description when one is given); its index.
    int32_t Make(const char* json = nullptr) {
        // Without a description the built-in is called with no arguments at all, which is a
        // different case from passing undefined; the first test covers both.
        RValue r = json ? Call("flexpanel_create_node", {Text(json)}) : Call("flexpanel_create_node", {});
        // This is an EXPECT, so a wrong kind is recorded as a failure but the helper still returns
        // an index and the test runs on.
        EXPECT_EQ(TagOf(r), kFlexpanelRefKind);
        return IndexOf(r);
    }
    // Inserts through the script built-in and not through YGNodeInsertChild, so the index, cycle
    // and measure-function handling and the follow-up for live UI layers take part.
    void Insert(int32_t parent, int32_t child, int32_t at) {
        RValue r = Call("flexpanel_node_insert_child", {Node(parent), Node(child), Num(at)});
        FREE_RValue(&r);
    }
    // A member of a struct result, as a number.
    static double Member(const RValue& s, const char* key) {
        // A value without an object, or an object without the member, ends as NaN. NaN equals
        // nothing, so an EXPECT_EQ on a missing member fails where a default of 0 might pass by
        // chance.
        const RValue* v = s.pObj ? s.pObj->FindValue(key) : nullptr;
        return v ? REAL_RValue(v) : std::nan("");
    }
    // Calls a getter that answers with a struct of "unit" and "value" and picks one of them. The
    // number is copied out before the struct is freed, since the member lives inside it.
    double DimensionValue(const char* getter, std::vector<RValue> args, const char* key) {
        RValue r = Call(getter, std::move(args));
        EXPECT_EQ(KIND_OF(&r), KIND_STRUCT) << getter;
        const double d = Member(r, key);
        FREE_RValue(&r);
        return d;
    }
    // A running room with a GUI UI layer "hud" holding one empty panel.
    kt::uilayer::UILayer* LiveLayer() {
        // The room is made first because creating the UI layers puts their elements into the
        // running room, where the sprite test later looks them up.
        Run_Room = new CRoom();
        gamedata::UILayerRecord hud;
        hud.name = "hud";
        // This panel takes child position 0 under the layer's root, which is why later tests
        // insert at 1 and 2. It has no size, so it adds nothing to the offsets they expect.
        hud.children = {gamedata::uiPanel({})};
        gamedata::UILayerChunk chunk;
        chunk.layers = {hud};
        // The bytes are held by the fixture and not by a local, so they stay alive until after
        // TearDown has unloaded the layers read from them.
        m_uiFile = WriteUILayerFile(chunk);
        EXPECT_TRUE(LoadUILayerFile(m_uiFile));
        UILayers_Create();
        return UILayers_Get(0);
    }
    std::optional<builtincall::CollectedConsole> m_console;
    bool m_savedSubFunctions = false;
    std::vector<uint8_t> m_uiFile;
};

TEST_F(FlexPanelBuiltins, ANewNodeIsAHandleOfItsTableIndex) {
    // Index 0 relies on the node table having been emptied by the previous TearDown; the later
    // indices in this test count on from it.
    EXPECT_EQ(Make(), 0);
    // An undefined description is taken as no description: a node is made and nothing is raised.
    RValue r = Call("flexpanel_create_node", {Undef()});
    EXPECT_EQ(IndexOf(r), 1);
    EXPECT_EQ(YGNodeStyleGetFlexDirection(FLEXPANEL_Get_Node(1)), YGFlexDirection::Column);
    EXPECT_EQ(Make(R"({"width": 40})"), 2);
    EXPECT_EQ(YGNodeStyleGetWidth(FLEXPANEL_Get_Node(2)).value, 40);
    // A description with an unknown key raises its message; the node stays made.
    EXPECT_EQ(ErrorOf("flexpanel_create_node", {Text(R"({"fontSize": 3, "width": 10})")}),
              "unknown flexpanel style key fontSize");
    // The failed call still used up index 3, and the known key was applied although the unknown
    // one stands before it in the text.
    EXPECT_EQ(YGNodeStyleGetWidth(FLEXPANEL_Get_Node(3)).value, 10);
    // The reported maximum is the table's size, not its last index: nodes 0 to 3 exist, counting
    // the one whose description failed, so it says 4.
    EXPECT_EQ(ErrorOf("flexpanel_node_get_num_children", {Node(99)}),
              "flexpanel_node_get_num_children argument 1 invalid reference to (flexpanel) - requested 99 max is 4");
}

TEST_F(FlexPanelBuiltins, ChildrenGoWhereTheIndexSaysAndNeverIntoACycle) {
    // Declarators in one declaration are initialised from left to right, so parent, a, b and c get
    // indices 0, 1, 2 and 3.
    const int32_t parent = Make(), a = Make(), b = Make(), c = Make();
    Insert(parent, a, 0);
    Insert(parent, b, 1);  // the child count appends
    EXPECT_EQ(Number("flexpanel_node_get_num_children", {Node(parent)}), 2);
    // With two children the accepted positions are 0, 1 and 2; -1 and 3 are the nearest values
    // outside on either side.
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Node(parent), Node(c), Num(-1)}),
              "cannot insert child at index -1, only 2 children in this node");
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Node(parent), Node(c), Num(3)}),
              "cannot insert child at index 3, only 2 children in this node");
    // Node c is free and the index is in range, so the only thing left to refuse is that a already
    // has a parent.
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Node(c), Node(a), Num(0)}),
              "cannot insert child that is already added to another flexpanel node");
    // Under its own descendant, or under itself: refused, nothing changes.
    Insert(a, c, 0);
    // The tree is now parent, a, c from top to bottom. Putting parent under c would close a loop
    // through all three, and the second pair is the shortest loop, a node under itself.
    for (auto [under, child] : {std::pair{c, parent}, std::pair{parent, parent}})
        EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Node(under), Node(child), Num(0)}),
                  "cannot insert child that is the parent or one of its ancestors");
    // A refusal must come before any linking: parent is still without a parent and c still without
    // children.
    EXPECT_EQ(YGNodeGetParent(FLEXPANEL_Get_Node(parent)), nullptr);
    EXPECT_EQ(YGNodeGetChildCount(FLEXPANEL_Get_Node(c)), 0u);
    RValue first = Call("flexpanel_node_get_child", {Node(parent), Num(0)});
    EXPECT_EQ(IndexOf(first), a);
    // Reading past the last child is not an error, unlike inserting there; the answer is
    // undefined.
    RValue none = Call("flexpanel_node_get_child", {Node(parent), Num(5)});
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);
    RValue up = Call("flexpanel_node_get_parent", {Node(c)});
    EXPECT_EQ(IndexOf(up), a);
    // Removing needs a direct child.
    EXPECT_EQ(ErrorOf("flexpanel_node_remove_child", {Node(parent), Node(c)}),
              "flexpanel_node_remove_child() called with child which is not a direct child of root");
    // Removal only unlinks: c stays in the table and is still reachable by its index, now without
    // a parent.
    Call("flexpanel_node_remove_child", {Node(a), Node(c)});
    EXPECT_EQ(YGNodeGetParent(FLEXPANEL_Get_Node(c)), nullptr);
    Call("flexpanel_node_remove_all_children", {Node(parent)});
    EXPECT_EQ(Number("flexpanel_node_get_num_children", {Node(parent)}), 0);
}

TEST_F(FlexPanelBuiltins, InsertingUnderAMeasuredNodeRemovesItsCallbackButKeepsTheFunction) {
    const int32_t parent = Make(R"({"name": "box"})"), child = Make(R"({"width": 30, "height": 20})");
    // The value starts as undefined so that ZVSetScriptRef is given an initialised slot to write
    // the function into.
    RValue fn = Undef();
    ZVSetScriptRef(&fn, MeasureTen, nullptr);
    Call("flexpanel_node_set_measure_function", {Node(parent), fn});
    // Undefined for width and height leaves both open, so the node takes the size its content asks
    // for; the last argument, 1, is left to right.
    Call("flexpanel_calculate_layout", {Node(parent), Undef(), Undef(), Num(1)});
    EXPECT_EQ(YGNodeLayoutGetWidth(FLEXPANEL_Get_Node(parent)), 10);
    // Yoga does not accept children on a node that has a measure function, so the built-in has to
    // take the callback off before it links the child.
    Insert(parent, child, 0);
    // The node was named "box" in its description so that the name can be checked inside this
    // message.
    EXPECT_EQ(builtincall::Console(), "flexpanel_node_insert_child :: removing measure function from node box\n");
    Call("flexpanel_calculate_layout", {Node(parent), Undef(), Undef(), Num(1)});
    // With the callback gone the width comes from the child, 30, and no longer from the function's
    // 10.
    EXPECT_EQ(YGNodeLayoutGetWidth(FLEXPANEL_Get_Node(parent)), 30);
    RValue kept = Call("flexpanel_node_get_measure_function", {Node(parent)});
    EXPECT_EQ(KIND_OF(&kept), KIND_STRUCT);
    // The same object is handed back, not an equal one: only the engine's callback was removed,
    // while the stored script function stayed with the node.
    EXPECT_EQ(kept.pObj, fn.pObj);
    // A node with children takes no function; nor does a value that is not callable.
    EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {Node(parent), Undef()}),
              "Unable to set measure function on flexpanel node");
    // The child is a leaf and could take a function, so here it is the text value that causes the
    // refusal.
    EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {Node(child), Text("f")}),
              "Unable to set measure function on flexpanel node");
    // The test's own reference is given up only after the pointer comparison above has used it.
    FREE_RValue(&fn);
}

TEST_F(FlexPanelBuiltins, ChildrenAreFoundByNameOrByNameHash) {
    // Four nodes on three levels: root, its children "a" and an unnamed one, and "deep" below the
    // unnamed one. The searches below depend on this shape.
    const int32_t root = Make(R"({"name": "root", "nodes": [{"name": "a"}, {"nodes": [{"name": "deep"}]}]})");
    // The search starts with the node it is called on, so a root can be found by its own name.
    RValue self = Call("flexpanel_node_get_child", {Node(root), Text("root")});
    EXPECT_EQ(IndexOf(self), root);
    // The match sits two levels down, so the search covers the whole subtree and not just direct
    // children.
    RValue deep = Call("flexpanel_node_get_child", {Node(root), Text("deep")});
    EXPECT_STREQ(FLEXPANEL_Get_Context(FLEXPANEL_Get_Node(IndexOf(deep)))->name, "deep");
    // Hash 0: the first node never named, depth first.
    RValue unnamed = Call("flexpanel_node_get_child_hash", {Node(root), Num(0)});
    EXPECT_EQ(FLEXPANEL_Get_Context(FLEXPANEL_Get_Node(IndexOf(unnamed)))->name, nullptr);
    // Root and "a" are passed over because they have names, which makes child 1 the first hit for
    // hash 0.
    EXPECT_EQ(YGNodeGetChild(FLEXPANEL_Get_Node(root), 1), FLEXPANEL_Get_Node(IndexOf(unnamed)));
    const double hash = FLEXPANEL_Get_Context(FLEXPANEL_Get_Node(IndexOf(deep)))->nameHash;
    RValue byHash = Call("flexpanel_node_get_child_hash", {Node(root), Num(hash)});
    EXPECT_EQ(IndexOf(byHash), IndexOf(deep));
    // Names are compared with their case: "Deep" does not find "deep", and a miss gives undefined
    // without raising.
    RValue missing = Call("flexpanel_node_get_child", {Node(root), Text("Deep")});
    EXPECT_EQ(KIND_OF(&missing), KIND_UNDEFINED);
    Call("flexpanel_node_set_name", {Node(root), Text("top")});
    EXPECT_EQ(assetcall::TextOf("flexpanel_node_get_name", {Node(root)}), "top");
    // A node never named answers undefined and not an empty string, so a script can tell the two
    // apart.
    RValue noName = Call("flexpanel_node_get_name", {Node(IndexOf(unnamed))});
    EXPECT_EQ(KIND_OF(&noName), KIND_UNDEFINED);
}

TEST_F(FlexPanelBuiltins, DataIsMadeOnceAndOnlyAStructReplacesIt) {
    const int32_t n = Make();
    // Nothing was stored on this node, so the first read creates the struct; the second must give
    // the same object, or members a script wrote into it would be lost.
    RValue first = Call("flexpanel_node_get_data", {Node(n)});
    RValue again = Call("flexpanel_node_get_data", {Node(n)});
    ASSERT_EQ(KIND_OF(&first), KIND_STRUCT);
    EXPECT_EQ(first.pObj, again.pObj);
    // A number is ignored silently: ErrorOf gives an empty text and the next read still finds the
    // first struct.
    EXPECT_EQ(ErrorOf("flexpanel_node_set_data", {Node(n), Num(5)}), "");
    RValue still = Call("flexpanel_node_get_data", {Node(n)});
    EXPECT_EQ(still.pObj, first.pObj);
    ZVObjectBase* other = JS_NewStandardObject();
    RValue s{};
    s.kind = KIND_STRUCT;
    s.pObj = other;
    Call("flexpanel_node_set_data", {Node(n), s});
    RValue now = Call("flexpanel_node_get_data", {Node(n)});
    // Comparing pointers shows that the struct passed in is itself held, not a copy of it.
    EXPECT_EQ(now.pObj, other);
}

TEST_F(FlexPanelBuiltins, LayoutWithoutASizeAndPositionsRelativeOrAbsolute) {
    const int32_t root = Make(R"({"flexDirection": "row", "padding": 5,
                                  "nodes": [{"width": 20, "height": 10},
                                            {"width": 30, "height": 40, "margin": 2,
                                             "nodes": [{"width": 4, "height": 4, "marginLeft": 3}]}]})");
    Call("flexpanel_calculate_layout", {Node(root), Undef(), Undef(), Num(1)});
    // In a row the widths add up: padding 5, first child 20, margin 2, second child 30, margin 2
    // and padding 5 make 64. No width was passed, so the root shrinks to this sum.
    EXPECT_EQ(YGNodeLayoutGetWidth(FLEXPANEL_Get_Node(root)), 5 + 20 + 2 + 30 + 2 + 5);
    YGNode* second = YGNodeGetChild(FLEXPANEL_Get_Node(root), 1);
    // Nodes made from a nested description also get table indices, so a node reached by pointer
    // can be turned back into a handle.
    const int32_t inner = FLEXPANEL_Get_Index(YGNodeGetChild(second, 0));
    // Without a second argument the position is relative to the parent, so only the node's own
    // left margin of 3 shows.
    RValue relative = Call("flexpanel_node_layout_get_position", {Node(inner)});
    EXPECT_EQ(Member(relative, "left"), 3);
    EXPECT_EQ(Member(relative, "top"), 0);
    EXPECT_EQ(Member(relative, "width"), 4);
    EXPECT_EQ(Member(relative, "marginLeft"), 3);
    // With false the parent's offset is added. The second child starts at 5 + 20 + 2 = 27 from the
    // left and 5 + 2 = 7 from the top, which gives 30 and 7 for the inner node.
    RValue absolute = Call("flexpanel_node_layout_get_position", {Node(inner), Bool(false)});
    EXPECT_EQ(Member(absolute, "left"), 3 + 5 + 20 + 2);
    EXPECT_EQ(Member(absolute, "top"), 0 + 5 + 2);
    // The right value is shifted by the same 27 as the left one.
    EXPECT_EQ(Member(absolute, "right"), Member(relative, "right") + 5 + 20 + 2);
    EXPECT_EQ(Member(absolute, "direction"), 1);
    // Direction 2 is right to left; 3 in the next call is the first number past the accepted ones
    // and raises.
    Call("flexpanel_calculate_layout", {Node(root), Num(200), Undef(), Num(2)});
    EXPECT_EQ(YGNodeLayoutGetDirection(FLEXPANEL_Get_Node(root)), YGDirection::RTL);
    EXPECT_EQ(ErrorOf("flexpanel_calculate_layout", {Node(root), Undef(), Undef(), Num(3)}),
              "flexpanel_calculate_layout() - invalid direction parameter value");
}

TEST_F(FlexPanelBuiltins, DeletingRoundingAndTheirRefusals) {
    const int32_t n = Make(), child = Make();
    Insert(n, child, 0);
    // Only the named node goes. Its child survives and is used again as a parent at the end of
    // this test.
    Call("flexpanel_delete_node", {Node(n)});
    EXPECT_EQ(FLEXPANEL_Get_Node(n), nullptr);
    EXPECT_NE(FLEXPANEL_Get_Node(child), nullptr);
    EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Node(n)}), "Flexpanel node has already been deleted");
    // A negative index was never handed out, yet it gets the same message as a node that was
    // deleted.
    EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Node(-3)}), "Flexpanel node has already been deleted");
    EXPECT_EQ(ErrorOf("flexpanel_set_rounding_scale", {Num(-1)}),
              "rounding scale factor must be a finite non-negative number");
    // Infinity passes a plain test for negative numbers, so finiteness has to be checked as well.
    EXPECT_EQ(ErrorOf("flexpanel_set_rounding_scale", {Num(INFINITY)}),
              "rounding scale factor must be a finite non-negative number");
    // Zero is the lower bound and is accepted; only values below it are refused.
    Call("flexpanel_set_rounding_scale", {Num(0)});
    EXPECT_EQ(Number("flexpanel_get_rounding_scale", {}), 0);
    Call("flexpanel_set_rounding_scale", {Num(2)});
    EXPECT_EQ(Number("flexpanel_get_rounding_scale", {}), 2);
    // The scale belongs to no single node, so it is put back to 1 before the UI layer below is
    // created.
    Call("flexpanel_set_rounding_scale", {Num(1)});
    // A UI layer's root stays.
    kt::uilayer::UILayer* layer = LiveLayer();
    // The layer's root lives in the same table as script-made nodes, so a script can hold a handle
    // to it; the refusals below keep the layer from losing its root or having it hung under
    // another node.
    const int32_t root = FLEXPANEL_Get_Index(layer->get_flexnode());
    EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Node(root)}), "The root node of a UI layer cannot be deleted");
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Node(child), Node(root), Num(0)}),
              "cannot insert child that is the root node of a UI layer");
}

TEST_F(FlexPanelBuiltins, ATreeInsertedIntoALiveUILayerBecomesItsContentAndIsLaidOut) {
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    // The table index is needed before the description is built, since the JSON names the sprite
    // by number.
    const int index = Sprite_Add(sprite, "spr_icon");
    kt::uilayer::UILayer* layer = LiveLayer();
    const int32_t root = FLEXPANEL_Get_Index(layer->get_flexnode());
    // A 50 by 30 box with margin 4 carrying a centred sprite, plus one child without content.
    // These sizes feed each position expected below.
    const std::string json = R"({"width": 50, "height": 30, "margin": 4, "nodes": [{}], "layerElements": [
        {"type": "Sprite", "spriteIndex": )" +
                             std::to_string(index) + R"(, "flexAnchor": "MiddleCentre"}]})";
    const int32_t added = Make(json.c_str());
    // Up to here the tree had no connection to the layer; this call links it and creates the
    // matching panel and room elements.
    Insert(root, added, 1);
    const auto* panel = FLEXPANEL_Get_UILayer_Container(FLEXPANEL_Get_Node(added));
    ASSERT_NE(panel, nullptr);
    const auto& leaf = *panel->elements()[0];
    // An id of -1 would mean that no room element was made, and the lookup that follows would have
    // nothing to find.
    ASSERT_NE(leaf.get_element_id(), -1);
    auto* e = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Run_Room, leaf.get_element_id()));
    ASSERT_NE(e, nullptr);
    // The room element points back at the UI item it was made for, so either can be reached from
    // the other.
    EXPECT_EQ(e->m_pUIItem, static_cast<const void*>(&leaf));
    // Laid out at once: below the layer's first panel, by its margin; the anchor is the box's centre.
    EXPECT_EQ(e->m_x, 4 + 25);
    // Half of 30 is 15 and the margin adds 4, so y is 19; the first panel has no height and does
    // not push the box down.
    EXPECT_EQ(e->m_y, 4 + 15);
    // Its child without content got an empty panel of its own.
    EXPECT_NE(FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(FLEXPANEL_Get_Node(added), 0)), nullptr);
    // Display none hides the content; flex shows it again.
    Call("flexpanel_node_style_set_display", {Node(added), Num(1)});
    // Hiding switches off the existing room element and does not destroy it, so the pointer e
    // stays usable and display 0 can switch it on again.
    EXPECT_FALSE(e->m_bEnabled);
    Call("flexpanel_node_style_set_display", {Node(added), Num(0)});
    EXPECT_TRUE(e->m_bEnabled);
    // A UI-layer node's position asks its layer for a layout when it has none.
    const int32_t late = Make(R"({"width": 10, "height": 10})");
    // Linked straight through Yoga, past the built-in, so no layout has run for this node when its
    // position is asked for.
    YGNodeInsertChild(layer->get_flexnode(), FLEXPANEL_Get_Node(late), 2);
    RValue at = Call("flexpanel_node_layout_get_position", {Node(late)});
    // The box above takes margin 4, height 30 and margin 4 again, so the late node starts at 38.
    EXPECT_EQ(Member(at, "top"), 38);
    FREE_RValue(&at);
}

TEST_F(FlexPanelBuiltins, MarginsAndPaddingTestTheEdgeFirstThenTheUnit) {
    const int32_t n = Make();
    // Both edge 9 and unit 7 are out of range, and the message names the edge, which shows the
    // order of the two checks.
    EXPECT_EQ(ErrorOf("flexpanel_node_style_set_margin", {Node(n), Num(9), Num(3), Num(7)}),
              "flexpanel_node_style_set_margin() - invalid edge parameter value");
    // Leaving the unit out means points, read back as unit 1.
    Call("flexpanel_node_style_set_margin", {Node(n), Num(1), Num(6)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_margin", {Node(n), Num(1)}, "unit"), 1);
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_margin", {Node(n), Num(1)}, "value"), 6);
    Call("flexpanel_node_style_set_margin", {Node(n), Num(0), Num(10), Num(2)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_margin", {Node(n), Num(0)}, "value"), 10);
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_margin", {Node(n), Num(0)}, "unit"), 2);
    // Unit 3 is auto, which margins allow; 4 is the first unit they refuse. Padding, tested below,
    // already stops at 3.
    Call("flexpanel_node_style_set_margin", {Node(n), Num(2), Num(0), Num(3)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_margin", {Node(n), Num(2)}, "unit"), 3);
    EXPECT_EQ(ErrorOf("flexpanel_node_style_set_margin", {Node(n), Num(2), Num(0), Num(4)}),
              "flexpanel_node_style_set_margin() - invalid unit parameter value");
    EXPECT_EQ(ErrorOf("flexpanel_node_style_set_padding", {Node(n), Num(2), Num(0), Num(3)}),
              "flexpanel_node_style_set_padding() - invalid unit parameter value");
    EXPECT_EQ(ErrorOf("flexpanel_node_style_set_padding", {Node(n), Num(-1), Num(0)}),
              "flexpanel_node_style_set_padding() - invalid edge parameter value");
    // Edge 8 stands for all edges and is the last one accepted.
    Call("flexpanel_node_style_set_padding", {Node(n), Num(8), Num(5), Num(2)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_padding", {Node(n), Num(8)}, "unit"), 2);
}

TEST_F(FlexPanelBuiltins, SizesBoundsAndPositionsFollowTheirUnitRules) {
    const int32_t n = Make();
    YGNode* node = FLEXPANEL_Get_Node(n);
    // For widths, 0 and the unknown unit 7 end up as auto just as 3 does, and nothing is raised.
    for (double unit : {0.0, 3.0, 7.0}) {
        Call("flexpanel_node_style_set_width", {Node(n), Num(50), Num(unit)});
        EXPECT_EQ(DimensionValue("flexpanel_node_style_get_width", {Node(n)}, "unit"), 3) << unit;
    }
    Call("flexpanel_node_style_set_height", {Node(n), Num(25), Num(2)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_height", {Node(n)}, "value"), 25);
    for (RValue unit : {Num(0), Undef()}) {
        // Points are set afresh in each pass, so the reset by unit 0 or by undefined has a real
        // value to clear.
        Call("flexpanel_node_style_set_min_width", {Node(n), Num(30), Num(1)});
        Call("flexpanel_node_style_set_min_width", {Node(n), Num(30), unit});
        EXPECT_EQ(DimensionValue("flexpanel_node_style_get_min_width", {Node(n)}, "unit"), 0);
        EXPECT_TRUE(std::isnan(DimensionValue("flexpanel_node_style_get_min_width", {Node(n)}, "value")));
    }
    // The maximum height reads its value even when no unit follows.
    EXPECT_NE(ErrorOf("flexpanel_node_style_set_max_height", {Node(n), Text("tall"), Undef()}), "");
    // Here the value is not read once the unit is undefined, so a text in its place goes
    // unnoticed; the maximum height differs.
    EXPECT_EQ(ErrorOf("flexpanel_node_style_set_max_width", {Node(n), Text("wide"), Undef()}), "");
    Call("flexpanel_node_style_set_position", {Node(n), Num(0), Num(12), Num(1)});
    // An unknown unit leaves the edge as it was: 12 stays and 99 is dropped.
    Call("flexpanel_node_style_set_position", {Node(n), Num(0), Num(99), Num(5)});
    EXPECT_EQ(YGNodeStyleGetPosition(node, YGEdge::Left).value, 12);
    // An undefined unit clears the edge instead, and the value beside it is never read.
    Call("flexpanel_node_style_set_position", {Node(n), Num(0), Text("ignored"), Undef()});
    EXPECT_EQ(YGNodeStyleGetPosition(node, YGEdge::Left).unit, YGUnit::Undefined);
    Call("flexpanel_node_style_set_flex_basis", {Node(n), Num(40), Num(1)});
    // For the flex basis unit 0 is a call without effect, where a minimum width would be cleared
    // by it.
    Call("flexpanel_node_style_set_flex_basis", {Node(n), Num(90), Num(0)});
    EXPECT_EQ(DimensionValue("flexpanel_node_style_get_flex_basis", {Node(n)}, "value"), 40);
    // Flex and gap that were never set read as NaN, while flex grow falls back to 0.
    EXPECT_TRUE(std::isnan(Number("flexpanel_node_style_get_flex", {Node(n)})));
    EXPECT_TRUE(std::isnan(Number("flexpanel_node_style_get_gap", {Node(n), Num(2)})));
    EXPECT_EQ(Number("flexpanel_node_style_get_flex_grow", {Node(n)}), 0);
}

TEST_F(FlexPanelBuiltins, EnumerationsEdgesAndGuttersOutOfRangeRaise) {
    const int32_t n = Make();
    // One refused call: the built-in, the numbers that follow the node, and the word its message
    // uses for the bad one.
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* what;
    };
    // Most entries sit one past the end of their range, such as align 9 when 8 is accepted below;
    // the negative ones test the lower side.
    const Case cases[] = {
        {"flexpanel_node_style_set_align_items", {9}, "align"},
        {"flexpanel_node_style_set_justify_content", {6}, "justify"},
        {"flexpanel_node_style_set_flex_direction", {-1}, "flex direction"},
        {"flexpanel_node_style_set_flex_wrap", {3}, "wrap"},
        {"flexpanel_node_style_set_display", {2}, "display"},
        {"flexpanel_node_style_set_position_type", {3}, "position type"},
        {"flexpanel_node_style_set_direction", {3}, "direction"},
        {"flexpanel_node_style_set_gap", {3, 1}, "gutter"},
        {"flexpanel_node_style_set_border", {9, 1}, "edge"},
        {"flexpanel_node_style_set_position", {9, 1, 1}, "edge"},
        {"flexpanel_node_style_get_margin", {-2}, "edge"},
        {"flexpanel_node_style_get_gap", {3}, "gutter"},
    };
    for (const Case& c : cases) {
        // The node handle comes first, then the numbers in the order the table lists them.
        std::vector<RValue> args{Node(n)};
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_EQ(ErrorOf(c.name, args), std::string(c.name) + "() - invalid " + c.what + " parameter value");
    }
    // In range, each takes its value.
    Call("flexpanel_node_style_set_align_items", {Node(n), Num(8)});
    EXPECT_EQ(Number("flexpanel_node_style_get_align_items", {Node(n)}), 8);
    Call("flexpanel_node_style_set_border", {Node(n), Num(8), Num(3)});
    EXPECT_EQ(Number("flexpanel_node_style_get_border", {Node(n), Num(8)}), 3);
    EXPECT_TRUE(std::isnan(Number("flexpanel_node_style_get_border", {Node(n), Num(0)})));  // the style, unresolved
    Call("flexpanel_node_style_set_aspect_ratio", {Node(n), Num(1.5)});
    EXPECT_EQ(Number("flexpanel_node_style_get_aspect_ratio", {Node(n)}), 1.5);
}

TEST_F(FlexPanelBuiltins, TheFamilyRegistersSeventyBuiltInsNodesFirst) {
    // Each index starts at -1, a position no registered function has, so a failed lookup cannot
    // pass for a real entry.
    int first = -1, lastNode = -1, firstGetter = -1, firstSetter = -1, last = -1;
    EXPECT_TRUE(Code_Function_Find("flexpanel_create_node", &first));
    EXPECT_TRUE(Code_Function_Find("flexpanel_get_rounding_scale", &lastNode));
    EXPECT_TRUE(Code_Function_Find("flexpanel_node_style_get_align_content", &firstGetter));
    EXPECT_TRUE(Code_Function_Find("flexpanel_node_style_set_align_content", &firstSetter));
    EXPECT_TRUE(Code_Function_Find("flexpanel_node_style_set_height", &last));
    // Positions 0 to 19 relative to the first make 20 node functions; 25 getters and 25 setters
    // follow, so the last one stands at 69 and the family has 70.
    EXPECT_EQ(lastNode - first, 19);
    EXPECT_EQ(firstGetter, lastNode + 1);
    EXPECT_EQ(firstSetter, firstGetter + 25);
    EXPECT_EQ(last - first, 69);
    // A count of -1 means any number of arguments, needed since the description may be left out;
    // the height setter takes exactly node, value and unit.
    EXPECT_EQ(Function_GetArguments(first), -1);
    EXPECT_EQ(Function_GetArguments(last), 3);
}

}  // namespace FlexPanelFunctionsTestLocal
}  // namespace
