// Sequence element drawing: the track tree walked in step with the
// evaluation tree; every push onto the sequence stack is matched by a pop
// before the routine that made it returns.
#include "runtime/sequences/SequenceDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/core/support/TimingSource.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/LayerText.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/SpriteCollision.h"

// Draws a layer's sequence element by walking its tracks beside the nodes that evaluation filled
// in. DrawLayerSequenceElement evaluates, sets the element's placement and enters DrawSequence;
// DrawTrackList then applies each node's matrix and hands the track to the handler for its type,
// and nested sequences and clip masks call back into DrawTrackList. The pointer stack records the
// path to the current item, and a snapshot of it is the key under which a sequence instance keeps
// its driven instances and particle systems. The world matrix is shared state too: code that
// changes it saves it first and puts it back afterwards.
SeqStack g_SeqStack;
// Counts the mask drawings currently in progress, and doubles as the stencil level that a clip
// mask starts from.
int32_t g_SeqClippingMaskDepth = 0;

// Stores the bare pointer without owning it. Capacity goes 1, 2, 4 and so on. `pushes` counts
// pushes in total and is not lowered by Pop.
void SeqStack::Push(const void* p) {
    if (count == capacity) {
        const int32_t grown = capacity == 0 ? 1 : capacity * 2;
        auto* bigger =
            static_cast<const void**>(std::realloc(static_cast<void*>(items), sizeof(void*) * size_t(grown)));
        if (!bigger) std::abort();
        items = bigger;
        capacity = grown;
    }
    items[count++] = p;
    ++pushes;
}

// Popping an empty stack does nothing, and the buffer is kept for later pushes.
void SeqStack::Pop() {
    if (count > 0) --count;
}

// Copies the pointers, so the snapshot stays valid as a map key while the stack goes on changing.
CSeqStackSnapshot SeqStackSnapshot() {
    CSeqStackSnapshot s;
    s.items.assign(g_SeqStack.items, g_SeqStack.items + g_SeqStack.count);
    return s;
}

namespace {

zvMatrix GetWorld() {
    zvMatrix m;
    Graphics::GetMatrix(MATRIX_WORLD, m.m);
    return m;
}

void SetWorld(const zvMatrix& m) { Graphics::SetMatrix(MATRIX_WORLD, m.m); }

// The keyframe at the head and its neighbours' facts for one track.
struct KeyAtHead {
    // Null when the track has no store, the sequence is missing or no keyframe covers the head;
    // the other fields then keep their defaults, so callers test this one first.
    const Keyframe* k = nullptr;
    int32_t index = -1;
    int32_t count = 0;
    float nextPosition = 0;  // the next keyframe's position, or the sequence's length for the last
};

// For keyframes at 0 and 30 in a sequence of length 60, head 10 gives a next position of 30 and
// head 40 gives 60.
KeyAtHead FindKey(const CSequenceBaseTrack* track, const CSequence* sequence, float head) {
    KeyAtHead out;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store || !sequence) return out;
    out.k = store->GetKeyframeAtFrame(head, sequence->m_length);
    if (!out.k) return out;
    out.index = store->IndexOf(out.k);
    out.count = store->Count();
    const Keyframe* next = store->At(out.index + 1);
    out.nextPosition = next ? next->m_key : sequence->m_length;
    return out;
}

// A float truncated toward zero as an integer; 0 for what has no integer form.
int64_t Truncate(double v) {
    // The bound lies well inside the range of int64_t, so the cast below is defined for each value
    // that gets past this test.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return 0;
    return int64_t(v);
}

