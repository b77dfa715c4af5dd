// The four leaves as room content: the anchor points, the keep-aspect and
// fit rules as the element scales show them, text measured and wrapped, and
// instance leaves made at once or at room start, and destroyed by scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerStructForm.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/flex/UILayerFixture.h"

namespace {

using namespace gamedata;
using kt::uilayer::anchor_point;
using kt::uilayer::InstanceFlexProperties;
using kt::uilayer::translate_element_position;
using kt::uilayer::UILayer;
using kt::uilayer::UILayerContainer;
using kt::uilayer::UILayerFlexPanel;

class UILayerElements : public UILayerTest {
protected:
    void TearDown() override {
        UILayerTest::TearDown();
        g_SequenceManager.Clean();
    }
    // A GUI layer holding one panel of w x h with the leaf; created and laid out.
    const kt::uilayer::UILayerElement* OneLeaf(float w, float h, UINode leaf) {
        UIPanelProps box;
        box.width = uiPoints(w);
        box.height = uiPoints(h);
        UIContainerProps props;
        props.alignItems = 1;
        UILayerRecord layer = GuiLayer("ui", {uiPanel({leaf}, box)});
        layer.container = props;
        UILayerChunk chunk;
        chunk.layers = {layer};
        if (!m_room) MakeRoom();
        EXPECT_TRUE(LoadUILayers(chunk));
        UILayers_Create();
        UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
        return Panel().elements()[0].get();
    }
    const UILayerFlexPanel& Panel() const {
        return *dynamic_cast<const UILayerFlexPanel*>(
            FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(UILayers_Get(UILayers_Count() - 1)->get_flexnode(), 0)));
    }
};

TEST_F(UILayerElements, AnchorsNameTheNinePointsOfAnInclusiveBox) {
    EXPECT_EQ(anchor_point({10, 20, 109, 59}, 4).x, 60);
    EXPECT_EQ(anchor_point({10, 20, 109, 59}, 4).y, 40);
    struct Case {
        int32_t anchor;
        float x, y;
    };
    const tagZVRECT box{0, 0, 49, 19};
    // Offset (3, -2) moves every point; Custom and values past 8 place as TopLeft.
    for (const Case& c : {Case{0, 3, -2}, Case{1, 28, -2}, Case{2, 52, -2}, Case{3, 3, 8}, Case{5, 52, 8},
                          Case{7, 28, 17}, Case{8, 52, 17}, Case{9, 3, -2}, Case{42, 3, -2}, Case{-1, 3, -2}}) {
        InstanceFlexProperties f;
        f.anchor = c.anchor;
        const auto p = translate_element_position(box, 3, -2, f);
        EXPECT_EQ(p.x, c.x) << c.anchor;
        EXPECT_EQ(p.y, c.y) << c.anchor;
    }
}

struct FitCase {
    const char* what;
    bool stretchWidth, stretchHeight, keepAspect;
    float boxW, boxH;
    float xscale, yscale;
};

TEST_F(UILayerElements, AStretchedSpriteFitsItsBoxAndLosesItsAngle) {
    const int sprite = AddSprite(32, 16);
    const FitCase cases[] = {
        {"both, keeping aspect", true, true, true, 100, 100, 3.125f, 3.125f},
        {"both, free", true, true, false, 100, 100, 3.125f, 6.25f},
        {"width, keeping aspect", true, false, true, 64, 100, 2, 2},
        {"width, free", true, false, false, 64, 100, 2, 1},
        {"height, keeping aspect", false, true, true, 100, 48, 3, 3},
    };
    for (const FitCase& c : cases) {
        UIElementFlex flex;
        flex.stretchWidth = c.stretchWidth;
        flex.stretchHeight = c.stretchHeight;
        flex.keepAspect = c.keepAspect;
        UINode leaf = uiSprite(sprite, flex);
        leaf.asset.angle = 45;
        auto* e = ElementOf<CLayerSpriteElement>(OneLeaf(c.boxW, c.boxH, leaf));
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_FLOAT_EQ(e->m_imageScaleX, c.xscale) << c.what;
        EXPECT_FLOAT_EQ(e->m_imageScaleY, c.yscale) << c.what;
        EXPECT_EQ(e->m_imageAngle, 0) << c.what;
        UILayers_Unload();
    }
    // Unstretched, the leaf keeps its angle and scales.
    UINode plain = uiSprite(sprite);
    plain.asset.angle = 45;
    plain.asset.xscale = 2;
    auto* e = ElementOf<CLayerSpriteElement>(OneLeaf(100, 100, plain));
    EXPECT_EQ(e->m_imageAngle, 45);
    EXPECT_EQ(e->m_imageScaleX, 2);
}

