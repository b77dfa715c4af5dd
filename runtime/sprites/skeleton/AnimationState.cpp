// The animation state: tracks of entries, crossfades between them, and the
// listener events (queued and delivered once the state is consistent, so a
// listener may start or clear animations).
#include <cmath>
#include <cstring>

#include "runtime/sprites/skeleton/KitInternal.h"

using namespace skeletonkit;

namespace {

// Bounds how far one large index can grow the track array; the highest index accepted is 1023.
constexpr int kMaxTracks = 1024;

struct QueuedEvent {
    spEventType type;
    spTrackEntry* entry;
    spEvent* event;
};

// The private record behind each spAnimationState. The public part has to stay the first member
// because Impl casts a pointer to it back to the whole record. The queue holds undelivered events,
// dead holds retired entries waiting to be freed, and fired is a buffer reused by ApplyEntry.
struct StateImpl {
    spAnimationState pub;
    QueuedEvent* queue;
    int queueCount, queueCapacity;
    spTrackEntry** dead;
    int deadCount, deadCapacity;
    int draining;
    spEvent** fired;
    int firedCount, firedCapacity;
};

// One shared animation without timelines, used by spAnimationState_setEmptyAnimation. Entries only
// point at their animation and do not free it, so a static object serves all states.
spAnimation g_emptyAnimation = {const_cast<char*>("<empty>"), 0, nullptr, 0};

StateImpl* Impl(spAnimationState* state) { return reinterpret_cast<StateImpl*>(state); }

// Only records the event. Functions that queue something call Drain once the tracks are in their
// final shape, so listeners don't run halfway through a change.
void Queue(spAnimationState* state, spEventType type, spTrackEntry* entry, spEvent* event = nullptr) {
    StateImpl* impl = Impl(state);
    Push(impl->queue, impl->queueCount, impl->queueCapacity, QueuedEvent{type, entry, event});
}

void Drain(spAnimationState* state) {
    StateImpl* impl = Impl(state);
    // A listener may call functions that drain as well. The inner call returns at once and leaves
    // its events to the outer loop, which rereads queueCount and so delivers them in the same run.
    if (impl->draining) return;
    impl->draining = 1;
    for (int i = 0; i < impl->queueCount; ++i) {
        // Copied by value, because a listener that queues more events can make the queue array
        // move.
        const QueuedEvent item = impl->queue[i];
        if (item.entry->listener) item.entry->listener(state, item.type, item.entry, item.event);
        if (state->listener) state->listener(state, item.type, item.entry, item.event);
    }
    impl->queueCount = 0;
    // Freed only after the whole queue is delivered, since queued items still point at these
    // entries. The entry passed with a DISPOSE event is thus still readable inside the listener.
    for (int i = 0; i < impl->deadCount; ++i) _spFree(impl->dead[i]);
    impl->deadCount = 0;
    impl->draining = 0;
}

// Ends an entry: END (when it was playing) and DISPOSE are queued and the
// record is freed once they are delivered.
void Retire(spAnimationState* state, spTrackEntry* entry, bool ended) {
    if (!entry) return;
    Retire(state, entry->mixingFrom, ended);
    entry->mixingFrom = nullptr;
    spTrackEntry* next = entry->next;
    entry->next = nullptr;
    // Queued entries have not started, so they get DISPOSE without END.
    Retire(state, next, false);
    if (ended) Queue(state, SP_ANIMATION_END, entry);
    Queue(state, SP_ANIMATION_DISPOSE, entry);
    StateImpl* impl = Impl(state);
    Push(impl->dead, impl->deadCount, impl->deadCapacity, entry);
}

spTrackEntry* NewEntry(int trackIndex, spAnimation* animation, int loop) {
    spTrackEntry* entry = NewZeroed<spTrackEntry>();
    entry->animation = animation;
    entry->trackIndex = trackIndex;
    entry->loop = loop;
    entry->timeScale = 1;
    entry->alpha = 1;
    // A negative value means not applied yet, which makes CollectEvents include a key at time 0 on
    // the first application.
    entry->animationLast = -1;
    entry->trackEnd = 3.4e38f;
    return entry;
}

// Grows the array so that trackIndex is valid, filling the new places with null. If the allocation
// fails, the old array and count stay in use. Growth may move the array, so don't keep a pointer
// into it across this call.
bool EnsureTrack(spAnimationState* state, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= kMaxTracks) return false;
    if (trackIndex < state->tracksCount) return true;
    spTrackEntry** tracks = static_cast<spTrackEntry**>(
        _spRealloc(state->tracks, sizeof(spTrackEntry*) * static_cast<size_t>(trackIndex + 1)));
    if (!tracks) return false;
    for (int i = state->tracksCount; i <= trackIndex; ++i) tracks[i] = nullptr;
    state->tracks = tracks;
    state->tracksCount = trackIndex + 1;
    return true;
}