// Expects the node's matrix to be in the world matrix already, so only the sprite's origin and the
// layer's offset are passed as a position.
void HandleSequenceGraphic(CLayer* layer, CLayerSequenceElement* element, const TrackEvalNode* node,
                           const CSequenceBaseTrack* track, const CSequence* sequence, float head, float prevHead) {
    const KeyAtHead at = FindKey(track, sequence, head);
    const auto* key = CKeyFrameStore<CGraphicTrackKey*>::KeyOf(at.k);
    if (!key) return;
    const CSprite* sprite = Sprite_Data(key->m_spriteIndex);
    if (!sprite) return;
    const int32_t frame =
        SequenceGraphicFrame(sprite, at.k, at.index, at.count, at.nextPosition, node, sequence, head, prevHead);
    uint32_t colour;
    float alpha;
    SequenceItemColour(element, node, true, &colour, &alpha);
    const float xo = layer ? layer->m_xoffset : 0, yo = layer ? layer->m_yoffset : 0;
    if (sprite->NineSliceEnabled()) {
        const float* m = node->matrix.m;
        // The length of each matrix row gives the scale even under rotation: a quarter turn at
        // scale 2 has m[0] = 0 and m[1] = 2, so sx is 2. A length has no sign, so mirroring stays
        // in the matrix.
        const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        const float sy = std::sqrt(m[4] * m[4] + m[5] * m[5]);
        // Rounding in a matrix product can leave a scale slightly off 1; anything from 0.999 to
        // 1.001 counts as unscaled.
        auto off = [](float s) { return s < 0.999f || s > 1.001f; };
        // A zero scale cannot be divided out of the matrix, so it takes the plain draw below.
        if ((off(sx) || off(sy)) && sx != 0 && sy != 0) {
            // The slices keep their size: the scale moves from the matrix to the draw.
            const zvMatrix saved = GetWorld();
            zvMatrix w = saved;
            w.m[0] /= sx;
            w.m[1] /= sx;
            w.m[4] /= sy;
            w.m[5] /= sy;
            SetWorld(w);
            // The origin is scaled by hand because the matrix no longer does it: an origin of 10
            // at scale 2 is passed as 20.
            sprite->Draw(float(frame), float(sprite->m_xOrigin) * sx + xo, float(sprite->m_yOrigin) * sy + yo, sx, sy,
                         0, colour, alpha);
            SetWorld(saved);
            return;
        }
    }
    sprite->Draw(float(frame), float(sprite->m_xOrigin) + xo, float(sprite->m_yOrigin) + yo, 1, 1, 0, colour, alpha);
}

// Finds the sequence named by the key at the head, converts the parent's head into the nested
// sequence's own time and draws its tracks with the children of this node.
void HandleSequenceSequence(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                            const CSequenceBaseTrack* track, const CSequence* sequence, float head, float prevHead) {
    const KeyAtHead at = FindKey(track, sequence, head);
    const auto* key = CKeyFrameStore<CSequenceTrackKey*>::KeyOf(at.k);
    if (!key) return;
    const CSequence* nested = g_SequenceManager.GetSequenceFromID(key->m_sequenceID);
    if (!nested) return;
    // Keyframe, key and nested sequence all join the path, so one sequence used by two keyframes
    // yields different snapshots for the items inside it.
    SeqStackScope scope;
    scope.Push(at.k);
    scope.Push(key);
    scope.Push(nested);
    const float position = at.k->m_key;
    // A stretched keyframe lasts until the next one: at position 10 with the next at 40, its
    // length is 30.
    const float length = at.k->m_stretch ? at.nextPosition - position : at.k->m_length;
    const double whole = std::trunc(double(head));
    // The end is exclusive and tested on the whole frame: a key at 10 with length 5 draws at head
    // 14.9 but not at 15.
    if (!(whole >= position && whole < double(position) + length)) return;
    const float last = position + length - 1;
    // Holds the head on the key's last frame, so 14.9 in that example becomes 14.
    const float p = std::min(std::max(head, position), last);
    // Nested frames per parent frame. With a parent of type 0, a nested speed of 60 under a parent
    // speed of 30 gives 2, so five parent frames past the key is nested frame 10. A parent speed
    // of 0 leaves the rate at 1 and avoids the division.
    float rate = 1;
    if (sequence->m_playbackSpeed != 0)
        rate = sequence->m_playbackSpeedType != 0 ? nested->m_playbackSpeed
                                                  : nested->m_playbackSpeed / sequence->m_playbackSpeed;
    if (node->valueFlags & TrackEval::kImageSpeedSet) rate *= node->imagespeed;
    float localHead = (p - position) * rate;
    // The direction comes from how the parent's head moved; a head that stands still counts as
    // forward.
    float direction = prevHead > head ? -1.0f : 1.0f;
    HandleSequenceWrapping(nested, &localHead, &direction, nullptr, nullptr);
    const float localPrev = (std::min(std::max(prevHead, position), last) - position) * rate;
    DrawTrackList(rect, layer, element, node->m_pChildren, nested->m_pTracks, localHead, localPrev, direction, nested);
}

