// Skeleton instances: frames onto the kit's seconds, the animation events of
// instances, skins, attachments, slots, bones, bounds and collisions.
#include "runtime/world/SkeletonInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpritePrecise.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"

// True just while SetAnimationTransform applies the animation state; EventCallback asserts on it,
// so an animation event raised at another moment is noticed.
bool g_expect_spine_events = false;
// Set when the drawing instance is posed again at the frame it was last posed at, so that
// EventCallback does not deliver that frame's events twice.
bool g_bSuppressSpineEvents = false;

namespace {

// Pi rounded to float precision but held in a double. The bounds and the bone conversions share
// it, so their rotations agree with each other.
constexpr double kPi = 3.1415927410125732;

// Points at the variable through which event code finds the map of the current animation event.
// While it is null, EventCallback uses a local variable instead.
int* g_pEventDataSlot = nullptr;

float GameFPS() { return float(g_GameTimer.GetFPS()); }

// Frames per second of a sprite's animation: its own speed unless it counts
// per game frame (or there is no sprite).
float SpriteFPS(const CSprite* sprite) {
    if (sprite && sprite->m_playbackSpeedType != 1) return sprite->m_playbackSpeed;
    return GameFPS();
}

// Covers the three ways a track can be missing: no animation state, an index out of range, or a
// gap in the track array. Callers need to test just the result for null.
spTrackEntry* Track(const spAnimationState* state, int track) {
    if (!state || track < 0 || track >= state->tracksCount) return nullptr;
    return state->tracks[track];
}

// The plain C listener that SetupSkeletonData installs; userData leads back to the state object
// that owns the animation state.
void AnimationCallback(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event) {
    auto* self = static_cast<CSkeletonState*>(state->userData);
    if (self) self->EventCallback(entry ? entry->trackIndex : 0, type, event);
}

// Moves the entries a track entry mixes from back by dt, oldest first.
void StepBackMixes(spTrackEntry* entry, float dt) {
    if (!entry) return;
    StepBackMixes(entry->mixingFrom, dt);
    entry->trackTime = std::max(0.0f, entry->timeScale * dt + entry->trackTime);
    if (entry->mixingTo) entry->mixingTo->mixTime += std::fabs(dt);
}

// Frees what CreateAttachment builds for one custom attachment. Either argument may be null, which
// the failure paths there use.
void DisposeCustom(spAtlas* atlas, spAttachment* attachment) {
    if (atlas) {
        // The page's record only names a texture another owner keeps.
        for (spAtlasPage* p = atlas->pages; p; p = p->next) {
            delete static_cast<SpinePageTexture*>(p->rendererObject);
            // Cleared so that disposing of the atlas below cannot meet a pointer to the deleted
            // record.
            p->rendererObject = nullptr;
        }
        spAtlas_dispose(atlas);
    }
    if (attachment) spAttachment_dispose(attachment);
}

// A missing key gives 0 with `present` false, so callers can tell it from a stored 0 and leave the
// field as it was.
double MapNumber(CDS_Map* map, const char* key, bool* present) {
    RValue* v = map->Find(key);
    *present = v != nullptr;
    return v ? REAL_RValue(v) : 0.0;
}

CInstance* DrawInstance() { return g_pSkeletonDrawInstance; }

}  // namespace

void SkeletonInstance_SetEventDataSlot(int* slot) { g_pEventDataSlot = slot; }

// ---------------------------------------------------------------------------
// Run-time skins.

CSkeletonSkin::CSkeletonSkin(spSkin* skin, bool owns) : ZVObjectBase(0, KIND_UNSET), m_pSkin(skin), m_ownsSkin(owns) {
    m_kind = OBJECT_KIND_SKELETONSKIN;
    // Registered with the collector from here on; a holder that needs the skin to stay must take a
    // global reference, as SelectSkin does.
    GCRegisterNewObject(this);
}

CSkeletonSkin::~CSkeletonSkin() {
    // A skin freed on the collector's thread has not been through PreFree.
    if (m_ownsSkin && m_pSkin) spSkin_dispose(m_pSkin);
}

// The base class does its part first, since the object no longer exists after `delete this`.
void CSkeletonSkin::Free(bool flag) {
    ZVObjectBase::Free(flag);
    delete this;
}

void CSkeletonSkin::ThreadFree(bool flag, GCContext* context) {
    ZVObjectBase::ThreadFree(flag, context);
    delete this;
}

// Disposes of the kit's skin ahead of the object itself. The pointer is cleared afterwards so that
// the destructor, which runs later, does not dispose of it a second time.
void CSkeletonSkin::PreFree() {
    ZVObjectBase::PreFree();
    if (m_ownsSkin && m_pSkin) spSkin_dispose(m_pSkin);
    m_pSkin = nullptr;
}

// Counts the states that use this skin. Just the first reference enters it in the collector's
// global objects, so several skeletons can share one skin.
void CSkeletonSkin::AddGlobalRef() {
    if (m_globalRefcount == 0) AddGlobalObject(this);
    ++m_globalRefcount;
}

// Must pair with AddGlobalRef: when the count returns to 0 the skin leaves the global objects, and
// the collector may then free it.
void CSkeletonSkin::RemoveGlobalRef() {
    if (m_globalRefcount <= 0) ZVAssertFailed("m_globalRefcount > 0", __FILE__, __LINE__);
    if (--m_globalRefcount == 0) RemoveGlobalObject(this);
}

// ---------------------------------------------------------------------------
// Life.

CSkeletonState::CSkeletonState(CSkeletonSprite* sprite) : m_pOwner(sprite) {
    // Without skeleton data the kit pointers stay unset, and the other methods test for that
    // before they use them.
    if (sprite && sprite->m_pSkeletonData) SetupSkeletonData(sprite->m_pSkeletonData);
}

// Rebuilds the source's look through the public methods in place of copying kit objects, so the
// two states share the skeleton data but not the pose. The order matters: custom attachments must
// exist before slots can name them, and slots are filled after the skin, because choosing a skin
// resets them.
CSkeletonState::CSkeletonState(CSkeletonState* source) : m_pOwner(source ? source->m_pOwner : nullptr) {
    if (!source || !source->m_pSkeletonData) return;
    SetupSkeletonData(source->m_pSkeletonData);
    const int tracks = source->m_pAnimationState ? source->m_pAnimationState->tracksCount : 0;
    // An empty track gives an empty name, which normally matches no animation, so that track is
    // left as it is.
    for (int t = 0; t < tracks; ++t) SelectAnimationExt(source->GetAnimation(t), t, true, nullptr);
    // A run-time skin is shared by reference, as it cannot be found by name in the skeleton data;
    // a built-in one is looked up by its name.
    if (source->m_pSkin)
        SelectSkin(source->m_pSkin);
    else
        SelectSkin(source->GetSkin());
    for (int i = 0; i < source->m_numAttachments; ++i) {
        spAttachment* a = source->m_ppAttachments[i];
        // Just region attachments are copied, the kind that CreateAttachment makes.
        if (!a || a->type != SP_ATTACHMENT_REGION) continue;
        auto* r = reinterpret_cast<spRegionAttachment*>(a);
        const auto* region = static_cast<const spAtlasRegion*>(r->rendererObject);
        if (!region || !region->page) continue;
        const auto* record = static_cast<const SpinePageTexture*>(region->page->rendererObject);
        CreateAttachment(region->name, region->page->name, record ? record->texture : -1, region->width, region->height,
                         region->u, region->v, region->u2, region->v2, r->x, r->y, r->scaleX, r->scaleY, r->rotation,
                         r->color, false);
    }
    if (m_pSpineSkeleton && source->m_pSpineSkeleton) {
        for (int i = 0; i < m_pSkeletonData->slotsCount; ++i) {
            const char* slotName = m_pSkeletonData->slots[i]->name;
            const spSlot* theirs = spSkeleton_findSlot(source->m_pSpineSkeleton, slotName);
            // A slot that is empty in the source is passed over, so it keeps what the skin gave
            // it.
            if (theirs && theirs->attachment) SetAttachment(slotName, theirs->attachment->name, false);
        }
    }
    if (m_pStateData && source->m_pStateData)
        for (int i = 0; i < source->m_pStateData->mixesCount; ++i) {
            const spMixEntry& m = source->m_pStateData->mixes[i];
            spAnimationStateData_setMixByName(m_pStateData, m.from->name, m.to->name, m.duration);
        }
    m_drawCollision = source->m_drawCollision;
    // The copy is posed at once with the source's frame, scale and angle, so its bones and bounds
    // are valid when the constructor ends.
    const float sx = source->m_pSpineSkeleton ? source->m_pSpineSkeleton->scaleX : 1;
    const float sy = source->m_pSpineSkeleton ? source->m_pSpineSkeleton->scaleY : 1;
    SetAnimationTransform(source->m_frame, sx, sy, source->m_angle, nullptr, static_cast<const CSprite*>(nullptr));
    m_direction = 0;
    m_dirty = false;
}

