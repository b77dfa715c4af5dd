// The shape of every operation on one source or buffer of the current audio
// context: find it under the context's lock, raise the error that a missing
// one or a null answer pointer calls for, then act on it. Templates, so that
// each operation compiles to the same code as when it spelled this out.
#pragma once

#include <cstdint>
#include <mutex>

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Errors.h"

// `act(context, object)` for the object `find(id)` gives, under the current
// context's lock; nothing without a current context or without the object.
template <class Object, class Act>
void alcWithObject(uint32_t id, Object* (*find)(uint32_t), Act act) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (Object* object = find(id)) act(context, object);
}

// `act(context, object)` likewise, a missing object raising AL_INVALID_NAME.
template <class Object, class Act>
void alcActOnObject(uint32_t id, Object* (*find)(uint32_t), Act act) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (Object* object = find(id))
        act(context, object);
    else
        alSetError(context, AL_INVALID_NAME);
}

// The same for a read into `out`: a null `out` raises AL_INVALID_VALUE, then
// a missing object AL_INVALID_NAME.
template <class T, class Object, class Read>
void alcReadObject(uint32_t id, T* out, Object* (*find)(uint32_t), Read read) {
    ALCcontext_struct* context = g_pCurrentContext;
    if (context == nullptr) return;
    std::lock_guard<zval::mutex> hold(context->lock);
    if (out == nullptr) {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    Object* object = find(id);
    if (object == nullptr) {
        alSetError(context, AL_INVALID_NAME);
        return;
    }
    read(context, object);
}
