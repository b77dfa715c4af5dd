// Sequence elements drawn by room drawing into a real headless OpenGL
// context, read back as pixels (and written as PNG to look at).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/GameHeader.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/RomDisk.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceEval.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/layers/draw/DrawFixture.h"
#include "tests/runtime/sequences/SequenceChunkFixture.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/ParticleTextures.h"

namespace {

// A particle of the size at (x, y) in a new emitter of the system.
// A square particle whose ink is `size` pixels across (the square shape
// covers 58 of its image's 64 pixels).
void AddParticle(int system, float x, float y, float size) {
    // Each call makes a new emitter and, below, a new particle type, so particles added one after
    // another share neither.
    const int em = ParticleSystem_Emitter_Create(system);
    RParticle* p = Particles_Append(RParticleSystemManager::Get(system)->emitters[size_t(em)]->particles);
    *p = RParticle{};
    p->type = ParticleType_Create();
    ParticleType_Shape(p->type, kParticleShapeSquare);
    p->alive = true;
    p->life = 100;
    p->x = x;
    p->y = y;
    // The scale applies to the whole 64-pixel image, so dividing by the 58 inked pixels gives the
    // wanted ink. For a size of 4 the image is about 4.4 pixels across and the square in it 4.
    p->xsize = p->ysize = size / 58;
    p->color = 0xFFFFFF;
    p->alpha = 1;
}

constexpr int kW = 160;
constexpr int kH = 120;
// As stored and read back: red lowest.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// It has no top byte, so it is compared with Rgb(), which masks that byte off, and not with At().
// Its three colour bytes are equal.
constexpr uint32_t kGrey = 0x404040u;  // the background fill, red lowest

// Most tests build tracks in m_sequence, place it with Element() and draw with Frame(). Element()
// sets the head and a hand-made evaluation tree, so drawing is tested without evaluating parameter
// tracks. The last three tests leave the tree to the runtime or pass none.
class SequenceDrawGL : public DrawGLFixture<kW, kH> {
protected:
    void SetUpDrawing() override {
        SequenceDraw_Link();
        Particles_Link();
        MakeParticleShapeTextures();
        SequenceDraw_ResetForTest();
        // The tracks in these tests are made with new, so the sequence is told to free them with
        // delete.
        CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };

        // Four 8 x 8 frames: red, green, blue, white.
        const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
        // The strip is 32 pixels wide and x / 8 picks the colour: x 0 to 7 is red, 8 to 15 green,
        // and so on. Cutting it into four frames gives one colour a frame.
        std::vector<uint32_t> strip(32 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) strip[size_t(y) * 32 + size_t(x)] = colours[x / 8];
        m_sprite = Sprite_Add_BIN(strip.data(), 32, 8, 4, false, false, 0, 0);
        ASSERT_GE(m_sprite, 0);
        // With speed 1 of type 1 the sprite moves one image for each frame of the sequence, and
        // the image number wraps at 4. A head of 2.2 shows image 2, and 5.5 shows image 1.
        Sprite_Data(m_sprite)->m_playbackSpeed = 1;
        Sprite_Data(m_sprite)->m_playbackSpeedType = 1;

        // Object 1 draws itself (its Draw event records the run).
        Load({Obj("o"), Obj("drawsItself", -1, {Ev(8, 0)})});
        MakeRoom(kW, kH);
        m_room->m_clearDisplayBuffer = true;
        // The grey fill lies at depth 100, behind m_layer at depth 0, so a pixel no test element
        // covers reads kGrey.
        CLayer* back = AddLayer(100, LAYER_SPACE_ROOM);
        auto* fill = CLayerManager::GetNewBackgroundElement();
        fill->m_pBackground = new CBackKT2;
        fill->m_pBackground->m_blend = kGrey;
        CLayerManager::AddNewElement(m_room, back, fill, false);
        m_layer = AddLayer(0, LAYER_SPACE_ROOM);
        // This is the first sequence made, so it takes id 0. Tests that load or create another one
        // get id 1.
        m_sequence = g_SequenceManager.GetNewSequence();
        m_sequence->m_length = 60;
        m_sequence->m_playbackSpeed = 1;
    }
    void TearDown() override {
        if (HeadlessDrawing::Context()) {
            FINALIZE_Sequence_Main();
            FINALIZE_Particle_Main();
            Sprite_Init();
        }
        HeadlessDrawingTest::TearDown();
    }