// Goes from user to used: the skin is detached while the skeleton still exists, the animation
// state goes before the mix data it refers to, and the custom attachments go last, after the
// skeleton whose slots may point at them.
CSkeletonState::~CSkeletonState() {
    ReleaseSkin();
    if (m_pAnimationState) spAnimationState_dispose(m_pAnimationState);
    if (m_pStateData) spAnimationStateData_dispose(m_pStateData);
    if (m_pSpineSkeleton) {
        if (m_pWorldBounds) spSkeletonBounds_dispose(m_pWorldBounds);
        if (m_pBounds) spSkeletonBounds_dispose(m_pBounds);
        spSkeleton_dispose(m_pSpineSkeleton);
    }
    for (int i = 0; i < m_numAttachments; ++i) DisposeCustom(m_ppAttachmentAtlases[i], m_ppAttachments[i]);
    MemoryManager::Free(m_ppAttachments);
    MemoryManager::Free(m_ppAttachmentAtlases);
}

// Builds the kit's objects in the order they depend on each other and stops at the first failure,
// leaving the later ones unset. The data is borrowed and is not disposed of by the state.
void CSkeletonState::SetupSkeletonData(spSkeletonData* data) {
    m_pSkeletonData = data;
    m_pSpineSkeleton = spSkeleton_create(data);
    if (!m_pSpineSkeleton) return;
    m_pStateData = spAnimationStateData_create(data);
    if (!m_pStateData) return;
    m_pAnimationState = spAnimationState_create(m_pStateData);
    if (!m_pAnimationState) return;
    // Both are set before the first animation is selected, so the callback can find its state from
    // the start.
    m_pAnimationState->userData = this;
    m_pAnimationState->listener = AnimationCallback;
    if (data->animationsCount > 0) SelectAnimationExt(nullptr, 0, true, nullptr);
    SelectSkin(static_cast<const char*>(nullptr));
    m_pBounds = spSkeletonBounds_create();
    m_pWorldBounds = spSkeletonBounds_create();
    // The first posing always computes the pose, also for a skeleton without
    // animations (whose world transforms are not known until then).
    m_dirty = true;
}

// ---------------------------------------------------------------------------
// Tracks.

bool CSkeletonState::SelectAnimationExt(const char* name, int track, bool loop, CInstance* instance) {
    // The result tells whether an animation on track 0 is blending in. False therefore covers a
    // failure, another track and an immediate switch alike, and is no sign of an error.
    if (!m_pSkeletonData || !m_pAnimationState || track < 0) return false;
    // A null name means the first animation, but just on track 0; on a higher track it selects
    // nothing.
    if (!name && track == 0) {
        if (m_pSkeletonData->animationsCount <= 0) return false;
        name = m_pSkeletonData->animations[0]->name;
    }
    if (!name) return false;
    spAnimation* animation = spSkeletonData_findAnimation(m_pSkeletonData, name);
    if (!animation) return false;
    spTrackEntry* current = Track(m_pAnimationState, track);
    // With no mix time between the two animations, the old one is first replaced by an empty
    // animation of zero duration, so that it does not go on influencing the new one.
    if (current && current->animation &&
        spAnimationStateData_getMix(m_pStateData, current->animation, animation) == 0) {
        spAnimationState_setEmptyAnimation(m_pAnimationState, track, 0);
        if (instance && instance->i_imagespeed == 0) spAnimationState_update(m_pAnimationState, 0.001f);
    }
    spTrackEntry* entry = spAnimationState_setAnimation(m_pAnimationState, track, animation, loop);
    if (track != 0 || !entry) return false;
    // An immediate switch starts over at frame 0. When a mix is set the frame number is kept, so
    // that the blend goes on from the present position without a jump.
    if (entry->mixDuration == 0) {
        m_frame = 0;
        m_dirty = true;
    }
    m_pAnimation = animation;
    return entry->mixDuration != 0;
}

void CSkeletonState::SetAnimationMix(const char* from, const char* to, float seconds) {
    if (m_pStateData) spAnimationStateData_setMixByName(m_pStateData, from, to, seconds);
}

// With `fade`, the track blends to an empty animation over the given seconds. Otherwise the track
// is dropped at once, and the skeleton keeps the pose it has at that moment.
void CSkeletonState::ClearAnimation(int track, bool fade, float seconds) {
    if (!m_pAnimationState || track < 0 || track >= m_pAnimationState->tracksCount) return;
    if (fade)
        spAnimationState_setEmptyAnimation(m_pAnimationState, track, seconds);
    else
        spAnimationState_clearTrack(m_pAnimationState, track);
}

// Returns an empty text and not null for a missing track; the text belongs to the skeleton data
// and must not be freed.
const char* CSkeletonState::GetAnimation(int track) const {
    const spTrackEntry* e = Track(m_pAnimationState, track);
    return e && e->animation && e->animation->name ? e->animation->name : "";
}

// ---------------------------------------------------------------------------
// Posing.

