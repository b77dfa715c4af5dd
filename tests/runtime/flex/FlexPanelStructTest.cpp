// Flex panels in their struct and JSON form: lengths, names and edges
// applied to nodes, children and UI-layer panels made from it, unknown keys
// reported without stopping, and nodes described back as structs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <json-c/json.h>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/FlexPanelStruct.h"
#include "runtime/flex/KTYoga.h"
#include "tests/runtime/core/values/FullNursery.h"
#include "tests/runtime/flex/UILayerFixture.h"

namespace {

class FlexPanelStruct : public UILayerTest {
protected:
    // The value a JSON text gives (the caller frees it).
    static RValue Parse(const char* json) {
        RValue v{};
        SET_UNDEFINED(&v);
        EXPECT_TRUE(JsonParse(&v, json)) << json;
        return v;
    }
    // Applies a JSON text to the node; the struct form's answer.
    static bool Apply(YGNode* node, const char* json) {
        RValue v = Parse(json);
        const bool ok = FLEXPANEL_Init_From_Struct(node, &v);
        FREE_RValue(&v);
        return ok;
    }
    static std::string HandleError(YGNode* node, const char* text) {
        RValue v{};
        SET_UNDEFINED(&v);
        ZVCreateString(&v, text);
        std::string message;
        try {
            FLEXPANEL_Handle_Struct(node, &v);
        } catch (const ZVKTLException& e) {
            message = e.message();
        }
        FREE_RValue(&v);
        return message;
    }
    // The description of a node as JSON text, its members sorted by name.
    static std::string Describe(YGNode* node) {
        RValue s{};
        SET_UNDEFINED(&s);
        FLEXPANEL_GetStruct(node, &s);
        json_object* tree = EncodeValue(nullptr, &s);
        std::string text = json_object_to_json_string_ext(tree, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOZERO);
        json_object_put(tree);
        FREE_RValue(&s);
        return Sorted(text);
    }
    // The same JSON with object members in name order (numbers as plain as can be).
    static std::string Sorted(const std::string& json) {
        json_object* tree = json_tokener_parse(json.c_str());
        std::string out = SortedText(tree);
        json_object_put(tree);
        return out;
    }
    static std::string SortedText(json_object* o) {
        switch (json_object_get_type(o)) {
            case json_type_object: {
                std::map<std::string, std::string> members;
                json_object_object_foreach(o, key, value) members[key] = SortedText(value);
                std::string out = "{";
                for (const auto& [k, v] : members) out += (out.size() > 1 ? "," : "") + ("\"" + k + "\":" + v);
                return out + "}";
            }
            case json_type_array: {
                std::string out = "[";
                for (size_t i = 0; i < json_object_array_length(o); ++i)
                    out += (i ? "," : "") + SortedText(json_object_array_get_idx(o, i));
                return out + "]";
            }
            case json_type_double:
            case json_type_int: {
                char b[32];
                std::snprintf(b, sizeof b, "%g", json_object_get_double(o));
                return b;
            }
            default:
                return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
        }
    }
};

TEST_F(FlexPanelStruct, LengthsNamesAndEdgesSetTheStyleTheySay) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    ASSERT_TRUE(Apply(n, R"({"margin": "10%", "marginInline": 4, "width": "automatic", "minWidth": "auto",
                            "flexBasis": "25%", "maxHeight": "12px", "height": "abc", "alignItems": "center",
                            "position": "absolute", "left": "30%", "padding": 3, "borderTop": 2, "gapRow": 5,
                            "direction": "rtl", "flexDirection": "row-reverse"})"));
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::All).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::All).value, 10);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Left).value, 4);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Right).value, 4);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Right).unit, YGUnit::Point);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Top).unit, YGUnit::Undefined);
    EXPECT_EQ(YGNodeStyleGetWidth(n).unit, YGUnit::Auto);
    EXPECT_EQ(YGNodeStyleGetMinWidth(n).unit, YGUnit::Point);
    EXPECT_EQ(YGNodeStyleGetMinWidth(n).value, 0);
    EXPECT_EQ(YGNodeStyleGetFlexBasis(n).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetFlexBasis(n).value, 25);
    EXPECT_EQ(YGNodeStyleGetMaxHeight(n).value, 12);
    EXPECT_EQ(YGNodeStyleGetHeight(n).unit, YGUnit::Point);
    EXPECT_EQ(YGNodeStyleGetHeight(n).value, 0);
    EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlign::Center);
    EXPECT_EQ(YGNodeStyleGetPositionType(n), YGPositionType::Absolute);
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::Left).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::Left).value, 30);
    EXPECT_EQ(YGNodeStyleGetPadding(n, YGEdge::All).value, 3);
    EXPECT_EQ(YGNodeStyleGetBorder(n, YGEdge::Top), 2);
    EXPECT_EQ(YGNodeStyleGetGap(n, YGGutter::Row), 5);
    EXPECT_EQ(YGNodeStyleGetDirection(n), YGDirection::RTL);
    EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirection::RowReverse);
    // "initial" is a name too; a name no table has changes nothing.
    ASSERT_TRUE(Apply(n, R"({"flexWrap": "wrap"})"));
    ASSERT_TRUE(Apply(n, R"({"flexWrap": "initial", "alignItems": "initial"})"));
    EXPECT_EQ(YGNodeStyleGetFlexWrap(n), YGWrap::NoWrap);
    EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlign::Stretch);
    ASSERT_TRUE(Apply(n, R"({"alignItems": "baseline", "justifyContent": "Center"})"));
    EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlign::Stretch);
    EXPECT_EQ(YGNodeStyleGetJustifyContent(n), YGJustify::FlexStart);
}

