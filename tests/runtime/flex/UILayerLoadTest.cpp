// UI layers built from "UILR" records: their trees and creation orders, the
// style the records set, their room layers at room start, a restart, and
// damaged chunks refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/data/Buffer.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/flex/UILayerFixture.h"

namespace {
namespace UILayerLoadTestLocal {

using namespace gamedata;
using kt::uilayer::UILayer;
using kt::uilayer::UILayerContainer;
using kt::uilayer::UILayerFlexPanel;

using UILayerLoad = UILayerTest;

// Collects only the container's own leaves, in stored order. Leaves inside a nested panel belong
// to that panel's container and do not show up here, so tests call this once per container.
std::vector<int32_t> Orders(const UILayerContainer& c) {
    std::vector<int32_t> out;
    for (const auto& e : c.elements()) out.push_back(e->get_creation_order());
    return out;
}

// Reaches a nested panel through the flex tree, since panels are child nodes and not entries of
// elements(). The cast gives null when the node's container is some other kind, so callers assert
// on the result before using it.
const UILayerFlexPanel* PanelAt(const UILayerContainer& c, size_t i) {
    return dynamic_cast<const UILayerFlexPanel*>(FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(c.get_flexnode(), i)));
}

// Creation orders go up in steps of 10 and start again at 10 in each layer: one leaf gives {10},
// two give {10, 20}, and the third layer is back at {10}.
TEST_F(UILayerLoad, LayersGetRoomLayersInChunkOrderAndLeavesNumberedPerLayer) {
    UILayerChunk chunk;
    // The trailing 2 gives "menu" the other draw space. The loop below expects it as
    // LAYER_SPACE_VIEW, while the two layers using the default come out as LAYER_SPACE_GUI.
    chunk.layers = {GuiLayer("hud", {uiSprite(0)}), GuiLayer("menu", {uiText("a"), uiText("b")}, 2),
                    GuiLayer("popup", {uiSprite(0)})};
    ASSERT_TRUE(LoadUILayers(chunk));
    ASSERT_EQ(UILayers_Count(), 3);
    EXPECT_EQ(Orders(*UILayers_Get(0)), (std::vector<int32_t>{10}));
    EXPECT_EQ(Orders(*UILayers_Get(1)), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(Orders(*UILayers_Get(2)), (std::vector<int32_t>{10}));
    // Nothing is in a room yet.
    EXPECT_EQ(UILayers_Get(0)->get_layer(), nullptr);
    // An element id of -1 marks a leaf that has no room element so far.
    EXPECT_EQ(UILayers_Get(0)->elements()[0]->get_element_id(), -1);

    // Loading only builds the trees. The room has to be there before UILayers_Create can put
    // layers and elements in it.
    MakeRoom();
    UILayers_Create();
    ASSERT_TRUE(UILayers_Created());
    const char* names[] = {"hud", "menu", "popup"};
    for (int i = 0; i < 3; ++i) {
        CLayer* l = UILayers_Get(i)->get_layer();
        ASSERT_NE(l, nullptr);
        // Depth follows chunk order starting at 1, so "hud" is at 1, "menu" at 2 and "popup" at 3.
        EXPECT_EQ(l->m_depth, i + 1);
        EXPECT_STREQ(l->m_pName, names[i]);
        EXPECT_EQ(l->m_type, i == 1 ? LAYER_SPACE_VIEW : LAYER_SPACE_GUI);
        // The lookup must also work backwards, from the room's layer to the very UILayer object
        // that made it.
        EXPECT_EQ(UILayers_Get_By_Layer(l), UILayers_Get(i));
    }
    EXPECT_EQ(m_room->m_layerCount, 3);
    // The leaves are room elements with their order and a link back.
    const auto& text = UILayers_Get(1)->elements()[1];
    // This is the second leaf of "menu", so its order of 20 and its text "b" must both arrive in
    // the room element.
    CLayerTextElement* t = ElementOf<CLayerTextElement>(text.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_order, 20);
    EXPECT_EQ(t->m_pUIItem, static_cast<const void*>(text.get()));
    EXPECT_STREQ(t->m_pText, "b");
    // A second room start makes nothing new.
    UILayers_Create();
    EXPECT_EQ(m_room->m_layerCount, 3);
}

// One counter runs through the whole layer in child order and steps into a panel where it meets
// one: "first" takes 10, the panel's two sprites 20 and 30, "last" 40. The panel itself uses up no
// number.
TEST_F(UILayerLoad, APanelsLeavesAreNumberedWhereThePanelStandsAmongItsParentsChildren) {
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiText("first"), uiPanel({uiSprite(0), uiSprite(0)}), uiText("last")})};
    ASSERT_TRUE(LoadUILayers(chunk));
    const UILayer& layer = *UILayers_Get(0);
    EXPECT_EQ(Orders(layer), (std::vector<int32_t>{10, 40}));
    // Three children were given but only the panel becomes a flex child; the two texts are held in
    // elements().
    ASSERT_EQ(YGNodeGetChildCount(layer.get_flexnode()), 1u);
    const UILayerFlexPanel* panel = PanelAt(layer, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Orders(*panel), (std::vector<int32_t>{20, 30}));
    // The maximum covers a container's own leaves, so the layer reports 40 and the panel 30.
    EXPECT_EQ(layer.get_max_creation_order(), 40);
    EXPECT_EQ(panel->get_max_creation_order(), 30);
}

