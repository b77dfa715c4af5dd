// Playback of sequence elements, once per step and before drawing a changed
// element: the head advance and wrap, the element transform, the recursive
// walk of the track tree with its evaluation nodes and parameter
// inheritance, and the track handlers that drive instances, sounds,
// particle systems and nested sequences. Every push onto the sequence stack
// is matched by a pop before the routine that made it returns.
#include <cmath>

#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

// Change-flag bits of a sequence element a script raises.
constexpr uint64_t kElementRotated = 1ull << eBT_Rotation;
// Each flag is one bit at the position of its track kind, the same numbering a node's writtenKinds
// uses, so HandleInstanceTrackUpdate can OR the two masks and test them together.
constexpr uint64_t kElementMoved = 1ull << eBT_Position;
constexpr uint64_t kElementScaled = 1ull << eBT_Scale;
// The key under the head: the instance draws (the sequence draws only these).
constexpr uint32_t kActiveKeyFlag = INSTANCE_VISIBLE;
// An instance placed by the UI layer takes its position every visit.
constexpr uint32_t kAlwaysPlaced = INSTANCE_UI_VIEW;
// Deep enough for any real nesting; a sequence that nests itself stops here.
constexpr int32_t kMaxStackDepth = 256;
// The sign is flipped as well as the unit: an x axis turned to (0, 1) has an atan2 of a quarter
// turn and comes out as about -90 degrees.
constexpr float kRadiansToNegativeDegrees = -57.2957763671875f;

// Yields null for a negative id, for an id the table does not hold and for an instance still in
// the table but flagged as removed, so callers need one null test.
CInstance* LiveInstance(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* inst = CInstance::ms_ID2Instance.Find(id);
    return inst && !(inst->m_InstFlags & INSTANCE_REMOVED) ? inst : nullptr;
}

// A local head wrapped by a sequence's playback mode (one-shot clamps, loop
// wraps, ping-pong reflects and turns the direction).
float WrapLocal(const CSequence* s, float head, float* direction) {
    const float length = s->m_length;
    switch (s->m_loopmode) {
        case CKeyFrameStoreBase::kPlayOnce:
            // A one-shot head may rest exactly on the length, whereas a looping head that reaches
            // the length has already wrapped.
            return std::fmin(std::fmax(head, 0.0f), length);
        case CKeyFrameStoreBase::kPlayLoop:
            return (head < 0 || head >= length) ? fwrap(head, length) : head;
        case CKeyFrameStoreBase::kPlayPingPong: {
            // Inside the range the direction is left untouched, so the caller must set it
            // beforehand. A length of zero or less returns here too, which keeps the division
            // below from dividing by zero.
            if (!(head < 0 || head >= length) || !(length > 0)) return head;
            // With length 10, head 13 has passed one whole length with 3 left over: the count is
            // odd, so the result is 7 running backwards. Head 23 has passed two, so it is 3
            // running forwards. Head -3 reflects to 3, forwards.
            const float m = std::fabs(head);
            const double q = std::trunc(double(m) / double(length));
            const float w = fwrap(m, length);
            const bool odd = std::fmod(q, 2.0) == 1.0;
            if (direction) *direction = odd ? -1.0f : 1.0f;
            return odd ? length - w : w;
        }
        default:
            return head;
    }
}

// Where a keyframe's span ends, counted from its key: a stretched keyframe
// reaches the next one (the sequence's end for the last).
float KeyExtent(const CKeyFrameStoreBase* store, int32_t index, float sequenceLength) {
    // The index must name an existing keyframe, since only the following one is tested for null.
    // Stretched keys at 10 and 25 give 15 for the first; in a sequence of length 60 the last one
    // gets 35.
    const Keyframe* k = store->At(index);
    if (!k->m_stretch) return k->m_length;
    const Keyframe* next = store->At(index + 1);
    return (next ? next->m_key : sequenceLength) - k->m_key;
}

// The frame-sequence position of a sprite shown by a graphic key at a head.
float SpriteLocalPosition(const TrackEvalNode* node, const CSequenceBaseTrack* track, const CSequence* sequence,
                          const CSprite* sprite, const CKeyFrameStoreBase* store, int32_t keyIndex, float fps,
                          float head) {
    // The caller must have checked that the sprite has a frame sequence, that the index names a
    // keyframe and that the playback speed is not zero, because it is a divisor below.
    const CSequence* frames = sprite->m_pSequence;
    const Keyframe* k = store->At(keyIndex);
    const Keyframe* next = store->At(keyIndex + 1);
    // A stretched key ends one unit earlier here than in KeyExtent: keys at 10 and 25 give 14, so
    // the clamp below stops at 14, short of the next key.
    const float extent = k->m_stretch ? (next ? next->m_key : sequence->m_length) - k->m_key - 1 : k->m_length;
    float local = std::fmin(std::fmax(head, k->m_key), k->m_key + extent) - k->m_key;
    if ((node->valueFlags & TrackEval::kImageSpeedSet) && node->animDistance >= 0) local = node->animDistance;
    // The rate turns units of the parent's head into units of the sprite's frame sequence. With a
    // sequence speed of 60 and a sprite speed of 15 of type 0 it is 0.25, so 20 units into the key
    // is position 5. The other type counts per game frame, hence the factor of fps.
    const float speed = sequence->m_playbackSpeed;
    const float rate =
        frames->m_playbackSpeedType != 0 ? fps / speed * frames->m_playbackSpeed : frames->m_playbackSpeed / speed;
    (void)track;
    return WrapLocal(frames, local * rate, nullptr);
}