TEST_F(FlexPanelStruct, AnUnknownKeyIsReportedAndEverythingElseApplied) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    EXPECT_FALSE(Apply(n, R"({"fontSize": 12, "width": 10})"));
    EXPECT_EQ(YGNodeStyleGetWidth(n).value, 10);
    EXPECT_EQ(Console(), "unknown flexpanel style key fontSize\n");
    EXPECT_STREQ(g_FLEXPANEL_InitError, "unknown flexpanel style key fontSize");
    // Output-only keys are unknown as input.
    EXPECT_FALSE(Apply(n, R"({"hadOverflow": false})"));
    // A child with an unknown key fails the whole tree, wherever it stands.
    for (const char* json : {R"({"width": 5, "nodes": [{"bogus": 1}, {}]})",
                             R"({"width": 5, "nodes": [{}, {"nodes": [{"bogus": 1}]}]})"}) {
        YGNode* parent = FLEXPANEL_Create_Node(nullptr);
        EXPECT_FALSE(Apply(parent, json)) << json;
        EXPECT_EQ(YGNodeGetChildCount(parent), 2u) << json;
    }
    // Through the text form the failure is raised.
    EXPECT_EQ(HandleError(n, R"({"colour": 1})"), "unknown flexpanel style key colour");
}

// Without room in the string arena the kept message is the key's general
// text, not a write through the arena's null answer.
TEST_F(FlexPanelStruct, AnUnknownKeyWithoutRoomInTheArenaKeepsTheGeneralMessage) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    RValue v = Parse(R"({"fontSize": 12})");
    {
        const FullNursery full;
        EXPECT_FALSE(WhileRefusedAbove<kOneMegabyte>([&] { return FLEXPANEL_Init_From_Struct(n, &v); }));
        EXPECT_STREQ(g_FLEXPANEL_InitError, "unknown flexpanel style key ");
    }
    FREE_RValue(&v);
}

TEST_F(FlexPanelStruct, NodesReplaceTheChildrenWithNewOnesAndTheOldStayRegistered) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    ASSERT_TRUE(Apply(n, R"({"nodes": [{}, {}]})"));
    ASSERT_EQ(YGNodeGetChildCount(n), 2u);
    YGNode* first = YGNodeGetChild(n, 0);
    YGNode* second = YGNodeGetChild(n, 1);
    EXPECT_EQ(Describe(first), "{}");
    ASSERT_TRUE(Apply(n, R"({"nodes": [{}, {}]})"));
    EXPECT_EQ(YGNodeGetChildCount(n), 2u);
    EXPECT_NE(YGNodeGetChild(n, 0), first);
    EXPECT_EQ(FLEXPANEL_Get_Node(FLEXPANEL_Get_Index(first)), first);
    EXPECT_EQ(YGNodeGetParent(first), nullptr);
    EXPECT_EQ(YGNodeGetParent(second), nullptr);
    EXPECT_EQ(g_flexpanelCount, 5);
}

// A measured node cannot be laid out from children: the layout engine would
// refuse every child, leaving them made and lost. Children given in the
// struct form take the node off its measure callback, as inserting one does.
TEST_F(FlexPanelStruct, ChildrenGivenToAMeasuredNodeAreKeptAndItsCallbackGoes) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    RValue fn{};
    fn.kind = KIND_NUMBER;
    fn.val = 3;  // a stored value is all the callback's owner keeps
    FLEXPANEL_Get_Context(n)->SetMeasureFunction(fn);
    ASSERT_TRUE(YGNodeSetMeasureFunc(n, FLEXPANEL_NodeMeasureFunc));
    ASSERT_TRUE(Apply(n, R"({"nodes": [{}, {}]})"));
    EXPECT_EQ(YGNodeGetChildCount(n), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(YGNodeGetParent(YGNodeGetChild(n, i)), n);
    EXPECT_FALSE(YGNodeHasMeasureFunc(n));
    EXPECT_TRUE(FLEXPANEL_NodeHasMeasureFunc(n));  // the stored function stays
    // An empty list leaves a measured node as it is.
    YGNode* m = FLEXPANEL_Create_Node(nullptr);
    ASSERT_TRUE(YGNodeSetMeasureFunc(m, FLEXPANEL_NodeMeasureFunc));
    ASSERT_TRUE(Apply(m, R"({"nodes": []})"));
    EXPECT_TRUE(YGNodeHasMeasureFunc(m));
}

