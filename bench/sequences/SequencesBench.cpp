// 200 sequence elements of 10 tracks each (six graphics, a group, a nested
// sequence of two graphics, a clip mask with its mask and subject) drawn from
// hand-made evaluation trees into the batch of a device that only counts:
// time per frame, vertices per frame and sequence-stack pushes per element.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/DrawStandIns.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteDrawHooks.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Room.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

using kt::bench::CountingDevice;
using kt::bench::QuadDraw;

// Each graphic track has one keyframe covering 0 to 100, the full m_length of both sequences, so
// the head positions 0 to 49 set below all fall inside it.
CSequenceBaseTrack* Graphic(int sprite) {
    auto* t = new CSequenceBaseTrack(SEQ_TRACK_GRAPHIC);
    auto* k = new Keyframe();
    k->m_length = 100;
    auto* key = new CGraphicTrackKey();
    key->m_spriteIndex = sprite;
    k->AddKey(0, key);
    t->Keys()->Add(k);
    return t;
}

// The x goes into m[12], the matrix's x translation; the rest of the matrix keeps what the
// constructor gave it.
TrackEvalNode* Node(float x) {
    auto* n = new TrackEvalNode();
    n->matrix.m[12] = x;
    return n;
}

// Holds everything a frame needs and installs it in globals: the device, the sprite draw hook, the
// cull flag and Run_Room. Frame() relies on all of them, so a Scene must stay alive for as long as
// frames are drawn.
struct Scene {
    Scene() {
        StartScriptCallState();
        previous = Graphics_SetDevice(&device);
        g_SpriteDraw.draw = QuadDraw;
        CSprite::ms_ignoreCull = true;
        Sequences_Link();  // the element's instances come from the sequence manager
        entry = ZVTPageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
        auto* s = new CSprite();
        s->m_width = s->m_height = 16;
        s->m_numFrames = 4;
        // All four frames share one page entry, which is a member, so these pointers are good only
        // while the Scene lives. The array length must match m_numFrames and m_numTPE.
        s->m_ppTPE = new ZVTPageEntry* [4] { &entry, &entry, &entry, &entry };
        s->m_numTPE = 4;
        s->m_playbackSpeedType = 1;
        s->m_playbackSpeed = 1;
        sprite = Sprite_Add(s, "spr_bench");

        // The nested sequence comes first because the outer one's sequence key needs its m_id.
        CSequence* nested = g_SequenceManager.GetNewSequence();
        nested->m_length = 100;
        nested->m_playbackSpeed = 1;
        Sequence_AddTrack(nested, Graphic(sprite));
        Sequence_AddTrack(nested, Graphic(sprite));
        sequence = g_SequenceManager.GetNewSequence();
        sequence->m_length = 100;
        sequence->m_playbackSpeed = 1;
        // Tracks: 6 graphics, a group holding one more, a nested sequence
        // track, and a clip mask whose mask and subject hold a graphic each.
        for (int i = 0; i < 6; ++i) Sequence_AddTrack(sequence, Graphic(sprite));
        // The evaluation nodes further down are chained in this same order (six graphics, group,
        // nested sequence, clip mask); a track added or moved here needs the same change there.
        Sequence_AddTrack(sequence, new CSequenceBaseTrack(SEQ_TRACK_GROUP))->AddChild(Graphic(sprite));
        auto* nest = Sequence_AddTrack(sequence, new CSequenceBaseTrack(SEQ_TRACK_SEQUENCE));
        auto* nk = new Keyframe();
        nk->m_length = 100;
        auto* nkey = new CSequenceTrackKey();
        // The key refers to the nested sequence by id, not by pointer.
        nkey->m_sequenceID = nested->m_id;
        nk->AddKey(0, nkey);
        nest->Keys()->Add(nk);
        auto* clip = Sequence_AddTrack(sequence, new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK));
        clip->AddChild(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_MASK))->AddChild(Graphic(sprite));
        clip->AddChild(new CSequenceBaseTrack(SEQ_TRACK_CLIPMASK_SUBJECT))->AddChild(Graphic(sprite));

        room = new CRoom();
        Run_Room = room;
        layer = CLayerManager::AddLayer(room, 0, false, "seq");
        for (int i = 0; i < 200; ++i) {
            auto* e = CLayerManager::GetNewSequenceElement();
            e->m_sequenceIndex = sequence->m_id;
            // Lays the elements out 20 to a row, 30 apart, with an integer division for the row:
            // element 45 lands at x = 5 * 30 = 150, y = 2 * 30 = 60, and the last, 199, at 570,
            // 270.
            e->m_x = float(i % 20) * 30;
            e->m_y = float(i / 20) * 30;
            CLayerManager::AddNewElement(room, layer, e, false);
            // Must come before the lookup below, which goes through the element's m_instanceIndex.
            CLayerManager::BuildElementRuntimeData(room, layer, e);
            CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(e->m_instanceIndex);
            // Spreads the heads over 0 to 49 (element 120 gets 20). Both positions are set alike,
            // so no instance appears to have moved since its last step.
            inst->m_headPosition = inst->m_lastHeadPosition = float(i % 50);
            TrackEvalNode* first = nullptr;
            // Points at the link to fill next: first the list head, then each node's m_pNext.
            // Appending therefore needs no special case for the first node.
            TrackEvalNode** at = &first;
            for (int t = 0; t < 6; ++t) {
                *at = Node(float(t));
                at = &(*at)->m_pNext;
            }
            TrackEvalNode* group = *at = Node(0);
            group->AddChild(Node(1));
            at = &group->m_pNext;
            // Two children, one for each graphic track of the nested sequence.
            TrackEvalNode* nestNode = *at = Node(2);
            nestNode->AddChild(Node(0));
            nestNode->AddChild(Node(1));
            at = &nestNode->m_pNext;
            TrackEvalNode* clipNode = *at = Node(0);
            // AddChild hands back the child, so this builds two levels: the mask's node with its
            // graphic's node beneath. The next line does the same for the subject.
            clipNode->AddChild(Node(0))->AddChild(Node(0));
            clipNode->AddChild(Node(0))->AddChild(Node(0));
            inst->SetEvalTree(first);
            elements.push_back(e);
        }
    }
    // The order matters: the batch is reset while the counting device is still installed, and
    // Run_Room is cleared before its room is deleted. The previous device goes back before the
    // members are destroyed, so the global never points at a dead device.
    ~Scene() {
        Graphics::ResetVBuffers();
        Run_Room = nullptr;
        delete room;
        FINALIZE_Sequence_Main();
        Sprite_Init();
        Graphics_SetDevice(previous);
    }
    // The flush belongs to the frame: it sends the batched vertices to the device, where they are
    // counted.
    void Frame() {
        for (CLayerSequenceElement* e : elements) DrawLayerSequenceElement(nullptr, layer, e);
        Graphics::Flush();
    }
    CountingDevice device;
    GraphicsDevice* previous = nullptr;
    ZVTPageEntry entry{};
    int sprite = -1;
    CSequence* sequence = nullptr;
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    std::vector<CLayerSequenceElement*> elements;
};

void SequenceElementsDrawn(benchmark::State& state) {
    Scene scene;
    zvMatrix view, projection;
    zvMatrix::OrthoLH(&projection, 1024, 768, -16000, 16000);
    std::memcpy(Graphics::GetMatrixPtr(MATRIX_VIEW), view.m, sizeof view.m);
    std::memcpy(Graphics::GetMatrixPtr(MATRIX_PROJECTION), projection.m, sizeof projection.m);
    SequenceDraw_ResetForTest();
    scene.Frame();  // warms the batch
    // Both counters are cleared after the warming frame, so the totals cover just the timed frames
    // that they are divided by.
    scene.device.vertices = 0;
    g_SeqStack.pushes = 0;
    for (auto _ : state) scene.Frame();
    const double frames = double(state.iterations());
    state.counters["vertices_per_frame"] = double(scene.device.vertices) / frames;
    // The 200 is the number of elements Scene creates and must change with that loop. For example,
    // 50,000 pushes over 50 frames give 50000 / (50 * 200) = 5 per element.
    state.counters["stack_pushes_per_element"] = double(g_SeqStack.pushes) / (frames * 200);
}
BENCHMARK(SequenceElementsDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
