// The properties of keyframes.
#include "runtime/sequences/script/SequenceKeyframeProperties.h"
#include "runtime/core/objects/PropertyIndex.h"

#include <algorithm>
#include <vector>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"

namespace {

// Serves the script properties of a keyframe face through getter and setter routines listed in one
// table, from which the shared prototype is built. Each routine first turns `self` into a live
// keyframe and returns `result` untouched when that fails. The scalar properties share
// member-pointer templates, while the channels pair works on the keyframe's channel slots and
// hands keys to scripts as faces. The prototype pointer is the only state kept here between calls.
constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);

ZVObjectBase* g_pSequenceKeyframePrototype = nullptr;

// `at` is 0 for a getter and 1 for a setter, because a setter's args[0] holds the value and the
// index follows it.
bool Indexed(ZVRValue** args, int at) { return PropertyIndexedScalar(args, at); }

// The keyframe of a scalar accessor, after the index test.
Keyframe* KeyframeOf(CInstance* self, ZVRValue** args, int indexAt) {
    if (Indexed(args, indexAt)) return nullptr;
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_KEYFRAME) return nullptr;
    return static_cast<CKeyframeObject*>(obj)->m_pKeyframe;
}

using resultset::SetNumber;

// The field is a template argument, so each property gets a plain function of its own whose
// address can go in the table.
template <float Keyframe::*Field>
ZVRValue& GetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const Keyframe* k = KeyframeOf(self, args, 0)) SetNumber(result, k->*Field);
    return result;
}

template <float Keyframe::*Field>
ZVRValue& SetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    Keyframe* k = KeyframeOf(self, args, 1);
    if (!k || !args || !args[0]) return result;
    // The field is a float, so a script that writes 0.1 reads back about 0.100000001.
    k->*Field = float(REAL_RValue_Ex(args[0]));
    // A keyframe moved or stretched changes what its track plays: the
    // parameter tracks' cached points must be rebuilt.
    k->SignalChange();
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
    if (!k || !args || !args[0]) return result;
    k->*Field = BOOL_RValue(args[0]);
    k->SignalChange();
    return result;
}

// Makes no index test, since channels may be indexed, and returns the face instead of the keyframe
// because the callers also need its m_type.
CKeyframeObject* KeyframeFace(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_KEYFRAME) return nullptr;
    auto* face = static_cast<CKeyframeObject*>(obj);
    return face->m_pKeyframe ? face : nullptr;
}

// The key a value's face holds, when it is a live key of the type.
CTrackKey* KeyOfValue(const RValue* v, int32_t type) {
    // The kind tests come before the cast: pObj means an object only in a struct value, and m_type
    // and m_pKey exist only in a key's face.
    if (!v || KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_TRACKKEY) return nullptr;
    const auto* face = static_cast<const CTrackKeyObject*>(v->pObj);
    return face->m_type == type ? face->m_pKey : nullptr;
}

void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    result.flags = 0;
    result.pObj = obj;
    result.kind = obj ? KIND_STRUCT : KIND_UNDEFINED;
}

// A key that left its keyframe: its face owns it, and one without a face
// can be reached by nothing and goes.
void Dropped(CTrackKey* key) {
    // A key that still names a keyframe is in use and stays, whether or not it has a face.
    if (key && !key->m_pKeyframe && !Sequence_HasKeyFace(key)) delete key;
}

// Whole: the keys ordered by channel (stable); by index: the key of that channel.
ZVRValue& GetChannels(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CKeyframeObject* face = KeyframeFace(self);
    if (!face) return result;
    const Keyframe* k = face->m_pKeyframe;
    // A missing argument means the same as ARRAY_INDEX_NONE: the whole list is wanted.
    const int64_t index = args && args[0] ? args[0]->v64 : kNoIndex;
    if (index != kNoIndex) {
        const int32_t channel = int32_t(index);
        // A slot without uses or without a key counts as empty, so asking for its channel ends in
        // the error below.
        for (const Keyframe::Channel& c : k->m_channels)
            if (c.uses > 0 && c.key && c.channel == channel) {
                SetStruct(result, Sequence_KeyFace(c.key, face->m_type));
                return result;
            }
        ZVError("Channel with index %d not found in keyframe", channel);
        return result;
    }
    std::vector<const Keyframe::Channel*> used;
    for (const Keyframe::Channel& c : k->m_channels)
        if (c.uses > 0 && c.key) used.push_back(&c);
    // Only pointers are sorted, so the keyframe's own slots stay where they are. Keys on channels
    // 2, 0 and 1 come out as 0, 1 and 2.
    std::stable_sort(used.begin(), used.end(), [](const Keyframe::Channel* a, const Keyframe::Channel* b) {
        return a->key->m_channel < b->key->m_channel;
    });
    resultset::SetNewArray(result, 0);
    // Filling starts at the last index: with three keys the first store is at 2, and the stores at
    // 1 and 0 fit the array it made.
    for (int32_t i = int32_t(used.size()) - 1; i >= 0; --i) {
        RValue v{};
        v.kind = KIND_STRUCT;
        v.pObj = Sequence_KeyFace(used[size_t(i)]->key, face->m_type);
        SET_RValue(&result, &v, nullptr, i);
    }
    return result;
}