// Runs before the node's matrix is built, so that the sprite origin added here goes into that
// matrix. The node keeps a sprite index of -1 when the head is on no key or the key's sprite does
// not exist.
void HandleSpriteTrackUpdate(TrackEvalNode* node, CSequenceInstance* instance, const CSequenceBaseTrack* track,
                             const CSequence* sequence, float fps, float direction, float lastHead, float head,
                             bool evaluated, bool drawPass) {
    node->spriteIndex = -1;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    const int32_t index = store ? store->GetKeyframeIndexAtFrame(head, sequence->m_length) : -1;
    const auto* key = CKeyFrameStore<const CGraphicTrackKey*>::KeyOf(store ? store->At(index) : nullptr);
    if (!key || !Sprite_Exists(key->m_spriteIndex)) return;
    const CSprite* sprite = Sprite_Data(key->m_spriteIndex);
    node->spriteIndex = key->m_spriteIndex;
    // The origin was reset by the evaluation: it is added once per evaluation.
    if (evaluated) {
        // An axis whose origin flag is set on the node keeps the node's value and leaves out the
        // sprite's own; the two axes are decided separately.
        if (!(node->valueFlags & TrackEval::kXOriginSet)) node->xorigin += float(sprite->m_xOrigin);
        if (!(node->valueFlags & TrackEval::kYOriginSet)) node->yorigin += float(sprite->m_yOrigin);
    }
    // The sprite's frame messages, both positions in the frame sequence's units.
    const CSequence* frames = sprite->m_pSequence;
    // A fixed image index or a sprite with fewer than two images has no frame change to report.
    if (drawPass || !frames || (node->valueFlags & TrackEval::kImageIndexSet) || sprite->m_numFrames < 2) return;
    // SpriteLocalPosition divides by this speed.
    if (sequence->m_playbackSpeed == 0) return;
    const CSequenceBaseTrack* first = frames->m_pTracks;
    if (!first || first->m_type != SEQ_TRACK_SPRITEFRAMES) return;
    // Both positions are measured against the keyframe under the current head. With a key at 10, a
    // last head of 8 clamps to the key's start and gives 0, so a key just entered reports its
    // frames from the beginning.
    const float now = SpriteLocalPosition(node, track, sequence, sprite, store, index, fps, head);
    const float before = SpriteLocalPosition(node, track, sequence, sprite, store, index, fps, lastHead);
    HandleSpriteMessageEvents(frames, instance->m_id, fps, frames->m_playbackSpeed, direction, before, now);
}

// Turns the text's alignment into an origin, which must happen before the node's matrix is built,
// and then derives the effect switches from the kinds written on the node.
void HandleTextTrackUpdate(TrackEvalNode* node, const CSequenceBaseTrack* track, const CSequence* sequence, float head,
                           bool evaluated) {
    const CKeyFrameStoreBase* store = track->getKeyframes();
    const auto* key = CKeyFrameStore<const CTextTrackKey*>::KeyOf(
        store ? store->GetKeyframeAtFrame(head, sequence->m_length) : nullptr);
    if (!key) return;
    // The value counts cells of a 3 by 3 grid row by row. 5 is column 2, row 1, and adds the whole
    // width and half the height; 0 is the top left and adds nothing, so it is skipped.
    const int32_t o = key->m_origin;
    if (evaluated && o > 0 && o <= 8) {
        float w = node->frameSizeX, h = node->frameSizeY;
        // Text that does not wrap is aligned by its measured size; wrapped text is aligned by the
        // node's frame size.
        if (!key->m_wrap)
            GR_Text_Measure_IDEStyle(key->m_pText ? key->m_pText : "", key->m_fontIndex, int(node->characterSpacing),
                                     int(node->lineSpacing), int(node->paragraphSpacing), &w, &h);
        if (!(node->valueFlags & TrackEval::kXOriginSet)) node->xorigin += float(o % 3) * w * 0.5f;
        if (!(node->valueFlags & TrackEval::kYOriginSet)) node->yorigin += float(o / 3) * h * 0.5f;
    }
    TextEffectParams& fx = *node->textEffects;
    // Only the overall switch is cleared on each visit. The glow, outline and shadow switches keep
    // their state unless the kinds that drive them were written.
    fx.effectsEnabled = false;
    bool any = false;
    // Relies on the text effect kinds being numbered without a gap from thickness to shadow
    // colour; a new effect kind has to lie inside that range to be noticed.
    for (int32_t kind = eBT_TextEffectThickness; kind <= eBT_TextEffectShadowColour; ++kind)
        any = any || node->Written(kind);
    if (!any) return;
    if (node->Written(eBT_TextEffectThickness) && fx.thickness != 0) fx.effectsEnabled = true;
    // White with an alpha of 1 is the neutral core colour and does not turn the effects on by
    // itself.
    if (node->Written(eBT_TextEffectCoreColour) && ((fx.coreColour & 0xFFFFFF) != 0xFFFFFF || fx.coreAlpha != 1))
        fx.effectsEnabled = true;
    if (node->Written(eBT_TextEffectGlowStart) || node->Written(eBT_TextEffectGlowEnd)) {
        fx.glowEnabled = (node->Written(eBT_TextEffectGlowStart) && fx.glowStart != 0) ||
                         (node->Written(eBT_TextEffectGlowEnd) && fx.glowEnd != 0);
        fx.effectsEnabled = fx.effectsEnabled || fx.glowEnabled;
    }
    if (node->Written(eBT_TextEffectOutlineDist)) {
        fx.outlineEnabled = fx.outlineDist != 0;
        fx.effectsEnabled = fx.effectsEnabled || fx.outlineEnabled;
    }
    // A written softness other than zero turns the shadow on whatever the offset is. Otherwise a
    // written offset decides, and an offset of (0, 0) turns the shadow off.
    if (node->Written(eBT_TextEffectShadowSoftness) && fx.shadowSoftness != 0) {
        fx.dropShadowEnabled = true;
        fx.effectsEnabled = true;
    } else if (node->Written(eBT_TextEffectShadowOffset)) {
        fx.dropShadowEnabled = fx.shadowOffsetX != 0 || fx.shadowOffsetY != 0;
        fx.effectsEnabled = fx.effectsEnabled || fx.dropShadowEnabled;
    }
}

