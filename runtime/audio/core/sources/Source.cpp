/*
 * Keeps the current context's sources and gives callers access to their properties by source id
 * and parameter code. Each setter or getter resolves the id through alcFindSource and runs a
 * lambda on the source it finds. Inside the lambda a code picks a field or a method, and an
 * unknown code or refused value is reported through alSetError. Float parameters share one table,
 * so a setter's range check and a getter's field lookup come from the same row. Deleted sources
 * move to a free list and are handed out again before new ones are made. Most setters just store a
 * value that takes effect elsewhere, while offsets and loop points act through the current buffer
 * and so need one attached.
 */
#include "runtime/audio/core/sources/Source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/ContextCall.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/sources/Buffer.h"

namespace {

// Both ends are accepted. NaN fails both comparisons and is refused, while infinity passes in rows
// whose upper end is INFINITY.
bool InRange(float value, float lower, float upper) { return value >= lower && value <= upper; }

// Converting a float outside the int32_t range is undefined in C++, so the ends are clamped first.
// The default maxDistance of FLT_MAX, for example, reads back as 2147483647, and 359.9 reads as
// 359.
int32_t Truncated(float value) {
    // The negated comparison also catches NaN, which differs from itself and becomes 0.
    if (!(value > float(INT32_MIN))) return value != value ? 0 : INT32_MIN;
    // float(INT32_MAX) rounds up to 2147483648, so a value that passes this test is at most
    // 2147483520, the next lower float, and fits the cast.
    if (!(value < float(INT32_MAX))) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Paused counts as playing here, but AL_FADING does not, so GetSampleOffset reports 0 during a
// fade.
bool Playing(const ALsource* source) { return source->state == AL_PLAYING || source->state == AL_PAUSED; }

// The float parameters: the field a setter or getter reaches (null for those
// that act on something else) and the range a setter accepts.
struct FloatParameter {
    int32_t parameter;
    float ALsource::*field;
    float lower, upper;
};

// A row with a null field needs its own case in zvalSourcef, because the default there writes
// through the field pointer without a test. A row with a field needs no further code in
// zvalSourcef or zvalGetSourcef.
constexpr FloatParameter kFloatParameters[] = {
    {AL_CONE_INNER_ANGLE, &ALsource::coneInnerAngle, 0.0f, 360.0f},
    {AL_CONE_OUTER_ANGLE, &ALsource::coneOuterAngle, 0.0f, 360.0f},
    {AL_PITCH, &ALsource::pitch, 0.0f, INFINITY},
    {AL_MIN_GAIN, &ALsource::minGain, 0.0f, 1.0f},
    {AL_MAX_GAIN, &ALsource::maxGain, 0.0f, 1.0f},
    {AL_REFERENCE_DISTANCE, &ALsource::referenceDistance, 0.0f, INFINITY},
    {AL_ROLLOFF_FACTOR, &ALsource::rolloffFactor, 0.0f, INFINITY},
    {AL_MAX_DISTANCE, &ALsource::maxDistance, 0.0f, INFINITY},
    {AL_CONE_OUTER_GAIN, &ALsource::coneOuterGain, 0.0f, 1.0f},
    {AL_DOPPLER_FACTOR, &ALsource::dopplerFactor, 0.0f, 1.0f},
    {AL_GAIN, nullptr, 0.0f, INFINITY},
    {AL_SEC_OFFSET, nullptr, 0.0f, INFINITY},
    {AL_SAMPLE_OFFSET, nullptr, 0.0f, INFINITY},
    {AL_BYTE_OFFSET, nullptr, 0.0f, INFINITY},
};

// The row of a float parameter, or null for a parameter that is none.
const FloatParameter* FloatParameterOf(int32_t parameter) {
    for (const FloatParameter& row : kFloatParameters)
        if (row.parameter == parameter) return &row;
    return nullptr;
}

// The float field a setter or getter reaches by parameter, or null.
float* FloatField(ALsource* source, int32_t parameter) {
    const FloatParameter* row = FloatParameterOf(parameter);
    // Null covers both an unknown parameter and a known one without a field, so a caller that must
    // tell them apart uses FloatParameterOf.
    return row != nullptr && row->field != nullptr ? &(source->*row->field) : nullptr;
}

}  // namespace

float ALsource::GetSecondsOffset() const {
    // A waiting source is not in this list: it still reports the position it will go on from.
    if (buffer == nullptr || state == AL_INITIAL || state == AL_STOPPED || state == AL_FADING) return 0.0f;
    // A buffer without a sample rate would otherwise make the division below divide by zero.
    if (buffer->frequency <= 0) return 0.0f;
    int64_t position = offset;
    // For a streamed source, offset counts only within the current buffer, so the waypoints
    // translate it to a frame of the whole stream.
    if (sourceType != AL_STATIC && buffer->waypoints != nullptr && !buffer->waypoints->empty()) {
        const Waypoints& waypoints = *buffer->waypoints;
        auto chosen = waypoints.begin();
        // Scans from the back for the last waypoint at or before the offset. When all lie after
        // it, the first one stays chosen and the position comes out before that waypoint's stream
        // frame.
        for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) {
            if (it->first <= int64_t(offset)) {
                // A reverse iterator's base() points one past its element, hence the step back.
                chosen = std::prev(it.base());
                break;
            }
        }
        // With waypoints (0, 48000) and (1000, 96000) and offset 1500, the second is chosen: 1500
        // - 1000 + 96000 = 96500, which is about 2.01 seconds at 48000 Hz.
        position = int64_t(offset) - chosen->first + chosen->second;
    }
    return static_cast<float>(position) / static_cast<float>(buffer->frequency);
}

