// Laying UI layers out: which pass lays out which layer, the rectangle and
// offsets, hidden layers, containers measured from their leaves, and the
// boxes and clips the leaves receive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/RoomDraw.h"
#include "tests/runtime/flex/UILayerFixture.h"

namespace {

using namespace gamedata;
using kt::uilayer::UILayer;
using kt::uilayer::UILayerContainer;
using kt::uilayer::UILayerFlexPanel;

using UILayerLayout = UILayerTest;

// Marks the GUI offset as unset. The layer's offset then counts alone: a layer offset of 10 gives
// left 10, while a GUI offset of 5 beside it gives 15.
constexpr float kNoOffset = 2147483648.0f;

// The index counts child nodes only. Leaves have no node of their own, so they are not counted;
// the result is null if the container found is not a panel.
const UILayerFlexPanel* PanelAt(const UILayerContainer& c, size_t i) {
    return dynamic_cast<const UILayerFlexPanel*>(FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(c.get_flexnode(), i)));
}

// The index counts the container's own leaves and skips its panels. The lookup goes through the
// running room, so it gives null without one, and the cast is unchecked, so the leaf must be a
// sprite.
CLayerSpriteElement* SpriteOf(const UILayerContainer& c, size_t i) {
    return UILayerTest::ElementOf<CLayerSpriteElement>(c.elements()[i].get());
}

// One layout pass over a layer with a single sprite. The expected left and width are compared only
// when laidOut is true; the other rows leave them 0.
struct LayoutCase {
    const char* what;
    uint32_t drawSpace;  // of the record: 1 GUI, 2 view
    int32_t passFlags;
    tagZVRECT rect;
    float guiXOffset;
    float layerXOffset;
    bool laidOut;
    float left;   // the root box's left
    float width;  // the root node's width
};

TEST_F(UILayerLayout, EachPassLaysOutTheLayersOfItsSpaceInItsRectangle) {
    const int sprite = AddSprite(16, 16);
    const LayoutCase cases[] = {
        {"GUI layer in a view pass", 1, LAYER_SPACE_VIEW, {0, 0, 320, 240}, kNoOffset, 0, false, 0, 0},
        {"view layer in the first view", 2, LAYER_SPACE_VIEW, {0, 0, 320, 240}, kNoOffset, 0, true, 0, 320},
        {"view layer in the second view", 2, LAYER_SPACE_VIEW, {0, 0, 100, 50}, kNoOffset, 0, true, 0, 100},
        {"view layer in the GUI pass", 2, LAYER_SPACE_GUI, {0, 0, 640, 480}, kNoOffset, 0, false, 0, 0},
        {"GUI offset unset, layer offset 10", 1, LAYER_SPACE_GUI, {0, 0, 640, 480}, kNoOffset, 10, true, 10, 640},
        {"GUI offset 5, layer offset 10", 1, LAYER_SPACE_GUI, {0, 0, 640, 480}, 5, 10, true, 15, 640},
        {"GUI offset applies to view layers too", 2, LAYER_SPACE_VIEW, {0, 0, 200, 100}, 3, 0, true, 3, 200},
    };
    for (const LayoutCase& c : cases) {
        MakeRoom();
        UILayerChunk chunk;
        chunk.layers = {GuiLayer("ui", {uiSprite(sprite)}, c.drawSpace)};
        ASSERT_TRUE(LoadUILayers(chunk));
        UILayers_Create();
        UILayer* layer = UILayers_Get(0);
        CLayerSpriteElement* e = SpriteOf(*layer, 0);
        ASSERT_NE(e, nullptr) << c.what;
        // A marker written after creation, which may already have placed the sprite. No row
        // expects a left of -1, so finding it afterwards shows that the pass skipped the layer.
        e->m_x = -1;
        g_GUI_Xoffset = c.guiXOffset;
        layer->set_xoffset(c.layerXOffset);
        UILayers_Layout(c.rect, c.passFlags);
        // Unset again straight after the pass, so that the next row's layers are created without
        // this row's offset.
        g_GUI_Xoffset = kNoOffset;
        if (c.laidOut) {
            EXPECT_EQ(e->m_x, c.left) << c.what;
            // Offsets move the box but do not shrink it: with 5 + 10 the left is 15 and the width
            // is still 640.
            EXPECT_EQ(YGNodeLayoutGetWidth(layer->get_flexnode()), c.width) << c.what;
            EXPECT_EQ(layer->last_flags(), c.passFlags) << c.what;
        } else {
            EXPECT_EQ(e->m_x, -1) << c.what;
        }
        // The layers are unloaded while their room still exists, then the room is deleted.
        // Clearing both pointers keeps anything later from reaching the deleted room.
        UILayers_Unload();
        delete m_room;
        Run_Room = m_room = nullptr;
    }
}