// The transform's angle, scales and position as an instance takes them.
struct Placement {
    float angle, xscale, yscale, x, y;
};
// The first two pairs of the matrix are the transformed x and y axes. Their lengths give the
// scales, which can never be negative, so a mirroring has to be recovered from the sign of the
// determinant.
Placement Decompose(const zvMatrix& t, float trackRotation) {
    const float a = t.m[0], b = t.m[1], c = t.m[4], d = t.m[5];
    Placement p{std::atan2(b, a) * kRadiansToNegativeDegrees, std::sqrt(a * a + b * b), std::sqrt(c * c + d * d),
                t.m[12], t.m[13]};
    if (a * d - c * b < 0) {
        // Mirrored: vertically when the angle is the track's own, else
        // horizontally and turned half round.
        if (std::fabs(p.angle - trackRotation) > 0.0001f) {
            // A horizontal flip without rotation has its x axis at (-1, 0), which reads as about
            // -180 degrees against a track rotation of 0. It becomes a negative xscale at about
            // -360, the same facing as 0. A vertical flip reads as 0 and takes the other branch.
            p.xscale = -p.xscale;
            p.angle += -180.0f;
        } else {
            p.yscale = -p.yscale;
        }
    }
    return p;
}

// Computes one byte of a packed colour, picked by the shift. An untinted element leaves its own
// byte out of the product, and the fraction is dropped: a multiply of 0.5 gives 127.5, stored as
// 127.
uint32_t BlendComponent(uint32_t elementBlend, int shift, float multiply, bool elementTinted) {
    const float e = float((elementBlend >> shift) & 0xFF);
    const float v = elementTinted ? e / 255.0f * multiply * 255.0f : multiply * 255.0f;
    // Converting a NaN or an infinity to an integer is undefined in C++, so such a value becomes
    // 0.
    if (!std::isfinite(v)) return 0;
    // Values above 255 wrap rather than saturate: a multiply of 2 gives 510, which is stored as
    // 254. The signed step in between keeps negative values defined as well.
    return uint32_t(int64_t(v)) & 0xFF;
}

}  // namespace

// Nodes are matched to tracks by their order alone, so a track that fails this test must not use
// up a node. Code that pairs nodes with tracks has to apply the same test or it will read a
// neighbour's values.
bool SequenceTrackTakesNode(const CSequenceBaseTrack* track) {
    return track && !SequenceTrackHasNoNode(track->m_type) && track->enabled() && !track->GetTag(SEQ_TAG_DISABLE);
}

// The cursor points at a link, either the head of a list or a node's m_pNext. A null link is
// filled with a new node through the cursor, and an existing node is reused, so nodes carry their
// values from one step to the next.
TrackEvalNode* GetOrEmplaceTrackEvalNode(TrackEvalNode* owner, TrackEvalNode**& cursor) {
    TrackEvalNode* node = *cursor;
    if (!node) node = *cursor = new TrackEvalNode(owner);
    // The cursor is a reference to the caller's variable, so moving it here is what advances the
    // caller to its next track.
    cursor = &node->m_pNext;
    return node;
}

bool GetTrackKeyRanges(float head, float lastHead, float direction, float speedScale, const CSequenceBaseTrack* track,
                       const CSequence* sequence, int32_t firsts[2], int32_t lasts[2]) {
    if (!track || !sequence) return false;
    // The store takes the speed's size and the direction apart. A speed of -30 with a direction of
    // 1 is passed as 30 and -1.
    const float r = speedScale * sequence->m_playbackSpeed;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store) return false;
    return store->GetKeyframeIndexRanges(sequence->m_loopmode, std::fabs(r), sequence->m_length, lastHead, head,
                                         r < 0 ? -direction : direction, firsts, lasts, false, false);
}

// Events are processed after the last element has been evaluated, so what they run cannot disturb
// the walk over the elements.
void CSequenceManager::UpdateInstancesForRoom(CRoom* room) {
    if (!room) return;
    ResetMessageEvents();
    ResetMomentEvents();
    // The list is copied and each id is looked up again, so a change to the room's list does not
    // upset the loop and an element that has gone is skipped.
    const std::vector<int32_t> elements = room->m_seqInstances;
    for (int32_t id : elements) {
        CLayerElementBase* e = CLayerManager::GetElementFromID(room, id);
        if (e && e->m_type == LAYER_ELEMENT_SEQUENCE)
            EvaluateLayerSequenceElement(static_cast<CLayerSequenceElement*>(e), false);
    }
    ProcessMessageEvents();
    ProcessMomentEvents();
}