bool CSkeletonState::SetAnimationTransform(float frame, float xscale, float yscale, float angle, CInstance* instance,
                                           const CSprite* sprite) {
    // Returns true when a new pose was applied and false when the old one still held. The frame is
    // turned into a time step relative to m_frame, so the result depends on the frame posed before
    // and not just on the arguments.
    if (!m_pSpineSkeleton) return false;
    const float eps = float(g_KTLMathEpsilon);
    // The cheap path for a state posed again without a change. Code that alters the tracks
    // directly must set m_dirty, or its change would be passed over here.
    if (!m_dirty && std::fabs(m_frame - frame) <= eps && m_pSpineSkeleton->scaleX == xscale &&
        m_pSpineSkeleton->scaleY == yscale && m_angle == angle) {
        // Even with an unchanged pose the instance gets its Animation Update event, which may move
        // bones, so the world transforms and bounds are computed again afterwards.
        if (instance) {
            if (instance->m_kind == OBJECT_KIND_INSTANCE)
                Perform_Event(instance, instance, EVENT_OTHER, OTHER_ANIMATION_UPDATE);
            UpdateWorldTransformAndBounds();
        }
        return false;
    }
    // The sprite matters just for its playback speed. With neither sprite nor instance, frames are
    // counted at the game's speed.
    if (!sprite && instance) sprite = Sprite_Data(instance->i_spriteindex);
    const spTrackEntry* track0 = Track(m_pAnimationState, 0);
    const float fps = SpriteFPS(sprite);
    const float length = track0 && track0->animation ? track0->animation->duration * fps : 0.0f;
    // Events reach just the drawing instance. Its last drawn frame is remembered apart from
    // m_frame, because collision tests may pose the same state in between.
    if (DrawInstance()) {
        if (!m_dirty && frame == m_drawFrame) {
            g_bSuppressSpineEvents = true;
        } else {
            g_bSuppressSpineEvents = false;
            m_drawFrame = frame;
        }
    }
    // An animation without length has no frames to step through, so a dirty state is moved on by
    // one second to let the tracks settle before they are applied.
    if (m_dirty && length == 0) {
        spAnimationState_update(m_pAnimationState, 1);
    } else if (std::fabs(m_frame - frame) > eps && frame != m_frame) {
        int direction = frame > m_frame ? 1 : -1;
        // A jump of half the animation or more counts as a wrap or a seek, not as a direction.
        // From 28 to 2 in 30 frames is 26, not below 15, so the direction becomes 0.
        if (!(std::fabs(frame - m_frame) < 0.5f * length)) direction = 0;
        float advance;
        // Playing forward over the end: with length 30, from 28 to 2 the advance is 30 + 2 - 28 =
        // 4 frames. Without this the tracks would run back 26 frames.
        if (m_direction > 0 && frame < m_frame) {
            advance = length + frame - m_frame;
        } else {
            // The mirror case, playing backward over the start: from 1 to 29 in 30 frames, m_frame
            // is lifted to 31 and the advance is 29 - 31 = -2.
            if (m_direction < 0 && frame > m_frame) m_frame += length;
            advance = frame - m_frame;
        }
        // Frames become seconds at the same rate that gave `length`: 4 frames at 30 fps are about
        // 0.133 s.
        const float dt = advance * (1.0f / SpriteFPS(sprite));
        if (dt >= 0) {
            spAnimationState_update(m_pAnimationState, dt);
        } else {
            // Steps the tracks back by hand instead of passing a negative time to the kit's
            // update. It expects tracks without queued or delayed animations, as the two
            // assertions state.
            for (int t = 0; t < m_pAnimationState->tracksCount; ++t) {
                spTrackEntry* e = m_pAnimationState->tracks[t];
                if (!e) continue;
                if (e->next) ZVAssertFailed("track->next == NULL", __FILE__, __LINE__);
                if (e->delay != 0.0f) ZVAssertFailed("track->delay == 0.0f", __FILE__, __LINE__);
                e->trackTime += dt;
                StepBackMixes(e->mixingFrom, dt);
                if (e->trackTime < 0) {
                    const float d = e->animation ? e->animation->duration : 0.0f;
                    // A looping track re-enters from its end: -0.25 in a 1 s animation becomes
                    // 0.75. One that does not loop, or has no length, stops at 0.
                    e->trackTime = e->loop && d > 0 ? d - std::fmod(-e->trackTime, d) : 0.0f;
                }
                // The next application's events start from here.
                e->animationLast = e->trackTime;
            }
            spAnimationState_update(m_pAnimationState, 0);
        }
        // The stored frame is wrapped to the animation's length, so the next step is again
        // measured inside one pass.
        m_frame = fwrap(frame, length);
        m_direction = direction;
    } else if (m_dirty && frame == m_frame) {
        spAnimationState_update(m_pAnimationState, 0);
    }
    // The flag encloses just the apply call, which is where the kit reports the animation events
    // that EventCallback accepts.
    g_expect_spine_events = true;
    spAnimationState_apply(m_pAnimationState, m_pSpineSkeleton);
    g_expect_spine_events = false;
    // The skeleton is posed at the origin; callers add the position themselves, so moving an
    // instance needs no new pose. The angle is likewise kept in m_angle and not put on the
    // skeleton.
    m_pSpineSkeleton->x = 0;
    m_pSpineSkeleton->y = 0;
    m_pSpineSkeleton->scaleX = xscale;
    m_pSpineSkeleton->scaleY = yscale;
    m_angle = angle;
    m_dirty = false;
    if (instance && instance->m_kind == OBJECT_KIND_INSTANCE)
        Perform_Event(instance, instance, EVENT_OTHER, OTHER_ANIMATION_UPDATE);
    // Must come after the event above, so that bone values set by the event's code go into the
    // world transforms and the bounds.
    UpdateWorldTransformAndBounds();
    return true;
}

bool CSkeletonState::SetAnimationTransform(float frame, float xscale, float yscale, float angle, CInstance* instance,
                                           int sprite) {
    return SetAnimationTransform(frame, xscale, yscale, angle, instance, Sprite_Data(sprite));
}

// Poses an instance from its own image values. It becomes the drawing instance for the call, so
// animation events reach it, but it is not passed on as the posing instance, so no Animation
// Update event runs here.
bool CSkeletonState::SetAnimationTransformInstance(CInstance* instance) {
    if (!instance) return false;
    // The carried part of a frame is added once and then cleared; left in place, it would be added
    // again at the next posing.
    const float frame = instance->GetImageIndex() + instance->i_framecarry;
    instance->i_framecarry = 0;
    CInstance* const saved = g_pSkeletonDrawInstance;
    g_pSkeletonDrawInstance = instance;
    const bool posed = SetAnimationTransform(frame, instance->i_imagescalex, instance->i_imagescaley,
                                             instance->i_imageangle, nullptr, Sprite_Data(instance->i_spriteindex));
    // Put back so that a call made during another instance's drawing does not redirect that
    // instance's events.
    g_pSkeletonDrawInstance = saved;
    return posed;
}