// Empty input is valid at both levels: a chunk with no layers loads and gives a count of 0, and a
// layer with no children still gets its flex node and its name.
TEST_F(UILayerLoad, EmptyChunksAndEmptyLayersBuildWhatTheySay) {
    ASSERT_TRUE(LoadUILayers(UILayerChunk{}));
    EXPECT_EQ(UILayers_Count(), 0);
    UILayerChunk one;
    one.layers = {GuiLayer("bare", {})};
    ASSERT_TRUE(LoadUILayers(one));
    ASSERT_EQ(UILayers_Count(), 1);
    const UILayer& layer = *UILayers_Get(0);
    EXPECT_EQ(YGNodeGetChildCount(layer.get_flexnode()), 0u);
    EXPECT_TRUE(layer.elements().empty());
    // With no leaves to take a maximum from, the answer is 0, which is below the first order
    // handed out, 10.
    EXPECT_EQ(layer.get_max_creation_order(), 0);
    EXPECT_STREQ(FLEXPANEL_Get_Context(layer.get_flexnode())->name, "bare");
    // Lookups by name count the letter case.
    EXPECT_EQ(UILayers_Get_By_Name("bare"), UILayers_Get(0));
    EXPECT_EQ(UILayers_Get_By_Name("Bare"), nullptr);
}

