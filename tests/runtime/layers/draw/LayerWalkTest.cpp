// The layer walk and the draw-event runners: which instances get events,
// where a layer's walk stops, clipping, layer scripts and effects, and the
// drawers that write vertices themselves.
#include "tests/runtime/layers/draw/DrawFixture.h"

#include <cstring>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"

namespace {

using Runs = std::vector<std::vector<int>>;
const float kRect[4] = {0, 0, 640, 480};

// The fields must match the vertex bytes of the recorded draw exactly, 16 per vertex here and 24
// in the textured form below, because Vertices copies raw bytes into them.
struct V16 {
    float x, y, z;
    uint32_t colour;
};
struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The vertex count comes from the byte size, so V has to be the format the draw used: four V16 are
// 64 bytes, while six V24 (144 bytes) read as V16 would give nine meaningless vertices. Copying
// avoids reading the byte buffer through a pointer of another type.
template <typename V>
std::vector<V> Vertices(const DeviceCall& draw) {
    std::vector<V> out(draw.vertices.size() / sizeof(V));
    std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(V));
    return out;
}

}  // namespace

// In a room layer the walk ends at a deactivated first instance, so the active one behind it gets
// neither Draw Begin nor Draw. In a GUI layer only the deactivated one is passed over.
TEST_F(DrawTest, ADeactivatedInstanceFirstStopsARoomLayerButIsSkippedInAGUILayer) {
    Load({Obj("o", -1, {Ev(8, 72), Ev(8, 0)})});
    for (const int space : {LAYER_SPACE_ROOM, LAYER_SPACE_GUI}) {
        MakeRoom();
        CLayer* layer = AddLayer(0, space);
        // Room layers put new instances first: add the active one first there.
        int active, off;
        if (space == LAYER_SPACE_ROOM) {
            active = AddInstance(layer, 0);
            off = AddInstance(layer, 0);
        } else {
            off = AddInstance(layer, 0);
            active = AddInstance(layer, 0);
        }
        CInstance::Find(off)->m_InstFlags |= INSTANCE_DEACTIVATED;
        // The case means something only if the deactivated instance really is first, so the
        // insertion order is checked before anything is drawn.
        ASSERT_EQ(static_cast<CLayerInstanceElement*>(layer->m_pFirstElement)->m_pInstance->i_id, off);
        g_runs.clear();
        ExecuteDrawEvent(kRect, 8, 72, space);
        DrawRoomLayers(kRect, space);
        if (space == LAYER_SPACE_ROOM)
            EXPECT_EQ(Recorded(), Runs{});
        else
            EXPECT_EQ(Recorded(), (Runs{{8, 72, active}, {8, 0, active}}));
        Run_Room = nullptr;
        delete m_room;
        m_room = nullptr;
    }
}

TEST_F(DrawTest, InAGUILayerAnInstanceAfterASpriteStillGetsItsEvents) {
    Load({Obj("o", -1, {Ev(8, 72), Ev(8, 0)}), Obj("p", -1, {Ev(8, 72)})});
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_GUI);
    // The sprite element goes in before the instance, and GUI layers append, so the walk meets an
    // element that is not an instance first.
    CLayerManager::AddNewElement(m_room, layer, CLayerManager::GetNewSpriteElement(), false);
    const int a = AddInstance(layer, 0);
    AddInstance(AddLayer(5, LAYER_SPACE_GUI), 1);  // a second object with the event: the whole walk
    g_runs.clear();
    ExecuteDrawEvent(kRect, 8, 72, LAYER_SPACE_GUI);
    DrawRoomLayers(kRect, LAYER_SPACE_GUI);
    const Runs runs = Recorded();
    // Only the presence of this instance's runs is checked, because the second object's instance
    // records a Draw Begin of its own.
    EXPECT_NE(std::find(runs.begin(), runs.end(), std::vector<int>{8, 72, a}), runs.end());
    EXPECT_NE(std::find(runs.begin(), runs.end(), std::vector<int>{8, 0, a}), runs.end());
}

