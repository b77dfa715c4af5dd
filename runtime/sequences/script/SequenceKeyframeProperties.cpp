// The properties of keyframes and keyframe data.
#include "runtime/sequences/script/SequenceKeyframeProperties.h"

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"

namespace {

constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);

ZVObjectBase* g_pSequenceKeyframePrototype = nullptr;
ZVObjectBase* g_pSequenceKeyframeDataPrototype = nullptr;

bool Indexed(ZVRValue** args, int at) {
    if (args && args[at] && args[at]->v64 != kNoIndex) {
        ZVError("trying to index a property which is not an array");
        return true;
    }
    return false;
}

// The keyframe of a scalar accessor, after the index test.
Keyframe* KeyframeOf(CInstance* self, ZVRValue** args, int indexAt) {
    if (Indexed(args, indexAt)) return nullptr;
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_KEYFRAME) return nullptr;
    return static_cast<CKeyframeObject*>(obj)->m_pKeyframe;
}

CTrackKey* KeyOf(CInstance* self, ZVRValue** args, int indexAt) {
    if (Indexed(args, indexAt)) return nullptr;
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_TRACKKEY) return nullptr;
    return static_cast<CTrackKeyObject*>(obj)->m_pKey;
}

void SetNumber(RValue& result, double d) {
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = KIND_NUMBER;
}

template <float Keyframe::*Field>
ZVRValue& GetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const Keyframe* k = KeyframeOf(self, args, 0)) SetNumber(result, k->*Field);
    return result;
}

template <float Keyframe::*Field>
ZVRValue& SetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    Keyframe* k = KeyframeOf(self, args, 1);
    if (k && args && args[0]) k->*Field = float(REAL_RValue_Ex(args[0]));
    return result;
}

template <bool Keyframe::*Field>
ZVRValue& GetFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const Keyframe* k = KeyframeOf(self, args, 0)) SetNumber(result, k->*Field ? 1 : 0);
    return result;
}

template <bool Keyframe::*Field>
ZVRValue& SetFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    Keyframe* k = KeyframeOf(self, args, 1);
    if (k && args && args[0]) k->*Field = BOOL_RValue(args[0]);
    return result;
}

ZVRValue& GetChannel(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CTrackKey* key = KeyOf(self, args, 0)) SetNumber(result, key->m_channel);
    return result;
}

// Only the number changes: a keyframe holding the key keeps it under the
// channel it was put in with.
ZVRValue& SetChannel(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CTrackKey* key = KeyOf(self, args, 1);
    if (key && args && args[0]) key->m_channel = INT32_RValue(args[0]);
    return result;
}

template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

const SharedPrototypeProperty kKeyframeProperties[] = {
    {"frame", Routine(&GetFloat<&Keyframe::m_key>), Routine(&SetFloat<&Keyframe::m_key>)},
    {"length", Routine(&GetFloat<&Keyframe::m_length>), Routine(&SetFloat<&Keyframe::m_length>)},
    {"stretch", Routine(&GetFlag<&Keyframe::m_stretch>), Routine(&SetFlag<&Keyframe::m_stretch>)},
    {"disabled", Routine(&GetFlag<&Keyframe::m_disabled>), Routine(&SetFlag<&Keyframe::m_disabled>)},
};

const SharedPrototypeProperty kKeyframeDataProperties[] = {
    {"channel", Routine(&GetChannel), Routine(&SetChannel)},
};

constexpr int kKeyframeCount = int(sizeof kKeyframeProperties / sizeof kKeyframeProperties[0]);
constexpr int kKeyframeDataCount = int(sizeof kKeyframeDataProperties / sizeof kKeyframeDataProperties[0]);

// Runs the class set-up and gives the face its own class name back.
void Setup(ZVObjectBase* face, ZVObjectBase** prototype, const char* className, const char* prototypeName,
           const SharedPrototypeProperty* properties, int count) {
    if (!face) return;
    const char* own = face->m_className;
    JS_SharedPrototypeObjectConstructor(face, prototype, className, prototypeName, properties, count);
    if (own) face->m_className = own;
}

}  // namespace

void SequenceKeyframe_Setup(ZVObjectBase* face) {
    Setup(face, &g_pSequenceKeyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties,
          kKeyframeCount);
}

void SequenceKeyframeData_Setup(ZVObjectBase* face) {
    Setup(face, &g_pSequenceKeyframeDataPrototype, "SequenceKeyframeData", "SequenceKeyframeDataPrototype",
          kKeyframeDataProperties, kKeyframeDataCount);
}

const SharedPrototypeProperty* SequenceKeyframe_Properties(int* count) {
    if (count) *count = kKeyframeCount;
    return kKeyframeProperties;
}

const SharedPrototypeProperty* SequenceKeyframeData_Properties(int* count) {
    if (count) *count = kKeyframeDataCount;
    return kKeyframeDataProperties;
}

void SequenceKeyframe_ForgetPrototypes() {
    g_pSequenceKeyframePrototype = nullptr;
    g_pSequenceKeyframeDataPrototype = nullptr;
}
