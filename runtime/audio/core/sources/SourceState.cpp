// The source state machine: play, pause, stop and fade from the main thread;
// data arrival, sync groups and the stop routine, which the mix and the
// advance drive from the render thread. All under the context's lock.
#include <algorithm>
#include <mutex>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/core/sources/Source.h"

namespace {

// The fields a source takes when it starts playing.
void SetStartFields(ALCcontext_struct* context, ALsource* source) {
    // Replaces whatever zvalSourceSetListenerMask stored before the start.
    source->listenerMask = context->listenerMask;
    source->playTime = g_audioTimestamp;
    source->firstMix = true;
    source->delayedFrames = 0;
}

// From rest a source never goes straight to playing. It becomes AL_WAITING with AL_PLAYING
// pending, and BufferNewData moves it on once it has a buffer.
void Play(ALCcontext_struct* context, ALsource* source) {
    switch (source->state) {
        case AL_INITIAL:
        case AL_STOPPED:
            source->state = AL_WAITING;
            source->pendingState = AL_PLAYING;
            SetStartFields(context, source);
            break;
        case AL_PAUSED:
            // A paused source resumes at once from the offset it kept, without passing through
            // AL_WAITING.
            source->state = AL_PLAYING;
            SetStartFields(context, source);
            AddToPlayingSet(context, source);
            break;
        case AL_WAITING:
            // Undoes a pause made while the source was still waiting; the start fields from the
            // first play are kept.
            source->pendingState = AL_PLAYING;
            break;
        // A playing source is left alone, and so is a fading one: play does not cancel a fade.
        default:
            break;
    }
    // A resting output takes the source up at once, not at its next wake.
    aluMixerRest().Wake();
}

void Pause(ALCcontext_struct* context, ALsource* source) {
    RemoveFromPlayingSet(context, source);
    if (source->state == AL_PLAYING) {
        source->state = AL_PAUSED;
    } else if (source->state == AL_WAITING) {
        // The source keeps waiting for data, but when that arrives it becomes paused instead of
        // playing.
        source->pendingState = AL_PAUSED;
    }
}

void Stop(ALCcontext_struct* context, ALsource* source) {
    RemoveFromPlayingSet(context, source);
    switch (source->state) {
        case AL_PLAYING:
        case AL_PAUSED:
        case AL_WAITING:
        case AL_FADING:
            HandleSourceDeinit(context, source);
            break;
        // Initial and stopped sources add nothing to the finished list, so repeated stops are
        // harmless to whoever reads it.
        default:
            break;
    }
}

void Fade(ALCcontext_struct* context, ALsource* source, uint8_t* done) {
    if (source->state == AL_PLAYING && source->currentGain != 0.0f) {
        source->state = AL_FADING;
        // The source stays in the playing set while its gain runs down; zvalSourcef refuses a new
        // gain in this state.
        source->targetGain = 0.0f;
        *done = 0;
    } else if (source->state == AL_PLAYING || source->state == AL_PAUSED || source->state == AL_WAITING) {
        // A silent, paused or waiting source has nothing audible to ramp down, so it stops without
        // a last mix.
        HandleSourceDeinit(context, source);
        *done = 1;
    }
}

// Runs `step` on each named source under one lock; the states it set count
// as a change for a resting output.
template <typename Step>
void ForEach(int32_t n, const uint32_t* ids, Step step) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || n <= 0) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    for (int32_t i = 0; i < n; ++i) {
        // An unknown id is skipped but still uses up its index, so with ids {5, 99, 7} and 99
        // unknown, the result for 7 still lands in done[2].
        if (ALsource* source = alcFindSource(ids[i])) step(context, source, i);
    }
    aluMixerRest().Changed();
}

// The sync check on a leader: the group waits while any member lacks a
// buffer, and starts together once all have one.
void CheckObservers(ALCcontext_struct* context, ALsource* leader) {
    bool ready = leader->CanSync();
    // Members count whatever their state, so even one that was never played holds the group back
    // while it has no buffer.
    for (ALsource* observer : leader->observers) ready = ready && observer->CanSync();
    // Walks the observers list directly, so a step must not change it; HandleSourceDeinit, which
    // clears it, cannot be used as one.
    auto each = [&](auto&& step) {
        step(leader);
        for (ALsource* observer : leader->observers) step(observer);
    };
    if (!ready) {
        // Playing members stop together as soon as one runs dry, each remembering its state in
        // pendingState.
        each([&](ALsource* source) {
            if (source->state == AL_PLAYING || source->state == AL_PAUSED) TransitionToWaiting(context, source);
        });
    } else {
        // Each member returns to its own pending state in this one pass, so playing ones start in
        // the same period and a paused one ends up paused.
        each([&](ALsource* source) {
            if (source->state == AL_WAITING) TransitionToPending(context, source);
        });
    }
}