// Keys of another kind than the keyframe's are refused: the track reading
// them would take them for its own kind.
ZVRValue& SetChannels(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CKeyframeObject* face = KeyframeFace(self);
    if (!face || !args || !args[0]) return result;
    Keyframe* k = face->m_pKeyframe;
    const RValue* value = args[0];
    const int64_t index = args[1] ? args[1]->v64 : kNoIndex;
    if (index != kNoIndex) {
        CTrackKey* key = KeyOfValue(value, face->m_type);
        if (!key) {
            ZVError("Parameter passed to channels property is not a keyframe channel");
            return result;
        }
        const int32_t channel = int32_t(index);
        // The key takes the channel it is written to, whatever channel it had before, so that key
        // and slot agree.
        key->m_channel = channel;
        Dropped(k->PutChannel(channel, key));
        return result;
    }
    if (KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return result;  // anything else changes nothing
    const RefDynamicArrayOfRValue* a = value->pRefArray;
    // An array with a length but no storage would make the loop below read through null. An empty
    // array passes and leaves the keyframe with no keys wanted.
    if (a->m_length > 0 && !a->m_items) {
        ZVError("Invalid array passed to channels property");
        return result;
    }
    // Keys are gathered first, so a bad entry at index 2 returns with the keyframe still as it
    // was.
    std::vector<CTrackKey*> keys;
    for (int32_t i = 0; i < a->m_length; ++i) {
        CTrackKey* key = KeyOfValue(&a->m_items[i], face->m_type);
        if (!key) {
            ZVError("Entry %d in array passed to channels property is not an keyframe channel", i);
            return result;
        }
        keys.push_back(key);
    }
    for (CTrackKey* key : k->ReplaceChannels(keys)) Dropped(key);
    return result;
}

// The cast drops the signature, so the compiler does not check a table entry. A routine must have
// the same parameters and return type as its neighbours.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

const SharedPrototypeProperty kKeyframeProperties[] = {
    {"frame", Routine(&GetFloat<&Keyframe::m_key>), Routine(&SetFloat<&Keyframe::m_key>)},
    {"length", Routine(&GetFloat<&Keyframe::m_length>), Routine(&SetFloat<&Keyframe::m_length>)},
    {"stretch", Routine(&GetFlag<&Keyframe::m_stretch>), Routine(&SetFlag<&Keyframe::m_stretch>)},
    {"disabled", Routine(&GetFlag<&Keyframe::m_disabled>), Routine(&SetFlag<&Keyframe::m_disabled>)},
    {"channels", Routine(&GetChannels), Routine(&SetChannels)},
};

constexpr int kKeyframeCount = int(sizeof kKeyframeProperties / sizeof kKeyframeProperties[0]);

// Runs the class set-up and gives the face its own class name back.
void Setup(ZVObjectBase* face, ZVObjectBase** prototype, const char* className, const char* prototypeName,
           const SharedPrototypeProperty* properties, int count) {
    if (!face) return;
    // The shared constructor is given the script class name, so the face's own name is saved
    // before the call and put back after it. A face without a name keeps what the constructor
    // leaves.
    const char* own = face->m_className;
    JS_SharedPrototypeObjectConstructor(face, prototype, className, prototypeName, properties, count);
    if (own) face->m_className = own;
}

}  // namespace

void SequenceKeyframe_Setup(ZVObjectBase* face) {
    Setup(face, &g_pSequenceKeyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties,
          kKeyframeCount);
}

const SharedPrototypeProperty* SequenceKeyframe_Properties(int* count) {
    if (count) *count = kKeyframeCount;
    return kKeyframeProperties;
}

// Drops the pointer without freeing anything, so the next set-up starts from null.
void SequenceKeyframe_ForgetPrototypes() { g_pSequenceKeyframePrototype = nullptr; }