// The draw pass rebuilds the transform and walks the tracks, but does not advance the head or
// handle events. It serves elements that changed after their step.
void CSequenceManager::EvaluateLayerSequenceElement(CLayerSequenceElement* element, bool drawPass) {
    if (!element) return;
    CSequenceInstance* inst = GetInstanceFromID(element->m_instanceIndex);
    if (!inst) return;
    inst->m_elementID = element->m_id;
    const bool changed = element->m_dirtyFlags != 0;
    // A changed element always gets through, even when paused or finished. A paused one also
    // passes once in a step before its setup has run, so that its instances and emitters exist.
    if (!changed && (drawPass || (inst->m_paused && inst->m_tracksSetUp) || inst->m_finished)) return;
    const double fps = g_GameTimer.GetFPS();
    inst->m_wrapped = false;
    const int32_t layerID = element->m_layer ? element->m_layer->m_id : -1;
    if (!inst->m_tracksSetUp) {
        if (const CSequence* s = GetSequenceFromID(inst->m_sequence)) {
            // Setup has a scope of its own, which pops the sequence before it is pushed again for
            // the walk. The track handlers find their entries by a snapshot of this stack, so both
            // walks must start from the same root.
            SeqStackScope scope;
            scope.Push(s);
            inst->SetupInstances(s->m_pTracks, -1, -1, layerID);
            inst->SetupAudioEmitters(s->m_pTracks);
        }
        inst->m_tracksSetUp = true;
    }
    const CSequence* sequence = GetSequenceFromID(inst->m_sequence);
    if (!sequence) return;
    SeqStackScope scope;
    scope.Push(sequence);
    // Also done when the head does not advance. The two heads are then equal, which the
    // nested-sequence handler takes as a head standing still.
    inst->m_lastHeadPosition = inst->m_headPosition;
    if (!drawPass && !inst->m_paused && !inst->m_finished) {
        float s = sequence->m_playbackSpeed;
        // A speed of type 0 counts per second: 30 at 60 fps is 0.5 per step. With a head of 10, a
        // direction of -1 and a speed scale of 2 the new head is 9. The other type already counts
        // per step.
        if (sequence->m_playbackSpeedType == 0) s = float(double(s) / fps);
        inst->m_headPosition = inst->m_headDirection * inst->m_speedScale * s + inst->m_lastHeadPosition;
    }
    bool finishedNow = false, wrappedNow = false;
    HandleSequenceWrapping(sequence, &inst->m_headPosition, &inst->m_headDirection, &wrappedNow, &finishedNow);
    // Must be stored before the tracks are walked, because the particle handler reads it to fire
    // its bursts again.
    inst->m_wrapped = wrappedNow;

    zvMatrix transform;
    const float layerX = element->m_layer ? element->m_layer->m_xoffset : 0;
    const float layerY = element->m_layer ? element->m_layer->m_yoffset : 0;
    // When nothing moves, turns or scales the element, the transform is left as constructed and
    // the products are skipped.
    const bool plain = sequence->m_xorigin == 0 && sequence->m_yorigin == 0 && element->m_x == 0 && element->m_y == 0 &&
                       element->m_angle == 0 && element->m_xscale == 1 && element->m_yscale == 1 && layerX == 0 &&
                       layerY == 0;
    if (!plain) {
        // The order matters: the sequence origin goes to zero first, so scaling and rotation turn
        // about it, and the placement comes last. With origin 50, scale 2 and x 100, point 50
        // lands on 100 and point 60 on 120.
        zvMatrix origin, scale, rotate, place, m;
        origin.m[12] = -sequence->m_xorigin;
        origin.m[13] = -sequence->m_yorigin;
        scale.m[0] = element->m_xscale;
        scale.m[5] = element->m_yscale;
        zvMatrix::SetZRotation(&rotate, element->m_angle);
        place.m[12] = element->m_x + layerX;
        place.m[13] = element->m_y + layerY;
        m.Multiply(origin, scale);
        // The result overwrites one of its own operands, which Multiply has to allow, here and
        // where HandleUpdateTracks adds the parent's origin.
        m.Multiply(m, rotate);
        transform.Multiply(m, place);
    }
    // The top tracks have no owner, so they inherit nothing. Nothing is forced either: a node is
    // evaluated again only when its head or its track has changed.
    HandleUpdateTracks(element, sequence, inst, &inst->m_pActiveTracks, nullptr, inst->m_headPosition,
                       inst->m_lastHeadPosition, inst->m_headDirection, transform, nullptr, sequence->m_pTracks, false);
    // The stored finished still holds the previous step's: the step that
    // finishes still delivers its events.
    if (!drawPass && !inst->m_paused && !inst->m_finished) {
        HandleMessageEvents(inst, sequence, element->m_id, fps);
        HandleMomentEvents(inst, sequence, fps);
    }
    // Comes after the walk, because the walk marks the driven instances as being in a sequence
    // again.
    if (finishedNow) {
        inst->SetInstanceInSequenceStatus(false);
        inst->StopAllSoundsAndKeepEmitters();
    }
    inst->m_finished = finishedNow;
    // Cleared last, since HandleInstanceTrackUpdate reads these flags to decide what to write to
    // the instances. After a draw pass the element counts as unchanged until something raises a
    // flag again.
    element->m_dirtyFlags = 0;
}

namespace {

// What a node takes from its parent's values, for every kind the node or its
// parent wrote: a kind only the parent wrote is taken over; one the node
// wrote is combined with the parent's value as the parent holds it (colours,
// gain, pitch, falloff and image speed multiply, blend_add and image_index
// add), also when the parent's value is one a creation-only sub-track gave
// it in an earlier evaluation.
void InheritFromParent(TrackEvalNode* node, const TrackEvalNode* parent) {
    // Kept from before the merge: afterwards the mask no longer tells the node's own kinds from
    // the parent's. The merged mask is what the node's children inherit in turn.
    const uint64_t own = node->writtenKinds;
    node->writtenKinds = own | parent->writtenKinds;
    auto inherits = [&](int32_t kind) { return node->Written(kind); };
    auto mine = [&](int32_t kind) { return (own >> kind) & 1; };
    auto multiply = [&](int32_t kind, float* field, const float* from, int count) {
        if (!inherits(kind)) return;
        // The product is stored in place, so this may run just once per evaluation. A gain of 0.5
        // under a parent's 0.8 becomes 0.4; a node that wrote no gain simply takes 0.8.
        for (int i = 0; i < count; ++i) field[i] = mine(kind) ? field[i] * from[i] : from[i];
    };
    multiply(eBT_BlendMultiply, node->colourmultiply, parent->colourmultiply, 4);
    multiply(eBT_Gain, &node->gain, &parent->gain, 1);
    multiply(eBT_Pitch, &node->pitch, &parent->pitch, 1);
    // One kind covers the three falloff fields, so they are inherited together or not at all.
    multiply(eBT_Falloff, &node->falloffRef, &parent->falloffRef, 1);
    multiply(eBT_Falloff, &node->falloffMax, &parent->falloffMax, 1);
    multiply(eBT_Falloff, &node->falloffFactor, &parent->falloffFactor, 1);
    multiply(eBT_ImageSpeed, &node->imagespeed, &parent->imagespeed, 1);
    if (inherits(eBT_BlendAdd))
        for (int i = 0; i < 4; ++i)
            node->colouradd[i] = mine(eBT_BlendAdd) ? node->colouradd[i] + parent->colouradd[i] : parent->colouradd[i];
    if (inherits(eBT_ImageIndex))
        node->imageindex = mine(eBT_ImageIndex) ? node->imageindex + parent->imageindex : parent->imageindex;
}

}  // namespace