uint32_t ALsource::GetSampleOffset() const { return Playing(this) ? offset : 0; }

void ALsource::SetOffset(double value, bool seconds) {
    // Without a buffer there is neither a rate nor a length to work with, so the request is
    // dropped and not remembered for later.
    if (buffer == nullptr) return;
    // Part frames are cut off: 1.5 seconds at 44100 Hz gives 66150 frames, and a sample offset of
    // 10.9 gives 10.
    const double frames = std::trunc(seconds ? value * buffer->frequency : value);
    // The upper end is tested before the cast, so a huge or infinite value never reaches the
    // conversion to uint32_t. The result may equal sampleCount, one past the last frame; negative
    // values become 0.
    offset = frames >= double(buffer->sampleCount) ? buffer->sampleCount : static_cast<uint32_t>(std::max(frames, 0.0));
}

void ALsource::SetLoopStart(double seconds) {
    // Loop points go straight to the current buffer, so they have to be set after it is attached;
    // with no buffer the call does nothing.
    if (buffer != nullptr) buffer->SetLoopStart(seconds);
}

void ALsource::SetLoopEnd(double seconds) {
    if (buffer != nullptr) buffer->SetLoopEnd(seconds);
}

void ALsource::SyncTo(ALsource* leader) {
    // The old leader's list is cleaned before the new link is made, so a source stands in at most
    // one leader's observers and syncLeader always matches that list.
    if (syncLeader != nullptr) syncLeader->RemoveObserver(this);
    syncLeader = nullptr;
    // A leader equal to this source falls through with syncLeader null, which is how a source is
    // taken out of its group.
    if (leader != nullptr && leader != this) {
        syncLeader = leader;
        leader->AddObserver(this);
    }
}

void ALsource::AddObserver(ALsource* observer) {
    // A duplicate entry would make CheckObservers step the same source twice.
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

void ALsource::RemoveObserver(ALsource* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// Takes no lock itself, so the caller must hold the context's lock while it searches and while it
// uses the result. Deleted sources are not found, as they have left the sources list.
ALsource* alcFindSource(uint32_t id) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return nullptr;
    for (ALsource* source : context->sources) {
        if (source->id == id) return source;
    }
    return nullptr;
}

void zvalGenSources(int32_t n, uint32_t* ids) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || n <= 0) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    for (int32_t i = 0; i < n; ++i) {
        ALsource* source = nullptr;
        // The most recently deleted source is reused first. A caller that needs default properties
        // has to set them, since nothing is reset here.
        if (!context->freeSources.empty()) {
            source = context->freeSources.back();
            context->freeSources.pop_back();
        } else {
            // Ids are drawn only for new objects, so a recycled source never collides with one
            // made later.
            source = new ALsource();
            source->id = context->nextSourceId++;
        }
        context->sources.push_back(source);
        ids[i] = source->id;
    }
    // The render thread adds to these; room for every source up front keeps
    // it from allocating. (The hand-over list is the render thread's own: it
    // grows it to match, under the lock, at its next advance.)
    context->playing.reserve(context->sources.size() + context->freeSources.size());
    context->finished.reserve(context->sources.size() + context->freeSources.size());
    // A source given out again keeps the state it was deleted in.
    aluMixerRest().Changed();
}