// With colour and depth writes off a mask leaves no visible trace, and the alpha test keeps
// rejected pixels from touching the stencil.
void MaskPassStates() {
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SetRenderState(eRS_AlphaTestEnable, 1);
    g_States.SetRenderState(eRS_AlphaRef, 0);
    g_States.SetRenderState(eRS_AlphaFunc, 5);
}

// Draws the mask into the stencil, the subject where the mask marked it, then the mask once more
// to undo the marks. The first mask child and the first subject child are used, and if either is
// absent nothing is drawn.
void HandleSequenceClipMask(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                            const CSequenceBaseTrack* track, const CSequence* sequence, float head, float prevHead,
                            float direction) {
    const CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    TrackEvalNode* n = node->m_pChildren;
    for (const CSequenceBaseTrack* c = track->m_pChildren; c && n; c = c->m_pNext, n = n->m_pNext) {
        if (c->m_type == SEQ_TRACK_CLIPMASK_MASK && !mask) {
            mask = c;
            maskNode = n;
        } else if (c->m_type == SEQ_TRACK_CLIPMASK_SUBJECT && !subject) {
            subject = c;
            subjectNode = n;
        }
    }
    if (!mask || !subject) return;
    // Saved only after both children are found, so the early return above leaves nothing to
    // restore. The same depth test guards the restore at the end.
    if (g_SeqClippingMaskDepth == 0) g_States.SaveStates();
    auto drawMask = [&](uint32_t passOperation) {
        MaskPassStates();
        g_States.SetRenderState(eRS_StencilEnable, 1);
        g_States.SetRenderState(eRS_StencilFunc, 3);
        g_States.SetRenderState(eRS_StencilRef, uint32_t(g_SeqClippingMaskDepth));
        g_States.SetRenderState(eRS_StencilPass, passOperation);
        // Raised while the mask's content draws, so a clip mask inside it works one stencil level
        // higher and does not save or restore the states itself. The reference set above keeps the
        // outer level.
        ++g_SeqClippingMaskDepth;
        {
            // DrawTrackList passes over mask and subject tracks, so the track that belongs in the
            // path is pushed here instead.
            SeqStackScope scope;
            scope.Push(mask);
            DrawTrackList(rect, layer, element, maskNode->m_pChildren, mask->m_pChildren, head, prevHead, direction,
                          sequence);
        }
        --g_SeqClippingMaskDepth;
    };
    // Where the mask has alpha the stencil goes from the level to the level + 1.
    drawMask(7);
    // The subject must be visible, so the mask pass states go back to their saved values. At a
    // greater depth this subject is itself part of an outer mask and keeps drawing with the mask
    // states.
    if (g_SeqClippingMaskDepth == 0) {
        for (eRenderState s :
             {eRS_ColorWriteEnable, eRS_ZWriteEnable, eRS_AlphaTestEnable, eRS_AlphaRef, eRS_AlphaFunc})
            g_States.SetRenderState(s, g_States.PeekPrevState(s));
    }
    // The subject shows only where the stencil holds the level + 1.
    g_States.SetRenderState(eRS_StencilRef, uint32_t(g_SeqClippingMaskDepth + 1));
    g_States.SetRenderState(eRS_StencilPass, 1);
    {
        SeqStackScope scope;
        scope.Push(subject);
        DrawTrackList(rect, layer, element, subjectNode->m_pChildren, subject->m_pChildren, head, prevHead, direction,
                      sequence);
    }
    // The mask again, taking its pixels back down.
    drawMask(8);
    if (g_SeqClippingMaskDepth == 0) g_States.RestoreStates(false);
}

