// The engine class of a sequence's script faces (tracks, keyframe data): its
// names, its property list and the shared prototype made for it on first
// use. The track and keyframe-data units each keep a table of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/SharedPrototype.h"

struct SequenceFaceClass {
    const char* className;
    const char* prototypeName;
    const SharedPrototypeProperty* properties;
    int32_t count;
    ZVObjectBase* prototype;

    // Makes `face` an object of this class with its shared prototype. A face
    // that already has a class name keeps it (the name its built-ins report).
    void Setup(ZVObjectBase* face) {
        const char* own = face->m_className;
        JS_SharedPrototypeObjectConstructor(face, &prototype, className, prototypeName, properties, count);
        if (own) face->m_className = own;
    }

    // The property list; its length into *count when count is not null.
    const SharedPrototypeProperty* Properties(int32_t* length) const {
        if (length) *length = count;
        return properties;
    }
};

// The length of a property list, for a class row.
template <size_t N>
constexpr int32_t SequenceFacePropertyCount(const SharedPrototypeProperty (&)[N]) {
    return int32_t(N);
}