void CSkeletonState::UpdateWorldTransformAndBounds() {
    if (!m_pSpineSkeleton) return;
    spSkeleton_updateWorldTransform(m_pSpineSkeleton);
    if (!m_pBounds || !m_pWorldBounds) return;
    // Two sets of the same polygons are kept: m_pBounds stays in the skeleton's unrotated space,
    // while m_pWorldBounds is turned by the image angle below. EllipseCollision uses both.
    spSkeletonBounds_update(m_pBounds, m_pSpineSkeleton, 1);
    spSkeletonBounds_update(m_pWorldBounds, m_pSpineSkeleton, 1);
    if (m_pWorldBounds->count <= 0) return;
    // The sign is negative because y points down: at 90 degrees the point (10, 0) becomes (0,
    // -10), which is up on the screen.
    const double theta = double(m_angle) * kPi / -180.0;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    bool first = true;
    for (int p = 0; p < m_pWorldBounds->count; ++p) {
        spPolygon* poly = m_pWorldBounds->polygons[p];
        for (int i = 0; i + 1 < poly->count; i += 2) {
            const float x = poly->vertices[i], y = poly->vertices[i + 1];
            const float rx = x * c - y * s, ry = x * s + y * c;
            poly->vertices[i] = rx;
            poly->vertices[i + 1] = ry;
            // The kit's box was measured before the rotation, so the first rotated vertex replaces
            // it and the others widen it.
            if (first) {
                m_pWorldBounds->minX = m_pWorldBounds->maxX = rx;
                m_pWorldBounds->minY = m_pWorldBounds->maxY = ry;
                first = false;
            } else {
                m_pWorldBounds->minX = std::min(m_pWorldBounds->minX, rx);
                m_pWorldBounds->maxX = std::max(m_pWorldBounds->maxX, rx);
                m_pWorldBounds->minY = std::min(m_pWorldBounds->minY, ry);
                m_pWorldBounds->maxY = std::max(m_pWorldBounds->maxY, ry);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Frames and times.

float CSkeletonState::FrameCount(const CSprite* sprite, int track) const {
    // The result may have a fraction, and 0 means that the track is missing or empty.
    const spTrackEntry* e = Track(m_pAnimationState, track);
    if (!e || !e->animation) return 0;
    // Seconds times frames per second: dividing by the frame time would make
    // a 1 s animation at 30 fps 29.999998 frames, one short once truncated.
    return e->animation->duration * SpriteFPS(sprite);
}

float CSkeletonState::FrameCount(int sprite) { return FrameCount(Sprite_Data(sprite), 0); }

// The time is the track's running time and is not wrapped, so for a looping animation it can
// exceed the duration.
float CSkeletonState::AnimationTime() const {
    const spTrackEntry* e = Track(m_pAnimationState, 0);
    return e ? e->trackTime : 0.0f;
}

// Moves the track without touching m_frame. The dirty mark makes the next posing apply the new
// time even when the frame number has not changed.
void CSkeletonState::SetAnimationTime(float time) {
    spTrackEntry* e = Track(m_pAnimationState, 0);
    if (!e) return;
    e->trackTime = time;
    m_dirty = true;
}

// Unlike FrameCount this counts at the game's speed cut to a whole number, not at the sprite's.
// With 30 fps, a 1 s animation and a track time of 2.5 s, 75 frames wrapped by 30 give 15.
float CSkeletonState::ImageIndex(int track) const {
    const spTrackEntry* e = Track(m_pAnimationState, track);
    const int f = int(GameFPS());
    if (!e || !e->animation || f <= 0) return 0;
    return fwrap(e->trackTime * float(f), float(f) * e->animation->duration);
}

// The inverse of ImageIndex with the same whole frame rate: frame 45 of a 1 s animation at 30 fps
// wraps to 15 and sets the track to 0.5 s.
void CSkeletonState::SetImageIndex(int track, float frame) {
    spTrackEntry* e = Track(m_pAnimationState, track);
    const int f = int(GameFPS());
    if (!e || !e->animation || f <= 0) return;
    e->trackTime = fwrap(frame, e->animation->duration * float(f)) / float(f);
    m_dirty = true;
}

bool CSkeletonState::Looping(int track) const {
    const spTrackEntry* e = Track(m_pAnimationState, track);
    return e && e->loop;
}

// A looping animation does not count as finished, however long it has run; neither does an empty
// track.
bool CSkeletonState::Finished(int track) const {
    const spTrackEntry* e = Track(m_pAnimationState, track);
    return e && !e->loop && e->animation && e->trackTime >= e->animation->duration;
}

float CSkeletonState::GetDuration(const char* name) const {
    spAnimation* a = m_pSkeletonData && name ? spSkeletonData_findAnimation(m_pSkeletonData, name) : nullptr;
    if (!a) {
        dbg_csol.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int CSkeletonState::GetFrames(const char* name) const {
    spAnimation* a = m_pSkeletonData && name ? spSkeletonData_findAnimation(m_pSkeletonData, name) : nullptr;
    if (!a) {
        dbg_csol.Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // Rounded to the nearest whole frame: 0.99 s at 30 fps is 29.7 and gives 30.
    return int(float(int(GameFPS())) * a->duration + 0.5f);
}

// Collects the frames, at the game's speed, at which the named event is keyed. Every failure gives
// an empty list and its own warning, and an event keyed several times gives several entries.
std::vector<float> CSkeletonState::GetAnimationEventFrames(const char* animation, const char* event) const {
    std::vector<float> out;
    const char* an = animation ? animation : "";
    spAnimation* a = m_pSkeletonData && animation ? spSkeletonData_findAnimation(m_pSkeletonData, animation) : nullptr;
    if (!a) {
        dbg_csol.Output("WARNING: Could not find animation \"%s\"\n", an);
        return out;
    }
    if (a->timelinesCount <= 0) {
        dbg_csol.Output("WARNING: Animation \"%s\" has no timelines\n", an);
        return out;
    }
    spEvent** keys = nullptr;
    const int n = spAnimation_getEventKeys(a, &keys);
    if (!keys) {
        dbg_csol.Output("WARNING: Could not find any events in animation \"%s\"\n", an);
        return out;
    }
    const float fps = GameFPS();
    for (int i = 0; i < n; ++i)
        if (keys[i] && keys[i]->data && keys[i]->data->name && event && std::strcmp(keys[i]->data->name, event) == 0)
            out.push_back(keys[i]->time * fps);
    if (out.empty())
        dbg_csol.Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event ? event : "", an);
    return out;
}

// Turns an event of the Spine runtime into an Animation Event of the drawing instance. The details
// travel in a map that exists just while the event runs.
void CSkeletonState::EventCallback(int track, spEventType type, spEvent* event) {
    if (type != SP_ANIMATION_EVENT) return;
    if (!g_expect_spine_events) ZVAssertFailed("g_expect_spine_events", __FILE__, __LINE__);
    CInstance* self = DrawInstance();
    // Without a drawing instance there is nobody to run the event for, so posing for a collision
    // test alone raises none.
    if (!event || !event->data || !self || g_bSuppressSpineEvents) return;
    // A text set on the key itself wins over the default text of the event's definition.
    const char* text = event->stringValue ? event->stringValue : event->data->stringValue;
    const int map = CreateDsMap();
    AddToDsMap(map, "name", event->data->name ? event->data->name : "");
    AddToDsMap(map, "track", double(track));
    AddToDsMap(map, "integer", double(event->intValue));
    AddToDsMap(map, "float", double(event->floatValue));
    AddToDsMap(map, "string", text ? text : "");
    int local = map;
    int* slot = g_pEventDataSlot ? g_pEventDataSlot : &local;
    *slot = map;
    Perform_Event(self, self, EVENT_OTHER, OTHER_ANIMATION_EVENT);
    // The slot is read again after the event, and a negative value there means that no map is left
    // to destroy.
    if (*slot >= 0) {
        DS_AutoMutex lock;
        DestroyDsMap(*slot, false);
    }
    *slot = -1;
}

// ---------------------------------------------------------------------------
// Skins.

void CSkeletonState::ReleaseSkin() {
    // Does nothing unless a run-time skin is held; a skin from the skeleton data stays selected.
    if (!m_pSkin) return;
    // The skeleton must let go of the skin first, because giving up the last reference allows the
    // collector to dispose of it.
    if (m_pSpineSkeleton) spSkeleton_setSkin(m_pSpineSkeleton, nullptr);
    CSkeletonSkin* held = m_pSkin;
    m_pSkin = nullptr;
    held->RemoveGlobalRef();
}

// A null skin is ignored, and reselecting the current one returns early, so its slots are not
// reset.
void CSkeletonState::SelectSkin(CSkeletonSkin* skin) {
    if (!skin || !m_pSpineSkeleton || m_pSpineSkeleton->skin == skin->m_pSkin) return;
    ReleaseSkin();
    m_pSkin = skin;
    // The reference is needed because the skeleton keeps just a raw pointer to the kit's skin,
    // which the collector does not see.
    skin->AddGlobalRef();
    spSkeleton_setSkin(m_pSpineSkeleton, skin->m_pSkin);
    SetOnlySkinSlots(m_pSpineSkeleton);
}

void CSkeletonState::SelectSkin(const char* name) {
    if (!m_pSpineSkeleton || !m_pSkeletonData) return;
    // Comes before the name check below: a run-time skin may carry the same name as a built-in one
    // and would otherwise pass for it.
    ReleaseSkin();
    if (!name) {
        if (!m_pSkeletonData->defaultSkin || !m_pSkeletonData->defaultSkin->name) return;
        name = m_pSkeletonData->defaultSkin->name;
    }
    const spSkin* current = m_pSpineSkeleton->skin;
    // Choosing the skin that is already set must not reach SetOnlySkinSlots, which would undo
    // attachments and colours set on the slots.
    if (current && current->name && std::strcmp(current->name, name) == 0) return;
    spSkeleton_setSkinByName(m_pSpineSkeleton, name);
    SetOnlySkinSlots(m_pSpineSkeleton);
}

const char* CSkeletonState::GetSkin() const {
    return m_pSpineSkeleton && m_pSpineSkeleton->skin && m_pSpineSkeleton->skin->name ? m_pSpineSkeleton->skin->name
                                                                                      : "";
}

// Puts the slots back to their setup state, with draw order, colours and attachments, looking the
// attachments up in the skin just set. Attachments of the former skin would otherwise stay in
// slots that the new one does not fill.
void CSkeletonState::SetOnlySkinSlots(spSkeleton* skeleton) {
    if (!skeleton) return;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        skeleton->drawOrder[i] = slot;
        slot->color = slot->data->color;
        if (slot->darkColor && slot->data->darkColor) *slot->darkColor = *slot->data->darkColor;
        slot->attachment = slot->data->attachmentName
                               ? spSkeleton_getAttachmentForSlotIndex(skeleton, i, slot->data->attachmentName)
                               : nullptr;
    }
}

// Merges the named skins in the order given. An unknown name is reported and passed over, so the
// result may be an empty skin. The new object owns the kit's skin and disposes of it when it is
// freed.
CSkeletonSkin* CSkeletonState::CreateSkinFromSkins(const char* name, const char* const* names, int count) const {
    spSkin* skin = spSkin_create(name ? name : "");
    for (int i = 0; i < count; ++i) {
        const spSkin* from = m_pSkeletonData && names[i] ? spSkeletonData_findSkin(m_pSkeletonData, names[i]) : nullptr;
        if (!from) {
            dbg_csol.Output("Skin %s not found in skeleton\n", names[i] ? names[i] : "");
            continue;
        }
        spSkin_copySkin(skin, from);
    }
    return new CSkeletonSkin(skin, true);
}

// ---------------------------------------------------------------------------
// Attachments.

int CSkeletonState::CustomIndex(const char* name) const {
    // A linear search over the run-time attachments. The index is valid until one of them is
    // destroyed, since later entries then move down.
    if (!name) return -1;
    for (int i = 0; i < m_numAttachments; ++i)
        if (m_ppAttachments[i] && m_ppAttachments[i]->name && std::strcmp(m_ppAttachments[i]->name, name) == 0)
            return i;
    return -1;
}

void CSkeletonState::SetAttachment(const char* slotName, const char* name, bool customOnly) {
    if (!m_pSpineSkeleton) {
        dbg_csol.Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                        name ? name : "", slotName ? slotName : "");
        return;
    }
    // The lookup below starts from the current skin, so one must be set, even for a custom
    // attachment or for emptying a slot.
    if (!m_pSpineSkeleton->skin) {
        dbg_csol.Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                        name ? name : "", slotName ? slotName : "");
        return;
    }
    const int index = slotName ? spSkeleton_findSlotIndex(m_pSpineSkeleton, slotName) : -1;
    if (index < 0) return;
    spSlot* slot = m_pSpineSkeleton->slots[index];
    // A null name empties the slot; a name that is not found further down leaves the slot
    // unchanged.
    if (!name) {
        spSlot_setAttachment(slot, nullptr);
        return;
    }
    spAttachment* found = nullptr;
    if (!customOnly) {
        // The search goes from the current skin to the other skins of the skeleton and last to the
        // custom attachments, so a built-in attachment hides a custom one of the same name in that
        // slot.
        found = spSkin_getAttachment(m_pSpineSkeleton->skin, index, name);
        for (int s = 0; !found && s < m_pSkeletonData->skinsCount; ++s)
            if (m_pSkeletonData->skins[s] != m_pSpineSkeleton->skin)
                found = spSkin_getAttachment(m_pSkeletonData->skins[s], index, name);
    }
    if (!found) {
        const int custom = CustomIndex(name);
        if (custom >= 0) found = m_ppAttachments[custom];
    }
    if (found) spSlot_setAttachment(slot, found);
}

// Searches without changing a slot and returns the attachment's own name, or null when there is
// none. That text lives as long as the attachment, so it must not be freed or kept past
// DestroyAttachment.
const char* CSkeletonState::FindAttachment(const char* slotName, const char* name, bool customOnly) const {
    if (!name) return nullptr;
    if (!customOnly && m_pSkeletonData) {
        if (!slotName) ZVAssertFailed("_slotName != NULL", __FILE__, __LINE__);
        const int index = slotName ? spSkeletonData_findSlotIndex(m_pSkeletonData, slotName) : -1;
        for (int s = 0; s < m_pSkeletonData->skinsCount; ++s) {
            const spAttachment* a = spSkin_getAttachment(m_pSkeletonData->skins[s], index, name);
            if (a) return a->name;
        }
    }
    const int custom = CustomIndex(name);
    return custom >= 0 ? m_ppAttachments[custom]->name : nullptr;
}

// An unknown slot and an empty one both give an empty text.
const char* CSkeletonState::GetAttachment(const char* slotName) const {
    const spSlot* slot = m_pSpineSkeleton && slotName ? spSkeleton_findSlot(m_pSpineSkeleton, slotName) : nullptr;
    return slot && slot->attachment && slot->attachment->name ? slot->attachment->name : "";
}

bool CSkeletonState::CreateAttachment(const char* name, const CSprite* sprite, int frame, float x, float y,
                                      float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                      bool replace) {
    if (!sprite || !sprite->m_ppTPE || sprite->m_numTPE <= 0) {
        rel_csol.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                        sprite && sprite->m_pName ? sprite->m_pName : "");
        return false;
    }
    // The smaller of the two counts is used when the sprite has a frame count, so the index stays
    // inside the texture entries.
    const int count = sprite->m_numFrames > 0 ? std::min(sprite->m_numFrames, sprite->m_numTPE) : sprite->m_numTPE;
    // Wraps negative frames as well, since % keeps the sign: with 4 frames, -1 gives (-1 + 4) % 4
    // = 3.
    const int index = ((frame % count) + count) % count;
    const ZVTPageEntry* entry = sprite->m_ppTPE[index];
    RTexture* t = entry ? GR_Texture_Get(entry->texture) : nullptr;
    if (!entry || !t) {
        rel_csol.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                        sprite->m_pName ? sprite->m_pName : "");
        return false;
    }
    // Pixels on the texture page become 0 to 1 coordinates: x = 64 with a texel width of 1/1024
    // gives 0.0625.
    const float uMin = float(entry->x) * t->texelW, uMax = float(entry->x + entry->w) * t->texelW;
    const float vMin = float(entry->y) * t->texelH, vMax = float(entry->y + entry->h) * t->texelH;
    if (entry->w != entry->original_width || entry->h != entry->original_height)
        dbg_csol.Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                        sprite->m_pName ? sprite->m_pName : "");
    x -= float(entry->x_offset);
    y -= float(entry->y_offset);
    // The lowest byte is red: 0xFF8000 gives red 0, green 128/255 and blue 1.
    const spColor c = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                       float((colour >> 16) & 0xFF) / 255.0f, alpha};
    return CreateAttachment(name, sprite->m_pName ? sprite->m_pName : "", entry->texture, entry->w, entry->h, uMin,
                            vMin, uMax, vMax, x, y, xscale, yscale, angle, c, replace);
}