// Draws the room instances that the keyframe's channels drive. Each is looked up by the path of
// track, keyframe and channel key, in the map of the sequence instance that the element refers to.
void HandleSequenceInstance(CLayerSequenceElement* element, const CSequenceBaseTrack* track, const CSequence* sequence,
                            float head) {
    const KeyAtHead at = FindKey(track, sequence, head);
    if (!at.k) return;
    SeqStackScope scope;
    scope.Push(at.k);
    CSequenceInstance* seq = g_SequenceManager.GetInstanceFromID(element->m_instanceIndex);
    if (!seq) return;
    // Instances draw in room coordinates at their own positions.
    const zvMatrix saved = GetWorld();
    // The matrix set by DrawTrackList would otherwise move the instances a second time. No return
    // follows this line, so the restore at the end is reached.
    SetWorld(zvMatrix{});
    // An instance draws only if both bits of 0x1000010 are set and all bits of 0x100003, the rest
    // of the test mask, are clear.
    constexpr uint32_t kTest = 0x1100013, kWant = 0x1000010;
    for (const Keyframe::Channel& c : at.k->m_channels) {
        if (c.uses <= 0) continue;
        // Scoped to one pass of the loop, so the key is popped on each `continue` as well and the
        // next channel's snapshot does not contain it.
        SeqStackScope channel;
        channel.Push(c.key);
        auto it = seq->m_instanceInfoMap.find(SeqStackSnapshot());
        if (it == seq->m_instanceInfoMap.end() || it->second.drivenInstance < 0) continue;
        // The map holds an id and not a pointer, so an instance that can no longer be found is
        // simply skipped.
        CInstance* inst = CInstance::ms_ID2Instance.Find(it->second.drivenInstance);
        if (!inst || (inst->m_InstFlags & kTest) != kWant || !inst->m_pObject) continue;
        // A draw event replaces the default drawing; the sprite is drawn only when the object has
        // no such event.
        if (inst->m_pObject->HasEventRecursive(EVENT_DRAW, 0)) {
            // Skeletal sprites drawn by the event pose for this instance.
            g_pSkeletonDrawInstance = inst;
            Perform_Event(inst, inst, EVENT_DRAW, 0);
            // Cleared straight after the event so that later drawing is not posed for this
            // instance.
            g_pSkeletonDrawInstance = nullptr;
        } else if (const CSprite* sprite = Sprite_Data(inst->i_spriteindex)) {
            if (inst->m_InstFlags & INSTANCE_PLAIN_DRAW)
                sprite->DrawSimple(inst);
            else
                sprite->Draw(inst);
        }
    }
    SetWorld(saved);
}

// Draws the particle system kept for this track in the sequence instance, tinted by the node. An
// element without an instance, or a track without a system, draws nothing.
void HandleSequenceParticle(CLayerSequenceElement* element, const TrackEvalNode* node,
                            const CSequenceBaseTrack* track) {
    if (element->m_instanceIndex == -1) return;
    CSequenceInstance* seq = g_SequenceManager.GetInstanceFromID(element->m_instanceIndex);
    if (!seq) return;
    SeqStackScope scope;
    // DrawTrackList has pushed this track already, so the key ends with it twice. An entry is
    // found only if it was stored under that same path.
    scope.Push(track);
    auto it = seq->m_particleInfoMap.find(SeqStackSnapshot());
    if (it == seq->m_particleInfoMap.end() || it->second.particleSystem == -1) return;
    uint32_t colour;
    float alpha;
    SequenceItemColour(element, node, false, &colour, &alpha);
    ParticleSystem_Draw(it->second.particleSystem, colour, alpha);
}

