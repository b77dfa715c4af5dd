/*
 * Routes listener, distance-model and device calls to the context that g_pCurrentContext names.
 * Such a call loads the pointer once into a local, so the context it tests for null is the one it
 * goes on to use, even if the pointer changes in between. The listener and distance-model setters
 * then take that context's lock and record a refused argument in it; the mask, the comparison,
 * pause, resume and the device query run without the lock.
 */
#include "runtime/audio/core/Context.h"

#include <cstring>
#include <mutex>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/DeviceProps.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/sources/Source.h"

std::atomic<ALCcontext_struct*> g_pCurrentContext{nullptr};

ALCcontext_struct* zvalcCreateContext(ALCdevice_struct* device, const int32_t* /*attributes*/) {
    auto* context = new ALCcontext_struct();
    context->device = device;
    return context;
}

int zvalcMakeContextCurrent(ALCcontext_struct* context) {
    // Stored before Changed(), so that an output roused by it already finds the new context. Null
    // is accepted and leaves no context current.
    g_pCurrentContext = context;
    // Another context has other sources: a resting output looks at them.
    aluMixerRest().Changed();
    return 1;
}

ALCcontext_struct* zvalcGetCurrentContext() { return g_pCurrentContext; }

// A source must stand in just one of the two lists, or it would be deleted twice.
// g_pCurrentContext is left as it is, so another context, or none, has to be made current before
// the current one is destroyed.
void zvalcDestroyContext(ALCcontext_struct* context) {
    if (context == nullptr) return;
    for (ALsource* source : context->sources) delete source;
    for (ALsource* source : context->freeSources) delete source;
    delete context;
}

ALCdevice_struct* zvalcGetContextsDevice(ALCcontext_struct* context) {
    return context != nullptr ? context->device : nullptr;
}

void zvalcSetContextsDevice(ALCcontext_struct* context, ALCdevice_struct* device) {
    if (context != nullptr) context->device = device;
}

void zvalcSetListenerMask(uint32_t mask) {
    if (ALCcontext_struct* context = g_pCurrentContext) context->listenerMask = mask;
}

void alcPauseCurrentDevice() {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context != nullptr && context->device != nullptr) context->device->pausePlayback();
}

void alcResumeCurrentDevice() {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context != nullptr && context->device != nullptr) context->device->resumePlayback();
}

namespace {

// The caller holds the context's lock. NaN fails the >= test and is refused along with negative
// values, which leaves the old gain in place; there is no upper limit, so 2.5 is stored as it is.
void SetListenerGain(ALCcontext_struct* context, float value) {
    if (value >= 0.0f) {
        context->listenerGain = value;
    } else {
        alSetError(context, AL_INVALID_VALUE);
    }
}

void Store3(float* field, float x, float y, float z) {
    field[0] = x;
    field[1] = y;
    field[2] = z;
}

}  // namespace

void zvalListenerf(int32_t parameter, float value) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (parameter == AL_GAIN) {
        SetListenerGain(context, value);
    } else {
        alSetError(context, AL_INVALID_ENUM);
    }
}

void zvalListener3f(int32_t parameter, float x, float y, float z) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    switch (parameter) {
        case AL_POSITION:
            Store3(context->listenerPosition, x, y, z);
            break;
        case AL_VELOCITY:
            Store3(context->listenerVelocity, x, y, z);
            break;
        default:
            alSetError(context, AL_INVALID_ENUM);
            break;
    }
}

// The array must hold as many floats as the parameter reads: one for AL_GAIN, three for a position
// or velocity, six for the orientation (at, then up).
void zvalListenerfv(int32_t parameter, const float* values) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    // Tested before the parameter, so a null array raises AL_INVALID_VALUE even with an unknown
    // code.
    if (values == nullptr) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (parameter) {
        case AL_POSITION:
            Store3(context->listenerPosition, values[0], values[1], values[2]);
            break;
        case AL_VELOCITY:
            Store3(context->listenerVelocity, values[0], values[1], values[2]);
            break;
        case AL_GAIN:
            SetListenerGain(context, values[0]);
            break;
        case AL_ORIENTATION:
            Store3(context->listenerAt, values[0], values[1], values[2]);
            Store3(context->listenerUp, values[3], values[4], values[5]);
            break;
        default:
            alSetError(context, AL_INVALID_ENUM);
            break;
    }
}

bool zvalListenerHolds(const float* position, const float* velocity, const float* orientation) {
    const ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return false;
    // Compares bytes, not numbers: 0.0f and -0.0f count as different, while a NaN matches a NaN of
    // the same bits.
    auto same = [](const float* stored, const float* given) {
        return std::memcmp(stored, given, 3 * sizeof(float)) == 0;
    };
    return same(context->listenerPosition, position) && same(context->listenerVelocity, velocity) &&
           same(context->listenerAt, orientation) && same(context->listenerUp, orientation + 3);
}

void zvalDistanceModel(int32_t model) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    // The eight codes run without a gap from 0xD001 to 0xD008, so two bounds cover them. 0xD000,
    // AL_DISTANCE_MODEL itself, is refused and the old model stays.
    if (model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_SCALED)) {
        context->distanceModel = model;
    } else {
        alSetError(context, AL_INVALID_VALUE);
    }
}

ZVAL_DeviceProps ZVAL_DeviceGetProps() {
    const ALCcontext_struct* context = g_pCurrentContext;
    const ALCdevice_struct* device = context != nullptr ? context->device : nullptr;
    // A missing context and a context without a device give the same value-initialised answer.
    if (device == nullptr) return {};
    return {device->frequency, channelsFromFormat(device->format)};
}
