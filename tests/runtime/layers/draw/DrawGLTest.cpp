// Room drawing into a real headless OpenGL context: what reaches the window
// and the surfaces, read back as pixels (and written as PNG to look at).
#include "tests/runtime/layers/draw/DrawFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/layers/FlexPanelFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/LayerTextFonts.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/layers/TilesetGraphics.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/UILayerFile.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr uint32_t kRed = 0xFF0000FFu;  // as read back: red lowest
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;

class DrawGLTest : public DrawGLFixture<kW, kH> {
protected:
    std::vector<uint8_t> Pixels() const { return HeadlessDrawing::Context()->ReadPixels(); }
    static uint32_t At(const std::vector<uint8_t>& pixels, int x, int y) {
        uint32_t v;
        std::memcpy(&v, &pixels[(size_t(y) * kW + size_t(x)) * 4], 4);
        return v;
    }
    // A background layer without a sprite: the whole target in one colour.
    void AddFill(int depth, uint32_t colour) {
        CLayer* layer = AddLayer(depth, LAYER_SPACE_ROOM);
        auto* e = CLayerManager::GetNewBackgroundElement();
        e->m_pBackground = new CBackKT2;
        e->m_pBackground->m_blend = colour;
        CLayerManager::AddNewElement(m_room, layer, e, false);
    }
    static void SetPort(CViewKT* v, int x, int y, int w, int h) {
        v->visible = true;
        v->xport = x;
        v->yport = y;
        v->wport = w;
        v->hport = h;
        v->cameraID = -1;
    }
};

}  // namespace

TEST_F(DrawGLTest, WithoutTheApplicationSurfaceTheWindowIsClearedBeforeTheViews) {
    MakeRoom(kW, kH);
    m_room->m_enableViews = true;
    m_room->m_clearDisplayBuffer = true;
    SetPort(m_room->m_Views[0], 0, 0, kW / 2, kH);  // the ports span the whole width
    SetPort(m_room->m_Views[1], kW / 2 + 40, 0, kW / 2 - 40, kH / 2);
    AddFill(0, 0x00FF00);
    GR_Window_Set_Color(0x0000FF);
    Draw_Room();
    const auto pixels = Pixels();
    WriteFramePNG("roomdraw_views.png", pixels, kW, kH);
    EXPECT_EQ(At(pixels, 10, 10), kGreen);           // view 0
    EXPECT_EQ(At(pixels, kW / 2 + 50, 10), kGreen);  // view 1
    // The window colour (the clear leaves alpha 0 in the window).
    EXPECT_EQ(At(pixels, kW / 2 + 10, 10) & 0xFFFFFF, kRed & 0xFFFFFF);   // between the ports
    EXPECT_EQ(At(pixels, kW - 10, kH - 10) & 0xFFFFFF, kRed & 0xFFFFFF);  // below view 1
}

TEST_F(DrawGLTest, AViewIntoASurfaceGetsTheWholeSurfaceAsViewport) {
    const int surface = GR_Surface_Create(64, 32, -1, 6);
    ASSERT_GE(surface, 0);
    MakeRoom(kW, kH);
    m_room->m_enableViews = true;
    SetPort(m_room->m_Views[0], 100, 100, 8, 8);
    m_room->m_Views[0]->reserved = surface;
    AddFill(0, 0xFF0000);
    Draw_Room();
    EXPECT_EQ(StackSP, 0);
    uint8_t* back = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface)), 0, 0, 64, 32);
    ASSERT_NE(back, nullptr);
    uint32_t first, last;
    std::memcpy(&first, back, 4);
    std::memcpy(&last, back + (64 * 32 - 1) * 4, 4);
    EXPECT_EQ(first, kBlue);
    EXPECT_EQ(last, kBlue);
    MemoryManager::Free(back);
    // The window's port shows nothing of it.
    EXPECT_NE(At(Pixels(), 104, 104), kBlue);
}

