// The drawing entries of skeletal sprites that need an animation state: the
// drawing instance's own, or a temporary one made for the call.
#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/core/support/TimingSource.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/SkeletonInstance.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// Selects a named animation on track 0 (looping) and a skin, as the named
// draws do: an animation already playing is not restarted.
void Select(CSkeletonState* state, const char* animation, const char* skin) {
    // GetAnimation returns an empty text, not null, when track 0 has nothing on it, so the
    // comparison below works on a fresh state too.
    const char* playing = state->GetAnimation(0);
    if (animation) {
        // The name is compared first because SelectAnimationExt puts the animation back to its
        // start; drawing the same name each step would otherwise hold it on its first frame.
        if (std::strcmp(animation, playing) != 0) state->SelectAnimationExt(animation, 0, true, nullptr);
    } else {
        // A null name makes SelectAnimationExt pick the skeleton's first animation, here without
        // the check for one already playing.
        state->SelectAnimationExt(nullptr, 0, true, nullptr);
    }
    if (skin) {
        if (std::strcmp(skin, state->GetSkin()) != 0) state->SelectSkin(skin);
    } else {
        state->SelectSkin(static_cast<const char*>(nullptr));
    }
}

// The cast is unchecked: it relies on the instance's skeleton object being a CSkeletonState, which
// is what NewSkeleton below creates. A null result makes the named draws build a temporary state.
CSkeletonState* StateOf(CInstance* instance) {
    return instance ? static_cast<CSkeletonState*>(instance->SkeletonAnimation()) : nullptr;
}

// The instance parameter is ignored, as Draw finds the drawing instance through
// g_pSkeletonDrawInstance.
void DrawHook(CSkeletonSprite* skeleton, float frame, float x, float y, float xscale, float yscale, float angle,
              uint32_t colour, float alpha, const CSprite* sprite, CInstance*) {
    skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha, sprite);
}

// Gives null for an unknown sprite, one that is not skeletal, or one without skeleton data. The
// new state is not kept here, so the receiver owns it.
CSkeletonInstance* NewSkeleton(int sprite) {
    const CSprite* s = Sprite_Data(sprite);
    if (!s || !s->m_pSkeleton || !s->m_pSkeleton->m_pSkeletonData) return nullptr;
    return new CSkeletonState(s->m_pSkeleton);
}

}  // namespace

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, unsigned colour,
                           float alpha, const CSprite* sprite) {
    // The y direction is a global switch of the Spine runtime that is read when world transforms
    // are computed, so it is set before posing.
    spBone_setYDown(1);
    CInstance* drawing = g_pSkeletonDrawInstance;
    CSkeletonState* state = StateOf(drawing);
    if (state) {
        if (!state->m_pSpineSkeleton) return;
        // Passing the drawing instance makes the posing run its Animation Update event before the
        // world transforms are computed, so bone changes made in that event show in this draw.
        state->SetAnimationTransform(frame, xscale, yscale, angle, drawing, sprite);
        DrawSkeleton(state->m_pSpineSkeleton, x, y, colour, alpha, angle);
        if (state->m_drawCollision) DrawCollisionBounds(state->m_pWorldBounds, x, y);
        return;
    }
    // With no instance state, the other overload gets a null instance and poses a temporary state
    // with the default animation and skin.
    Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr, sprite);
}