// mixDuration < 0: the state data's duration for the pair.
spTrackEntry* Start(spAnimationState* state, int trackIndex, spAnimation* animation, int loop, float mixDuration) {
    if (!state || !animation || !EnsureTrack(state, trackIndex)) return nullptr;
    spTrackEntry* current = state->tracks[trackIndex];
    spTrackEntry* entry = NewEntry(trackIndex, animation, loop);
    if (current) {
        // Whatever was queued behind the old entry is dropped, as it was meant to follow an
        // animation that is now cut short.
        Retire(state, current->next, false);
        current->next = nullptr;
        const float mix =
            mixDuration >= 0 ? mixDuration : spAnimationStateData_getMix(state->data, current->animation, animation);
        if (mix > 0) {
            // The old entry stays alive as mixingFrom, together with anything it was still fading
            // from itself, so quick changes build a chain. It gets INTERRUPT now and END when the
            // fade finishes.
            entry->mixingFrom = current;
            entry->mixDuration = mix;
            current->mixingTo = entry;
            Queue(state, SP_ANIMATION_INTERRUPT, current);
        } else {
            Retire(state, current, true);
        }
    }
    state->tracks[trackIndex] = entry;
    Queue(state, SP_ANIMATION_START, entry);
    return entry;
}

bool KeyedBy(const spAnimation* animation, const Timeline* timeline) {
    if (!animation) return false;
    for (int i = 0; i < animation->timelinesCount; ++i)
        if (SameProperty(animation->timelines[i], timeline)) return true;
    return false;
}

// Covers the outgoing entries too, because they are still applied during a crossfade and need the
// same clean start.
void ResetChain(const spTrackEntry* entry, spSkeleton* skeleton) {
    for (; entry; entry = entry->mixingFrom)
        for (int i = 0; i < entry->animation->timelinesCount; ++i)
            ResetToSetup(entry->animation->timelines[i], skeleton);
}

float MixPercent(const spTrackEntry* entry) {
    if (!entry->mixingFrom || entry->mixDuration <= 0) return 1;
    const float m = entry->mixTime / entry->mixDuration;
    return m < 0 ? 0 : (m > 1 ? 1 : m);
}

// An entry being mixed out: what the entry taking over also keys stays at
// full weight (the newer entry blends from it), the rest fades to setup.
// Its attachments, draw order and events are no longer applied.
void ApplyMixingOut(spTrackEntry* entry, const spAnimation* against, float alpha, float fade, spSkeleton* skeleton) {
    // The oldest entry in the chain goes first, so that each newer one blends over the result of
    // those before it.
    if (entry->mixingFrom) ApplyMixingOut(entry->mixingFrom, entry->animation, alpha, 1 - MixPercent(entry), skeleton);
    const float inner = entry->mixingFrom ? MixPercent(entry) : 1;
    const float time = WrapTime(entry->animation, entry->trackTime, entry->loop);
    for (int i = 0; i < entry->animation->timelinesCount; ++i) {
        const Timeline* timeline = entry->animation->timelines[i];
        if (timeline->type == SP_TIMELINE_ATTACHMENT || timeline->type == SP_TIMELINE_DRAWORDER ||
            timeline->type == SP_TIMELINE_EVENT)
            continue;
        // Suppose both animations hold a rotation of 40 over a setup of 0 and the fade is half
        // done. At full weight the old one gives 40 and the new one keeps it there. Fading the old
        // one as well would give 20 and then 30, a visible dip in the middle of the crossfade.
        const float weight = KeyedBy(against, timeline) ? alpha : alpha * fade;
        ApplyTimeline(timeline, skeleton, time, entry->mixingFrom ? weight * inner : weight);
    }
    entry->animationLast = entry->trackTime;
}