bool CSkeletonState::CreateAttachment(const char* name, const char* path, int page, int width, int height, float uMin,
                                      float vMin, float uMax, float vMax, float x, float y, float xscale, float yscale,
                                      float rotation, const spColor& colour, bool replace) {
    // Each custom attachment gets a small atlas of its own with one page and one region, because
    // the kit's loader makes region attachments from an atlas. Atlas and attachment are kept at
    // the same index of two parallel arrays.
    if (!name || !m_pSkeletonData) return false;
    RTexture* t = GR_Texture_Get(page);
    int i = m_numAttachments;
    const int existing = CustomIndex(name);
    // `replace` is no demand that the name exists: an unknown name is appended. Without `replace`,
    // a name in use is an error and nothing changes.
    if (replace) {
        if (existing >= 0) i = existing;
    } else if (existing >= 0) {
        ZVError("Custom attachment with name '%s' already exists", name);
        return false;
    }
    auto* atlas = static_cast<spAtlas*>(_spCalloc(1, sizeof(spAtlas), __FILE__, __LINE__));
    spAtlasPage* atlasPage = spAtlasPage_create(atlas, path ? path : "");
    auto* record = new SpinePageTexture{};
    record->texture = page;
    // Marks the texture as owned elsewhere; the attachment just refers to it, and DisposeCustom
    // frees the record alone.
    record->shared = true;
    atlasPage->rendererObject = record;
    atlasPage->width = t ? t->width : width;
    atlasPage->height = t ? t->height : height;
    spAtlasRegion* region = spAtlasRegion_create();
    const size_t n = std::strlen(name);
    // The copy comes from the kit's allocator, since the region is disposed of by the kit together
    // with the atlas.
    region->name = static_cast<char*>(_spMalloc(n + 1, __FILE__, __LINE__));
    std::memcpy(region->name, name, n + 1);
    region->width = region->originalWidth = width;
    region->height = region->originalHeight = height;
    region->u = uMin;
    region->v = vMin;
    region->u2 = uMax;
    region->v2 = vMax;
    region->page = atlasPage;
    atlas->pages = atlasPage;
    atlas->regions = region;
    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spSkin* skin = m_pSkeletonData->skinsCount > 0 ? m_pSkeletonData->skins[0] : nullptr;
    spAttachment* made = spAttachmentLoader_createAttachment(&loader->super, skin, SP_ATTACHMENT_REGION, name, name);
    // The loader is needed just for the creation; the region and its atlas must outlive it.
    spAttachmentLoader_dispose(&loader->super);
    if (!made) {
        DisposeCustom(atlas, nullptr);
        return false;
    }
    auto* r = reinterpret_cast<spRegionAttachment*>(made);
    r->width = float(width);
    r->height = float(height);
    r->scaleX = xscale;
    r->scaleY = yscale;
    r->x = x;
    r->y = y;
    r->rotation = rotation;
    r->color = colour;
    // The corner offsets are derived from the size, scale, position and rotation set above, so
    // they are computed after these fields.
    spRegionAttachment_updateOffset(r);
    if (i < m_numAttachments) {
        spAttachment* old = m_ppAttachments[i];
        // Slots that show the old attachment are moved to the new one before the old one is freed;
        // otherwise they would keep pointers to freed memory.
        if (m_pSpineSkeleton)
            for (int s = 0; s < m_pSpineSkeleton->slotsCount; ++s)
                if (m_pSpineSkeleton->slots[s]->attachment == old) m_pSpineSkeleton->slots[s]->attachment = made;
        DisposeCustom(m_ppAttachmentAtlases[i], old);
        m_ppAttachments[i] = made;
        m_ppAttachmentAtlases[i] = atlas;
        return true;
    }
    const size_t grown = size_t(m_numAttachments) + 1;
    auto* attachments = static_cast<spAttachment**>(
        MemoryManager::ReAlloc(m_ppAttachments, grown * sizeof(spAttachment*), __FILE__, __LINE__, false));
    // Each array is stored as soon as it has grown, even if the other one fails, since the old
    // block may no longer be valid. The count rises just when both have room.
    if (attachments) m_ppAttachments = attachments;
    auto* atlases = static_cast<spAtlas**>(
        MemoryManager::ReAlloc(m_ppAttachmentAtlases, grown * sizeof(spAtlas*), __FILE__, __LINE__, false));
    if (atlases) m_ppAttachmentAtlases = atlases;
    if (!attachments || !atlases) {
        DisposeCustom(atlas, made);
        return false;
    }
    m_ppAttachments[m_numAttachments] = made;
    m_ppAttachmentAtlases[m_numAttachments] = atlas;
    ++m_numAttachments;
    return true;
}