// Draws the text of the key at the head. Properties that evaluation did not write fall back to
// defaults: -1 for the frame size and 0 for the spacings.
void HandleSequenceText(CLayerSequenceElement* element, const TrackEvalNode* node, const CSequenceBaseTrack* track,
                        const CSequence* sequence, float head) {
    const KeyAtHead at = FindKey(track, sequence, head);
    const auto* key = CKeyFrameStore<CTextTrackKey*>::KeyOf(at.k);
    if (!key || !key->m_pText) return;
    uint32_t colour;
    float alpha;
    SequenceItemColour(element, node, false, &colour, &alpha);
    float fw = -1, fh = -1;
    if (node->Written(eBT_FrameSize)) {
        // Frame sizes lose their fraction, so 99.7 becomes 99.
        fw = float(Truncate(node->frameSizeX));
        fh = float(Truncate(node->frameSizeY));
    }
    DrawTextItem(key->m_pText, key->m_fontIndex, colour, alpha, fw, fh, key->m_alignment, key->m_wrap, key->m_wrapMode,
                 node->Written(eBT_CharacterSpacing) ? node->characterSpacing : 0,
                 node->Written(eBT_LineSpacing) ? node->lineSpacing : 0,
                 node->Written(eBT_ParagraphSpacing) ? node->paragraphSpacing : 0,
                 node->textEffects->effectsEnabled ? node->textEffects : nullptr, false);
}

}  // namespace

// Both the multiply and the add scale the element's own colour: a component of 200 with multiply
// 0.5 and add 0.25 gives 150, and a component of 0 stays 0 whatever is added.
void SequenceItemColour(const CLayerSequenceElement* element, const TrackEvalNode* node, bool clampAlphaBelow,
                        uint32_t* colour, float* alpha) {
    const float base[4] = {float(element->m_blend & 0xFF), float((element->m_blend >> 8) & 0xFF),
                           float((element->m_blend >> 16) & 0xFF), element->m_alpha};
    float c[4];
    for (int i = 0; i < 4; ++i) c[i] = base[i] * (node->colourmultiply[i] + node->colouradd[i]);
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        // NaN is replaced first, since clamp would pass it on and converting it to an integer is
        // undefined.
        const float v = std::isnan(c[i]) ? 0.0f : std::clamp(c[i], 0.0f, 255.0f);
        packed |= uint32_t(v) << (8 * i);
    }
    float a = c[3];
    if (a > 1) a = 1;
    // The lower bound is applied on request: graphics ask for it, while text and particles may
    // receive a negative alpha.
    if (clampAlphaBelow && a < 0) a = 0;
    *colour = packed;
    *alpha = a;
}

