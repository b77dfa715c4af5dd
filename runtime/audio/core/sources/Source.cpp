#include "runtime/audio/core/sources/Source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/sources/Buffer.h"

namespace {

bool InRange(float value, float lower, float upper) { return value >= lower && value <= upper; }

int32_t Truncated(float value) {
    if (!(value > float(INT32_MIN))) return value != value ? 0 : INT32_MIN;
    if (!(value < float(INT32_MAX))) return INT32_MAX;
    return static_cast<int32_t>(value);
}

bool Playing(const ALsource* source) { return source->state == AL_PLAYING || source->state == AL_PAUSED; }

// The float fields a setter or getter reaches by parameter, or null.
float* FloatField(ALsource* source, int32_t parameter) {
    switch (parameter) {
        case AL_CONE_INNER_ANGLE:
            return &source->coneInnerAngle;
        case AL_CONE_OUTER_ANGLE:
            return &source->coneOuterAngle;
        case AL_PITCH:
            return &source->pitch;
        case AL_MIN_GAIN:
            return &source->minGain;
        case AL_MAX_GAIN:
            return &source->maxGain;
        case AL_REFERENCE_DISTANCE:
            return &source->referenceDistance;
        case AL_ROLLOFF_FACTOR:
            return &source->rolloffFactor;
        case AL_MAX_DISTANCE:
            return &source->maxDistance;
        case AL_CONE_OUTER_GAIN:
            return &source->coneOuterGain;
        case AL_DOPPLER_FACTOR:
            return &source->dopplerFactor;
        default:
            return nullptr;
    }
}

// The accepted range of a float parameter; false for parameters without one.
bool FloatRange(int32_t parameter, float& lower, float& upper) {
    switch (parameter) {
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
            lower = 0.0f, upper = 360.0f;
            return true;
        case AL_MIN_GAIN:
        case AL_MAX_GAIN:
        case AL_CONE_OUTER_GAIN:
        case AL_DOPPLER_FACTOR:
            lower = 0.0f, upper = 1.0f;
            return true;
        case AL_PITCH:
        case AL_GAIN:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        case AL_BYTE_OFFSET:
            lower = 0.0f, upper = INFINITY;
            return true;
        default:
            return false;
    }
}

}  // namespace

float ALsource::GetSecondsOffset() const {
    if (buffer == nullptr || state == AL_INITIAL || state == AL_STOPPED || state == AL_FADING) return 0.0f;
    if (buffer->frequency <= 0) return 0.0f;
    int64_t position = offset;
    if (sourceType != AL_STATIC && buffer->waypoints != nullptr && !buffer->waypoints->empty()) {
        const Waypoints& waypoints = *buffer->waypoints;
        auto chosen = waypoints.begin();
        for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) {
            if (it->first <= int64_t(offset)) {
                chosen = std::prev(it.base());
                break;
            }
        }
        position = int64_t(offset) - chosen->first + chosen->second;
    }
    return static_cast<float>(position) / static_cast<float>(buffer->frequency);
}

uint32_t ALsource::GetSampleOffset() const { return Playing(this) ? offset : 0; }

void ALsource::SetOffset(double value, bool seconds) {
    if (buffer == nullptr) return;
    const double frames = std::trunc(seconds ? value * buffer->frequency : value);
    offset = frames >= double(buffer->sampleCount) ? buffer->sampleCount : static_cast<uint32_t>(std::max(frames, 0.0));
}

void ALsource::SetLoopStart(double seconds) {
    if (buffer != nullptr) buffer->SetLoopStart(seconds);
}

void ALsource::SetLoopEnd(double seconds) {
    if (buffer != nullptr) buffer->SetLoopEnd(seconds);
}

void ALsource::SyncTo(ALsource* leader) {
    if (syncLeader != nullptr) syncLeader->RemoveObserver(this);
    syncLeader = nullptr;
    if (leader != nullptr && leader != this) {
        syncLeader = leader;
        leader->AddObserver(this);
    }
}