TEST_F(UILayerLoad, RecordsSetTheStyleTheirUnitsSay) {
    UIPanelProps item;
    item.width = uiAuto();
    item.height = uiPercent(50);
    // The value 25 is there to show that the unit decides: with unit 0 the number must not reach
    // the node.
    item.minWidth = {25, 0};  // undefined: left alone
    item.maxHeight = uiPoints(80);
    item.positionTop = uiPoints(7);  // the third position of the record
    item.marginLeft = uiAuto();
    item.marginBottom = uiPercent(5);
    // The enum fields are stored as plain numbers. The checks below expect position type 2 as
    // Absolute, self alignment 3 as FlexEnd, direction 2 as Row and justify 3 as SpaceBetween.
    item.positionType = 2;
    item.alignSelf = 3;
    item.flexGrow = 2;
    item.flexShrink = 0.5f;
    UIContainerProps props;
    props.flexDirection = 2;
    props.justifyContent = 3;
    props.rowGap = 4;
    props.columnGap = 6;
    props.paddingRight = uiPercent(10);
    // The panel has no children, so only the style of its own node is being examined.
    UINode panel = uiPanel({}, item, props);
    panel.name = "side";
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {panel})};
    ASSERT_TRUE(LoadUILayers(chunk));
    const YGNode* n = YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(FLEXPANEL_Get_Context(n)->name, "side");
    EXPECT_EQ(YGNodeStyleGetWidth(n).unit, YGUnit::Auto);
    EXPECT_EQ(YGNodeStyleGetHeight(n).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetHeight(n).value, 50);
    EXPECT_EQ(YGNodeStyleGetMinWidth(n).unit, YGUnit::Undefined);
    EXPECT_EQ(YGNodeStyleGetMaxHeight(n).value, 80);
    // Right and Bottom are checked as well as Top, so a value written to a neighbouring edge would
    // be noticed.
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::Top).value, 7);
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::Right).unit, YGUnit::Undefined);
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::Bottom).unit, YGUnit::Undefined);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Left).unit, YGUnit::Auto);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Bottom).unit, YGUnit::Percent);
    // A margin the test does not set reads back with the value 0, while the padding left unset at
    // the end has the unit Undefined.
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Top).value, 0);
    EXPECT_EQ(YGNodeStyleGetPositionType(n), YGPositionType::Absolute);
    EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlign::FlexEnd);
    EXPECT_EQ(YGNodeStyleGetFlexGrow(n), 2);
    EXPECT_EQ(YGNodeStyleGetFlexShrink(n), 0.5f);
    EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirection::Row);
    EXPECT_EQ(YGNodeStyleGetJustifyContent(n), YGJustify::SpaceBetween);
    // The two gaps differ, 4 and 6, so swapping rows and columns would fail here.
    EXPECT_EQ(YGNodeStyleGetGap(n, YGGutter::Row), 4);
    EXPECT_EQ(YGNodeStyleGetGap(n, YGGutter::Column), 6);
    EXPECT_EQ(YGNodeStyleGetPadding(n, YGEdge::Right).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetPadding(n, YGEdge::Left).unit, YGUnit::Undefined);
}

// An unknown child type does not fail the load, unlike the damage tested further down: only that
// child is dropped.
TEST_F(UILayerLoad, AChildOfAnUnknownTypeIsReportedOnceAndItsSiblingsAreBuilt) {
    UINode odd;
    odd.type = 2;
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiPanel({uiSprite(0), odd, uiText("after")})})};
    ASSERT_TRUE(LoadUILayers(chunk));
    // The whole console text is compared, so a repeated or additional message fails the test too.
    EXPECT_EQ(Console(), "Unexpected node type 2 in UILR chunk\n");
    const UILayerFlexPanel* panel = PanelAt(*UILayers_Get(0), 0);
    ASSERT_NE(panel, nullptr);
    // The skipped child takes no creation order: the sprite has 10 and the text after it 20, not
    // 30.
    EXPECT_EQ(Orders(*panel), (std::vector<int32_t>{10, 20}));
}

TEST_F(UILayerLoad, DestroyRemovesTheRoomLayersAndTheNodesAndARestartBuildsThemAgain) {
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiPanel({uiSprite(0)}), uiText("t")})};
    ASSERT_TRUE(LoadUILayers(chunk));
    MakeRoom();
    UILayers_Create();
    // Both indices are read now because the nodes they belong to are gone after UILayers_Destroy,
    // and the checks below look them up by number.
    const int32_t root = FLEXPANEL_Get_Index(UILayers_Get(0)->get_flexnode());
    const int32_t panel = FLEXPANEL_Get_Index(YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0));
    ASSERT_EQ(m_room->m_layerCount, 1);
    UILayers_Destroy();
    EXPECT_EQ(UILayers_Count(), 0);
    EXPECT_FALSE(UILayers_Created());
    EXPECT_EQ(m_room->m_layerCount, 0);
    EXPECT_EQ(FLEXPANEL_Get_Node(root), nullptr);
    EXPECT_EQ(FLEXPANEL_Get_Node(panel), nullptr);
    // A handle to the old root fails the lookup.
    RValue handle{};
    handle.kind = KIND_REF;
    // A node handle packs the reference kind into the upper 32 bits and the node index into the
    // lower 32. The index goes through uint32_t so that its sign cannot spill into the kind.
    handle.v64 = int64_t((uint64_t(kFlexpanelRefKind) << 32) | uint32_t(root));
    EXPECT_THROW(ZVGetNodeRef(&handle, 0), ZVKTLException);

    // Reload builds the trees again from the chunk that was loaded before, with no second
    // LoadUILayers. It restores only the trees; the room layer comes back with the UILayers_Create
    // below.
    UILayers_Reload();
    ASSERT_EQ(UILayers_Count(), 1);
    // The numbering starts afresh: the panel's sprite takes 10 and the text 20, the same as after
    // the first load.
    EXPECT_EQ(Orders(*UILayers_Get(0)), (std::vector<int32_t>{20}));
    UILayers_Create();
    EXPECT_EQ(m_room->m_layerCount, 1);
    EXPECT_NE(UILayers_Get(0)->get_layer(), nullptr);
}