TEST_F(UILayerElements, AStretchedSpriteAsksForTheSizeThatKeepsItsAspect) {
    // A 32 x 16 sprite asks for its turned, scaled box; stretched with its
    // aspect kept in a node of fixed width it asks for the height that fits.
    const int sprite = AddSprite(32, 16, 16, 8);
    UIElementFlex keep;
    keep.stretchWidth = keep.keepAspect = true;
    UILayerChunk chunk;
    UIPanelProps fixedWidth;
    fixedWidth.width = uiPoints(64);
    UINode turned = uiSprite(sprite);
    turned.asset.angle = 90;
    chunk.layers = {GuiLayer("ui", {uiPanel({uiSprite(sprite, keep)}, fixedWidth), uiPanel({turned})})};
    ASSERT_TRUE(LoadUILayers(chunk));
    const UILayer& layer = *UILayers_Get(0);
    const auto* keeping =
        dynamic_cast<const UILayerFlexPanel*>(FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(layer.get_flexnode(), 0)));
    const YGSize asked = keeping->elements()[0]->measure_item(keeping->get_flexnode(), 64, 1000);
    EXPECT_EQ(asked.width, 32);
    EXPECT_EQ(asked.height, 32);  // 64 / 2
    const auto* other =
        dynamic_cast<const UILayerFlexPanel*>(FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(layer.get_flexnode(), 1)));
    const YGSize upright = other->elements()[0]->measure_item(other->get_flexnode(), 1000, 1000);
    EXPECT_NEAR(upright.width, 16, 0.01);
    EXPECT_NEAR(upright.height, 32, 0.01);
}

TEST_F(UILayerElements, AStretchedSequenceScalesOnlyWhatItStretches) {
    auto* seq = new CSequence();
    seq->m_width = 40;
    seq->m_height = 20;
    g_SequenceManager.PlaceGameDataSequence(0, seq);
    UIElementFlex width;
    width.stretchWidth = true;
    UINode leaf = uiSequence(0, width);
    leaf.asset.yscale = 2;
    auto* e = ElementOf<CLayerSequenceElement>(OneLeaf(80, 100, leaf));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_xscale, 2);
    EXPECT_EQ(e->m_yscale, 1);  // not the leaf's 2
    // Measured unscaled and unturned.
    EXPECT_EQ(Panel().elements()[0]->measure_item(Panel().get_flexnode(), 500, 500).width, 40);
}

TEST_F(UILayerElements, TextIsMeasuredScaledAndWrappedAtTheBoxOverItsScale) {
    float oneW = 0, oneH = 0;
    GR_Text_Measure_IDEStyle("one two", 0, 0, 0, 0, &oneW, &oneH);
    ASSERT_GT(oneW, 0);
    // Wide enough for one line at scale 1, but the wrap width is the box over the x scale.
    UIElementFlex stretch;
    stretch.stretchWidth = true;
    stretch.keepAspect = true;  // never applied to wrapping text
    UINode wrapping = uiText("one two", 0, stretch);
    wrapping.text.wrap = true;
    wrapping.text.xscale = 2;
    const auto* leaf = OneLeaf(oneW + 10, 100, wrapping);
    const YGSize size = leaf->measure_item(Panel().get_flexnode(), oneW + 10, 100);
    EXPECT_EQ(size.height, 2 * oneH);
    auto* e = ElementOf<CLayerTextElement>(leaf);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_xscale, 2);  // the leaf's scale
    EXPECT_FLOAT_EQ(e->m_frameWidth, (oneW + 10) / 2);
    UILayers_Unload();

    // Not wrapping, stretched in width with x scale 2: the base width already
    // holds the scale, so the element's scale is the box over it.
    UIElementFlex across;
    across.stretchWidth = true;
    UINode wide = uiText("one two", 0, across);
    wide.text.xscale = 2;
    wide.text.yscale = 3;
    auto* t = ElementOf<CLayerTextElement>(OneLeaf(400, 100, wide));
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->m_xscale, 400 / (2 * oneW));
    EXPECT_EQ(t->m_yscale, 3);
    EXPECT_FLOAT_EQ(t->m_frameWidth, 400 / t->m_xscale);
}