TEST_F(DrawTest, LayersAreWalkedFromTheHighestDepthAndHiddenOnesAreSkipped) {
    Load({Obj("o", -1, {Ev(8, 0)})});
    MakeRoom();
    // The lowest layer is created first, so the expected order, 100 before -10, cannot come from
    // creation order. The hidden layer lies between them at 50.
    const int low = AddInstance(AddLayer(-10, LAYER_SPACE_ROOM), 0);
    const int high = AddInstance(AddLayer(100, LAYER_SPACE_ROOM), 0);
    CLayer* hidden = AddLayer(50, LAYER_SPACE_ROOM);
    AddInstance(hidden, 0);
    hidden->m_visible = false;
    DrawRoomLayers(kRect, 3);
    EXPECT_EQ(Recorded(), (Runs{{8, 0, high}, {8, 0, low}}));
}

TEST_F(DrawTest, TheDrawEventRunsWithItsInstanceAsTheSkeletonDrawInstance) {
    Load({Obj("o", -1, {Ev(8, 0)})});
    MakeRoom();
    const int id = AddInstance(AddLayer(0, LAYER_SPACE_ROOM), 0);
    int during = -1;
    // The two sentinels tell failures apart: -1 means the event never ran, -2 that it ran with no
    // skeleton draw instance set.
    g_onRecord = [&](CInstance*, CInstance*) { during = g_pSkeletonDrawInstance ? g_pSkeletonDrawInstance->i_id : -2; };
    DrawRoomLayers(kRect, 3);
    // A skeletal sprite drawn by the event poses for this instance; none after.
    EXPECT_EQ(during, id);
    EXPECT_EQ(g_pSkeletonDrawInstance, nullptr);
}

TEST_F(DrawTest, OneInstanceWithTheEventTakesTheFastPathOnItsOwnLayer) {
    Load({Obj("o", -1, {Ev(8, 64)}), Obj("plain")});
    MakeRoom();
    CLayer* home = AddLayer(0, LAYER_SPACE_ROOM);
    CLayer* other = AddLayer(10, LAYER_SPACE_ROOM);
    AddInstance(other, 1);
    const int a = AddInstance(home, 0);
    home->m_depth = 0;
    std::vector<int> effects;  // layer ids whose effect was called
    LayerDrawHooks hooks;
    // The effect hook has no captures, so it finds this test's vector through a static pointer.
    static std::vector<int>* s_effects = nullptr;
    s_effects = &effects;
    hooks.callEffect = [](const RValue*, const char*, int32_t layer) {
        s_effects->push_back(layer);
        return true;
    };
    LayerDraw_SetHooks(hooks);
    // Both layers get an effect, so a walk over all layers would also report the other one, which
    // has the higher depth and would come first.
    for (CLayer* l : {home, other}) {
        l->m_effect.kind = KIND_NUMBER;
        l->m_effect.val = 1;
    }
    ExecuteDrawEvent(kRect, 8, 64, 3);
    EXPECT_EQ(Recorded(), (Runs{{8, 64, a}}));
    // The effect is called twice for the one layer that holds the instance, and not at all for the
    // other.
    EXPECT_EQ(effects, (std::vector<int>{home->m_id, home->m_id}));
    // No object has the event: nothing runs and no effect is called.
    effects.clear();
    ExecuteDrawEvent(kRect, 8, 75, 3);
    EXPECT_TRUE(effects.empty());
    // The fast path does not reach a layer outside the mask.
    g_runs.clear();
    ExecuteDrawEvent(kRect, 8, 64, 4);
    EXPECT_TRUE(g_runs.empty());
    // Once a layer script given as a script id has run, every pass walks all
    // layers to run their scripts.
    RValue none{};
    none.kind = KIND_NUMBER;
    none.val = 0;
    // This call creates the shared script instance, which from then on turns the shortcut off. It
    // belongs to no layer, hence the layer id of -1.
    ExecuteLayerScript(home->m_id, &none, 8, 0);
    ASSERT_NE(CLayerManager::m_pScriptInstance, nullptr);
    EXPECT_EQ(CLayerManager::m_pScriptInstance->i_layerid, -1);
    effects.clear();
    ExecuteDrawEvent(kRect, 8, 75, 3);
    // No object has event 75, yet both layers are now walked and each calls its effect twice: 2 *
    // 2 = 4.
    EXPECT_EQ(effects.size(), 4u);
    // The vector ends with this test, so the static must not keep its address.
    s_effects = nullptr;
}