bool CSkeletonState::DestroyAttachment(const char* name) {
    const int i = CustomIndex(name);
    if (i < 0) return false;
    // Slots showing the attachment are emptied before it is freed, since the next drawing would
    // follow their pointers.
    spAttachment* gone = m_ppAttachments[i];
    if (m_pSpineSkeleton)
        for (int s = 0; s < m_pSpineSkeleton->slotsCount; ++s)
            if (m_pSpineSkeleton->slots[s]->attachment == gone) m_pSpineSkeleton->slots[s]->attachment = nullptr;
    DisposeCustom(m_ppAttachmentAtlases[i], gone);
    // Closes the gap in both arrays alike, so that an attachment and its atlas keep the same
    // index. The order of the others is kept, and the arrays are not shrunk.
    for (int k = i + 1; k < m_numAttachments; ++k) {
        m_ppAttachments[k - 1] = m_ppAttachments[k];
        m_ppAttachmentAtlases[k - 1] = m_ppAttachmentAtlases[k];
    }
    --m_numAttachments;
    return true;
}

// ---------------------------------------------------------------------------
// Slots.

void CSkeletonState::SetSlotColour(const char* slotName, uint32_t colour) {
    // Writes red from the lowest byte and leaves the slot's alpha alone, which SetSlotAlpha sets.
    // An unknown slot is ignored.
    spSlot* slot = m_pSpineSkeleton && slotName ? spSkeleton_findSlot(m_pSpineSkeleton, slotName) : nullptr;
    if (!slot) return;
    slot->color.r = float(colour & 0xFF) / 255.0f;
    slot->color.g = float((colour >> 8) & 0xFF) / 255.0f;
    slot->color.b = float((colour >> 16) & 0xFF) / 255.0f;
}

void CSkeletonState::SetSlotAlpha(const char* slotName, float alpha) {
    spSlot* slot = m_pSpineSkeleton && slotName ? spSkeleton_findSlot(m_pSpineSkeleton, slotName) : nullptr;
    if (slot) slot->color.a = alpha;
}

uint32_t CSkeletonState::GetSlotColour(const char* slotName) const {
    const spSlot* slot = m_pSpineSkeleton && slotName ? spSkeleton_findSlot(m_pSpineSkeleton, slotName) : nullptr;
    // An unknown slot reads as opaque white.
    if (!slot) return 0xFFFFFFFFu;
    // Clamped before the conversion, since a channel outside 0 to 1 would spill into its
    // neighbours. The fraction is cut off, so 0.5 gives 127.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(slot->color.r) | byte(slot->color.g) << 8 | byte(slot->color.b) << 16 | 0xFF000000u;
}

float CSkeletonState::GetSlotAlpha(const char* slotName) const {
    const spSlot* slot = m_pSpineSkeleton && slotName ? spSkeleton_findSlot(m_pSpineSkeleton, slotName) : nullptr;
    return slot ? slot->color.a : 1.0f;
}

void CSkeletonState::GetSlotData(CDS_List* list) const {
    if (!list || !m_pSpineSkeleton) return;
    for (int i = 0; i < m_pSpineSkeleton->slotsCount; ++i) {
        const spSlot* slot = m_pSpineSkeleton->slots[i];
        if (!slot->data) continue;
        // One map is made per slot and its index added to the list as a number. The list is not
        // cleared first, and the maps are not destroyed here.
        const int map = CreateDsMap();
        AddToDsMap(map, "name", slot->data->name ? slot->data->name : "");
        AddToDsMap(map, "bone", slot->bone && slot->bone->data->name ? slot->bone->data->name : "");
        AddToDsMap(map, "attachment", slot->attachment && slot->attachment->name ? slot->attachment->name : "(none)");
        RValue v;
        v.val = map;
        v.kind = KIND_NUMBER;
        list->Add(&v);
    }
}