// Damaged chunks: each is refused with one error and builds nothing.
TEST_F(UILayerLoad, ADamagedChunkIsRefusedWholeWithOneError) {
    // The damage in the cases leaves one of the two layers intact, so a count of 0 shows that a
    // sound layer is not kept when its neighbour is bad.
    UILayerChunk good;
    good.layers = {GuiLayer("ok", {uiSprite(0)}), GuiLayer("ok2", {uiSprite(0)})};
    const std::vector<uint8_t> base = WriteFile(good);
    // Plain names, not a structured binding: the cases' lambdas capture them.
    const auto chunk = FindChunk(base, "UILR");
    const auto at = chunk.first;
    const auto length = chunk.second;
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> file;
        const char* says;
    };
    // Overwrites four bytes in a fresh copy of the intact file, so no case sees another's damage.
    // In the chunk, the word at its start is the layer count, followed by the file offsets of the
    // first layer (at + 4) and the second (at + 8).
    auto patched = [&](uint32_t pos, uint32_t value) {
        std::vector<uint8_t> f = base;
        std::memcpy(f.data() + pos, &value, 4);
        return f;
    };
    UILayerChunk unnamed = good;
    unnamed.layers[1].name.reset();
    UILayerChunk space3 = good;
    space3.layers[1].drawSpace = 3;
    // Each case holds a function that makes its file when the loop reaches it, and a piece of the
    // message it must cause. The first case moves the second layer's offset to at + length + 1,
    // just beyond the chunk's end.
    const Case cases[] = {
        {"second layer one byte past the chunk", [&] { return patched(at + 8, at + length + 1); },
         "node record at offset"},
        {"layer count past the chunk", [&] { return patched(at, 1000); }, "layer list"},
        {"no layer name", [&] { return WriteFile(unnamed); }, "UI layer name is missing"},
        {"draw space 3", [&] { return WriteFile(space3); }, "has draw space 3, not 1 or 2"},
        {"a panel record at the top",
         [&] {
             // The first word of a node record is its type. Following the offset at at + 4 and
             // writing 1 there turns the first layer into a panel record, which may not stand at
             // the top.
             std::vector<uint8_t> f = base;
             uint32_t layerAt;
             std::memcpy(&layerAt, f.data() + at + 4, 4);
             const uint32_t panel = 1;
             std::memcpy(f.data() + layerAt, &panel, 4);
             return f;
         },
         "not a UI layer"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, otherwise a message left by an earlier one could satisfy the
        // search.
        Console().clear();
        EXPECT_FALSE(LoadFile(c.file())) << c.what;
        EXPECT_EQ(UILayers_Count(), 0) << c.what;
        EXPECT_NE(Console().find(c.says), std::string::npos) << c.what << ": " << Console();
        // The first and the last occurrence are at the same place, so the closing line is not
        // printed twice.
        EXPECT_EQ(Console().find("no UI layer is built"), Console().rfind("no UI layer is built")) << c.what;
    }
    // A panel whose child is the panel itself is refused rather than followed.
    UILayerChunk nested;
    nested.layers = {GuiLayer("loop", {uiPanel({uiSprite(0)})})};
    std::vector<uint8_t> f = WriteFile(nested);
    const uint32_t chunkAt = FindChunk(f, "UILR").first;
    // Walks down by offsets: the chunk's first entry leads to the layer, the word 12 bytes into
    // the layer leads to the panel, and the word 12 bytes into the panel is its first child.
    // Writing the panel's own offset there makes a loop that a plain walk would never leave.
    uint32_t layerAt, panelAt;
    std::memcpy(&layerAt, f.data() + chunkAt + 4, 4);
    std::memcpy(&panelAt, f.data() + layerAt + 12, 4);
    std::memcpy(f.data() + panelAt + 12, &panelAt, 4);
    Console().clear();
    EXPECT_FALSE(LoadFile(f));
    EXPECT_NE(Console().find("is reached twice"), std::string::npos) << Console();
    EXPECT_EQ(UILayers_Count(), 0);
}