// Objects are laid out by index: 0 to n - 1 own an event, n to 2n - 1 inherit it, and 2n has none.
// With n = 8, object 11 is the child of object 3, and the plain object is 16.
TEST_F(DrawTest, EachDrawPassRunsOnlyItsOwnEventOwnOrInherited) {
    // One object per pass number with that event alone, a child of each that
    // inherits it, and an object with none; 65 stands for any other number.
    const std::vector<int> numbers = {64, 72, 73, 74, 75, 76, 77, 65};
    const int n = int(numbers.size());
    std::vector<gamedata::ObjectRecord> objects;
    for (int i = 0; i < n; ++i) objects.push_back(Obj("own" + std::to_string(i), -1, {Ev(8, numbers[i])}));
    for (int i = 0; i < n; ++i) objects.push_back(Obj("child" + std::to_string(i), i));
    objects.push_back(Obj("plain"));
    Load(objects);
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_GUI);
    std::vector<int> own(n), child(n);
    for (int i = 0; i < n; ++i) {
        own[i] = AddInstance(layer, i);
        child[i] = AddInstance(layer, n + i);
        // A hidden instance with the event is passed over.
        CInstance::Find(AddInstance(layer, i))->m_InstFlags &= ~uint32_t(INSTANCE_VISIBLE);
    }
    AddInstance(layer, 2 * n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(numbers[i]);
        // The owner comes before the child because a GUI layer keeps the order in which instances
        // were added.
        const Runs expected = {{8, numbers[i], own[i]}, {8, numbers[i], child[i]}};
        g_runs.clear();
        ExecuteDrawEvent(kRect, 8, numbers[i], LAYER_SPACE_GUI);
        EXPECT_EQ(Recorded(), expected);
        g_runs.clear();
        // The pre-draw runner has to pick the same instances in the same order as the general one,
        // for each of these event numbers and not just for Pre-Draw.
        EXPECT_FALSE(ExecutePreDrawEvent(kRect, 8, numbers[i], false));
        EXPECT_EQ(Recorded(), expected);
        // Another event type with the same number runs nothing.
        g_runs.clear();
        ExecuteDrawEvent(kRect, 7, numbers[i], LAYER_SPACE_GUI);
        EXPECT_EQ(Recorded(), Runs{});
    }
}