// Unlinks the head of the source's queue; it stays current only when it was not.
ALbuffer* UnlinkHead(ALsource* source) {
    // The queue must not be empty, and the head should be a processed buffer, since both counts
    // drop by one: 3 queued with 2 processed become 2 and 1.
    ALbuffer* head = source->queueHead;
    source->queueHead = head->queueNext;
    if (source->queueHead != nullptr) {
        source->queueHead->queuePrevious = nullptr;
    } else {
        source->queueTail = nullptr;
    }
    // Without this the source would go on pointing at a buffer it has given away.
    if (source->buffer == head) source->buffer = nullptr;
    // The links live in the buffer itself and must be clear before it can join a queue again.
    head->queueNext = head->queuePrevious = nullptr;
    --source->buffersQueued;
    --source->buffersProcessed;
    return head;
}

}  // namespace

void AddToPlayingSet(ALCcontext_struct* context, ALsource* source) {
    // The flag keeps each source in the set once without a search and must change together with
    // the list.
    if (source->inPlayingSet) return;
    source->inPlayingSet = true;
    context->playing.push_back(source);
    aluMixerRest().Changed();
}

void RemoveFromPlayingSet(ALCcontext_struct* context, ALsource* source) {
    if (!source->inPlayingSet) return;
    source->inPlayingSet = false;
    // The last entry fills the gap, so order is not kept: removing B from A, B, C, D leaves A, D,
    // C. Code that removes while walking the set must look at the same slot again.
    auto& playing = context->playing;
    auto found = std::find(playing.begin(), playing.end(), source);
    if (found != playing.end()) {
        *found = playing.back();
        playing.pop_back();
    }
}

void zvalSourcePlay(uint32_t id) { zvalSourcePlayv(1, &id); }

void zvalSourcePlayv(int32_t n, const uint32_t* ids) {
    ForEach(n, ids, [](ALCcontext_struct* context, ALsource* source, int32_t) { Play(context, source); });
}

void zvalSourcePause(uint32_t id) { zvalSourcePausev(1, &id); }

void zvalSourcePausev(int32_t n, const uint32_t* ids) {
    ForEach(n, ids, [](ALCcontext_struct* context, ALsource* source, int32_t) { Pause(context, source); });
}

void zvalSourceStop(uint32_t id) { zvalSourceStopv(1, &id); }

void zvalSourceStopv(int32_t n, const uint32_t* ids) {
    ForEach(n, ids, [](ALCcontext_struct* context, ALsource* source, int32_t) { Stop(context, source); });
}

void zvalSourceFade(uint32_t id, uint8_t* done) { zvalSourceFadev(1, &id, done); }

void zvalSourceFadev(int32_t n, const uint32_t* ids, uint8_t* done) {
    // Without a place for the results nothing is faded at all. Otherwise done must have room for n
    // entries.
    if (done == nullptr) return;
    ForEach(n, ids,
            [done](ALCcontext_struct* context, ALsource* source, int32_t i) { Fade(context, source, done + i); });
}

void zvalSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* buffers) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    // BufferNewData calls this with the context's lock already held, so the mutex has to let the
    // same thread lock it again.
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        ALbuffer* buffer = alcFindBuffer(buffers[i]);
        // An unknown name is skipped and the rest are still queued.
        if (buffer == nullptr) continue;
        buffer->queueNext = nullptr;
        // The links are members of the buffer, so a buffer can stand in only one queue at a time,
        // and only once.
        buffer->queuePrevious = source->queueTail;
        if (source->queueTail != nullptr) {
            source->queueTail->queueNext = buffer;
        } else {
            source->queueHead = buffer;
        }
        source->queueTail = buffer;
        ++source->buffersQueued;
    }
    // A source that had run dry gets a current buffer again, which is what CanSync and
    // BufferNewData look for before it may start.
    if (source->buffer == nullptr) source->buffer = source->queueHead;
}

void zvalSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* buffers) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
    // All or nothing: asking for 3 with 2 processed reports an error and unlinks none. Otherwise
    // the names come out oldest first.
    if (source->buffersProcessed < n) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    for (int32_t i = 0; i < n && source->queueHead != nullptr; ++i) buffers[i] = UnlinkHead(source)->id;
}