TEST_F(FlexPanelStruct, WrongKindsOfDataNodesAndElementsRaise) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    struct Case {
        const char* json;
        const char* message;
    };
    for (const Case& c :
         {Case{R"({"data": 4})", "flexpanel data must be a struct"},
          Case{R"({"nodes": 4})", "'nodes' property in flexpanel data must be an array"},
          Case{R"({"layerElements": {}})", "'layerElements' property in flexpanel data must be an array"},
          Case{"{width: 3", "json parsing error - "}}) {
        const std::string message = HandleError(n, c.json);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.json << ": " << message;
    }
    // A text that does not parse applies nothing.
    ASSERT_TRUE(Apply(n, R"({"width": 7})"));
    EXPECT_NE(HandleError(n, R"({"width": 9)"), "");
    EXPECT_EQ(YGNodeStyleGetWidth(n).value, 7);
}

TEST_F(FlexPanelStruct, LayerElementsAndClipContentMakeAUILayerPanel) {
    const int sprite = AddSprite(8, 8);
    YGNode* hidden = FLEXPANEL_Create_Node(nullptr);
    ASSERT_TRUE(Apply(hidden, R"({"display": "none", "clipContent": true})"));
    const auto* panel = FLEXPANEL_Get_UILayer_Container(hidden);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->is_ui_layer());
    EXPECT_TRUE(panel->get_clip_content());
    EXPECT_EQ(YGNodeStyleGetDisplay(hidden), YGDisplay::None);
    // A second element list replaces the panel and its leaves.
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    const std::string json = R"({"layerElements": [{"type": "Sprite", "spriteIndex": )" + std::to_string(sprite) +
                             R"(}], "data": {"tag": 1}, "name": "cell"})";
    ASSERT_TRUE(Apply(n, json.c_str()));
    ASSERT_NE(FLEXPANEL_Get_UILayer_Container(n), nullptr);
    EXPECT_EQ(FLEXPANEL_Get_UILayer_Container(n)->elements().size(), 1u);
    ASSERT_TRUE(Apply(n, R"({"layerElements": []})"));
    EXPECT_TRUE(FLEXPANEL_Get_UILayer_Container(n)->elements().empty());
    EXPECT_FALSE(FLEXPANEL_Get_UILayer_Container(n)->get_clip_content());
    EXPECT_EQ(Describe(n), R"({"clipContent":false,"data":{"tag":1},"layerElements":[],"name":"cell"})");
}

TEST_F(FlexPanelStruct, ANodeIsDescribedByWhatDiffersFromTheDefaults) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    EXPECT_EQ(Describe(n), "{}");
    ASSERT_TRUE(Apply(n, R"({"width": "33.5%", "height": "50%", "flexGrow": 2, "alignItems": "center",
                            "marginTop": 4, "positionType": "static", "gap": 3, "borderLeft": 1,
                            "nodes": [{"flexWrap": "wrap-reverse"}]})"));
    // A percentage in the runtime's text of its number: whole numbers without decimals.
    EXPECT_EQ(Describe(n), R"({"alignItems":"center","borderLeft":1,"flexGrow":2,"gap":3,"height":"50%","marginTop":4,)"
                           R"("nodes":[{"flexWrap":"wrap-reverse"}],"positionType":"static","width":"33.50%"})");
    // Baseline has no name.
    YGNodeStyleSetAlignSelf(n, YGAlign::Baseline);
    EXPECT_NE(Describe(n).find(R"("alignSelf":"")"), std::string::npos);
}

TEST_F(FlexPanelStruct, ANodeIdDescribesOnlyALiveNode) {
    YGNode* n = FLEXPANEL_Create_Node(nullptr);
    FLEXPANEL_Create_Node(nullptr);
    FLEXPANEL_Delete_Node(n, false);
    for (int32_t index : {0, -1, 2, 100}) {
        RValue r{};
        r.kind = KIND_NUMBER;
        FLEXPANEL_GetStructForNodeId(index, &r);
        EXPECT_EQ(KIND_OF(&r), KIND_UNSET) << index;
    }
    RValue live{};
    SET_UNDEFINED(&live);
    FLEXPANEL_GetStructForNodeId(1, &live);
    EXPECT_EQ(KIND_OF(&live), KIND_STRUCT);
    FREE_RValue(&live);
}

}  // namespace