// The nested-sequence track, in two passes: before the node's matrix (the
// nested sequence's origin) and with the accumulated transform (its tracks
// walked at their local head).
static void HandleSequenceTrackUpdate(CSequenceManager& manager, CLayerSequenceElement* element,
                                      const CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                      const zvMatrix& transform, const CSequenceBaseTrack* track, float head,
                                      float lastHead, float direction, bool secondPass, bool evaluated) {
    // Both passes clear these and only the second fills them, so a head that stands on no nested
    // sequence leaves the node without one.
    node->sequenceID = -1;
    node->sequence = nullptr;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store || !sequence) return;
    int32_t firsts[2] = {-1, -1}, lasts[2] = {-1, -1};
    if (head == lastHead) {
        // A head that did not move touched only the keyframe it stands on.
        firsts[0] = lasts[0] = store->GetKeyframeIndexAtFrame(head, sequence->m_length);
    } else {
        const float s = sequence->m_playbackSpeed;
        if (!store->GetKeyframeIndexRanges(sequence->m_loopmode, std::fabs(s), sequence->m_length, lastHead, head,
                                           s < 0 ? -direction : direction, firsts, lasts, false, false))
            return;
    }
    // The test below uses the whole part of the head: with a key at 10 and an extent of 5, a head
    // of 14.9 is still inside and 15 is not. Keys the head merely passed over are in the ranges
    // but do nothing.
    const float t = std::trunc(head);
    // Taken from the way the head really moved, not from the direction passed in; a head that
    // stands still counts as forward.
    const float d = lastHead > head ? -1.0f : 1.0f;
    for (int r = 0; r < 2; ++r) {
        if (firsts[r] < 0) continue;
        const int32_t step = firsts[r] > lasts[r] ? -1 : 1;
        // The range includes both ends and may run downwards, so the loop ends by meeting the last
        // index instead of by a comparison.
        for (int32_t i = firsts[r];; i += step) {
            const Keyframe* k = store->At(i);
            const auto* key = CKeyFrameStore<const CSequenceTrackKey*>::KeyOf(k);
            const CSequence* n = key ? manager.GetSequenceFromID(key->m_sequenceID) : nullptr;
            if (n) {
                // The order keyframe, key, sequence becomes part of the path in every snapshot
                // taken further down, so changing it would make the handlers miss their entries.
                SeqStackScope pushes;
                pushes.Push(k);
                pushes.Push(key);
                pushes.Push(n);
                const float e = KeyExtent(store, i, sequence->m_length);
                if (k->m_key <= t && t < k->m_key + e) {
                    if (!secondPass) {
                        if (evaluated) {
                            if (!(node->valueFlags & TrackEval::kXOriginSet)) node->xorigin += n->m_xorigin;
                            if (!(node->valueFlags & TrackEval::kYOriginSet)) node->yorigin += n->m_yorigin;
                        }
                    } else {
                        node->sequenceID = n->m_id;
                        node->sequence = n;
                        // Converts the parent's units to the nested sequence's. A parent speed of
                        // 60 of type 0 and a nested speed of 30 give 0.5, so a head of 40 over a
                        // key at 10 is local head 15. A parent speed of zero keeps the rate at 1
                        // instead of dividing by it.
                        float rate = 1;
                        if (sequence->m_playbackSpeed != 0)
                            rate = sequence->m_playbackSpeedType != 0 ? n->m_playbackSpeed
                                                                      : n->m_playbackSpeed / sequence->m_playbackSpeed;
                        auto local = [&](float h) {
                            return (std::fmin(std::fmax(h, k->m_key), k->m_key + e) - k->m_key) * rate;
                        };
                        // WrapLocal writes the direction only when a ping-pong reflects, so it
                        // needs this starting value.
                        float localDirection = d;
                        const float localHead = WrapLocal(n, local(head), &localDirection);
                        // Past the limit the node still reports the nested sequence, but its
                        // tracks are not walked, which ends the recursion.
                        if (g_SeqStack.count <= kMaxStackDepth)
                            manager.HandleUpdateTracks(element, n, instance, &node->m_pChildren, node, localHead,
                                                       local(lastHead), localDirection, transform, track, n->m_pTracks,
                                                       evaluated);
                    }
                }
            }
            if (i == lasts[r]) break;
        }
    }
}