    // A graphic track showing the sprite from `position` for `length` frames.
    static CSequenceBaseTrack* Graphic(int sprite, float position = 0, float length = 60) {
        // The track is returned unattached; the caller hands it to Sequence_AddTrack or AddChild.
        // Its one key sits in channel 0.
        auto* t = new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC);
        auto* k = new Keyframe();
        k->m_key = position;
        k->m_length = length;
        auto* key = new CGraphicTrackKey();
        key->m_spriteIndex = sprite;
        k->AddKey(0, key);
        t->Keys()->Add(k);
        return t;
    }
    // Makes the node evaluation would otherwise produce. Elements 0 and 5 of the matrix scale x
    // and y, and 12 and 13 move: Node(40, 40, 4) takes the point (8, 8) to (72, 72). The rest
    // stays as the constructor left it.
    static TrackEvalNode* Node(float x = 0, float y = 0, float scale = 1) {
        auto* n = new TrackEvalNode();
        n->matrix.m[0] = n->matrix.m[5] = scale;
        n->matrix.m[12] = x;
        n->matrix.m[13] = y;
        return n;
    }
    // A sequence element playing m_sequence at (x, y) with its instance at the head.
    CLayerSequenceElement* Element(float x, float y, float head, TrackEvalNode* tree) {
        auto* e = CLayerManager::GetNewSequenceElement();
        e->m_sequenceIndex = m_sequence->m_id;
        e->m_x = x;
        e->m_y = y;
        CLayerManager::AddNewElement(m_room, m_layer, e, false);
        // This step gives the element its sequence instance, so m_instanceIndex can be used from
        // here on and not before.
        CLayerManager::BuildElementRuntimeData(m_room, m_layer, e);
        CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
        EXPECT_NE(inst, nullptr);
        // EXPECT_NE does not leave the function, and ASSERT cannot be used in one that returns a
        // value, so null is checked again.
        if (inst) {
            // Both positions are set alike, so the instance does not seem to have moved since its
            // last step.
            inst->m_headPosition = inst->m_lastHeadPosition = head;
            inst->SetEvalTree(tree);
        }
        return e;
    }
    // Besides drawing and reading back, it checks after each picture that the sequence stack is
    // empty and the clip mask depth is 0, so a push without its pop fails in whichever test draws
    // it.
    std::vector<uint8_t> Frame(const char* png) {
        Draw_Room();
        EXPECT_EQ(g_SeqStack.count, 0);
        EXPECT_EQ(g_SeqClippingMaskDepth, 0);
        auto pixels = HeadlessDrawing::Context()->ReadPixels();
        WriteFramePNG(png, pixels, kW, kH);
        return pixels;
    }
    static uint32_t At(const std::vector<uint8_t>& pixels, int x, int y) {
        uint32_t v;
        // Pixels lie row by row from the top, four bytes each: (2, 1) is at byte (160 + 2) * 4 =
        // 648.
        std::memcpy(&v, &pixels[(size_t(y) * kW + size_t(x)) * 4], 4);
        return v;
    }
    static uint32_t Rgb(const std::vector<uint8_t>& pixels, int x, int y) { return At(pixels, x, y) & 0xFFFFFF; }

    int m_sprite = -1;
    CLayer* m_layer = nullptr;
    CSequence* m_sequence = nullptr;
};

// An x origin of 4 puts the left edge at 20 - 4 = 16, so the sprite covers 16 to 24 across and 30
// to 38 down. The checks take pixels just inside and just outside those edges.
TEST_F(SequenceDrawGL, AGraphicTrackShowsTheFrameOfItsLocalPositionAtTheElement) {
    Sequence_AddTrack(m_sequence, Graphic(m_sprite));
    Element(20, 30, 5.5f, Node());  // frame 1: green
    // Setting the origin after the element was built still takes effect, because drawing reads it
    // from the sequence.
    m_sequence->m_xorigin = 4;      // the origin lands on the element's position
    const auto pixels = Frame("sequence_graphic.png");
    EXPECT_EQ(Rgb(pixels, 17, 31), kGreen & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 23, 37), kGreen & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 24, 31), kGrey);
    EXPECT_EQ(Rgb(pixels, 15, 31), kGrey);
}