// Applies the outgoing chain and then the entry itself at alpha times the mix, and afterwards
// queues the events and completion that came due. Entries being mixed out raise neither.
void ApplyEntry(spAnimationState* state, spTrackEntry* entry, spSkeleton* skeleton) {
    StateImpl* impl = Impl(state);
    const float mix = MixPercent(entry);
    if (entry->mixingFrom) ApplyMixingOut(entry->mixingFrom, entry->animation, entry->alpha, 1 - mix, skeleton);
    const spAnimation* animation = entry->animation;
    const float time = WrapTime(animation, entry->trackTime, entry->loop);
    for (int i = 0; i < animation->timelinesCount; ++i)
        ApplyTimeline(animation->timelines[i], skeleton, time, entry->alpha * mix);
    // Only the count is reset; the buffer keeps its capacity for the next entry.
    impl->firedCount = 0;
    CollectEvents(animation, entry->animationLast, entry->trackTime, entry->loop, &impl->fired, &impl->firedCount,
                  &impl->firedCapacity);
    for (int i = 0; i < impl->firedCount; ++i) Queue(state, SP_ANIMATION_EVENT, entry, impl->fired[i]);
    // A loop (or the single play) that ended since the last application completes.
    if (animation->duration > 0) {
        int loops = 0;
        if (entry->loop) {
            const double count = std::floor(static_cast<double>(entry->trackTime) / animation->duration);
            // The cap keeps the conversion to int in range for very large track times.
            loops = count > 1e6 ? 1000000 : (count >= 0 ? static_cast<int>(count) : 0);  // NaN: 0
        } else {
            loops = entry->trackTime >= animation->duration ? 1 : 0;
        }
        // With a duration of 2, moving from track time 1 to 5 takes the count from 0 to 2 and
        // queues a single COMPLETE, not one per loop. A single play stays at 1 and so completes
        // once. If the track time is set back, the stored count falls with it and completion can
        // happen again.
        if (loops > entry->completedLoops) Queue(state, SP_ANIMATION_COMPLETE, entry);
        entry->completedLoops = loops;
    }
    // The next event window starts where this one ended, so it has to be set after CollectEvents
    // has used the old value.
    entry->animationLast = entry->trackTime;
}

}  // namespace

extern "C" {

// Keeps only a pointer to the skeleton data, which must outlive it for lookups by name.
spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    if (!skeletonData) return nullptr;
    spAnimationStateData* self = NewZeroed<spAnimationStateData>();
    self->skeletonData = skeletonData;
    return self;
}

void spAnimationStateData_dispose(spAnimationStateData* self) {
    if (!self) return;
    _spFree(self->mixes);
    _spFree(self);
}

// Stores one duration per ordered pair, so from A to B and from B to A are set separately.
// Animations are matched by pointer, not by name. An explicit 0 overrides defaultMix and makes
// that change a hard cut.
void spAnimationStateData_setMix(spAnimationStateData* self, const spAnimation* from, const spAnimation* to,
                                 float duration) {
    if (!self || !from || !to) return;
    // Written as a negated test so that NaN becomes 0 along with negative numbers.
    if (!(duration >= 0)) duration = 0;
    for (int i = 0; i < self->mixesCount; ++i) {
        if (self->mixes[i].from == from && self->mixes[i].to == to) {
            self->mixes[i].duration = duration;
            return;
        }
    }
    Push(self->mixes, self->mixesCount, self->mixesCapacity, spMixEntry{from, to, duration});
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    if (!self) return;
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    // Unless both names are found, nothing is stored.
    if (from && to) spAnimationStateData_setMix(self, from, to, duration);
}

float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to) {
    if (!self) return 0;
    for (int i = 0; i < self->mixesCount; ++i)
        if (self->mixes[i].from == from && self->mixes[i].to == to) return self->mixes[i].duration;
    return self->defaultMix;
}

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    if (!data) return nullptr;
    StateImpl* impl = NewZeroed<StateImpl>();
    impl->pub.data = data;
    impl->pub.timeScale = 1;
    // Callers get the address of the public part, which Impl later turns back into the full
    // record. A state must therefore come from here and not be set up by hand.
    return &impl->pub;
}

void spAnimationState_dispose(spAnimationState* self) {
    if (!self) return;
    // Clearing first still delivers END and DISPOSE to the listeners and frees the entries, which
    // needs the queue and dead arrays released below.
    spAnimationState_clearTracks(self);
    StateImpl* impl = Impl(self);
    _spFree(self->tracks);
    _spFree(impl->queue);
    _spFree(impl->dead);
    _spFree(impl->fired);
    _spFree(impl);
}

void spAnimationState_update(spAnimationState* self, float delta) {
    if (!self) return;
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* entry = self->tracks[i];
        if (!entry) continue;
        float d = delta * entry->timeScale;
        if (entry->delay > 0) {
            entry->delay -= d;
            if (entry->delay > 0) continue;
            // What is left of the step after the delay runs out is played in the same call: a
            // delay of 0.3 with a step of 0.5 leaves 0.2.
            d = -entry->delay;
            entry->delay = 0;
        }
        spTrackEntry* next = entry->next;
        if (next && entry->trackTime + d >= next->delay) {
            // The queued entry takes over, crossfading from this one.
            const float into = entry->trackTime + d - next->delay;
            entry->next = nullptr;
            next->delay = 0;
            next->trackTime = into;
            entry->trackTime += d;
            const float mix = spAnimationStateData_getMix(self->data, entry->animation, next->animation);
            if (mix > 0) {
                next->mixingFrom = entry;
                next->mixDuration = mix;
                next->mixTime = into;
                entry->mixingTo = next;
                Queue(self, SP_ANIMATION_INTERRUPT, entry);
            } else {
                Retire(self, entry, true);
            }
            self->tracks[i] = next;
            Queue(self, SP_ANIMATION_START, next);
            entry = next;
        } else {
            entry->trackLast = entry->trackTime;
            entry->trackTime += d;
            if (entry->mixingFrom) entry->mixTime += d;
        }
        for (spTrackEntry* from = entry->mixingFrom; from; from = from->mixingFrom) {
            from->trackLast = from->trackTime;
            from->trackTime += delta * from->timeScale;
            if (from->mixingFrom) from->mixTime += delta * from->timeScale;
        }
    }
    // Waits until all tracks have moved, so a listener sees the whole state stepped.
    Drain(self);
}

int spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton) {
    if (!self || !skeleton) return 0;
    int applied = 0;
    // Every keyed value starts from the setup pose, so a pose depends only on
    // the track times and not on what was applied before.
    for (int i = 0; i < self->tracksCount; ++i)
        if (self->tracks[i] && self->tracks[i]->delay <= 0) ResetChain(self->tracks[i], skeleton);
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* entry = self->tracks[i];
        if (!entry || entry->delay > 0) continue;
        // Tracks go in rising index order, so a higher track blends over the lower ones by its
        // alpha.
        ApplyEntry(self, entry, skeleton);
        applied = 1;
        // A finished crossfade ends once its last step (the outgoing entry at
        // no weight) is applied, so what only it keyed is back at setup.
        if (entry->mixingFrom && entry->mixTime >= entry->mixDuration) {
            spTrackEntry* from = entry->mixingFrom;
            entry->mixingFrom = nullptr;
            from->mixingTo = nullptr;
            Retire(self, from, true);
        }
    }
    Drain(self);
    return applied;
}

void spAnimationState_clearTrack(spAnimationState* self, int trackIndex) {
    if (!self || trackIndex < 0 || trackIndex >= self->tracksCount || !self->tracks[trackIndex]) return;
    spTrackEntry* entry = self->tracks[trackIndex];
    // The track is emptied before events go out, so a listener finds it free and can start a new
    // animation there. The skeleton isn't touched: it keeps its last pose, whereas
    // spAnimationState_setEmptyAnimation can fade it back to setup.
    self->tracks[trackIndex] = nullptr;
    Retire(self, entry, true);
    Drain(self);
}

void spAnimationState_clearTracks(spAnimationState* self) {
    if (!self) return;
    for (int i = 0; i < self->tracksCount; ++i) spAnimationState_clearTrack(self, i);
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop) {
    // The -1 asks Start to look the crossfade time up in the state data.
    spTrackEntry* entry = Start(self, trackIndex, animation, loop, -1);
    if (self) Drain(self);
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* name, int loop) {
    if (!self) return nullptr;
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, name);
    return animation ? spAnimationState_setAnimation(self, trackIndex, animation, loop) : nullptr;
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay) {
    if (!self || !animation || !EnsureTrack(self, trackIndex)) return nullptr;
    spTrackEntry* current = self->tracks[trackIndex];
    // On an empty track there is nothing to wait for, so the animation starts at once and delay is
    // ignored.
    if (!current) return spAnimationState_setAnimation(self, trackIndex, animation, loop);
    while (current->next) current = current->next;
    spTrackEntry* entry = NewEntry(trackIndex, animation, loop);
    if (delay <= 0) {
        const float mix = spAnimationStateData_getMix(self->data, current->animation, animation);
        // Zero or less counts back from the end of the previous animation. With a duration of 2
        // and a mix of 0.25, delay 0 becomes 1.75, so the fade finishes just as that animation
        // ends, and -0.5 becomes 1.25. For a looping predecessor this refers to its first pass.
        delay = current->animation->duration - mix + delay;
        if (delay < 0) delay = 0;
    }
    // Measured on the track time of the entry it follows.
    entry->delay = delay;
    // No event is queued yet; START comes when spAnimationState_update lets the entry take over.
    current->next = entry;
    return entry;
}

spTrackEntry* spAnimationState_setEmptyAnimation(spAnimationState* self, int trackIndex, float mixDuration) {
    // Has to happen before Start, where a negative duration would mean looking up the stored mix.
    // NaN is caught too.
    if (!(mixDuration >= 0)) mixDuration = 0;
    // The empty animation keys nothing, so KeyedBy finds no match and all bone and color values of
    // the outgoing entry fade to setup. The empty entry then stays on the track until it is
    // replaced or cleared.
    spTrackEntry* entry = Start(self, trackIndex, &g_emptyAnimation, 0, mixDuration);
    if (self) Drain(self);
    return entry;
}

// The entry still belongs to the state, and the pointer is good only until its DISPOSE event has
// been delivered.
spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex) {
    if (!self || trackIndex < 0 || trackIndex >= self->tracksCount) return nullptr;
    return self->tracks[trackIndex];
}

}  // extern "C"