// Visits the whole store and not just the active keyframe, because sounds of keyframes the head
// has left must be stopped. It creates no emitters; it uses those found in the instance's audio
// map.
static void HandleAudioTrackUpdate(const CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                   const zvMatrix& transform, const CSequenceBaseTrack* track, float head,
                                   float lastHead, float direction) {
    node->emitterIndex = -1;
    node->soundIndex = -1;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store) return;
    int32_t active = store->GetKeyframeIndexAtFrame(head, sequence->m_length);
    // No keyframe matches -1, so a finished, paused or invisible track takes the stopping branch
    // for every sound it has.
    if (instance->m_finished || instance->m_paused || track->GetTag(SEQ_TAG_INVISIBLE)) active = -1;
    const float gain = node->gain * instance->m_volume * sequence->m_volume;
    const float x = transform.m[12], y = transform.m[13];
    // The track's bus (made by its effect sub-tracks; null while it has none).
    const auto bus = [track] { return track->m_pBus; };
    for (int32_t j = 0; j < store->Count(); ++j) {
        const Keyframe* k = store->At(j);
        SeqStackScope keyframe;
        // The audio map is keyed by the stack's contents, so the keyframe and then its key must be
        // on the stack before the lookup; their scopes pop them again for the next round.
        keyframe.Push(k);
        for (const Keyframe::Channel& c : k->m_channels) {
            const auto* key = c.uses > 0 ? static_cast<const CAudioTrackKey*>(c.key) : nullptr;
            if (!key) continue;
            SeqStackScope data;
            data.Push(key);
            auto it = instance->m_audioInfoMap.find(SeqStackSnapshot());
            if (it == instance->m_audioInfoMap.end()) continue;
            CSeqTrackAudioInfo& info = it->second;
            // A sound instance of -1 means nothing is playing, so a sound is stopped once and not
            // again on each later step.
            if (j != active) {
                if (info.soundInstance != -1) {
                    Audio_SoundStop(info.soundInstance);
                    info.soundInstance = -1;
                    if (bus()) Audio_BusClearEmitters(bus());
                }
                continue;
            }
            // The second test also catches a loop: playing forwards, a head that goes from 59 to 1
            // has moved by -58, so the sound restarts with the new round. A head that stands still
            // gives 0 and counts as no turn.
            if (info.soundInstance != -1 &&
                (float(info.playDirection) * direction < 0 || float(info.playDirection) * (head - lastHead) < 0)) {
                // The head turned: the sound starts again from the other side.
                Audio_SoundStop(info.soundInstance);
                info.soundInstance = -1;
                if (bus()) Audio_BusClearEmitters(bus());
            }
            if (info.soundInstance == -1) {
                info.playDirection = int32_t(direction);
                // The sound plays through the track's bus: its gain and effects.
                if (bus()) Audio_EmitterSetBus(info.emitter, bus());
                ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
                request.type = 2;
                request.emitter = info.emitter;
                request.sound = key->m_soundIndex;
                // The request plays at full gain because the track's gain is set on the emitter
                // below, on every visit, and so can follow the track.
                request.gain = 1.0;
                request.loop = key->m_playbackMode == 1;
                // Forwards the offset counts from the key, backwards from its last unit. With a
                // key at 10, length 20 and the head at 25 it is 15 forwards and 4 backwards. A
                // rate of 60 then turns 15 into 0.25.
                double offset = info.playDirection > 0 ? double(head) - k->m_key
                                                       : std::fmax(0.0, double(k->m_key) + k->m_length - 1 - head);
                const double rate = double(sequence->m_playbackSpeed) * instance->m_speedScale;
                if (rate > 0) offset /= rate;
                request.offset = offset;
                Audio_EmitterSetPosition(info.emitter, x, y, 0);
                info.soundInstance = Audio_SoundPlay(request);
            }
            if (Audio_EmitterExists(info.emitter)) {
                Audio_EmitterSetGain(info.emitter, gain, 0);
                Audio_EmitterSetPitch(info.emitter, node->pitch);
                Audio_EmitterSetFalloff(info.emitter, node->falloffRef, node->falloffMax, node->falloffFactor);
                Audio_EmitterSetPosition(info.emitter, x, y, 0);
                // The effect sub-tracks may have changed the bus's slots.
                const_cast<CSequenceBaseTrack*>(track)->UpdateBusLayout();
                // The lambda reads the track's field afresh, so a bus changed by the layout update
                // is seen here, and the emitter is reassigned only when its bus differs.
                if (bus() && Audio_EmitterGetBus(info.emitter) != bus()) Audio_EmitterSetBus(info.emitter, bus());
            }
            node->emitterIndex = info.emitter;
            node->soundIndex = info.soundInstance;
        }
    }
}