// Visibility has to be tested when the walk reaches an instance. A list of visible instances
// gathered before the pass would still run the second and miss the third.
TEST_F(DrawTest, AnEventThatHidesOrShowsALaterInstanceIsSeenByTheSamePass) {
    Load({Obj("o", -1, {Ev(8, 72), Ev(8, 0)})});
    for (const int space : {LAYER_SPACE_ROOM, LAYER_SPACE_GUI}) {
        SCOPED_TRACE(space);
        MakeRoom();
        CLayer* layer = AddLayer(0, space);
        // Room layers put new instances first: add them last to first there.
        int ids[3];
        // In a room layer ids[2] is added first and ids[0] last, which puts ids[0] at the front;
        // either way the walk meets ids[0], ids[1], ids[2].
        for (int i = 0; i < 3; ++i) ids[space == LAYER_SPACE_ROOM ? 2 - i : i] = AddInstance(layer, 0);
        CInstance* second = CInstance::Find(ids[1]);
        CInstance* third = CInstance::Find(ids[2]);
        third->m_InstFlags &= ~uint32_t(INSTANCE_VISIBLE);
        // The first instance's event hides the second and shows the third.
        g_onRecord = [&](CInstance* self, CInstance*) {
            if (self->i_id != ids[0]) return;
            second->m_InstFlags &= ~uint32_t(INSTANCE_VISIBLE);
            third->m_InstFlags |= INSTANCE_VISIBLE;
        };
        ExecuteDrawEvent(kRect, 8, 72, space);
        // The first pass has swapped the two flags, so they are put back; otherwise the Draw pass
        // would start from the end state and prove nothing about changes during the walk.
        second->m_InstFlags |= INSTANCE_VISIBLE;
        third->m_InstFlags &= ~uint32_t(INSTANCE_VISIBLE);
        DrawRoomLayers(kRect, space);
        EXPECT_EQ(Recorded(), (Runs{{8, 72, ids[0]}, {8, 72, ids[2]}, {8, 0, ids[0]}, {8, 0, ids[2]}}));
        // The callback refers to this round's ids and instance pointers, so it is dropped before
        // the room they belong to is deleted.
        g_onRecord = nullptr;
        g_runs.clear();
        Run_Room = nullptr;
        delete m_room;
        m_room = nullptr;
    }
}

TEST_F(DrawTest, EqualClipRectanglesShareOneScissorAndAnUnclippedElementRestoresIt) {
    Load({Obj("o", -1, {Ev(8, 0)})});
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_GUI);
    // The clip holds left, top, right and bottom with the far edges included: 109 - 10 + 1 = 100
    // pixels wide and 69 - 20 + 1 = 50 high.
    const float clip[4] = {10, 20, 109, 69};
    for (int i = 0; i < 3; ++i) AddInstance(layer, 0);
    for (int i = 0; i < 2; ++i) {
        CLayerElementBase* e = ElementAt(layer, i);
        // Each element gets its own array with the same numbers, so sharing one scissor depends on
        // comparing the values and not the pointers.
        e->m_pClipRect = new float[4];
        std::memcpy(e->m_pClipRect, clip, sizeof clip);
    }
    // A distinctive outer rectangle is set before the walk, so a restore can be told from a reset
    // to the full window.
    Graphics::ScissorRect(1, 2, 3, 4);
    std::vector<std::vector<int>> scissors;
    g_onRecord = [&](CInstance*, CInstance*) {
        scissors.push_back({g_scissorRect.x, g_scissorRect.y, g_scissorRect.w, g_scissorRect.h});
    };
    g_LayerScissorChanges = 0;
    DrawRoomLayers(kRect, LAYER_SPACE_GUI);
    // The GUI is the window here: the clip is (10, 20) with 100 x 50 pixels.
    EXPECT_EQ(scissors, (std::vector<std::vector<int>>{{10, 20, 100, 50}, {10, 20, 100, 50}, {1, 2, 3, 4}}));
    // Set once, restored for the third element, and restored at the layer's end.
    EXPECT_EQ(g_LayerScissorChanges, 3);
    EXPECT_EQ(g_scissorRect.x, 1);
    EXPECT_EQ(g_scissorRect.w, 3);
}