// ---------------------------------------------------------------------------
// Bones.

bool CSkeletonState::GetBoneData(const char* boneName, int map) const {
    // Reads the setup pose from the skeleton data; the present pose of this skeleton is read by
    // GetBoneState.
    spBoneData* bone = m_pSkeletonData && boneName ? spSkeletonData_findBone(m_pSkeletonData, boneName) : nullptr;
    if (!bone) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    // The map is cleared just after bone and map are both found, so a failed call leaves its
    // contents alone.
    if (!m) return false;
    m->Clear();
    m->AddNumber("length", bone->length);
    m->AddNumber("x", bone->x);
    m->AddNumber("y", bone->y);
    m->AddNumber("angle", bone->rotation);
    m->AddNumber("xscale", bone->scaleX);
    m->AddNumber("yscale", bone->scaleY);
    m->AddString("parent", bone->parent && bone->parent->name ? bone->parent->name : "");
    return true;
}

// Writes into the skeleton data, which states made from the same sprite share, so the change is
// not limited to this instance.
bool CSkeletonState::SetBoneData(const char* boneName, int map) {
    spBoneData* bone = m_pSkeletonData && boneName ? spSkeletonData_findBone(m_pSkeletonData, boneName) : nullptr;
    if (!bone) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    bool present = false;
    // Pairs the keys with the fields they fill, so that a key missing from the map leaves its
    // field unchanged.
    const struct {
        const char* key;
        float* field;
    } fields[] = {{"length", &bone->length},  {"x", &bone->x},           {"y", &bone->y},
                  {"angle", &bone->rotation}, {"xscale", &bone->scaleX}, {"yscale", &bone->scaleY}};
    for (const auto& f : fields) {
        const double v = MapNumber(m, f.key, &present);
        if (present) *f.field = float(v);
    }
    return true;
}

bool CSkeletonState::GetBoneState(CInstance* instance, const char* boneName, int map) const {
    spBone* bone = m_pSpineSkeleton && boneName ? spSkeleton_findBone(m_pSpineSkeleton, boneName) : nullptr;
    if (!bone || !instance) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    m->Clear();
    m->AddNumber("x", bone->x);
    m->AddNumber("y", bone->y);
    m->AddNumber("angle", bone->rotation);
    m->AddNumber("xscale", bone->scaleX);
    m->AddNumber("yscale", bone->scaleY);
    // Bones are posed without the image angle and the position, so both are applied here, with the
    // same turn as the bounds. At angle 90 and instance position (100, 50), the bone position (10,
    // 0) is reported as (100, 40).
    const double theta = double(instance->i_imageangle) * kPi / -180.0;
    const double wx = bone->worldX, wy = bone->worldY;
    m->AddNumber("worldX", wx * std::cos(theta) - wy * std::sin(theta) + instance->i_x);
    m->AddNumber("worldY", wx * std::sin(theta) + wy * std::cos(theta) + instance->i_y);
    // The image angle is subtracted because the bone's own world rotation does not include it.
    m->AddNumber("worldAngleX", spBone_getWorldRotationX(bone) - instance->i_imageangle);
    m->AddNumber("worldAngleY", spBone_getWorldRotationY(bone) - instance->i_imageangle);
    m->AddNumber("worldScaleX", spBone_getWorldScaleX(bone));
    m->AddNumber("worldScaleY", spBone_getWorldScaleY(bone));
    m->AddNumber("appliedAngle", bone->arotation);
    // The root bone has no parent, and its map then has no "parent" key, whereas GetBoneData
    // stores an empty text.
    if (bone->parent) m->AddString("parent", bone->parent->data->name ? bone->parent->data->name : "");
    return true;
}

// Takes a map laid out like the one from GetBoneState, in which missing keys keep their values. It
// changes the bone's local values; the world transforms follow at the next
// UpdateWorldTransformAndBounds.
bool CSkeletonState::SetBoneState(CInstance* instance, const char* boneName, int map) {
    spBone* bone = m_pSpineSkeleton && boneName ? spSkeleton_findBone(m_pSpineSkeleton, boneName) : nullptr;
    if (!bone || !instance) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (!m) return false;
    bool present = false;
    double v = MapNumber(m, "angle", &present);
    if (present) bone->rotation = float(v);
    v = MapNumber(m, "xscale", &present);
    if (present) bone->scaleX = float(v);
    v = MapNumber(m, "yscale", &present);
    if (present) bone->scaleY = float(v);
    const double theta = double(instance->i_imageangle) * kPi / -180.0;
    const double wx = bone->worldX, wy = bone->worldY;
    // Starts from the bone's present room position, so that a map without world keys asks for no
    // movement.
    double rx = wx * std::cos(theta) - wy * std::sin(theta) + instance->i_x;
    double ry = wx * std::sin(theta) + wy * std::cos(theta) + instance->i_y;
    v = MapNumber(m, "worldX", &present);
    if (present) rx = v;
    v = MapNumber(m, "worldY", &present);
    if (present) ry = v;
    const double dx = rx - instance->i_x, dy = ry - instance->i_y;
    // The opposite turn takes the wanted room position back into the unrotated space of the
    // skeleton.
    const double back = double(instance->i_imageangle) * kPi / 180.0;
    const float u = float(dx * std::cos(back) - dy * std::sin(back));
    const float w = float(dx * std::sin(back) + dy * std::cos(back));
    // Decides between world and local keys. A map from GetBoneState holds both, so the world
    // position wins just if it was moved by 0.01 or more; below that the difference counts as
    // rounding, and "x" and "y" apply. With the instance at (100, 50), angle 0 and the bone at
    // (10, 0), worldX 115 gives u = 15 and takes the world branch.
    if (std::fabs(u - float(wx)) >= 0.01f || std::fabs(w - float(wy)) >= 0.01f) {
        float lx = 0, ly = 0;
        spBone_worldToLocal(bone->parent ? bone->parent : bone, u, w, &lx, &ly);
        bone->x = lx;
        bone->y = ly;
    } else {
        v = MapNumber(m, "x", &present);
        if (present) bone->x = float(v);
        v = MapNumber(m, "y", &present);
        if (present) bone->y = float(v);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bounds.

bool CSkeletonState::ComputeBoundingBox(tagZVRECT* rect, float frame, float x, float y, float xscale, float yscale,
                                        float angle) {
    // The drawing instance supplies just the sprite for the playback speed; the frame, scale and
    // angle come from the arguments.
    CInstance* drawing = DrawInstance();
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr,
                          drawing ? Sprite_Data(drawing->i_spriteindex) : static_cast<const CSprite*>(nullptr));
    if (!m_pWorldBounds || m_pWorldBounds->count <= 0) return false;
    // The bounds are relative to the skeleton's origin, so the position is added here. The
    // rectangle is not written when there are no polygons.
    rect->left = m_pWorldBounds->minX + x;
    rect->top = m_pWorldBounds->minY + y;
    rect->right = m_pWorldBounds->maxX + x;
    rect->bottom = m_pWorldBounds->maxY + y;
    return true;
}

bool CSkeletonState::ComputeBoundingBox(SBBox* box, float frame, float x, float y, float xscale, float yscale,
                                        float angle) {
    tagZVRECT r{};
    if (!ComputeBoundingBox(&r, frame, x, y, xscale, yscale, angle)) return false;
    *box = SBBox{r.left, r.top, r.right, r.bottom};
    return true;
}

// Gives the box of the present pose, relative to the skeleton's origin and without posing a new
// frame. The outputs are untouched on failure.
bool CSkeletonState::GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) {
    if (!m_pWorldBounds) return false;
    UpdateWorldTransformAndBounds();
    if (m_pWorldBounds->count <= 0) return false;
    minX = m_pWorldBounds->minX;
    minY = m_pWorldBounds->minY;
    maxX = m_pWorldBounds->maxX;
    maxY = m_pWorldBounds->maxY;
    return true;
}