// An entry needs both an object and creation code. Of the four instances here only withCode and
// the nested one qualify: one lacks code, and one has code but object index -1.
TEST_F(UILayerLoad, TheDebugTableListsInstancesWithCreationCodeAfterTheRoomsNames) {
    UINode withCode = uiInstance(0);
    withCode.instance.creationCode = kCodeRecord;
    UINode without = uiInstance(0);
    UINode noObject = uiInstance(-1);
    noObject.instance.creationCode = kCodeRecord2;
    UINode nested = uiInstance(0);
    nested.instance.creationCode = kCodeRecord2;
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {withCode, without, noObject, uiPanel({nested})})};
    static const char* names[] = {"room_a", "room_b", "ui_first", "ui_second"};
    // The lambda captures nothing and can still reach the names because the array is static, which
    // also keeps the returned pointer valid.
    UILayers_SetDebugNames([] { return UILayerDebugNames{names, 4}; });
    IBuffer empty(64, 1, 1);
    UILayers_WriteInstCreationCodeDebugData(&empty, 0);
    EXPECT_EQ(empty.Position(), 4);  // no chunk: a count of 0
    ASSERT_TRUE(LoadUILayers(chunk));
    IBuffer buffer(64, 1, 1);
    // The 2 says how many names the rooms have used, so the first UI entry takes names[2],
    // "ui_first", and the next one names[3].
    UILayers_WriteInstCreationCodeDebugData(&buffer, 2);
    // The name source is global state, so it is taken away before any check that could end the
    // test early.
    UILayers_SetDebugNames(nullptr);
    buffer.Seek(0);
    std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.UsedSize());
    // Reads one word at pos and moves pos past it. The copy by memcpy is needed because names of
    // odd length leave later words unaligned.
    auto u32 = [&](size_t& pos) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + pos, 4);
        pos += 4;
        return v;
    };
    size_t pos = 0;
    EXPECT_EQ(u32(pos), 2u);
    const std::pair<uint32_t, const char*> want[] = {{kCodeRecord, "ui_first"}, {kCodeRecord2, "ui_second"}};
    for (const auto& [code, name] : want) {
        EXPECT_EQ(u32(pos), code);
        uint64_t address;
        std::memcpy(&address, bytes.data() + pos, 8);
        EXPECT_EQ(address, 0u);  // compiled code has no bytecode
        pos += 8;
        // The stored length includes the closing zero: 9 for "ui_first" and 10 for "ui_second".
        const uint32_t length = u32(pos);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + pos)), name);
        EXPECT_EQ(length, std::strlen(name) + 1);
        pos += length;
        EXPECT_EQ(u32(pos), 0u);  // object index
    }
    // Nothing may follow the last entry. The count takes 4 bytes and the entries 4 + 8 + 4 + 9 + 4
    // = 29 and 30, which makes 63.
    EXPECT_EQ(pos, bytes.size());
}

}  // namespace UILayerLoadTestLocal
}  // namespace