TEST_F(SequenceDrawGL, TheElementScalesAndTheTrackMatrixMoves) {
    Sequence_AddTrack(m_sequence, Graphic(m_sprite));
    CLayerSequenceElement* e = Element(20, 20, 2.2f, Node(10, 0));  // frame 2: blue
    e->m_xscale = e->m_yscale = 2;
    const auto pixels = Frame("sequence_scaled.png");
    // Track x 10 scaled by 2 from the element: 40 to 56, 20 to 36.
    EXPECT_EQ(Rgb(pixels, 41, 21), kBlue & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 55, 35), kBlue & 0xFFFFFF);
    // This pixel tells the two orders of transforms apart: with the track's 10 left unscaled the
    // sprite would cover 30 to 46 and be blue here.
    EXPECT_EQ(Rgb(pixels, 38, 21), kGrey);
    EXPECT_EQ(Rgb(pixels, 57, 35), kGrey);
}

TEST_F(SequenceDrawGL, DisabledTracksUseNoNodeAndInvisibleOnesUseOne) {
    // A disabled group with a red child, an enabled invisible group, and a
    // white graphic: the nodes are the invisible group's (x 0) and the
    // graphic's (x 60).
    auto* disabled = Sequence_AddTrack(m_sequence, new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    disabled->m_enabled = false;
    // The child has no node in the tree either: a disabled track is skipped together with what is
    // below it.
    disabled->AddChild(Graphic(m_sprite));
    Sequence_AddTrack(m_sequence, new CSequenceBaseTrack(SEQ_TRACK_GROUP))->m_visible = false;
    Sequence_AddTrack(m_sequence, Graphic(m_sprite));
    // There are two nodes for three top-level tracks. If the disabled group took one, the graphic
    // would be left without the node at x 60.
    TrackEvalNode* tree = Node(0, 0);
    tree->m_pNext = Node(60, 0);
    Element(0, 0, 3.5f, tree);  // frame 3: white
    const auto pixels = Frame("sequence_disabled.png");
    EXPECT_EQ(Rgb(pixels, 62, 2), 0xFFFFFFu);
    // Grey here shows that the disabled group's child was not drawn at the corner and that the
    // graphic did not take the first node.
    EXPECT_EQ(Rgb(pixels, 2, 2), kGrey);
}

TEST_F(SequenceDrawGL, ANestedSequencePlaysFromItsKeyAtItsOwnRate) {
    CSequence* nested = g_SequenceManager.GetNewSequence();
    nested->m_length = 100;
    nested->m_playbackSpeed = 1;
    Sequence_AddTrack(nested, Graphic(m_sprite, 0, 100));
    auto* track = new CSequenceBaseTrack(SEQ_TRACK_SEQUENCE);
    auto* k = new Keyframe();
    // The key holds from 20 up to but not including 30. Inside it the nested head is the outer
    // head less 20.
    k->m_key = 20;
    k->m_length = 10;
    auto* key = new CSequenceTrackKey();
    key->m_sequenceID = nested->m_id;
    k->AddKey(0, key);
    track->Keys()->Add(k);
    Sequence_AddTrack(m_sequence, track);
    TrackEvalNode* tree = Node(30, 30);
    // The nested sequence's tracks take their nodes from the children of the sequence track's
    // node, so its graphic needs this one.
    tree->AddChild(Node());
    Element(0, 0, 21.5f, tree);  // nested head 1.5: green
    auto pixels = Frame("sequence_nested.png");
    EXPECT_EQ(Rgb(pixels, 33, 33), kGreen & 0xFFFFFF);
    // Past the key's last frame nothing of it shows.
    g_SequenceManager.GetInstanceFromID(0)->m_headPosition = 30;
    // The same tree is drawn a second time; the head at 20 + 10 = 30 is what hides the nested
    // sequence.
    pixels = Frame("sequence_nested_after.png");
    EXPECT_EQ(Rgb(pixels, 33, 33), kGrey);
}

TEST_F(SequenceDrawGL, AClipMaskShowsItsSubjectOnlyWhereTheMaskHasAlpha) {
    // The clip track has a mask child and a subject child, and the evaluation tree mirrors this: a
    // node for the clip, one for each of the two groups and one for the graphic inside each.
    auto* clip = Sequence_AddTrack(m_sequence, new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK));
    auto* mask = clip->AddChild(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_MASK));
    mask->AddChild(Graphic(m_sprite));
    auto* subject = clip->AddChild(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_SUBJECT));
    subject->AddChild(Graphic(m_sprite));
    TrackEvalNode* tree = Node(40, 40);
    TrackEvalNode* maskNode = tree->AddChild(Node());
    maskNode->AddChild(Node(4, 4));  // the mask: 44 to 52
    TrackEvalNode* subjectNode = tree->AddChild(Node());
    subjectNode->AddChild(Node(0, 0, 4));  // the subject: 40 to 72
    Element(0, 0, 1.5f, tree);             // green
    const auto pixels = Frame("sequence_clipmask.png");
    EXPECT_EQ(Rgb(pixels, 45, 45), kGreen & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 51, 51), kGreen & 0xFFFFFF);
    // Both (41, 41) and (60, 60) lie in the subject's 40 to 72 but outside the mask's 44 to 52.
    EXPECT_EQ(Rgb(pixels, 41, 41), kGrey);
    EXPECT_EQ(Rgb(pixels, 60, 60), kGrey);
    // Clipping must leave the device as it found it: with the stencil left on, or with a colour
    // channel still masked, later drawing would be cut or tinted. 15 has the bits of all four
    // channels set.
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 15u);
}