int CSkeletonState::GetNumBoundingBoxAttachments() {
    UpdateWorldTransformAndBounds();
    return m_pWorldBounds ? m_pWorldBounds->count : 0;
}

bool CSkeletonState::GetBoundingBoxAttachment(int index, const char** name, int* count, std::vector<float>* points) {
    if (index < 0 || !m_pWorldBounds) return false;
    // The index is checked after this update, since the number of active bounding boxes can change
    // with the slots' attachments.
    UpdateWorldTransformAndBounds();
    if (index >= m_pWorldBounds->count) return false;
    const spPolygon* poly = m_pWorldBounds->polygons[index];
    if (name) *name = m_pWorldBounds->boundingBoxes[index]->super.super.name;
    // The polygon's count is of single coordinates, so 8 values are 4 points; `points` receives
    // them as x, y pairs in a row.
    if (count) *count = poly->count / 2;
    if (points) points->assign(poly->vertices, poly->vertices + poly->count);
    return true;
}

// ---------------------------------------------------------------------------
// Collisions.

bool CSkeletonState::PolygonsContain(float x, float y) const {
    // Expects a point relative to the skeleton's origin and the bounds of a pose already set, so
    // callers pose first and subtract the position.
    return m_pWorldBounds && spSkeletonBounds_containsPoint(m_pWorldBounds, x, y) != nullptr;
}

bool CSkeletonState::PointCollision(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                                    float py) {
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    // The point is moved into the skeleton's space instead of moving the polygons: a point at 110
    // and a skeleton at 100 are tested at 10.
    return PolygonsContain(px - x, py - y);
}

bool CSkeletonState::LineCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                   float y1, float x2, float y2) {
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    return m_pWorldBounds && spSkeletonBounds_intersectsSegment(m_pWorldBounds, x1 - x, y1 - y, x2 - x, y2 - y);
}

bool CSkeletonState::RectangleCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                        float x1, float y1, float x2, float y2) {
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    if (!m_pWorldBounds) return false;
    const float l = x1 - x, t = y1 - y, r = x2 - x, b = y2 - y;
    // The rectangle is tested as five segments, the diagonal first and then its four sides.
    const float segments[5][4] = {{l, t, r, b}, {l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
    for (const auto& s : segments)
        if (spSkeletonBounds_intersectsSegment(m_pWorldBounds, s[0], s[1], s[2], s[3])) return true;
    return false;
}

bool CSkeletonState::EllipseCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                      float y1, float x2, float y2) {
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    if (!m_pWorldBounds || !m_pBounds) return false;
    const float l = x1 - x, t = y1 - y, r = x2 - x, b = y2 - y;
    // The ellipse is the one that fits the rectangle, and its centre and radii are relative to the
    // skeleton's origin.
    const float cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // Just whole pixels in the overlap of the skeleton's box and the ellipse's box are tried;
    // without an overlap the loops do not run.
    const int i0 = int(std::max(m_pWorldBounds->minX, l)), i1 = int(std::min(m_pWorldBounds->maxX, r));
    const int j0 = int(std::max(m_pWorldBounds->minY, t)), j1 = int(std::min(m_pWorldBounds->maxY, b));
    const bool unrotated = std::fabs(angle) < 0.0001f;
    const double theta = double(angle) * kPi / 180.0;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const float ex = (float(i) - cx) / rx, ey = (float(j) - cy) / ry;
            // Written as a negation so that a radius of 0, which can give 0 / 0, also skips the
            // pixel: a comparison with NaN is false.
            if (!(ex * ex + ey * ey <= 1)) continue;
            if (!unrotated) {
                // Turns the pixel back into the unrotated space and tests it against the box of
                // m_pBounds. For a rotated skeleton that box is tighter than the world box, which
                // spares the polygon test for many pixels.
                const float ux = c * float(i) - s * float(j), uy = s * float(i) + c * float(j);
                if (ux < m_pBounds->minX || ux > m_pBounds->maxX || uy < m_pBounds->minY || uy > m_pBounds->maxY)
                    continue;
            }
            if (PolygonsContain(float(i), float(j))) return true;
        }
    return false;
}

// Poses both skeletons and tests the edges of the other's polygons against the polygons of this
// one, ending at the first hit.
bool CSkeletonState::SkeletonCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                       CSkeletonInstance* otherBase, float frameB, float xB, float yB, float xscaleB,
                                       float yscaleB, float angleB) {
    auto* other = static_cast<CSkeletonState*>(otherBase);
    if (!other) return false;
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    other->SetAnimationTransform(frameB, xscaleB, yscaleB, angleB, nullptr, static_cast<const CSprite*>(nullptr));
    if (!m_pWorldBounds || !other->m_pWorldBounds) return false;
    // The two sets of bounds are each relative to their own skeleton, so the other's vertices are
    // moved by the distance between the positions.
    const float dx = xB - x, dy = yB - y;
    for (int p = 0; p < other->m_pWorldBounds->count; ++p) {
        const spPolygon* poly = other->m_pWorldBounds->polygons[p];
        const int n = poly->count / 2;
        for (int k = 0; k < n; ++k) {
            // The remainder closes the polygon: with 4 points, the edge from point 3 leads back to
            // point 0.
            const int next = (k + 1) % n;
            if (spSkeletonBounds_intersectsSegment(m_pWorldBounds, poly->vertices[2 * k] + dx,
                                                   poly->vertices[2 * k + 1] + dy, poly->vertices[2 * next] + dx,
                                                   poly->vertices[2 * next + 1] + dy))
                return true;
        }
    }
    return false;
}

bool CSkeletonState::SpriteCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                                     int spriteB, const SBBox* rect, int frameB, float sx, float sy, float sxscale,
                                     float syscale, float sangle) {
    const CSprite* sprite = Sprite_Data(spriteB);
    // The rectangle limits the search to the sprite's area in the room.
    if (!sprite || sprite->m_numFrames <= 0 || !rect) return false;
    SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    if (!m_pWorldBounds || m_pWorldBounds->count <= 0) return false;
    const uint8_t* mask = sprite->GetMaskData(frameB);
    // The pixels run over the overlap of the skeleton's box, moved to its room position, and the
    // sprite's rectangle.
    const int i0 = int(std::max(m_pWorldBounds->minX + x, rect->left));
    const int i1 = int(std::min(m_pWorldBounds->maxX + x, rect->right));
    const int j0 = int(std::max(m_pWorldBounds->minY + y, rect->top));
    const int j1 = int(std::min(m_pWorldBounds->maxY + y, rect->bottom));
    const float theta = sangle * (-3.14159265f / 180.0f);
    const float c = std::cos(theta), s = std::sin(theta);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            // Takes a room pixel into the sprite's mask by undoing position, rotation and scale,
            // then adding the origin. Without rotation, with origin 8, scale 2 and sx = 100, pixel
            // 110 gives 8 + 10 / 2 = 13.
            const float mx = float(sprite->m_xOrigin) + (c * (float(i) - sx) + s * (float(j) - sy)) / sxscale;
            const float my = float(sprite->m_yOrigin) + (c * (float(j) - sy) - s * (float(i) - sx)) / syscale;
            // The point must also lie in one of the skeleton's polygons: the
            // sprite's mask alone would make the skeleton's box collide.
            if (ColMaskSet(sprite, mx, my, mask, sxscale, syscale, false) &&
                PolygonsContain(float(i) - x, float(j) - y))
                return true;
        }
    return false;
}