// Alpha is clamped to 0..1 and replaces the top byte of the blend colour, so the 0xAB there never
// shows. 1.5 gives 0xFF, -0.2 gives 0x00, and 0.5 * 255 = 127.5 is cut down to 0x7F.
TEST_F(DrawTest, ABackgroundWithoutSpriteFillsTheTargetWithClampedAlpha) {
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    auto* e = CLayerManager::GetNewBackgroundElement();
    e->m_pBackground = new CBackKT2;
    CLayerManager::AddNewElement(m_room, layer, e, false);
    struct Case {
        float alpha;
        uint32_t colourWord;
    };
    for (const Case& c : {Case{1.5f, 0xFF123456u}, Case{-0.2f, 0x00123456u}, Case{0.5f, 0x7F123456u}}) {
        e->m_pBackground->m_index = -1;
        e->m_pBackground->m_blend = 0xAB123456u;
        e->m_pBackground->m_alpha = c.alpha;
        // The recorded calls are dropped for each case, so the single draw found below belongs to
        // this alpha.
        m_device->Clear();
        DrawRoomLayers(kRect, 3);
        const auto draws = m_device->Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->prim, PRIM_TRIANGLESTRIP);
        const auto v = Vertices<V16>(*draws[0]);
        ASSERT_EQ(v.size(), 4u);
        // The corners run from -1 to 1, which covers the whole target whatever rectangle, camera
        // or room size is in use. Their order makes one strip of two triangles.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, corners[i][0]);
            EXPECT_EQ(v[i].y, corners[i][1]);
            EXPECT_EQ(v[i].z, 1.0f);
            EXPECT_EQ(v[i].colour, c.colourWord) << c.alpha;
        }
        // The strip is drawn with culling and fog off, and the states come back.
        EXPECT_EQ(draws[0]->renderStates[eRS_CullMode], 0u);
        EXPECT_EQ(draws[0]->renderStates[eRS_FogEnable], 0u);
    }
}

TEST_F(DrawTest, ABackgroundWithANineSliceSpriteIsAnErrorAndKeepsItsOrigin) {
    auto* sprite = new CSprite();
    sprite->m_xOrigin = 7;
    auto* nine = new CNineSliceData();
    nine->enabled = true;
    sprite->Set_NineSliceData(nine);
    const int index = Sprite_Add(sprite, "spr_nine");
    MakeRoom();
    CLayer* layer = AddLayer(0, LAYER_SPACE_ROOM);
    auto* e = CLayerManager::GetNewBackgroundElement();
    e->m_pBackground = new CBackKT2;
    e->m_pBackground->m_index = index;
    CLayerManager::AddNewElement(m_room, layer, e, false);
    // The message starts empty, so drawing without an exception fails the comparison below.
    // Another exception type is not caught here and fails the test as well.
    std::string message;
    try {
        DrawRoomLayers(kRect, 3);
    } catch (const ZVKTLException& ex) {
        message = ex.message();
    }
    EXPECT_EQ(message, "Background can't draw sprites that have nine-slice drawing enabled\n");
    // The exception leaves the drawing early, and the sprite is shared through the table, so a
    // changed origin would shift each later use of it.
    EXPECT_EQ(sprite->m_xOrigin, 7);
    Sprite_Init();
}

// The cursor is a 64 x 64 square centred on the point: 100 - 32 = 68 to 100 + 32 = 132 across, 50
// - 32 = 18 to 50 + 32 = 82 down. It is white, with alpha 0.5 cut down to 0x7F.
TEST_F(DrawTest, TheHardwareCursorIsSixVerticesAroundThePoint) {
    DrawHardwareCursor(100, 50, 0.5f);
    // Vertices may still be waiting in a batch, so they are flushed before the device's draws are
    // read.
    Graphics::Flush();
    const auto draws = m_device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->prim, PRIM_TRIANGLELIST);
    const auto v = Vertices<V24>(*draws[0]);
    ASSERT_EQ(v.size(), 6u);
    // Each row is x, y, u, v. Two triangles share the diagonal from top left to bottom right, so
    // those two corners appear twice, and u and v run from 0 to 1 over the whole texture.
    const float expected[6][4] = {{68, 18, 0, 0},  {132, 18, 1, 0}, {132, 82, 1, 1},
                                  {132, 82, 1, 1}, {68, 82, 0, 1},  {68, 18, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].z, 1.0f);
        EXPECT_EQ(v[i].colour, 0x7FFFFFFFu);
    }
}