TEST_F(SequenceDrawGL, AnInstanceTrackDrawsOnlyInstancesItsSequenceDraws) {
    auto* track = new CSequenceBaseTrack(SEQ_TRACK_INSTANCE);
    auto* k = new Keyframe();
    k->m_length = 60;
    auto* key = new CInstanceTrackKey();
    k->AddKey(0, key);
    track->Keys()->Add(k);
    Sequence_AddTrack(m_sequence, track);
    // The instance stays at its own (10, 10), so it is looked for at (12, 12), away from the
    // element's and the node's offsets.
    CLayerSequenceElement* e = Element(50, 50, 1, Node(30, 30));  // neither moves the instance
    CSequenceInstance* seq = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    // On a hidden layer: only the track can draw it.
    CLayer* hidden = AddLayer(-10, LAYER_SPACE_ROOM);
    hidden->m_visible = false;
    CInstance* inst = m_room->AddInstance(10, 10, hidden, 0);
    inst->i_spriteindex = m_sprite;
    inst->i_imageindex = 0;
    CSeqStackSnapshot path;
    // The map is keyed by the chain from the sequence through track and keyframe to the key.
    // Drawing looks up the instance under the same chain, so these must be the very objects used
    // above, in this order.
    path.items = {m_sequence, track, k, key};
    seq->m_instanceInfoMap[path].drivenInstance = inst->i_id;
    struct Case {
        uint32_t flags;
        bool drawn;
    };
    // An instance is drawn when it is both visible and marked as drawn by a sequence, unless it is
    // deactivated or marked. The sequence pair flag makes no difference.
    const Case cases[] = {
        {INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE, true},
        {INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE | INSTANCE_SEQUENCE_PAIR, true},
        {INSTANCE_VISIBLE, false},
        {INSTANCE_DRAWN_BY_SEQUENCE, false},
        {INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE | INSTANCE_DEACTIVATED, false},
        {INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE | INSTANCE_MARKED, false},
    };
    for (const Case& c : cases) {
        // The bits in the mask are cleared before the case's flags go in, so one case does not
        // carry over into the next, while the instance's other flags stay.
        inst->m_InstFlags = (inst->m_InstFlags & ~0x1900013u) | c.flags;
        const auto pixels = Frame("sequence_instance.png");
        const bool red = Rgb(pixels, 12, 12) == (kRed & 0xFFFFFF);
        EXPECT_EQ(red, c.drawn) << std::hex << c.flags;
    }
}