void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                           float yscale, float angle, unsigned colour, float alpha, CInstance* instance,
                           const CSprite* sprite) {
    spBone_setYDown(1);
    CSkeletonState* state = StateOf(instance);
    std::unique_ptr<CSkeletonState> temporary;
    if (!state) {
        // The temporary state lives until the function returns, which covers the drawing below; an
        // instance's own state is borrowed and stays alive.
        temporary = std::make_unique<CSkeletonState>(this);
        state = temporary.get();
    }
    const spAnimation* before = state->m_pAnimation;
    Select(state, animation, skin);
    // When the new animation blends in from the old one, SelectAnimationExt does not mark the
    // state dirty. Without this, an unchanged frame and scale would take the early return in
    // SetAnimationTransform and keep the old pose.
    if (state->m_pAnimation != before) state->m_dirty = true;
    state->SetAnimationTransform(frame, xscale, yscale, angle, nullptr, sprite);
    if (state->m_pSpineSkeleton) DrawSkeleton(state->m_pSpineSkeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                               float yscale, float angle, unsigned colour, float alpha) {
    spBone_setYDown(1);
    CSkeletonState state(this);
    state.SelectAnimationExt(animation, 0, true, nullptr);
    state.SelectSkin(skin);
    const float fps = float(g_GameTimer.GetFPS());
    const spTrackEntry* track = state.m_pAnimationState && state.m_pAnimationState->tracksCount > 0
                                    ? state.m_pAnimationState->tracks[0]
                                    : nullptr;
    const float duration = track && track->animation ? track->animation->duration : 0.0f;
    // The time in seconds becomes a whole frame at game speed, which SetAnimationTransform turns
    // back into seconds at the same rate, as it gets no sprite. For a 2 s animation at 30 fps,
    // length is 60 and time 0.51 gives floor(15.3 + 0.5) = 15, the pose at 0.5 s.
    const float length = duration * fps;
    // Without an animation, or one of no length, the first frame is drawn.
    const float frame = duration > 0 ? std::floor(time / duration * length + 0.5f) : 0.0f;
    state.SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    if (state.m_pSpineSkeleton) DrawSkeleton(state.m_pSpineSkeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawFrame(CSkeletonState* source, const char* animation, const char* skin, float frame, float x,
                                float y, float xscale, float yscale, float angle, unsigned colour, float alpha) {
    if (!source) return;
    spBone_setYDown(1);
    // A copy is posed, so the source keeps its own animation, skin and frame.
    CSkeletonState state(source);
    state.SelectAnimationExt(animation, 0, true, nullptr);
    state.SelectSkin(skin);
    state.SetAnimationTransform(frame, xscale, yscale, angle, nullptr, static_cast<const CSprite*>(nullptr));
    // This runs after the posing, because applying an animation can itself change slot
    // attachments. With customOnly set, just the source's run-time attachments are found by name;
    // a built-in name leaves the slot as the frame set it, and an empty source slot empties the
    // copy's slot.
    if (source->m_pSpineSkeleton && state.m_pSpineSkeleton) {
        for (int i = 0; i < source->m_pSpineSkeleton->slotsCount; ++i) {
            const spSlot* theirs = source->m_pSpineSkeleton->slots[i];
            state.SetAttachment(theirs->data->name, theirs->attachment ? theirs->attachment->name : nullptr, true);
        }
    }
    if (state.m_pSpineSkeleton) DrawSkeleton(state.m_pSpineSkeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                                    float angle, unsigned, const CSprite* sprite) {
    spBone_setYDown(1);
    // No skin is chosen here, so the polygons are those of the default skin that the constructor
    // selects.
    CSkeletonState state(this);
    state.SelectAnimationExt(animation, 0, true, nullptr);
    state.SetAnimationTransform(frame, xscale, yscale, angle, nullptr, sprite);
    DrawCollisionBounds(state.m_pWorldBounds, x, y);
}

void CSkeletonSprite::GetSlotsAtSpritePos(CInstance* instance, const char* animation, const char* skin, float frame,
                                          float xscale, float yscale, float angle, float px, float py, CDS_List* list) {
    if (!list) return;
    // Cleared before the checks that can return early, so a failed query leaves an empty list and
    // not the results of an earlier one.
    list->Clear();
    spBone_setYDown(1);
    CSkeletonState* state = StateOf(instance);
    std::unique_ptr<CSkeletonState> temporary;
    // On an instance's own state a null name means "keep what is playing", and a given name stays
    // selected after the query. The temporary state below takes nulls as the defaults.
    if (state) {
        if (animation) state->SelectAnimationExt(animation, 0, true, nullptr);
        if (skin) state->SelectSkin(skin);
    } else {
        temporary = std::make_unique<CSkeletonState>(this);
        state = temporary.get();
        state->SelectAnimationExt(animation, 0, true, nullptr);
        state->SelectSkin(skin);
    }
    if (!state->m_pSpineSkeleton) return;
    state->SetAnimationTransform(frame, xscale, yscale, angle, instance, static_cast<const CSprite*>(nullptr));
    SlotsAtPoint(state->m_pSpineSkeleton, px, py, list);
}

// Connects this code to the sprite drawing and collision hooks; until it has run, those hooks do
// not lead to the functions above.
void Skeleton_Link() {
    SkeletonSprite_Init();
    g_SkeletonSpriteHooks.draw = DrawHook;
    g_SpriteCollision.newSkeleton = NewSkeleton;
}