TEST_F(DrawGLTest, ASurfaceLeftSetByDrawGUIIsAnErrorAndTheStackIsUnwound) {
    Load({Obj("o", -1, {Ev(8, 64)})});
    MakeRoom(kW, kH);
    AddInstance(AddLayer(0, LAYER_SPACE_ROOM), 0);
    const int surface = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    g_onRecord = [&](CInstance*, CInstance*) { ZVKTL_surface_set_target_ext(0, surface, -1); };
    std::string message;
    try {
        Draw_Room();
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
    // The next frame draws into the window again.
    g_onRecord = nullptr;
    AddFill(10, 0x00FF00);
    Draw_Room();
    EXPECT_EQ(At(Pixels(), 5, 5), kGreen);
}

TEST_F(DrawGLTest, TheApplicationSurfaceIsMadeAndCopiedToTheWindowKeepingItsAspect) {
    g_AppSurfaceEnabled = 1;
    g_bUsingAppSurface = 1;
    g_ApplicationWidth = 160;
    g_ApplicationHeight = 60;
    MakeRoom(160, 60)->m_clearDisplayBuffer = true;
    AddFill(0, 0x00FF00);
    g_KeepAspectRatio = 1;
    GR_Window_Set_Color(0x0000FF);
    Draw_Room();
    ASSERT_TRUE(GR_Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(GR_Surface_Get_Width(g_ApplicationSurface), 160);
    const auto pixels = Pixels();
    WriteFramePNG("roomdraw_appsurface.png", pixels, kW, kH);
    // 160 x 60 in 320 x 240 keeps its aspect as 320 x 120, centred vertically.
    EXPECT_EQ(At(pixels, 160, 120), kGreen);
    EXPECT_EQ(At(pixels, 5, 65), kGreen);
    // Above and below: the window colour, cleared once the surface was drawn.
    EXPECT_EQ(At(pixels, 160, 30) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(At(pixels, 160, 210) & 0xFFFFFF, kRed & 0xFFFFFF);
    g_KeepAspectRatio = 0;
}

TEST_F(DrawGLTest, EachViewShowsTheRoomThroughItsCamera) {
    Load({Obj("box", -1, {Ev(8, 0)})});
    MakeRoom(640, 480)->m_enableViews = true;
    m_room->m_clearDisplayBuffer = true;
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    AddInstance(layer, 0, 10, 10);   // seen by view 0
    AddInstance(layer, 0, 310, 20);  // seen by view 1
    g_onRecord = [](CInstance* self, CInstance*) {
        const uint32_t colour = self->i_x < 100 ? 0x0000FF : 0xFF8000;
        GR_Draw_Rectangle_Ext(self->i_x, self->i_y, self->i_x + 19, self->i_y + 19, colour, colour, colour, colour,
                              false);
    };
    const float areas[2][2] = {{0, 0}, {300, 0}};
    for (int i = 0; i < 2; ++i) {
        CViewKT* v = m_room->m_Views[i];
        SetPort(v, i * kW / 2, 0, kW / 2, kH);
        CCamera* c = g_CM.CreateCamera();
        UpdateCamera(areas[i][0], areas[i][1], float(kW / 2), float(kH), 0, c);
        v->cameraID = c->GetID();
    }
    GR_Window_Set_Color(0x202020);
    Draw_Room();
    const auto pixels = Pixels();
    WriteFramePNG("roomdraw_cameras.png", pixels, kW, kH);
    EXPECT_EQ(At(pixels, 15, 15), kRed);
    EXPECT_EQ(At(pixels, kW / 2 + 15, 25) & 0xFFFFFF, 0xFF8000u);
    // Nothing of the second box in the first view, nor of the first in the second.
    EXPECT_EQ(At(pixels, kW / 2 + 15, 15) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(At(pixels, 15, 25 + 40) & 0xFFFFFF, 0x202020u);
}

TEST_F(DrawGLTest, ATilemapLayerShowsItsTilesTurnedAsTheirWordsSay) {
    // A 32 x 32 image of four 16 x 16 tiles (2 columns): 0 unused, 1 red,
    // 2 green, 3 red with a blue top-left quarter to show turns.
    std::vector<uint32_t> image(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int tile = (y / 16) * 2 + x / 16;
            const bool corner = tile == 3 && x % 16 < 8 && y % 16 < 8;
            image[size_t(y) * 32 + size_t(x)] = tile == 2 ? kGreen : corner ? kBlue : tile == 0 ? 0u : kRed;
        }
    const int texture = GR_Texture_Create_And_Fill(32, 32, image.data(), int(image.size() * 4), 6, 0);
    ASSERT_GE(texture, 0);
    std::vector<uint8_t> chunk = OneTilesetChunk();
    Tileset_Init();
    Tileset_Load(chunk.data() + 8, uint32_t(chunk.size() - 8), chunk.data());
    Tileset_LinkGraphics();
    CTileset* ts = Tileset_Data(0);
    ASSERT_NE(ts, nullptr);
    ts->m_pTPE = nullptr;
    ts->m_texture = texture;
    ts->m_width = ts->m_height = 32;
    ts->tile_width = ts->tile_height = 16;
    ts->tile_columns = 2;
    ts->tile_count = 4;
    ts->frame_count = 1;
    const uint32_t frames[4] = {0, 1, 2, 3};
    ts->frames = frames;
    TilemapDraw_Link();

    MakeRoom(kW, kH);
    AddFill(100, 0x000000);
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    layer->m_xoffset = 16;
    auto* e = CLayerManager::GetNewTilemapElement();
    e->m_backgroundIndex = 0;
    e->m_x = 16;
    e->m_y = 32;
    e->m_mapWidth = 4;
    e->m_mapHeight = 1;
    e->m_pTiles = new uint32_t[4]{1, 2, 3 | TILE_ROTATE_BIT, 3 | TILE_MIRROR_BIT | TILE_FLIP_BIT};
    CLayerManager::AddNewElement(m_room, layer, e, false);
    Draw_Room();
    const auto pixels = Pixels();
    WriteFramePNG("tilemap_layer.png", pixels, kW, kH);
    // Cells start at x 32 (16 + the layer's 16), y 32.
    EXPECT_EQ(At(pixels, 40, 40), kRed);
    EXPECT_EQ(At(pixels, 56, 40), kGreen);
    // Turned clockwise: the blue quarter moves to the top right.
    EXPECT_EQ(At(pixels, 64 + 12, 36), kBlue);
    EXPECT_EQ(At(pixels, 64 + 4, 36), kRed);
    // Mirrored and flipped: the blue quarter in the bottom right.
    EXPECT_EQ(At(pixels, 80 + 12, 32 + 12), kBlue);
    EXPECT_EQ(At(pixels, 80 + 4, 32 + 4), kRed);
    // Nothing outside the map.
    EXPECT_EQ(At(pixels, 100, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 40, 52) & 0xFFFFFF, 0u);
    FINALIZE_Tileset();
}

namespace {

// A w x h sprite of one opaque colour (as read back), with its texture.
int SolidSprite(int w, int h, uint32_t colour, int xorigin = 0, int yorigin = 0) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
    IBitmapLoader* loader = IBitmapLoader::Create(pixels.data(), w, h);
    IBitmap* bitmap = loader ? loader->Create(0) : nullptr;
    const int index = Sprite_AddEmpty(nullptr);
    if (bitmap) Sprite_Data(index)->CreateFromBitmap(bitmap, true, false, false, false, xorigin, yorigin, true);
    delete bitmap;
    delete loader;
    return index;
}

// Puts the UI layers, the flex panel nodes and the sprites back when a test ends.
struct UILayerCleanup {
    ~UILayerCleanup() {
        UILayers_Unload();
        FLEXPANEL_Reset();
        Sprite_Init();
    }
};

}  // namespace

TEST_F(DrawGLTest, AGUIUILayerPlacesItsSpriteLeavesWhereItsRowPanelLaysThemOut) {
    UILayerCleanup cleanup;
    const int red = SolidSprite(32, 32, kRed), blue = SolidSprite(32, 32, kBlue);
    MakeRoom(kW, kH);
    AddFill(0, 0x00FF00);
    // A row of two panels, each a 32 x 32 sprite with a margin of 8 all round.
    gamedata::UIPanelProps cell;
    for (gamedata::UIFlexValue* m : {&cell.marginLeft, &cell.marginRight, &cell.marginTop, &cell.marginBottom})
        *m = gamedata::uiPoints(8);
    gamedata::UIContainerProps row;
    row.flexDirection = 2;
    row.alignItems = 1;
    gamedata::UILayerRecord hud;
    hud.name = "hud";
    hud.container = row;
    hud.children = {gamedata::uiPanel({gamedata::uiSprite(red)}, cell),
                    gamedata::uiPanel({gamedata::uiSprite(blue)}, cell)};
    gamedata::UILayerChunk chunk;
    chunk.layers = {hud};
    std::vector<uint8_t> file = WriteUILayerFile(chunk);
    ASSERT_TRUE(LoadUILayerFile(file));
    UILayers_Link();
    UILayers_Create();
    Draw_Room();
    const auto pixels = Pixels();
    WriteFramePNG("uilayer_row.png", pixels, kW, kH);
    EXPECT_EQ(At(pixels, 8 + 16, 8 + 16), kRed);
    EXPECT_EQ(At(pixels, 8 + 16 + 48, 8 + 16), kBlue);
    // The boxes' edges, and the background around them.
    EXPECT_EQ(At(pixels, 8, 8), kRed);
    EXPECT_EQ(At(pixels, 39, 39), kRed);
    EXPECT_EQ(At(pixels, 56, 8), kBlue);
    EXPECT_EQ(At(pixels, 87, 39), kBlue);
    for (auto [x, y] : {std::pair{7, 20}, std::pair{20, 7}, std::pair{40, 20}, std::pair{55, 20}, std::pair{88, 20},
                        std::pair{20, 40}, std::pair{200, 150}})
        EXPECT_EQ(At(pixels, x, y), kGreen) << x << ", " << y;
}

namespace {

// Runs a registered built-in by name with the arguments (taken over).
RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    RValue result{};
    SET_UNDEFINED(&result);
    if (id >= 0) the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

}  // namespace

TEST_F(DrawGLTest, AScriptsTreeInsertedIntoAGUIUILayerIsDrawnInItsBoxes) {
    FINALIZE_Code_Function();
    InitYogaFunctions();
    const int red = SolidSprite(32, 32, kRed, 16, 16);
    const int font = Font_Add(new CFontKT(Font_builtin), "fnt_hud");
    struct Cleanup : UILayerCleanup {
        int font;
        ~Cleanup() {
            Font_Delete(font);
            FINALIZE_Code_Function();
        }
    } cleanup;
    cleanup.font = font;
    // Text elements draw through the text module (earlier tests put the hooks back).
    LayerText_UseTextModule();
    MakeRoom(kW, kH);
    AddFill(0, 0x00FF00);
    gamedata::UILayerRecord hud;
    hud.name = "hud";
    gamedata::UILayerChunk chunk;
    chunk.layers = {hud};
    std::vector<uint8_t> file = WriteUILayerFile(chunk);
    ASSERT_TRUE(LoadUILayerFile(file));
    UILayers_Link();
    UILayers_Create();
    // What a script would write: a column of a 100 x 60 cell with the sprite
    // in its middle, and a 100 x 30 cell with "Hi" under it.
    const std::string json = R"({"flexDirection": "column", "margin": 10, "nodes": [
        {"width": 100, "height": 60, "layerElements": [
            {"type": "Sprite", "spriteIndex": )" +
                             std::to_string(red) + R"(, "flexAnchor": "MiddleCentre"}]},
        {"width": 100, "height": 30, "layerElements": [
            {"type": "Text", "textFontIndex": )" +
                             std::to_string(font) + R"(, "textText": "Hi", "textColour": -1}]}]})";
    RValue text{};
    SET_UNDEFINED(&text);
    ZVCreateString(&text, json.c_str());
    RValue node = CallBuiltin("flexpanel_create_node", {text});
    RValue root{};
    root.kind = KIND_REF;
    root.v64 =
        int64_t((uint64_t(kFlexpanelRefKind) << 32) | uint32_t(FLEXPANEL_Get_Index(UILayers_Get(0)->get_flexnode())));
    RValue at{};
    at.kind = KIND_NUMBER;
    CallBuiltin("flexpanel_node_insert_child", {root, node, at});
    YGNode* added = FLEXPANEL_Get_Node(int32_t(uint32_t(node.v64)));
    ASSERT_NE(added, nullptr);
    const auto* cell = FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(added, 0));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->elements()[0]->get_element_id(), -1);  // a room element at once
    Draw_Room();
    const auto pixels = Pixels();
    WriteFramePNG("uilayer_script_tree.png", pixels, kW, kH);
    // The sprite's box: centred in the cell at (10, 10) - (109, 69).
    int left = kW, top = kH, right = -1, bottom = -1;
    int inkLeft = kW, inkTop = kH, inkRight = -1, inkBottom = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = At(pixels, x, y);
            if (p == kRed) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            } else if (p != kGreen) {
                inkLeft = std::min(inkLeft, x), inkTop = std::min(inkTop, y);
                inkRight = std::max(inkRight, x), inkBottom = std::max(inkBottom, y);
            }
        }
    const int cx = 10 + 50, cy = 10 + 30;
    EXPECT_NEAR(left, cx - 16, 1);
    EXPECT_NEAR(right, cx + 15, 1);
    EXPECT_NEAR(top, cy - 16, 1);
    EXPECT_NEAR(bottom, cy + 15, 1);
    // The text's ink lies inside its cell, (10, 70) - (109, 99).
    ASSERT_GE(inkRight, 0) << "no text drawn";
    EXPECT_GE(inkLeft, 10);
    EXPECT_LE(inkRight, 109);
    EXPECT_GE(inkTop, 70);
    EXPECT_LE(inkBottom, 99);
}

// A background layer's fill of the whole target in an opaque colour is made
// as a clear to that colour where the two give the same pixels: over a half
// transparent fill, with blending on or off. A depth test that passes every
// pixel changes no pixel of the rectangle but may write depth, so with it on
// the rectangle is drawn; the pixels are the same either way.
TEST_F(DrawGLTest, AnInstanceWithoutADrawEventShowsItsSpriteOnlyWhenItsIndexNamesOne) {
    UILayerCleanup cleanup;
    const int red = SolidSprite(16, 16, kRed);
    Load({Obj("plain")});
    // The sprite, no sprite, another negative index, and one past the table.
    for (const int index : {red, -1, -7, red + 1}) {
        SCOPED_TRACE(index);
        MakeRoom(kW, kH);
        AddFill(0, 0x00FF00);
        CInstance::Find(AddInstance(AddLayer(-10, LAYER_SPACE_ROOM), 0, 20, 20))->i_spriteindex = index;
        Draw_Room();
        const auto pixels = Pixels();
        EXPECT_EQ(At(pixels, 28, 28), index == red ? kRed : kGreen);
        EXPECT_EQ(At(pixels, 60, 60), kGreen);
        Run_Room = nullptr;
        delete m_room;
        m_room = nullptr;
    }
}

TEST_F(DrawGLTest, AnOpaqueFillOfTheWholeTargetIsAClearWithTheSamePixels) {
    struct Case {
        const char* what;
        bool blend;
        bool depthTest;
        bool cleared;
    };
    const Case cases[] = {
        {"blending on", true, false, true},
        {"blending off", false, false, true},
        {"a depth test that passes everything", true, true, false},
    };
    MakeRoom(kW, kH);
    AddFill(100, 0x0000FF);  // underneath: red, then covered
    AddFill(0, 0x00FF00);
    std::vector<uint8_t> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_States.SetRenderState(eRS_AlphaBlendEnable, c.blend ? 1 : 0);
        g_States.SetRenderState(eRS_ZEnable, c.depthTest ? 1 : 0);
        g_States.SetRenderState(eRS_ZFunc, 8);  // always
        const int32_t clears = g_col;
        Draw_Room();
        const auto pixels = Pixels();
        EXPECT_EQ(At(pixels, 10, 10), kGreen);
        EXPECT_EQ(At(pixels, kW - 1, kH - 1), kGreen);
        EXPECT_EQ(g_col - clears >= 2, c.cleared) << "the two fills are made as clears";
        if (first.empty())
            first = pixels;
        else
            EXPECT_EQ(pixels, first) << "the same pixels as the first case";
        g_States.SetRenderState(eRS_ZEnable, 0);
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    }
}

// A fill that is not opaque blends over what is there: never a clear.
TEST_F(DrawGLTest, AHalfTransparentFillBlendsOverTheTarget) {
    MakeRoom(kW, kH);
    AddFill(100, 0x0000FF);
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    auto* e = CLayerManager::GetNewBackgroundElement();
    e->m_pBackground = new CBackKT2;
    e->m_pBackground->m_blend = 0x00FF00;
    e->m_pBackground->m_alpha = 0.5f;
    CLayerManager::AddNewElement(m_room, layer, e, false);
    const int32_t clears = g_col;
    Draw_Room();
    const uint32_t mixed = At(Pixels(), 10, 10);
    EXPECT_EQ(g_col - clears, 1) << "only the opaque red fill is a clear";
    EXPECT_NEAR(int(mixed & 0xFF), 128, 2) << "red, half covered";
    EXPECT_NEAR(int((mixed >> 8) & 0xFF), 127, 2) << "green, half over it";
}