// Creation lays out even a hidden layer once, later passes skip it, and showing it through the
// built-in lays it out again without another call to UILayers_Layout.
TEST_F(UILayerLayout, AHiddenLayerKeepsItsFirstLayoutUntilTheLayerBuiltInShowsIt) {
    const int sprite = AddSprite(16, 16);
    MakeRoom();
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("hidden", {uiSprite(sprite)})};
    chunk.layers[0].visible = false;
    ASSERT_TRUE(LoadUILayers(chunk));
    UILayers_Create();
    UILayer* layer = UILayers_Get(0);
    // No layout pass has been asked for yet, so this state comes from UILayers_Create alone.
    ASSERT_TRUE(layer->is_laid_out());
    ASSERT_FALSE(layer->get_layer()->m_visible);
    CLayerSpriteElement* e = SpriteOf(*layer, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_x, 0);
    // The new offset is the probe: the sprite stays at 0 as long as no layout reaches the layer,
    // and moves to 30 once one does.
    layer->set_xoffset(30);
    UILayers_Layout(UILayers_GUI_Rect(), LAYER_SPACE_GUI);
    EXPECT_EQ(e->m_x, 0);
    RValue args[2];
    ZVCreateString(&args[0], "hidden");
    args[1].kind = KIND_BOOL;
    args[1].val = 1;
    RValue result{};
    F_LayerSetVisible(result, nullptr, nullptr, 2, args);
    FREE_RValue(&args[0]);
    EXPECT_EQ(e->m_x, 30);
}

// The outer panel holds a 100 x 40 panel and two 120 x 30 sprites. It comes out 100 x 40, so the
// wider sprites add nothing to its size once it has a child panel.
TEST_F(UILayerLayout, AContainerIsSizedByItsPanelsAloneAndStillPlacesItsLeaves) {
    const int wide = AddSprite(120, 30);
    UIPanelProps fixed;
    fixed.width = uiPoints(100);
    fixed.height = uiPoints(40);
    UIContainerProps row;
    row.flexDirection = 2;
    row.alignItems = 1;  // flex-start: children keep their own size
    UILayerRecord layer = GuiLayer("ui", {uiPanel({uiPanel({}, fixed), uiSprite(wide), uiSprite(wide)})});
    layer.container = row;
    // The padding shifts the outer panel to x 20, which lets the checks below tell the panel's
    // corner from the layer's.
    layer.container.paddingLeft = uiPoints(20);
    UILayerChunk chunk;
    chunk.layers = {layer};
    MakeRoom();
    ASSERT_TRUE(LoadUILayers(chunk));
    UILayers_Create();
    UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
    const UILayerFlexPanel* outer = PanelAt(*UILayers_Get(0), 0);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(YGNodeLayoutGetWidth(outer->get_flexnode()), 100);
    EXPECT_EQ(YGNodeLayoutGetHeight(outer->get_flexnode()), 40);
    for (size_t i = 0; i < 2; ++i) {
        CLayerSpriteElement* e = SpriteOf(*outer, i);
        ASSERT_NE(e, nullptr);
        // Both sprites land on the panel's corner. Leaves are placed in the container's box one
        // over the other, not in a row after its child panel.
        EXPECT_EQ(e->m_x, 20) << i;
        EXPECT_EQ(e->m_y, 0) << i;
        // The tiling area is the container's box.
        EXPECT_EQ(e->m_tileRect[2], 100) << i;
        EXPECT_EQ(e->m_tileRect[3], 40) << i;
    }
}

// With no child panels, the leaves decide the size: the larger width of 80 and 120 and the larger
// height of 10 and 30. The given width then limits or replaces that 120 according to the mode.
TEST_F(UILayerLayout, AChildlessContainerAsksItsLeavesAndKeepsToTheModes) {
    const int narrow = AddSprite(80, 10), wide = AddSprite(120, 30);
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiPanel({uiSprite(narrow), uiSprite(wide)})})};
    ASSERT_TRUE(LoadUILayers(chunk));
    const YGNode* node = YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0);
    struct Case {
        float given;
        YGMeasureMode mode;
        float width;
    };
    // NaN is Yoga's undefined length, passed wherever the mode is Undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{100, YGMeasureMode::AtMost, 100}, Case{nan, YGMeasureMode::Undefined, 120},
                          Case{100, YGMeasureMode::Exactly, 100}, Case{200, YGMeasureMode::AtMost, 120}}) {
        // An AtMost width of 100 cuts 120 down to 100, while AtMost 200 leaves it at 120. The
        // height is unconstrained in each row and so stays 30.
        const YGSize s = UILayerContainer::measure_node(node, c.given, c.mode, nan, YGMeasureMode::Undefined);
        EXPECT_EQ(s.width, c.width) << int(c.mode) << " " << c.given;
        EXPECT_EQ(s.height, 30);
    }
    // Laid out, the panel takes the widest leaf and the tallest.
    YGNode* panel = YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0);
    // The measuring above ran on loaded nodes without a room. Creating the layers comes after
    // this, so that their leaves have a running room to join.
    MakeRoom();
    UILayers_Create();
    // Keeps the root from stretching the panel across its cross axis, which would replace the
    // measured size that the checks below look for.
    YGNodeStyleSetAlignItems(UILayers_Get(0)->get_flexnode(), YGAlign::FlexStart);
    UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
    EXPECT_EQ(YGNodeLayoutGetWidth(panel), 120);
    EXPECT_EQ(YGNodeLayoutGetHeight(panel), 30);
}