// Picks the sprite image for the head: an image index set on the node wins, otherwise the time
// since the keyframe is multiplied by a rate and wrapped.
int32_t SequenceGraphicFrame(const CSprite* sprite, const Keyframe* k, int32_t keyIndex, int32_t keyCount,
                             float nextKeyPosition, const TrackEvalNode* node, const CSequence* sequence, float head,
                             float prevHead) {
    const int32_t frames = sprite->m_numFrames;
    if (frames < 2) return 0;
    if (node && (node->valueFlags & TrackEval::kImageIndexSet)) {
        const int64_t f = Truncate(node->imageindex);
        // Set indices clamp and do not wrap: with 10 frames, 12.7 gives 9 and -3 gives 0.
        return int32_t(std::clamp<int64_t>(f, 0, frames - 1));
    }
    const float position = k->m_key;
    float keyEnd = position + k->m_length;
    // A stretched key ends one frame before the next, so a key at 10 followed by one at 40 holds
    // its image from 39 on.
    if (k->m_stretch) keyEnd = (keyIndex + 1 < keyCount ? nextKeyPosition : sequence->m_length) - 1;
    const float p = std::min(std::max(head, position), keyEnd);
    const float local = p - position;
    const float seqSpeed = sequence ? sequence->m_playbackSpeed : 0;
    const CSequence* framesSequence = sprite->m_pSequence;
    float rate;
    if (framesSequence) {
        // The rate is images per sequence frame. A nonzero type is first multiplied by the game's
        // frame rate: 0.5 at 60 FPS under a sequence speed of 30 gives 1.
        rate = framesSequence->m_playbackSpeed;
        if (framesSequence->m_playbackSpeedType != 0) rate *= float(g_GameTimer.GetFPS());
        if (seqSpeed != 0) rate /= seqSpeed;
    } else if (sprite->m_playbackSpeedType != 0) {
        rate = sprite->m_playbackSpeed;
    } else {
        // A sprite speed of 15 under a sequence speed of 30 gives 0.5, so five frames into the key
        // the image is 2.5 and frame 2 shows.
        rate = seqSpeed != 0 ? sprite->m_playbackSpeed / seqSpeed : sprite->m_playbackSpeed;
    }
    float image = local * rate;
    if (framesSequence) {
        float direction = prevHead > head ? -1.0f : 1.0f;
        HandleSequenceWrapping(framesSequence, &image, &direction, nullptr, nullptr);
        const CSequenceBaseTrack* first = framesSequence->m_pTracks;
        // Only the first track is looked at. Its keyframes map time to images, so an image can
        // last longer than one frame; a time without a keyframe gives -1.
        if (first && first->m_type == SEQ_TRACK_SPRITEFRAMES && first->getKeyframes()) {
            const Keyframe* fk = first->getKeyframes()->GetKeyframeAtFrame(image, framesSequence->m_length);
            const auto* fkey = CKeyFrameStore<CSpriteFramesTrackKey*>::KeyOf(fk);
            return fkey ? fkey->m_imageIndex : -1;
        }
        return 0;
    }
    int64_t f = Truncate(image) % frames;
    // The remainder keeps the sign of the dividend, so with four frames -1 becomes 3.
    if (f < 0) f += frames;
    return int32_t(f);
}

// Multiplies the node's matrix onto the current world, so parents' transforms carry through. The
// caller must set `saved` again once the track and its children are drawn.
void PushTrackMatrix(zvMatrix* saved, const TrackEvalNode* node) {
    *saved = GetWorld();
    zvMatrix world;
    world.Multiply(node->matrix, *saved);
    SetWorld(world);
}

// Walks a list of sibling tracks and their nodes together. A node belongs to a track only by its
// place in the list, so each path through the loop must advance the nodes exactly as evaluation
// laid them out.
void DrawTrackList(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                   const CSequenceBaseTrack* track, float head, float prevHead, float direction,
                   const CSequence* sequence) {
    for (; track; track = track->m_pNext) {
        // A track of this kind has no node, so the node pointer must stay where it is.
        if (!SequenceTrackTakesNode(track)) continue;
        if (!track->visible()) {
            // A hidden track still owns a node; without this step the tracks after it would draw
            // with the wrong nodes.
            if (node) node = node->m_pNext;
            continue;
        }
        SeqStackScope scope;
        scope.Push(track);
        if (!node) continue;  // nothing drawn, the world matrix untouched
        if (track->m_type == SEQ_TRACK_CLIPMASK_MASK || track->m_type == SEQ_TRACK_CLIPMASK_SUBJECT) {
            // Drawn only by their clip mask track; their node is theirs all the same.
            node = node->m_pNext;
            continue;
        }
        zvMatrix saved;
        PushTrackMatrix(&saved, node);
        switch (track->m_type) {
            case SEQ_TRACK_GRAPHIC:
                HandleSequenceGraphic(layer, element, node, track, sequence, head, prevHead);
                break;
            case SEQ_TRACK_SEQUENCE:
                HandleSequenceSequence(rect, layer, element, node, track, sequence, head, prevHead);
                break;
            case SEQ_TRACK_CLIPMASK:
                HandleSequenceClipMask(rect, layer, element, node, track, sequence, head, prevHead, direction);
                break;
            case SEQ_TRACK_INSTANCE:
                HandleSequenceInstance(element, track, sequence, head);
                break;
            case SEQ_TRACK_TEXT:
                HandleSequenceText(element, node, track, sequence, head);
                break;
            case SEQ_TRACK_PARTICLE:
                HandleSequenceParticle(element, node, track);
                break;
            default:
                break;
        }
        // Children come after their parent, with its matrix and path entry still in place. Under a
        // clip mask this call does not draw mask and subject again, because the loop skips those
        // types.
        if (track->m_pChildren)
            DrawTrackList(rect, layer, element, node->m_pChildren, track->m_pChildren, head, prevHead, direction,
                          sequence);
        SetWorld(saved);
        node = node->m_pNext;
    }
}