void ALsource::AddObserver(ALsource* observer) {
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

void ALsource::RemoveObserver(ALsource* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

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
        if (!context->freeSources.empty()) {
            source = context->freeSources.back();
            context->freeSources.pop_back();
        } else {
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
}

void zvalDeleteSources(int32_t n, const uint32_t* ids) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr || n <= 0) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    int32_t deleted = 0;
    for (auto it = context->sources.begin(); it != context->sources.end() && deleted < n;) {
        if (std::find(ids, ids + n, (*it)->id) != ids + n) {
            context->freeSources.push_back(*it);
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
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (ALsource* source = alcFindSource(id)) source->listenerMask = mask;
}

void zvalSourcei(uint32_t id, int32_t parameter, int32_t value) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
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
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) break;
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
            source->nonPositional = value != 0;
            return;
        default:
            alSetError(context, AL_INVALID_ENUM);
            return;
    }
    alSetError(context, AL_INVALID_VALUE);
}

void zvalSourcef(uint32_t id, int32_t parameter, float value) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
    float lower = 0.0f, upper = 0.0f;
    if (!FloatRange(parameter, lower, upper)) {
        alSetError(context, AL_INVALID_ENUM);
        return;
    }
    if (!InRange(value, lower, upper)) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (parameter) {
        case AL_GAIN:
            if (source->state != AL_FADING) source->targetGain = value;
            break;
        case AL_SEC_OFFSET:
            source->SetOffset(value, true);
            break;
        case AL_SAMPLE_OFFSET:
            source->SetOffset(value, false);
            break;
        case AL_BYTE_OFFSET:
            break;
        default:
            *FloatField(source, parameter) = value;
            break;
    }
}

void zvalSource3f(uint32_t id, int32_t parameter, float x, float y, float z) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
    float* field = parameter == AL_POSITION    ? source->position
                   : parameter == AL_VELOCITY  ? source->velocity
                   : parameter == AL_DIRECTION ? source->direction
                                               : nullptr;
    if (field == nullptr) {
        alSetError(context, AL_INVALID_ENUM);
        return;
    }
    field[0] = x;
    field[1] = y;
    field[2] = z;
}

void zvalSourced(uint32_t id, int32_t parameter, double seconds) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) return;
    if (parameter == AL_LOOP_START) {
        source->SetLoopStart(seconds);
    } else if (parameter == AL_LOOP_END) {
        source->SetLoopEnd(seconds);
    } else {
        alSetError(context, AL_INVALID_ENUM);
    }
}

void zvalSourcePtr(uint32_t id, int32_t parameter, void* pointer) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    ALsource* source = alcFindSource(id);
    if (source == nullptr) {
        alSetError(context, AL_INVALID_NAME);
    } else if (parameter == AL_SOURCE_BUFFER_QUEUE) {
        source->decodeQueue = static_cast<BufferQueue*>(pointer);
    } else if (parameter == AL_SOURCE_BUS) {
        source->bus = static_cast<AudioBus*>(pointer);
    } else {
        alSetError(context, AL_INVALID_ENUM);
    }
}

void zvalGetSourcei(uint32_t id, int32_t parameter, int32_t* out) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (out == nullptr) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    ALsource* source = alcFindSource(id);
    if (source == nullptr) {
        alSetError(context, AL_INVALID_NAME);
        return;
    }
    switch (parameter) {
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
}

void zvalGetSourcef(uint32_t id, int32_t parameter, float* out) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (out == nullptr) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    ALsource* source = alcFindSource(id);
    if (source == nullptr) {
        alSetError(context, AL_INVALID_NAME);
        return;
    }
    switch (parameter) {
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
            if (const float* field = FloatField(source, parameter)) {
                *out = *field;
            } else {
                alSetError(context, AL_INVALID_ENUM);
            }
            break;
    }
}