void zvalSourceInvalidateBuffers(uint32_t id) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) {
        alSetError(context, AL_INVALID_NAME);
        return;
    }
    // Filled buffers the source has not taken yet are reclaimed too; otherwise BufferNewData would
    // queue their old samples later.
    if (source->decodeQueue != nullptr) source->decodeQueue->ReclaimFilledBuffers();
    // Marking everything processed makes FastUnqueue empty the whole queue, the current buffer
    // included: 2 queued and 0 processed become 2 and 2, then 0 and 0.
    source->buffersProcessed = source->buffersQueued;
    FastUnqueue(context, source);
    source->offset = 0;
    source->fraction = 0;
    // A source that already waits keeps its pending state; storing its state again would make it
    // wait for AL_WAITING.
    if (source->state != AL_WAITING) {
        RemoveFromPlayingSet(context, source);
        source->pendingState = source->state;
        source->state = AL_WAITING;
    }
    // A source that waits for data is mixed (looked at) every period.
    aluMixerRest().Changed();
}

void TransitionToWaiting(ALCcontext_struct* context, ALsource* source) {
    if (source->state != AL_PLAYING && source->state != AL_PAUSED) return;
    // The offset is left alone, so the source later goes on where it stopped.
    source->pendingState = source->state;
    if (source->state == AL_PLAYING) RemoveFromPlayingSet(context, source);
    source->state = AL_WAITING;
}

void TransitionToPending(ALCcontext_struct* context, ALsource* source) {
    if (source->state != AL_WAITING) return;
    source->state = source->pendingState;
    source->pendingState = 0;
    // Only playing sources belong in the set; a pending pause leaves the source out of it.
    if (source->state == AL_PLAYING) AddToPlayingSet(context, source);
}

void FastUnqueue(ALCcontext_struct* context, ALsource* source) {
    while (source->buffersProcessed > 0 && source->queueHead != nullptr) {
        ALbuffer* head = UnlinkHead(source);
        // Hands the memory back to the decoder as free, which is possible only while decodeQueue
        // is still set.
        if (source->decodeQueue != nullptr) source->decodeQueue->ReturnFreeBuffer(head->id);
        if (source->bufferNotifications) context->processedBuffers[source->id].push_back(head->id);
    }
}

void ReleaseBufferQueue(ALsource* source) {
    if (source->decodeQueue == nullptr) return;
    BufferQueue* queue = source->decodeQueue;
    // Cleared before the flag is set, because the flag may send the queue back to its pool, where
    // another voice can take it.
    source->decodeQueue = nullptr;
    queue->SetFlag(BufferQueue::SourceDone);
}

void HandleSourceDeinit(ALCcontext_struct* context, ALsource* source) {
    if (source->sourceType == AL_STREAMING) {
        // The buffers must go back before the queue is released, and sourceType is reset only
        // after this branch has read it.
        source->buffersProcessed = source->buffersQueued;
        FastUnqueue(context, source);
        ReleaseBufferQueue(source);
    } else {
        source->buffer = nullptr;
    }
    source->state = AL_STOPPED;
    source->pendingState = 0;
    source->offset = 0;
    source->fraction = 0;
    source->sourceType = AL_UNDETERMINED;
    source->bus = nullptr;
    if (source->syncLeader != nullptr) {
        source->syncLeader->RemoveObserver(source);
        source->syncLeader = nullptr;
    }
    // When a leader stops, its observers are set free and not stopped; those still waiting go on
    // by themselves at their next BufferNewData.
    for (ALsource* observer : source->observers) observer->syncLeader = nullptr;
    source->observers.clear();
    // Callers such as Fade have not taken the source out of the set yet; for those that have, this
    // does nothing.
    RemoveFromPlayingSet(context, source);
    context->finished.push_back(source->id);
}

void BufferNewData(ALCcontext_struct* context, ALsource* source) {
    if (BufferQueue* queue = source->decodeQueue) {
        // Takes every filled buffer in turn, giving each its data before it is queued, so a queued
        // buffer is never without its samples.
        while (DecodingBuffer* decoded = queue->GetFilledBuffer()) {
            zvalBufferData(decoded);
            __CheckAL("Buffering data", __FILE__, __func__, __LINE__);
            const uint32_t id = decoded->GetId();
            zvalSourceQueueBuffers(source->id, 1, &id);
            __CheckAL("Queueing buffer", __FILE__, __func__, __LINE__);
        }
    }
    // A grouped source is not started on its own: the check always runs from the leader, whichever
    // member got data.
    if (source->syncLeader != nullptr) {
        CheckObservers(context, source->syncLeader);
    } else if (!source->observers.empty()) {
        CheckObservers(context, source);
    } else if (source->state == AL_WAITING) {
        if (source->buffer != nullptr) {
            TransitionToPending(context, source);
        } else if (source->decodeQueue != nullptr &&
                   (source->decodeQueue->GetFlags() & (BufferQueue::EndOfStream | BufferQueue::DecoderDone)) != 0) {
            // No buffer is left and the decoder has ended, so no data will come and waiting on
            // would never finish. With only DecoderDone set, 2 & (1 | 2) is 2 and the source
            // stops.
            HandleSourceDeinit(context, source);
        }
    }
}