// The objects are moved to the free list and not destroyed, so pointers to them in the playing set
// or in sync links stay valid.
void zvalDeleteSources(int32_t n, const uint32_t* ids) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || n <= 0) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    int32_t deleted = 0;
    // Stops early once n sources are gone. With ids {3, 3}, one source is deleted and the scan
    // runs on to the end of the list; unknown ids are skipped without an error.
    for (auto it = context->sources.begin(); it != context->sources.end() && deleted < n;) {
        if (std::find(ids, ids + n, (*it)->id) != ids + n) {
            context->freeSources.push_back(*it);
            // erase gives the next position, so only the other branch advances the iterator. The
            // push comes first because erase invalidates it.
            it = context->sources.erase(it);
            ++deleted;
        } else {
            ++it;
        }
    }
}

bool zvalIsSource(uint32_t id) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return false;
    std::lock_guard<zval::mutex> hold(context->lock);
    return alcFindSource(id) != nullptr;
}

void zvalSourceSetListenerMask(uint32_t id, uint32_t mask) {
    // The mask holds until the source is next started or resumed, when SetStartFields copies the
    // context's mask over it.
    alcWithObject(id, alcFindSource, [&](ALCcontext_struct*, ALsource* source) { source->listenerMask = mask; });
}

void zvalSourcei(uint32_t id, int32_t parameter, int32_t value) {
    // In this switch a break means a refused value and ends in AL_INVALID_VALUE below; accepted
    // values must return. A new case that breaks after storing would report an error for a good
    // value.
    alcWithObject(id, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        const bool flag = value == 0 || value == 1;
        switch (parameter) {
            case AL_LOOPING:
                if (!flag) break;
                source->looping = value == 1;
                return;
            case AL_SOURCE_RELATIVE:
                if (!flag) break;
                source->relative = value == 1;
                return;
            case AL_BUFFER: {
                // The buffer can be exchanged only while the source is not under way; waiting,
                // playing, paused and fading sources refuse it.
                if (source->state != AL_INITIAL && source->state != AL_STOPPED) break;
                // A value that names no buffer is not an error: it detaches the current one.
                ALbuffer* buffer = alcFindBuffer(static_cast<uint32_t>(value));
                source->buffer = buffer;
                source->offset = 0;
                if (buffer == nullptr) source->buffersProcessed = 0;
                return;
            }
            case AL_SOURCE_TYPE:
                if (value != AL_STATIC && value != AL_STREAMING && value != AL_UNDETERMINED) break;
                source->sourceType = value;
                return;
            case AL_SYNC_SOURCE: {
                // The source's own id is a valid leader here, and SyncTo turns it into leaving the
                // group.
                ALsource* leader = alcFindSource(static_cast<uint32_t>(value));
                if (leader == nullptr) break;
                source->SyncTo(leader);
                return;
            }
            case AL_BUFFER_NOTIFICATIONS:
                if (!flag) break;
                source->bufferNotifications = value == 1;
                return;
            case AL_DISTANCE_MODEL:
                source->distanceModel = value;
                return;
            case AL_NON_POSITIONAL:
                // Unlike the flags above, any nonzero value counts as true.
                source->nonPositional = value != 0;
                return;
            default:
                alSetError(context, AL_INVALID_ENUM);
                return;
        }
        alSetError(context, AL_INVALID_VALUE);
    });
}

void zvalSourcef(uint32_t id, int32_t parameter, float value) {
    alcWithObject(id, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        const FloatParameter* row = FloatParameterOf(parameter);
        if (row == nullptr) {
            alSetError(context, AL_INVALID_ENUM);
            return;
        }
        // The range is checked for every float parameter before anything is stored, so a refused
        // value leaves the source as it was.
        if (!InRange(value, row->lower, row->upper)) {
            alSetError(context, AL_INVALID_VALUE);
            return;
        }
        switch (parameter) {
            case AL_GAIN:
                // Fade aims targetGain at 0; a gain set meanwhile would pull the source back up,
                // so it is ignored without an error.
                if (source->state != AL_FADING) source->targetGain = value;
                break;
            case AL_SEC_OFFSET:
                source->SetOffset(value, true);
                break;
            case AL_SAMPLE_OFFSET:
                source->SetOffset(value, false);
                break;
            // Accepted after the range check but without effect, matching the getters, which
            // report 0 for it.
            case AL_BYTE_OFFSET:
                break;
            // Parameters that get here have a row with a field, so the pointer is not null.
            default:
                *FloatField(source, parameter) = value;
                break;
        }
    });
}