TEST_F(SequenceDrawGL, AnInstanceTracksDrawEventRunsWithItsInstanceAsTheSkeletonDrawInstance) {
    auto* track = new CSequenceBaseTrack(SEQ_TRACK_INSTANCE);
    auto* k = new Keyframe();
    k->m_length = 60;
    auto* key = new CInstanceTrackKey();
    k->AddKey(0, key);
    track->Keys()->Add(k);
    Sequence_AddTrack(m_sequence, track);
    CLayerSequenceElement* e = Element(0, 0, 1, Node());
    CSequenceInstance* seq = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    CLayer* hidden = AddLayer(-10, LAYER_SPACE_ROOM);
    hidden->m_visible = false;
    // The last argument picks object 1, the one with a Draw event; the hidden layer leaves the
    // track as the way for that event to run.
    CInstance* inst = m_room->AddInstance(10, 10, hidden, 1);
    inst->m_InstFlags |= INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE;
    CSeqStackSnapshot path;
    path.items = {m_sequence, track, k, key};
    seq->m_instanceInfoMap[path].drivenInstance = inst->i_id;
    std::vector<int> during;  // the skeleton draw instance's id at each Draw event
    // The hook runs for each recorded event and is narrowed here to type 8, number 0. It holds a
    // reference to the local vector, so it is taken off right after the frame.
    g_onRecord = [&](CInstance*, CInstance*) {
        if (Current_Event_Type == 8 && Current_Event_Number == 0)
            during.push_back(g_pSkeletonDrawInstance ? g_pSkeletonDrawInstance->i_id : -1);
    };
    Frame("sequence_instance_event.png");
    g_onRecord = nullptr;
    // One entry means that the event ran once, with the instance itself set as the skeleton draw
    // instance. The next check wants that pointer cleared again.
    EXPECT_EQ(during, std::vector<int>{inst->i_id});
    EXPECT_EQ(g_pSkeletonDrawInstance, nullptr);
}

TEST_F(SequenceDrawGL, ParticleSystemsDrawWhereTheirElementAndTrackPutThem) {
    // A layer element's system, placed and tinted by its element.
    CParticleSystem::Create();
    auto* p = CLayerManager::GetNewParticleElement();
    p->m_assetIndex = 0;
    p->m_x = 100;
    p->m_y = 20;
    p->m_xscale = p->m_yscale = 2;
    p->m_blend = 0x0000FF;  // red
    CLayerManager::AddNewElement(m_room, m_layer, p, false);
    CLayerManager::BuildElementRuntimeData(m_room, m_layer, p);
    // The element's system id is filled in by BuildElementRuntimeData, so the lookup has to come
    // after it.
    RParticleSystem* system = RParticleSystemManager::Get(p->m_systemID);
    ASSERT_NE(system, nullptr);
    AddParticle(system->id, 4, 4, 4);  // 2 to 6, scaled: 104 to 112
    // A particle track's system under the track's node, tinted by the node.
    auto* track = Sequence_AddTrack(m_sequence, new CSequenceBaseTrack(SEQ_TRACK_PARTICLE));
    // The node stands at (20, 80) and the particle at the system's origin with a size of 6, so it
    // covers 17 to 23 across and 77 to 83 down.
    TrackEvalNode* node = Node(20, 80);
    node->colourmultiply[0] = node->colourmultiply[2] = 0;  // green stays
    CLayerSequenceElement* e = Element(0, 0, 1, node);
    // Drawn by the track only, not by its own layer element.
    const int trackSystem = ParticleSystem_Create(m_layer->m_id, false);
    // With automatic drawing left on, the system could also be drawn through its layer, at the
    // room's corner and without the node's tint.
    ParticleSystem_AutomaticDraw(trackSystem, false);
    AddParticle(trackSystem, 0, 0, 6);
    CSeqStackSnapshot path;
    // For a particle track the chain is the sequence and then the track twice; no keyframe or key
    // is part of it.
    path.items = {m_sequence, track, track};
    g_SequenceManager.GetInstanceFromID(e->m_instanceIndex)->m_particleInfoMap[path].particleSystem = trackSystem;
    const auto pixels = Frame("sequence_particles.png");
    EXPECT_EQ(Rgb(pixels, 105, 25), kRed & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 111, 31), kRed & 0xFFFFFF);
    // Without the element's scale the particle would cover 102 to 106 and be red here.
    EXPECT_EQ(Rgb(pixels, 102, 22), kGrey);
    EXPECT_EQ(Rgb(pixels, 20, 80), kGreen & 0xFFFFFF);
    EXPECT_EQ(Rgb(pixels, 24, 84), kGrey);
}