// Shifts the tracks so that the sequence's origin falls on the current world position: an origin
// of (16, 8) moves everything by (-16, -8). `noOrigin` leaves that shift out.
void DrawSequence(const float* rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node, float head,
                  float prevHead, float direction, const CSequence* sequence, bool noOrigin) {
    if (!sequence) return;
    if (!noOrigin && (sequence->m_xorigin != 0 || sequence->m_yorigin != 0)) {
        const zvMatrix saved = GetWorld();
        // Relies on a default matrix being the identity, as only the translation is filled in.
        zvMatrix t;
        t.m[12] = -sequence->m_xorigin;
        t.m[13] = -sequence->m_yorigin;
        zvMatrix world;
        world.Multiply(t, saved);
        SetWorld(world);
        DrawTrackList(rect, layer, element, node, sequence->m_pTracks, head, prevHead, direction, sequence);
        SetWorld(saved);
        return;
    }
    DrawTrackList(rect, layer, element, node, sequence->m_pTracks, head, prevHead, direction, sequence);
}

// Entry point for one element on a layer. Without an instance, active tracks or a sequence it
// returns before the matrix or the stack is touched.
void DrawLayerSequenceElement(const float* rect, CLayer* layer, CLayerSequenceElement* element) {
    if (!element) return;
    // Must come first: the nodes and head positions read below are the ones evaluation leaves
    // behind.
    g_SequenceManager.EvaluateLayerSequenceElement(element, true);
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(element->m_instanceIndex);
    if (!inst || !inst->m_pActiveTracks) return;
    const CSequence* sequence = g_SequenceManager.GetSequenceFromID(inst->m_sequence);
    if (!sequence) return;
    // An element at its default placement needs no matrix change, and the same flag decides
    // whether there is one to restore.
    const bool placed = element->m_x != 0 || element->m_y != 0 || element->m_angle != 0 || element->m_xscale != 1 ||
                        element->m_yscale != 1;
    zvMatrix saved;
    if (placed) {
        saved = GetWorld();
        zvMatrix scale;
        scale.m[0] = element->m_xscale;
        scale.m[5] = element->m_yscale;
        zvMatrix rotate;
        zvMatrix::SetZRotation(&rotate, element->m_angle);
        zvMatrix m;
        m.Multiply(scale, rotate);
        // The position is added after scale and rotation, so neither affects it.
        m.m[12] += element->m_x;
        m.m[13] += element->m_y;
        zvMatrix world;
        world.Multiply(m, saved);
        SetWorld(world);
    }
    SeqStackScope scope;
    // The sequence is the root of the path, so snapshots taken while drawing begin with it.
    scope.Push(sequence);
    DrawSequence(rect, layer, element, inst->m_pActiveTracks, inst->m_headPosition, inst->m_lastHeadPosition,
                 inst->m_headDirection, sequence, false);
    if (placed) SetWorld(saved);
}

// Starts from the hooks already installed and replaces one, so the others keep working.
void SequenceDraw_Link() {
    LayerDrawHooks hooks = LayerDraw_Hooks();
    hooks.drawSequence = DrawLayerSequenceElement;
    LayerDraw_SetHooks(hooks);
}

// Drops the entries but keeps the buffer with its capacity, so the next Push can reuse it.
void SequenceDraw_ResetForTest() {
    g_SeqStack.count = 0;
    g_SeqStack.pushes = 0;
    g_SeqClippingMaskDepth = 0;
}