void zvalSource3f(uint32_t id, int32_t parameter, float x, float y, float z) {
    alcWithObject(id, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        float* field = parameter == AL_POSITION    ? source->position
                       : parameter == AL_VELOCITY  ? source->velocity
                       : parameter == AL_DIRECTION ? source->direction
                                                   : nullptr;
        // Only the three vector parameters give a field; their components are stored without a
        // range check.
        if (field == nullptr) {
            alSetError(context, AL_INVALID_ENUM);
            return;
        }
        field[0] = x;
        field[1] = y;
        field[2] = z;
    });
}

void zvalSourced(uint32_t id, int32_t parameter, double seconds) {
    alcWithObject(id, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        if (parameter == AL_LOOP_START) {
            source->SetLoopStart(seconds);
        } else if (parameter == AL_LOOP_END) {
            source->SetLoopEnd(seconds);
        } else {
            alSetError(context, AL_INVALID_ENUM);
        }
    });
}

void zvalSourcePtr(uint32_t id, int32_t parameter, void* pointer) {
    // The pointers are kept as given, so the caller must pass exactly a BufferQueue or AudioBus
    // pointer: a cast from void* does not adjust for a base class. The source does not own them;
    // stopping it clears the bus, and a streaming source also gives up its queue.
    alcActOnObject(id, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        if (parameter == AL_SOURCE_BUFFER_QUEUE)
            source->decodeQueue = static_cast<BufferQueue*>(pointer);
        else if (parameter == AL_SOURCE_BUS)
            source->bus = static_cast<AudioBus*>(pointer);
        else
            alSetError(context, AL_INVALID_ENUM);
    });
}

void zvalGetSourcei(uint32_t id, int32_t parameter, int32_t* out) {
    alcReadObject(id, out, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        switch (parameter) {
            // Only these float parameters can be read as integers; the others, such as pitch and
            // the gains, fall to AL_INVALID_ENUM.
            case AL_CONE_INNER_ANGLE:
            case AL_CONE_OUTER_ANGLE:
            case AL_REFERENCE_DISTANCE:
            case AL_ROLLOFF_FACTOR:
            case AL_MAX_DISTANCE:
            case AL_DOPPLER_FACTOR:
                *out = Truncated(*FloatField(source, parameter));
                break;
            case AL_LOOPING:
                *out = source->looping ? 1 : 0;
                break;
            case AL_SOURCE_RELATIVE:
                *out = source->relative ? 1 : 0;
                break;
            // Answers whether a buffer is attached, not which one.
            case AL_BUFFER:
                *out = source->buffer != nullptr ? 1 : 0;
                break;
            case AL_SOURCE_STATE:
                *out = source->state;
                break;
            case AL_BUFFERS_QUEUED:
                *out = source->buffersQueued;
                break;
            case AL_BUFFERS_PROCESSED:
                *out = source->buffersProcessed;
                break;
            // The state a waiting source will take once it can go on.
            case AL_PENDING_STATE:
                *out = source->pendingState;
                break;
            case AL_SEC_OFFSET:
                *out = Truncated(source->GetSecondsOffset());
                break;
            case AL_SAMPLE_OFFSET:
                *out = static_cast<int32_t>(source->GetSampleOffset());
                break;
            case AL_BYTE_OFFSET:
                *out = 0;
                break;
            case AL_SOURCE_TYPE:
                *out = source->sourceType;
                break;
            case AL_BUFFER_NOTIFICATIONS:
                *out = source->bufferNotifications ? 1 : 0;
                break;
            case AL_DISTANCE_MODEL:
                *out = source->distanceModel;
                break;
            default:
                alSetError(context, AL_INVALID_ENUM);
                break;
        }
    });
}

void zvalGetSourcef(uint32_t id, int32_t parameter, float* out) {
    alcReadObject(id, out, alcFindSource, [&](ALCcontext_struct* context, ALsource* source) {
        switch (parameter) {
            // Reads currentGain, while zvalSourcef writes targetGain, so a read straight after a
            // set can still give the old gain.
            case AL_GAIN:
                *out = source->currentGain;
                break;
            case AL_SEC_OFFSET:
                *out = source->GetSecondsOffset();
                break;
            case AL_SAMPLE_OFFSET:
                *out = static_cast<float>(source->GetSampleOffset());
                break;
            case AL_BYTE_OFFSET:
                *out = 0.0f;
                break;
            default:
                // Integer and flag parameters have no row in the table, so they end in the error
                // below.
                if (const float* field = FloatField(source, parameter)) {
                    *out = *field;
                } else {
                    alSetError(context, AL_INVALID_ENUM);
                }
                break;
        }
    });
}