TEST_F(SequenceDrawGL, ANineSliceSpriteScaledByItsTrackKeepsItsBorders) {
    // 8 x 8: a 2-pixel red border round a green centre.
    std::vector<uint32_t> image(64);
    // The border is the outer two pixels on each side: x or y of 0, 1, 6 or 7 is red, and the
    // middle 4 x 4 is green.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image[size_t(y) * 8 + size_t(x)] = (x < 2 || x > 5 || y < 2 || y > 5) ? kRed : kGreen;
    const int nineSprite = Sprite_Add_BIN(image.data(), 8, 8, 1, false, false, 0, 0);
    ASSERT_GE(nineSprite, 0);
    auto* nine = new CNineSliceData();
    nine->enabled = true;
    // The insets match the drawn border, so the part that stretches is green throughout.
    nine->left = nine->top = nine->right = nine->bottom = 2;
    Sprite_Data(nineSprite)->Set_NineSliceData(nine);
    Sequence_AddTrack(m_sequence, Graphic(nineSprite));
    Element(0, 0, 0, Node(40, 40, 4));  // 32 x 32 from (40, 40)
    const auto pixels = Frame("sequence_nineslice.png");
    EXPECT_EQ(Rgb(pixels, 41, 56), kRed & 0xFFFFFF);    // the left border, 2 pixels wide
    // Plain scaling by 4 would make the border 8 pixels wide, from 40 to 48, and this pixel red.
    // As a nine-slice it ends at 42.
    EXPECT_EQ(Rgb(pixels, 45, 56), kGreen & 0xFFFFFF);  // already the centre
    EXPECT_EQ(Rgb(pixels, 70, 70), kRed & 0xFFFFFF);    // the far corner
    EXPECT_EQ(Rgb(pixels, 73, 56), kGrey);
}