// Writes to the driven instances only what a track, the element or the layer has changed; other
// properties stay as the instance has them.
static void HandleInstanceTrackUpdate(CLayerSequenceElement* element, const CSequence* sequence,
                                      CSequenceInstance* instance, TrackEvalNode* node, const zvMatrix& transform,
                                      const CSequenceBaseTrack* track, float head) {
    constexpr int32_t kNoInstance = -4;
    node->instanceID = kNoInstance;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store || store->Count() == 0) return;
    const Placement p = Decompose(transform, node->rotation);
    const int32_t active = store->GetKeyframeIndexAtFrame(head, sequence->m_length);
    const uint64_t w = node->writtenKinds;
    const uint64_t f = element ? element->m_dirtyFlags : 0;
    // A shifted layer moves the result even when neither a track nor a script wrote a position, so
    // it forces the placement below.
    const bool layerShifted =
        element && element->m_layer && (element->m_layer->m_xoffset != 0 || element->m_layer->m_yoffset != 0);
    const uint32_t elementBlend = element ? element->m_blend & 0xFFFFFF : 0xFFFFFF;
    const float elementAlpha = element ? element->m_alpha : 1;
    const bool tinted = elementBlend != 0xFFFFFF;
    for (int32_t j = 0; j < store->Count(); ++j) {
        const Keyframe* k = store->At(j);
        SeqStackScope keyframe;
        keyframe.Push(k);
        for (const Keyframe::Channel& c : k->m_channels) {
            if (c.uses <= 0 || !c.key) continue;
            SeqStackScope data;
            data.Push(c.key);
            auto it = instance->m_instanceInfoMap.find(SeqStackSnapshot());
            if (it == instance->m_instanceInfoMap.end()) continue;
            CInstance* inst = LiveInstance(it->second.drivenInstance);
            if (!inst) continue;
            // Done before the test for the active key, so instances of the other keys are marked
            // as belonging to this sequence too.
            inst->m_InstFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_PAIR;
            inst->i_sequenceinst = instance;
            DeterminePotentialRoot(inst, instance);
            if (j != active) {
                // An instance of another key is kept but hidden, and gets none of the values
                // below.
                inst->m_InstFlags &= ~kActiveKeyFlag;
                continue;
            }
            node->instanceID = inst->i_id;
            inst->m_InstFlags |= kActiveKeyFlag;
            if ((inst->m_InstFlags & kAlwaysPlaced) || ((w | f) & kElementMoved) || layerShifted)
                inst->SetPosition(p.x, p.y);
            if ((w | f) & kElementRotated) inst->SetImageAngle(p.angle);
            if ((w | f) & kElementScaled) {
                inst->SetImageScaleX(p.xscale);
                inst->SetImageScaleY(p.yscale);
            }
            // With no written blend, a white element and an alpha of 1, the instance keeps its own
            // blend and alpha.
            if (node->Written(eBT_BlendMultiply) || tinted || elementAlpha != 1) {
                inst->i_imageblend = BlendComponent(elementBlend, 0, node->colourmultiply[0], tinted) |
                                     BlendComponent(elementBlend, 8, node->colourmultiply[1], tinted) << 8 |
                                     BlendComponent(elementBlend, 16, node->colourmultiply[2], tinted) << 16;
                inst->i_imagealpha = node->colourmultiply[3] * elementAlpha;
                // Blend and alpha are written straight to the fields, so the flag must be worked
                // out here, after the angle and scale have been set. One value that is not neutral
                // is enough to clear it.
                const bool plainDraw = inst->i_imagescalex == 1 && inst->i_imagescaley == 1 &&
                                       inst->i_imageblend == 0xFFFFFF && inst->i_imageangle == 0 &&
                                       inst->i_imagealpha == 1;
                inst->m_InstFlags = plainDraw ? (inst->m_InstFlags | INSTANCE_PLAIN_DRAW)
                                              : (inst->m_InstFlags & ~uint32_t(INSTANCE_PLAIN_DRAW));
            }
            if (node->Written(eBT_ImageSpeed)) {
                inst->i_imagespeed = node->imagespeed;
                const CSprite* sprite = Sprite_Data(inst->i_spriteindex);
                const CSequence* frames = sprite ? sprite->m_pSequence : nullptr;
                // Without an image index of its own the image follows from the distance animated
                // so far. At a rate of 0.25 a distance of 20 is position 5 in the frame sequence,
                // and the key there names the image; no key gives -1.
                if (!node->Written(eBT_ImageIndex) && frames && node->animDistance >= 0 &&
                    sequence->m_playbackSpeed != 0) {
                    const float fps = float(g_GameTimer.GetFPS());
                    const float rate = frames->m_playbackSpeedType != 0
                                           ? fps / sequence->m_playbackSpeed * frames->m_playbackSpeed
                                           : frames->m_playbackSpeed / sequence->m_playbackSpeed;
                    const float at = WrapLocal(frames, rate * node->animDistance, nullptr);
                    const CSequenceBaseTrack* first = frames->m_pTracks;
                    if (first && first->m_type == SEQ_TRACK_SPRITEFRAMES && first->getKeyframes()) {
                        const auto* fk = CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(
                            first->getKeyframes()->GetKeyframeAtFrame(at, frames->m_length));
                        inst->i_imageindex = fk ? float(fk->m_imageIndex) : -1.0f;
                    }
                }
            }
            // Written last, so an image index from the tracks has the final word over one derived
            // from the image speed.
            if (node->Written(eBT_ImageIndex)) inst->i_imageindex = node->imageindex;
        }
    }
}

// Keeps one particle system per track path, made when the head first meets a key and replaced when
// the key changes.
static void HandleParticleTrackUpdate(const CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                      const zvMatrix& transform, const CSequenceBaseTrack* track, float head) {
    node->particleSystemID = -1;
    const CKeyFrameStoreBase* store = track->getKeyframes();
    if (!store) return;
    const auto* k =
        CKeyFrameStore<const CParticleTrackKey*>::KeyOf(store->GetKeyframeAtFrame(head, sequence->m_length));
    SeqStackScope pushes;
    // HandleUpdateTracks has already pushed this track, so the path ends with it twice. Another
    // lookup in the particle map has to build the same path.
    pushes.Push(track);
    CSeqStackSnapshot path = SeqStackSnapshot();
    auto it = instance->m_particleInfoMap.find(path);
    // Keys are compared by address. A head that has left its keyframe has a null key, which
    // differs as well, so its system is destroyed here.
    if (it != instance->m_particleInfoMap.end() && it->second.particleSystem != -1 && it->second.keyData != k) {
        ParticleSystem_Destroy(it->second.particleSystem);
        it->second.particleSystem = -1;
    }
    if (!k || k->m_systemIndex == -1) return;
    // Unlike the audio and instance handlers, this one adds a missing entry itself. The path is
    // moved into the map and must not be used afterwards.
    if (it == instance->m_particleInfoMap.end())
        it = instance->m_particleInfoMap.emplace(std::move(path), CSeqTrackParticleInfo{}).first;
    CSeqTrackParticleInfo& info = it->second;
    if (info.particleSystem == -1) {
        CParticleSystem* asset = CParticleSystem::Get(k->m_systemIndex);
        const int32_t made = asset ? asset->MakeInstance(-1, true, nullptr, -1) : ParticleSystem_Create(-1, true);
        if (made == -1) return;
        ParticleSystem_AutomaticDraw(made, false);
        // The system is stepped at the end of this handler, so automatic updating on top of that
        // would advance it twice.
        ParticleSystem_AutomaticUpdate(made, false);
        info.particleSystem = made;
    }
    info.keyData = k;
    node->particleSystemID = info.particleSystem;
    ParticleSystem_SetMatrix(info.particleSystem, transform.m);
    // When the element's head has wrapped, bursts that are due fire again, so each round of a loop
    // shows them. Other emitters just get a new delay, and a burst whose delay is still running is
    // left to wait.
    if (instance->m_wrapped)
        if (RParticleSystem* system = RParticleSystemManager::Get(info.particleSystem))
            for (size_t e = 0; e < system->emitters.size(); ++e) {
                SEmitter* emitter = system->emitters[e];
                // Emptied slots stay in the list, since the position is the emitter's number in
                // the burst call.
                if (!emitter) continue;
                EmitterRandomizeDelay(emitter);
                if (emitter->created && emitter->enabled && emitter->mode == kEmitterBurst && emitter->delay_left <= 0)
                    ParticleSystem_Emitter_Burst(info.particleSystem, int32_t(e), emitter->parttype, emitter->number);
            }
    ParticleSystem_Update(info.particleSystem);
}