class UILayerInstances : public UILayerElements {
protected:
    void SetUp() override {
        UILayerElements::SetUp();
        Load({Obj("ob_ui", -1, {{EVENT_PRECREATE, 0, kCodeRecord}, {EVENT_CREATE, 0, kCodeRecord}})});
    }
};

TEST_F(UILayerInstances, ALeafMadeAtOnceRunsPreCreateBeforeItsVariablesAndCreateAfter) {
    MakeRoom();
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiPanel({})})};
    ASSERT_TRUE(LoadUILayers(chunk));
    UILayers_Create();
    // A panel of one instance leaf with variables, as a script would give it.
    ZVObjectBase* vars = kt::uilayer::NewStruct();
    vars->Add("hp", 7.0, 0);
    ZVObjectBase* leaf = kt::uilayer::NewStruct();
    leaf->Add("type", "Instance", 0);
    kt::uilayer::AddReference(leaf, "instanceObjectIndex", kt::uilayer::kObjectRefTag, 0);
    leaf->Add("instanceVariables", vars, 0);
    RValue list{};
    list.kind = KIND_ARRAY;
    list.pRefArray = ARRAY_RefAlloc();
    RValue item{};
    item.kind = KIND_STRUCT;
    item.pObj = leaf;
    SET_RValue_Array(&list, &item, nullptr, 0);
    YGNode* node = YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0);
    ZVContext* context = FLEXPANEL_Get_Context(node);
    auto* panel = new UILayerFlexPanel(node, list.pRefArray, false);
    delete context->pContainer;
    context->pContainer = panel;
    std::vector<bool> hadVars;
    g_onRecord = [&](CInstance* self, CInstance*) { hadVars.push_back(self->FindValue("hp") != nullptr); };
    panel->create_elements(UILayers_Get(0)->get_layer(), true);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_PRECREATE);
    EXPECT_EQ(g_runs[1].type, EVENT_CREATE);
    EXPECT_EQ(hadVars, (std::vector<bool>{false, true}));
    const auto* made = dynamic_cast<const kt::uilayer::UILayerInstance*>(panel->elements()[0].get());
    ASSERT_NE(made, nullptr);
    CInstance* inst = CInstance::Find(made->get_instance_id());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->i_imageindex, 1);  // the struct form's default
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_CREATED);
    FREE_RValue(&list);
}

TEST_F(UILayerInstances, RecordLeavesJoinTheRoomsCreationAndAreSkippedOnceDestroyed) {
    const int sprite = AddSprite(20, 10);
    UIElementFlex stretch;
    stretch.stretchWidth = stretch.stretchHeight = stretch.keepAspect = true;
    UINode leaf = uiInstance(0, stretch);
    leaf.instance.x = 5;
    auto* inst = [&]() -> CInstance* {
        const auto* l = OneLeaf(100, 100, leaf);
        const auto* i = dynamic_cast<const kt::uilayer::UILayerInstance*>(l);
        return i ? CInstance::Find(i->get_instance_id()) : nullptr;
    }();
    ASSERT_NE(inst, nullptr);
    // No event ran: room start's creation pass runs them, in its order.
    EXPECT_TRUE(g_runs.empty());
    ASSERT_EQ(m_room->m_creationOrderCount, 1);
    EXPECT_EQ(m_room->m_pCreationOrder[0], inst->i_id);
    EXPECT_TRUE(inst->m_InstFlags & INSTANCE_UI_GUI);
    // With a sprite it fills its box keeping its aspect, centred.
    inst->SetSpriteIndex(sprite);
    UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
    EXPECT_EQ(inst->i_imagescalex, 5);
    EXPECT_EQ(inst->i_imagescaley, 5);
    EXPECT_EQ(inst->i_x, 5);
    EXPECT_EQ(inst->i_y, 25);
    // Destroyed by a script, its leaf is passed over.
    const int element = Panel().elements()[0]->get_element_id();
    CLayerManager::RemoveElement(m_room, element, false, false, true);
    inst->SetPosition(-1, -1);
    UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
    EXPECT_EQ(inst->i_x, -1);
}

}  // namespace