TEST_F(SequenceDrawGL, ALoadedSequenceIsEvaluatedFromItsParameterTracksAndDrawn) {
    using namespace seqtest;
    // A 16 x 16 white square with its origin at its centre.
    const std::vector<uint32_t> white(16 * 16, kWhite);
    const int square = Sprite_Add_BIN(white.data(), 16, 16, 1, false, false, 8, 8);
    ASSERT_GE(square, 0);

    SequenceRecord s;
    s.name = "seq_square";
    s.length = 60;
    SequenceTrackRecord graphic = Track("KTGraphicTrack", "square");
    graphic.keyframes = {Keyframe1(0, 60, {{0, {int32_t(square)}}})};
    // Makes a track with keys at 0 and 60 and a straight run between them; the 0 and -1 after each
    // value mean no curve. Position needs two channels, x and y, and the others one, so from and
    // to must hold at least that many values.
    auto parameter = [](const char* model, const char* name, int32_t kind, std::vector<SequenceField> from,
                        std::vector<SequenceField> to, int32_t channels) {
        SequenceTrackRecord t = Track(model, name);
        t.builtinName = kind;
        std::vector<SequenceChannelRecord> a, b;
        for (int32_t c = 0; c < channels; ++c) {
            a.push_back({c, {from[size_t(c)], int32_t(0), int32_t(-1)}});
            b.push_back({c, {to[size_t(c)], int32_t(0), int32_t(-1)}});
        }
        t.keyframes = {Keyframe1(0, 1, a), Keyframe1(60, 1, b)};
        return t;
    };
    graphic.subTracks = {
        parameter("KTRealTrack", "position", eBT_Position, {32.0f, 32.0f}, {96.0f, 32.0f}, 2),
        parameter("KTRealTrack", "rotation", eBT_Rotation, {0.0f}, {90.0f}, 1),
        parameter("KTColourTrack", "blend_multiply", eBT_BlendMultiply, {int32_t(0xFFFFFFFF)}, {int32_t(0xFF000000)},
                  1),
    };
    s.tracks = {graphic};
    SequenceRecord empty;
    // Leaving slot 0 absent keeps the fixture's sequence out of the way and gives the loaded one
    // id 1.
    empty.present = false;  // slot 0 is the fixture's own sequence
    SeqFile f = Write({empty, s});
    // The namespace is spelled out because the fixture has a Load of its own, which takes objects
    // and would be found first.
    seqtest::Load(f);
    ASSERT_NE(g_SequenceManager.GetSequenceFromID(1), nullptr);

    auto* e = CLayerManager::GetNewSequenceElement();
    e->m_sequenceIndex = 1;
    CLayerManager::AddNewElement(m_room, m_layer, e, false);
    CLayerManager::BuildElementRuntimeData(m_room, m_layer, e);
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    ASSERT_NE(inst, nullptr);
    inst->m_headPosition = inst->m_lastHeadPosition = 30;
    e->m_dirtyFlags = 1ull << 48;  // as a script setting the head does: evaluated where it stands

    const auto pixels = Frame("sequence_evaluated.png");
    // Half-way: at (64, 32), half-way from white to black, turned by 45 degrees.
    const uint32_t centre = Rgb(pixels, 64, 32);
    // Half-way between 0xFF and 0 is 127.5, so each channel may come out as 127 or 128; the
    // tolerance of 3 also leaves room for the device's rounding.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(double((centre >> shift) & 0xFF), 128, 3) << shift;
    // The two places checked here are where the position track starts and ends, so grey means that
    // the square stands between them and at neither.
    EXPECT_EQ(Rgb(pixels, 32, 32), kGrey);
    EXPECT_EQ(Rgb(pixels, 96, 32), kGrey);
    // The corners of the unturned square lie outside the turned one.
    for (int dx : {-7, 7})
        for (int dy : {-7, 7}) EXPECT_EQ(Rgb(pixels, 64 + dx, 32 + dy), kGrey) << dx << " " << dy;
    // Its own corners reach out along the axes.
    EXPECT_NE(Rgb(pixels, 64 + 10, 32), kGrey);
    // Turned by 45 degrees, the square reaches 8 * 1.414, about 11.3 pixels, along each axis, so
    // 10 pixels out is still covered. Unturned it would stop at 8.
    EXPECT_NE(Rgb(pixels, 64, 32 - 10), kGrey);
}

// A sequence played step by step: a 16 x 16 red square (origin at its top
// left) whose position track runs from (8, 24) at 0 to (104, 24) at 60,
// drawn at heads 0, 30 and 60. It moves evenly left to right, unchanged.
TEST_F(SequenceDrawGL, APlayedSequenceMovesItsSpriteAlongItsPositionTrack) {
    const std::vector<uint32_t> red(16 * 16, kRed);
    const int square = Sprite_Add_BIN(red.data(), 16, 16, 1, false, false, 0, 0);
    ASSERT_GE(square, 0);
    m_sequence->m_playbackSpeedType = 1;
    m_sequence->m_playbackSpeed = 30;  // 30 frames of the sequence a step
    auto* graphic = Sequence_AddTrack(m_sequence, Graphic(square));
    auto* position = new CSequenceRealTrack();
    position->m_builtinName = eBT_Position;
    // With interpolation on, values between the keys are blended: at head 30, x is half-way from 8
    // to 104, which is 56.
    position->interpolation = 1;
    for (float at : {0.0f, 60.0f}) {
        Keyframe::Channels channels;
        for (int32_t c = 0; c < 2; ++c) {
            auto* k = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_REAL));
            k->m_channel = c;
            // Channel 0 is x: 8 at key 0 and 8 + 60 * 96 / 60 = 104 at key 60. Channel 1 is y and
            // stays at 24.
            k->m_value = c == 0 ? 8 + at * 96 / 60 : 24;
            channels.push_back({c, k, 1});
        }
        position->Keys()->AddKeyframeCommon(at, 1, false, false, channels);
    }
    // The position track becomes a child of the graphic, which is what makes it move that graphic.
    graphic->AddTrack(position, true);
    auto* e = CLayerManager::GetNewSequenceElement();
    e->m_sequenceIndex = m_sequence->m_id;
    CLayerManager::AddNewElement(m_room, m_layer, e, false);
    CLayerManager::BuildElementRuntimeData(m_room, m_layer, e);
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
    ASSERT_NE(inst, nullptr);

    // The sprite's left edge is at 8, 56 and 104, and half its width of 16 is added. The three
    // squares do not overlap, so each picture can also show that the other two places are empty.
    const int centres[3] = {16, 64, 112};
    const char* names[3] = {"sequence_played_0.png", "sequence_played_30.png", "sequence_played_60.png"};
    for (int f = 0; f < 3; ++f) {
        // The first picture is the start, before any step; then a step each.
        if (f == 0)
            e->m_dirtyFlags = 1ull << 48;
        else
            g_SequenceManager.UpdateInstancesForRoom(m_room);
        EXPECT_FLOAT_EQ(inst->m_headPosition, float(30 * f));
        const auto pixels = Frame(names[f]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Rgb(pixels, centres[c], 32), c == f ? (kRed & 0xFFFFFF) : kGrey) << f << " " << c;
        const int left = centres[f] - 8, top = 24;
        // The four pixels diagonally outside the corners must be grey and the two opposite corners
        // inside must be red, which pins the square to its place, size and angle.
        for (auto [x, y] : {std::pair{left - 1, top - 1}, std::pair{left + 16, top - 1}, std::pair{left - 1, top + 16},
                            std::pair{left + 16, top + 16}})
            EXPECT_EQ(Rgb(pixels, x, y), kGrey) << f << " at " << x << ", " << y;
        EXPECT_EQ(Rgb(pixels, left, top), kRed & 0xFFFFFF) << f;
        EXPECT_EQ(Rgb(pixels, left + 15, top + 15), kRed & 0xFFFFFF) << f;
    }
    // The third picture has the head at 60, the sequence's length, so the instance has finished.
    EXPECT_TRUE(inst->m_finished);
}

