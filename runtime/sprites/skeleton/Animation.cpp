// Keyframed animations: timelines, curves and applying them to a skeleton.
#include <cmath>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// An alpha of 1 or more returns the target itself, so a full-weight key lands exactly on its value
// with no rounding from the blend.
float Mix(float from, float to, float alpha) { return alpha >= 1 ? to : from + (to - from) * alpha; }

// Blends along the shorter way round. From 350 to 10 the difference is -340, which becomes 20, so
// alpha 0.5 gives 360 and not 180. The result is not brought back into 0..360.
float MixAngle(float from, float to, float alpha) {
    if (alpha >= 1) return to;
    // After fmod the difference lies strictly between -360 and 360, so one correction by 360 in
    // either direction is enough, however many turns apart the two angles are.
    float diff = std::fmod(to - from, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    return from + diff * alpha;
}

float Bezier(float p0, float p1, float p2, float p3, float t) {
    const float u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Index of the last key at or before time; -1 before the first.
int FindKey(const Timeline* timeline, float time) {
    // Binary search that needs frames in ascending order. With keys at 0, 0.5 and 1 and time 0.7
    // it accepts index 1, rejects index 2 and returns 1. Among keys sharing one time it returns
    // the last, and a timeline without keys gives -1.
    int low = 0, high = timeline->frameCount - 1, found = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (timeline->frames[middle] <= time) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

// The keyed values at time; false before the first key.
bool ValuesAt(const Timeline* timeline, float time, float* out) {
    // The out array must have room for the stride of the timeline's type, at most four floats. On
    // false it is left unwritten, so callers have to return before reading it.
    const int stride = ValueStride(timeline->type);
    const int key = FindKey(timeline, time);
    if (key < 0) return false;
    const float* a = timeline->values + key * stride;
    // The last key has no successor to blend towards, so its values hold for any later time.
    // Reading b for it would run past the end of the values array.
    if (key == timeline->frameCount - 1) {
        for (int i = 0; i < stride; ++i) out[i] = a[i];
        return true;
    }
    const float* b = a + stride;
    const float span = timeline->frames[key + 1] - timeline->frames[key];
    // The span test keeps two keys at the same time from dividing by zero; the later key then
    // counts as fully reached.
    const float percent = span > 0 ? (time - timeline->frames[key]) / span : 1;
    const float p = spTimeline_getCurvePercent(static_cast<const spTimeline*>(timeline), key, percent);
    for (int i = 0; i < stride; ++i) out[i] = a[i] + (b[i] - a[i]) * p;
    return true;
}

}  // namespace

namespace skeletonkit {

// Number of floats stored per key. A stride of 0 marks types whose keys are not numbers, and
// TimelineCreate then leaves values unallocated.
int ValueStride(spTimelineType type) {
    switch (type) {
        case SP_TIMELINE_ROTATE:
            return 1;
        case SP_TIMELINE_TRANSLATE:
        case SP_TIMELINE_SCALE:
        case SP_TIMELINE_SHEAR:
            return 2;
        case SP_TIMELINE_COLOR:
            return 4;
        default:
            return 0;
    }
}

// Allocates zeroed arrays sized by frameCount, and the caller fills in the keys. For bone and slot
// timelines, index is the position in the skeleton's bones or slots. The names, orders and events
// arrays exist only for their own type, which is how TimelineDispose tells what to release.
Timeline* TimelineCreate(spTimelineType type, int index, int frameCount) {
    Timeline* timeline = NewZeroed<spTimeline>();
    timeline->type = type;
    timeline->index = index;
    timeline->frameCount = frameCount;
    const size_t count = static_cast<size_t>(frameCount);
    timeline->frames = NewZeroed<float>(count);
    timeline->curveTypes = NewZeroed<int>(count);
    // Each key has four floats, the x and y of two control points, read by
    // spTimeline_getCurvePercent at frame * 4.
    timeline->curves = NewZeroed<float>(count * 4);
    const int stride = ValueStride(type);
    if (stride) timeline->values = NewZeroed<float>(count * static_cast<size_t>(stride));
    if (type == SP_TIMELINE_ATTACHMENT) timeline->names = NewZeroed<char*>(count);
    if (type == SP_TIMELINE_DRAWORDER) timeline->orders = NewZeroed<int*>(count);
    if (type == SP_TIMELINE_EVENT) timeline->events = NewZeroed<spEvent*>(count);
    return timeline;
}

void TimelineDispose(Timeline* timeline) {
    if (!timeline) return;
    // What the per-key pointers refer to belongs to the timeline, so it has to be released before
    // the arrays that hold those pointers.
    for (int i = 0; i < timeline->frameCount; ++i) {
        if (timeline->names) _spFree(timeline->names[i]);
        if (timeline->orders) _spFree(timeline->orders[i]);
        if (timeline->events) spEvent_dispose(timeline->events[i]);
    }
    _spFree(timeline->names);
    _spFree(timeline->orders);
    _spFree(timeline->events);
    _spFree(timeline->frames);
    _spFree(timeline->values);
    _spFree(timeline->curveTypes);
    _spFree(timeline->curves);
    _spFree(timeline);
}

// Two timelines count as driving the same thing when both type and index match. Rotation and
// translation of one bone are therefore separate properties, and a crossfade can treat them
// differently.
bool SameProperty(const Timeline* a, const Timeline* b) { return a->type == b->type && a->index == b->index; }

// Puts back only the values this timeline keys. ApplyTimeline blends from whatever the skeleton
// holds now, so without a reset first, partial weights would pile up from one application to the
// next. Attachments, draw order and events have nothing to reset here.
void ResetToSetup(const Timeline* timeline, spSkeleton* skeleton) {
    switch (timeline->type) {
        case SP_TIMELINE_ROTATE:
        case SP_TIMELINE_TRANSLATE:
        case SP_TIMELINE_SCALE:
        case SP_TIMELINE_SHEAR: {
            if (timeline->index < 0 || timeline->index >= skeleton->bonesCount) return;
            spBone* bone = skeleton->bones[timeline->index];
            const spBoneData* data = bone->data;
            if (timeline->type == SP_TIMELINE_ROTATE) {
                bone->rotation = data->rotation;
            } else if (timeline->type == SP_TIMELINE_TRANSLATE) {
                bone->x = data->x;
                bone->y = data->y;
            } else if (timeline->type == SP_TIMELINE_SCALE) {
                bone->scaleX = data->scaleX;
                bone->scaleY = data->scaleY;
            } else {
                bone->shearX = data->shearX;
                bone->shearY = data->shearY;
            }
            return;
        }
        case SP_TIMELINE_COLOR:
            if (timeline->index >= 0 && timeline->index < skeleton->slotsCount)
                skeleton->slots[timeline->index]->color = skeleton->slots[timeline->index]->data->color;
            return;
        default:
            return;
    }
}

// Blends one timeline into the current pose. The weight matters only for bone values and colors;
// attachments and draw order cannot be blended and switch at once whatever alpha is.
void ApplyTimeline(const Timeline* timeline, spSkeleton* skeleton, float time, float alpha) {
    float v[4];
    switch (timeline->type) {
        case SP_TIMELINE_ROTATE:
        case SP_TIMELINE_TRANSLATE:
        case SP_TIMELINE_SCALE:
        case SP_TIMELINE_SHEAR: {
            if (timeline->index < 0 || timeline->index >= skeleton->bonesCount) return;
            spBone* bone = skeleton->bones[timeline->index];
            const spBoneData* data = bone->data;
            // Ahead of the first key the bone is left as it stands, which is the setup pose if the
            // caller has reset it.
            if (!ValuesAt(timeline, time, v)) return;
            // Keys are offsets from the setup pose (scales multiply it).
            if (timeline->type == SP_TIMELINE_ROTATE) {
                // With a setup rotation of 30 and a keyed 45 the target is 75; a bone now at 30
                // with alpha 0.5 ends at 52.5.
                bone->rotation = MixAngle(bone->rotation, data->rotation + v[0], alpha);
            } else if (timeline->type == SP_TIMELINE_TRANSLATE) {
                bone->x = Mix(bone->x, data->x + v[0], alpha);
                bone->y = Mix(bone->y, data->y + v[1], alpha);
            } else if (timeline->type == SP_TIMELINE_SCALE) {
                // A keyed scale of 1 means the setup scale. A setup scale of 2 with a key of 1.5
                // aims at 3.
                bone->scaleX = Mix(bone->scaleX, data->scaleX * v[0], alpha);
                bone->scaleY = Mix(bone->scaleY, data->scaleY * v[1], alpha);
            } else {
                bone->shearX = Mix(bone->shearX, data->shearX + v[0], alpha);
                bone->shearY = Mix(bone->shearY, data->shearY + v[1], alpha);
            }
            return;
        }
        case SP_TIMELINE_COLOR: {
            if (timeline->index < 0 || timeline->index >= skeleton->slotsCount) return;
            spColor& color = skeleton->slots[timeline->index]->color;
            if (!ValuesAt(timeline, time, v)) return;
            // Color keys are absolute, unlike bone keys, so the slot's setup color plays no part
            // in the target.
            color.r = Mix(color.r, v[0], alpha);
            color.g = Mix(color.g, v[1], alpha);
            color.b = Mix(color.b, v[2], alpha);
            color.a = Mix(color.a, v[3], alpha);
            return;
        }
        case SP_TIMELINE_ATTACHMENT: {
            if (timeline->index < 0 || timeline->index >= skeleton->slotsCount) return;
            spSlot* slot = skeleton->slots[timeline->index];
            const int key = FindKey(timeline, time);
            // Before its first key the slot shows its setup attachment.
            const char* name = key < 0 ? slot->data->attachmentName : timeline->names[key];
            // A key with a null name hides the slot's attachment.
            slot->attachment = name ? spSkeleton_getAttachmentForSlotIndex(skeleton, timeline->index, name) : nullptr;
            return;
        }
        case SP_TIMELINE_DRAWORDER: {
            const int key = FindKey(timeline, time);
            // Each key's order lists slot indices by drawing position. A missing order, either
            // before the first key or on a key stored without one, falls back to the order of the
            // slots array.
            const int* order = key < 0 ? nullptr : timeline->orders[key];
            for (int i = 0; i < skeleton->slotsCount; ++i)
                skeleton->drawOrder[i] = skeleton->slots[order ? order[i] : i];
            return;
        }
        default:
            return;
    }
}

// Maps a running track time into one pass. With a duration of 2, time 5 becomes 1, -0.5 becomes
// 1.5 and exactly 2 becomes 0. Without looping the time passes through unchanged, and ValuesAt
// then holds the last key.
float WrapTime(const spAnimation* animation, float time, int loop) {
    if (loop && animation->duration > 0) {
        time = std::fmod(time, animation->duration);
        if (time < 0) time += animation->duration;
    }
    return time;
}

// Appends the event keys in the window after lastTime up to and including time, so consecutive
// windows neither repeat nor miss a key. A negative lastTime means nothing has played yet and lets
// a key at 0 in. Both times are unwrapped, because wrapped ones would hide the loop boundary.
// Events come out timeline by timeline, not sorted by time across timelines.
void CollectEvents(const spAnimation* animation, float lastTime, float time, int loop, spEvent*** events, int* count,
                   int* capacity) {
    if (time < lastTime) return;  // stepping backwards raises nothing
    for (int t = 0; t < animation->timelinesCount; ++t) {
        const Timeline* timeline = animation->timelines[t];
        if (timeline->type != SP_TIMELINE_EVENT) continue;
        const float d = animation->duration;
        if (!loop || d <= 0) {
            for (int k = 0; k < timeline->frameCount; ++k) {
                const float at = timeline->frames[k];
                if ((lastTime < 0 ? at >= 0 : at > lastTime) && at <= time)
                    Push(*events, *count, *capacity, timeline->events[k]);
            }
            continue;
        }
        // Loop numbers let one window span a wrap. With duration 2, a key at 0.5 and a window from
        // 1.9 to 2.6, loops 0 and 1 are tried: 0.5 is too early and 2.5 is raised.
        double firstLoop = std::floor(lastTime < 0 ? 0.0 : static_cast<double>(lastTime) / d);
        const double lastLoop = std::floor(static_cast<double>(time) / d);
        // A jump over many loops raises the events of the last two only.
        if (lastLoop - firstLoop > 2) firstLoop = lastLoop - 2;
        // Converting an infinite or NaN loop number to int would be undefined, so such times raise
        // no events.
        if (!std::isfinite(firstLoop) || !std::isfinite(lastLoop)) continue;
        // Counted, not stepped by one: past 2^53 adding 1 changes nothing.
        const int loops = lastLoop >= firstLoop ? static_cast<int>(lastLoop - firstLoop) + 1 : 0;
        for (int i = 0; i < loops; ++i) {
            const double n = firstLoop + i;
            for (int k = 0; k < timeline->frameCount; ++k) {
                const double at = n * d + timeline->frames[k];
                if ((lastTime < 0 ? at >= 0 : at > lastTime) && at <= time)
                    Push(*events, *count, *capacity, timeline->events[k]);
            }
        }
    }
}

}  // namespace skeletonkit

extern "C" {

float spTimeline_getCurvePercent(const spTimeline* self, int frame, float percent) {
    if (percent <= 0) return 0;
    // Clamped before the frame check, so even the plain fallback stays at 1 or below.
    if (percent >= 1) percent = 1;
    if (!self || frame < 0 || frame >= self->frameCount) return percent;
    switch (self->curveTypes[frame]) {
        case SP_CURVE_STEPPED:
            // A stepped key holds its own value right up to the next key.
            return percent >= 1 ? 1 : 0;
        case SP_CURVE_BEZIER: {
            const float* c = self->curves + frame * 4;
            // x(t) rises monotonically for control x in 0..1: bisect for t.
            float low = 0, high = 1;
            for (int i = 0; i < 32; ++i) {
                const float middle = (low + high) / 2;
                // The x coordinates c[0] and c[2] stand for time, and y for progress. With
                // controls (0.5, 0) and (1, 1), percent 0.6875 is met at t = 0.5, where y is 0.5:
                // the motion starts late and catches up.
                if (Bezier(0, c[0], c[2], 1, middle) < percent)
                    low = middle;
                else
                    high = middle;
            }
            return Bezier(0, c[1], c[3], 1, (low + high) / 2);
        }
        default:
            return percent;
    }
}

// The name is copied and owned by the animation, and a null name becomes an empty string.
spAnimation* spAnimation_create(const char* name, float duration) {
    spAnimation* animation = NewZeroed<spAnimation>();
    animation->name = CopyText(name ? name : "");
    animation->duration = duration;
    return animation;
}

// Also disposes the events inside the timelines, so event pointers handed out by spAnimation_apply
// or spAnimation_getEventKeys must not be used afterwards.
void spAnimation_dispose(spAnimation* self) {
    if (!self) return;
    for (int i = 0; i < self->timelinesCount; ++i) TimelineDispose(self->timelines[i]);
    _spFree(self->timelines);
    _spFree(self->name);
    _spFree(self);
}

// Applies on top of the current pose without resetting it. Repeated calls with alpha below 1
// therefore keep moving closer to the keyed values unless the caller restores the setup pose
// between them.
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, int eventsCapacity, float alpha) {
    if (!self || !skeleton) return;
    if (events && eventsCount) {
        spEvent** found = nullptr;
        int count = 0, capacity = 0;
        CollectEvents(self, lastTime, time, loop, &found, &count, &capacity);
        // New events are appended after the *eventsCount already there, and those beyond
        // eventsCapacity are dropped. Only the temporary array is freed below; the events still
        // belong to their timelines.
        for (int i = 0; i < count && *eventsCount < eventsCapacity; ++i) events[(*eventsCount)++] = found[i];
        _spFree(found);
    }
    // The pose needs the wrapped time, while the events above need the unwrapped one.
    const float at = WrapTime(self, time, loop);
    for (int i = 0; i < self->timelinesCount; ++i) ApplyTimeline(self->timelines[i], skeleton, at, alpha);
}

int spAnimation_hasTimeline(const spAnimation* self, spTimelineType type) {
    if (!self) return 0;
    for (int i = 0; i < self->timelinesCount; ++i)
        if (self->timelines[i]->type == type) return 1;
    return 0;
}

// Hands out the key array of the first event timeline without copying it. The array still belongs
// to the animation, and the events argument itself must not be null because it is written first.
int spAnimation_getEventKeys(const spAnimation* self, spEvent*** events) {
    *events = nullptr;
    if (!self) return 0;
    for (int i = 0; i < self->timelinesCount; ++i) {
        if (self->timelines[i]->type != SP_TIMELINE_EVENT) continue;
        *events = self->timelines[i]->events;
        return self->timelines[i]->frameCount;
    }
    return 0;
}

}  // extern "C"