// The panel begins at x 600 and is 100 wide, so it reaches past the right edge of the 640 wide
// layout rectangle. Its clip is therefore the overlap of its box and that rectangle.
TEST_F(UILayerLayout, AClippingPanelClipsItsLeavesToItsBoxAndNotItsSiblings) {
    const int sprite = AddSprite(16, 16);
    UIPanelProps clipped;
    clipped.clipContent = true;
    clipped.positionType = 2;
    clipped.positionLeft = uiPoints(600);
    clipped.positionTop = uiPoints(10);
    clipped.width = uiPoints(100);
    clipped.height = uiPoints(50);
    UIElementFlex tiled;
    tiled.tileHorizontal = true;
    UILayerChunk chunk;
    chunk.layers = {GuiLayer("ui", {uiPanel({uiSprite(sprite)}, clipped), uiSprite(sprite), uiSprite(sprite, tiled)})};
    MakeRoom();
    ASSERT_TRUE(LoadUILayers(chunk));
    UILayers_Create();
    UILayers_Layout({0, 0, 640, 480}, LAYER_SPACE_GUI);
    const UILayer& layer = *UILayers_Get(0);
    CLayerSpriteElement* inside = SpriteOf(*PanelAt(layer, 0), 0);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(inside->m_pClipRect, nullptr);
    const float* r = inside->m_pClipRect;
    EXPECT_EQ(r[0], 600);
    EXPECT_EQ(r[1], 10);
    // The box would end at 699, so the rectangle's own right edge, 640, is the limit. The bottom
    // comes from the box, whose edge is inclusive: 10 + 50 - 1 = 59.
    EXPECT_EQ(r[2], 640);
    EXPECT_EQ(r[3], 59);
    // The layer's own leaves are not clipped: a plain sprite gets no clip,
    // a tiled one its box across and the layer's rectangle down.
    EXPECT_EQ(SpriteOf(layer, 0)->m_pClipRect, nullptr);
    const float* t = SpriteOf(layer, 1)->m_pClipRect;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    // The box's inclusive right edge is 0 + 640 - 1 = 639, whereas the bottom is the rectangle's
    // 480 exactly as passed to the layout.
    EXPECT_EQ(t[2], 639);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[3], 480);
}

// The choice falls through in order: the room's size when views are off or none is visible,
// otherwise the first visible view's camera size, and that view's port size when it has no camera.
TEST_F(UILayerLayout, TheFirstViewRectangleComesFromTheFirstVisibleViewsCameraElseItsPort) {
    // One camera serves all the rows and outlives their rooms, so it is destroyed only after the
    // loop.
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewWidth(320);
    camera->SetViewHeight(200);
    struct Case {
        const char* what;
        bool views;
        bool secondVisible;
        int32_t camera;
        float right, bottom;
    } const cases[] = {
        {"views off", false, true, camera->GetID(), 640, 480},
        {"no view visible", true, false, camera->GetID(), 640, 480},
        {"the visible view's camera", true, true, camera->GetID(), 320, 200},
        {"no camera: the port", true, true, -1, 100, 50},
    };
    for (const Case& c : cases) {
        CRoom* room = MakeRoom(640, 480);
        room->m_enableViews = c.views;
        // Hides each view first, so that the row's flag for view 1 alone decides whether one is
        // visible.
        for (CViewKT* v : room->m_Views) v->visible = false;
        // View 0 stays hidden: the first visible view is view 1.
        room->m_Views[0]->wport = 999;
        CViewKT* view = room->m_Views[1];
        view->visible = c.secondVisible;
        view->cameraID = c.camera;
        view->reserved = -1;
        // The port differs from both the camera's 320 x 200 and the room's 640 x 480, so each
        // source gives a result of its own.
        view->wport = 100;
        view->hport = 50;
        const tagZVRECT r = UILayers_Calculate_Initial_View_Rect();
        EXPECT_EQ(r.left, 0) << c.what;
        EXPECT_EQ(r.top, 0) << c.what;
        // View 0 has a port width of 999, so that value here would mean a hidden view had been
        // picked.
        EXPECT_EQ(r.right, c.right) << c.what;
        EXPECT_EQ(r.bottom, c.bottom) << c.what;
        delete m_room;
        Run_Room = m_room = nullptr;
    }
    g_CM.DestroyCamera(camera->GetID());
}

}  // namespace