// A sprite playing a frame sequence at twice the sequence's rate queues the
// frame messages it passes once each: both ends of a step's move are in the
// frame sequence's units.
TEST_F(SequenceDrawGL, AGraphicTracksSpriteQueuesItsFrameMessagesOnce) {
    m_sequence->m_playbackSpeed = 60;  // one frame a step at 60 steps a second
    m_sequence->m_playbackSpeedType = 0;
    m_sequence->m_loopmode = 1;
    // The speed of type 0 counts frames a second, so the step depends on the timer: 60 / 60 = 1
    // frame. At another rate the moves worked out below would not hold.
    g_GameTimer.SetFrameRate(60);
    auto* frames = new CSequence();
    frames->m_length = 8;
    frames->m_loopmode = 1;
    // Two image frames pass for each frame of the outer sequence, so the two scales differ and
    // mixing them up would show.
    frames->m_playbackSpeed = 2;
    frames->m_playbackSpeedType = 1;
    frames->m_pTracks = new CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES);
    Keyframe* keys[2];
    for (int i = 0; i < 2; ++i) {
        auto* message = static_cast<CMessageEventKey*>(SequenceNewKey(SEQ_KEYS_MESSAGE_EVENT));
        message->m_channel = 0;
        message->m_events = {i == 0 ? "one" : "three"};
        keys[i] = new Keyframe();
        // The keys stand at 1 and 3, one inside each of the two steps below.
        keys[i]->m_key = float(1 + 2 * i);
        keys[i]->m_length = 0.5f;
        keys[i]->AddKey(0, message);
        Sequence_MessageEvents(frames)->Add(keys[i]);
    }
    Sprite_Data(m_sprite)->m_pSequence = frames;
    Sequence_AddTrack(m_sequence, Graphic(m_sprite));
    // No evaluation tree is needed, since the test steps the instance and draws nothing.
    Element(0, 0, 0, nullptr);
    ResetSpriteMessageEvents();
    g_SequenceManager.UpdateInstancesForRoom(m_room);  // 0 -> 1: frames 0 -> 2
    g_SequenceManager.UpdateInstancesForRoom(m_room);  // 1 -> 2: frames 2 -> 4
    // The first step passes the key at 1 and the second the key at 3. If the second step began at
    // the outer head of 1 instead of frame 2, it would reach back to the first key and could queue
    // its message again.
    EXPECT_EQ(SpriteMessageEventCount(), 2);
    ResetSpriteMessageEvents();
}

}  // namespace