// Walks one list of sibling tracks and recurses into their children. A node must be evaluated,
// given its matrix and merged with its owner before its children are visited, because their masks
// and inherited values are read from it.
void CSequenceManager::HandleUpdateTracks(CLayerSequenceElement* element, const CSequence* sequence,
                                          CSequenceInstance* instance, TrackEvalNode** cursor, TrackEvalNode* owner,
                                          float head, float lastHead, float direction, const zvMatrix& transform,
                                          const CSequenceBaseTrack* parentTrack, const CSequenceBaseTrack* firstTrack,
                                          bool force) {
    // The sprite track converts with the game timer's rate, as the instance
    // track does, so a sprite's frame messages follow the frames the
    // sequence shows (the measured rate, counted once a second, is 0 in the
    // first second and would hold them still).
    const float fps = float(g_GameTimer.GetFPS());
    for (const CSequenceBaseTrack* q = firstTrack; q; q = q->m_pNext) {
        if (!SequenceTrackTakesNode(q)) continue;
        SeqStackScope pushes;
        // Stays pushed while the handlers and the children run, so that their snapshots contain
        // the path down to this track.
        pushes.Push(q);
        TrackEvalNode* node = GetOrEmplaceTrackEvalNode(owner, cursor);
        // A node that served another track (one was added, removed or
        // disabled before it) holds that track's values: it is evaluated anew.
        const bool retargeted = node->m_pTrack != q;
        node->m_pTrack = q;
        bool evaluated = false;
        // A child's stored values already include its parent's, so once the parent is evaluated
        // anew the child must be too, even if its own head has not moved. That is why evaluated is
        // handed down as force.
        if (force || retargeted || node->lastHead != head) {
            // Leaves out the kinds the owner has written, except those it got from creation-only
            // sub-tracks. A top track gets every bit set.
            const uint32_t mask = owner ? uint32_t(~owner->writtenKinds | owner->appliedCreationKinds) : ~uint32_t(0);
            const_cast<CSequenceBaseTrack*>(q)->EvaluateTrack(head, sequence->m_length, node, mask);
            node->lastHead = head;
            evaluated = true;
        }
        // These three kinds may add to the node's origin, so they have to run before the matrix is
        // built from it.
        switch (q->m_type) {
            case SEQ_TRACK_TEXT:
                HandleTextTrackUpdate(node, q, sequence, head, evaluated);
                break;
            case SEQ_TRACK_SEQUENCE:
                HandleSequenceTrackUpdate(*this, element, sequence, instance, node, transform, q, head, lastHead,
                                          direction, false, evaluated);
                break;
            case SEQ_TRACK_GRAPHIC:
                HandleSpriteTrackUpdate(node, instance, q, sequence, fps, direction, lastHead, head, evaluated, false);
                break;
            default:
                break;
        }
        if (evaluated) {
            node->matrix.SetIdentity();
            MultiplyTrackMatrix(node->matrix, node->posx, node->posy, node->scalex, node->scaley, node->rotation,
                                node->xorigin, node->yorigin);
            if (owner) {
                // A child is shifted by its parent's origin after its own transform: a translation
                // of 10 under an origin of 50 becomes 60. A parent track with the lowest trait bit
                // set leaves its children unshifted.
                if (!(parentTrack && (parentTrack->m_traits & 1))) {
                    zvMatrix t;
                    t.m[12] = owner->xorigin;
                    t.m[13] = owner->yorigin;
                    node->matrix.Multiply(node->matrix, t);
                }
                InheritFromParent(node, owner);
            }
        }
        zvMatrix accumulated;
        // Built on every visit, even for a node that was not evaluated, because the element or a
        // parent may have moved while the head stood still.
        accumulated.Multiply(node->matrix, transform);
        switch (q->m_type) {
            case SEQ_TRACK_AUDIO:
                HandleAudioTrackUpdate(sequence, instance, node, accumulated, q, head, lastHead, direction);
                break;
            case SEQ_TRACK_SEQUENCE:
                HandleSequenceTrackUpdate(*this, element, sequence, instance, node, accumulated, q, head, lastHead,
                                          direction, true, evaluated);
                break;
            case SEQ_TRACK_INSTANCE:
                HandleInstanceTrackUpdate(element, sequence, instance, node, accumulated, q, head);
                break;
            case SEQ_TRACK_PARTICLE:
                HandleParticleTrackUpdate(sequence, instance, node, accumulated, q, head);
                break;
            default:
                break;
        }
        // Children share this track's head and sequence, unlike the tracks of a nested sequence.
        // The depth limit applies to this recursion as well.
        if (q->m_pChildren && g_SeqStack.count <= kMaxStackDepth)
            HandleUpdateTracks(element, sequence, instance, &node->m_pChildren, node, head, lastHead, direction,
                               accumulated, q, q->m_pChildren, evaluated);
    }
}
