// The properties of keyframe data, one list per kind of key.
#include "runtime/sequences/script/SequenceKeyDataProperties.h"
#include "runtime/core/objects/PropertyIndex.h"

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/script/SequenceFaceClass.h"

namespace {

// Lets scripts read and write the data held by a keyframe's key. Setup looks up the class for a
// key's type number and gives the face that class's shared prototype, built from a table of
// property names with their getters and setters. An accessor receives the face as self, turns it
// into the concrete key class, and leaves result as it came when that fails. Getters look for an
// array index in args[0]; setters take the value from args[0] and the index from args[1]. The
// prototype pointers outlive single calls, so they must be forgotten before a new runtime makes
// its first face.
constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);
constexpr const char* kInvalidSequenceError = "Invalid sequence passed to sequence property of keyframe channel";
constexpr const char* kColourReadIndexError = "trying to access index %d from an array with 4 elements";
constexpr const char* kEventReadIndexError = "Trying to access entry %d in an array with %d elements";

// The key of the face, when it is of the class K (null otherwise).
template <typename K>
K* KeyOf(CInstance* self) {
    // The kind tag has to be tested before the static_cast, since self may be an object of another
    // sort. The dynamic_cast then rejects a key of another class, and a face whose m_pKey is null
    // gives null as well. Asking for the base class CTrackKey accepts a key of whatever kind,
    // which is how "channel" works for them all.
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_TRACKKEY) return nullptr;
    return dynamic_cast<K*>(static_cast<CTrackKeyObject*>(obj)->m_pKey);
}

// The key of a scalar property's accessor, after the index test: an index
// raises and gives null.
template <typename K>
K* Scalar(CInstance* self, ZVRValue** args, int indexAt) {
    // The index test runs before the face is looked at, so an indexed access raises even when self
    // holds no key of class K. indexAt is 0 for getters and 1 for setters, where the value comes
    // first.
    return PropertyIndexedScalar(args, indexAt) ? nullptr : KeyOf<K>(self);
}

// The key and the value a scalar setter stores, or null for either missing.
template <typename K>
K* Assigned(CInstance* self, ZVRValue** args) {
    // Setters built on this may read args[0] without a test of their own once the key is not null.
    K* key = Scalar<K>(self, args, 1);
    return key && args && args[0] ? key : nullptr;
}

using resultset::SetNumber;
using resultset::SetText;

using resultset::SetInt32;

// The old content of result is released before the fields are overwritten; the other way round it
// would be lost. obj must not be null: both callers test it and give -1 instead.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    result.flags = 0;
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

// ---- every key ------------------------------------------------------------------

// Only the number changes: a keyframe holding the key keeps it under the
// channel it was put in with.
ZVRValue& GetChannel(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CTrackKey* key = Scalar<CTrackKey>(self, args, 0)) SetNumber(result, key->m_channel);
    return result;
}

ZVRValue& SetChannel(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CTrackKey* key = Assigned<CTrackKey>(self, args)) key->m_channel = INT32_RValue(args[0]);
    return result;
}

// ---- whole numbers and flags ----------------------------------------------------

template <typename K, int32_t K::*Field>
ZVRValue& GetInt(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The field is a template argument, so each field gets a plain function with the accessor
    // signature that the property tables can hold.
    if (const K* key = Scalar<K>(self, args, 0)) SetNumber(result, key->*Field);
    return result;
}

// The stamp follows the store, and it is made even when the new number equals the old one.
// Whatever int32 the conversion yields is kept; no range is tested here.
template <typename K, int32_t K::*Field>
ZVRValue& SetInt(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (K* key = Assigned<K>(self, args)) {
        key->*Field = INT32_RValue(args[0]);
        key->SignalChange();
    }
    return result;
}

// A flag reads as the number 1 or 0.
template <typename K, bool K::*Field>
ZVRValue& GetFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const K* key = Scalar<K>(self, args, 0)) SetNumber(result, key->*Field ? 1 : 0);
    return result;
}

// The flag counterpart of SetInt: the value goes through the runtime's truth conversion, so a
// script may assign a number as well as a boolean.
template <typename K, bool K::*Field>
ZVRValue& SetFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (K* key = Assigned<K>(self, args)) {
        key->*Field = BOOL_RValue(args[0]);
        key->SignalChange();
    }
    return result;
}

// ---- text keys ------------------------------------------------------------------

ZVRValue& GetText(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CTextTrackKey>(self, args, 0)) SetText(result, key->m_pText);
    return result;
}

// Not named SetText because the using declaration above already brings in a function of that name,
// the one that fills results. The key's own SetText replaces the text; m_pText is not written from
// here.
ZVRValue& SetTextValue(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CTextTrackKey>(self, args)) {
        key->SetText(ZVGetString(args[0], 0));
        key->SignalChange();
    }
    return result;
}

// Reads through the key's method, while the "wrapMode" setter in kTextList writes m_wrapMode
// directly. Hence the number read may differ from the one last stored.
ZVRValue& GetWrapMode(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CTextTrackKey>(self, args, 0)) SetNumber(result, key->WrapModeRead());
    return result;
}

// Both alignments go through methods of the key in either direction, and they read as an int32
// rather than through SetNumber as the other whole numbers do.
ZVRValue& GetAlignmentH(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CTextTrackKey>(self, args, 0)) SetInt32(result, key->AlignmentH());
    return result;
}

ZVRValue& SetAlignmentH(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CTextTrackKey>(self, args)) key->SetAlignmentH(INT32_RValue(args[0]));
    return result;
}

ZVRValue& GetAlignmentV(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CTextTrackKey>(self, args, 0)) SetInt32(result, key->AlignmentV());
    return result;
}

ZVRValue& SetAlignmentV(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CTextTrackKey>(self, args)) key->SetAlignmentV(INT32_RValue(args[0]));
    return result;
}

// ---- string keys ----------------------------------------------------------------

ZVRValue& GetString(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CStringTrackKey>(self, args, 0)) SetText(result, key->m_value.c_str());
    return result;
}

ZVRValue& SetString(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CStringTrackKey>(self, args)) {
        key->m_value = ZVGetString(args[0], 0);
        key->SignalChange();
    }
    return result;
}

// ---- sequence keys --------------------------------------------------------------

ZVRValue& GetSequence(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const auto* key = Scalar<CSequenceTrackKey>(self, args, 0);
    if (!key) return result;
    // The key holds an id, not a pointer, so the sequence is looked up at each read. An id the
    // manager has no object for reads as -1.
    if (CSequenceObject* face = g_SequenceManager.GetSequenceObject(key->m_sequenceID))
        SetStruct(result, face);
    else
        SetNumber(result, -1);
    return result;
}

// A sequence struct, or a number naming a sequence of the table.
ZVRValue& SetSequence(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    auto* key = Assigned<CSequenceTrackKey>(self, args);
    if (!key) return result;
    const RValue* value = args[0];
    // Stays -1 for a struct that is not a sequence and for kinds not listed below. A string, for
    // example, is not converted but reaches the table test as -1, whereas the number 3 reaches it
    // as 3.
    int32_t id = -1;
    if (KIND_OF(value) == KIND_STRUCT) {
        // pObj can be null in a struct value, and its kind must be known before the cast to
        // CSequenceObject.
        if (value->pObj && value->pObj->m_kind == OBJECT_KIND_SEQUENCE)
            id = static_cast<const CSequenceObject*>(value->pObj)->m_sequenceID;
    } else if (KIND_OF(value) == KIND_NUMBER || KIND_OF(value) == KIND_INT32 || KIND_OF(value) == KIND_INT64 ||
               KIND_OF(value) == KIND_BOOL || KIND_OF(value) == KIND_REF) {
        id = INT32_RValue(value);
    }
    // Tested before the store, so a refused assignment leaves the key's sequence and its change
    // stamp as they were.
    if (!g_SequenceManager.GetSequenceFromID(id)) {
        ZVErrorC(kInvalidSequenceError);
        return result;
    }
    key->m_sequenceID = id;
    key->SignalChange();
    return result;
}

// ---- value and curve keys -------------------------------------------------------

ZVRValue& GetReal(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const auto* key = Scalar<CRealTrackKey>(self, args, 0)) SetNumber(result, key->m_value);
    return result;
}

// The value is handed over unconverted; how it is converted and stored is the key's business.
ZVRValue& SetReal(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CRealTrackKey>(self, args)) key->SetValue(args[0]);
    return result;
}

// Shared by the colour and real lists, whose keys are reached here as CCurveReferenceKey. A key
// without a curve reads as -1, as a missing sequence does.
ZVRValue& GetCurve(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const auto* key = Scalar<CCurveReferenceKey>(self, args, 0);
    if (!key) return result;
    if (CAnimCurve* curve = key->Curve())
        SetStruct(result, curve);
    else
        SetNumber(result, -1);
    return result;
}

ZVRValue& SetCurve(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (auto* key = Assigned<CCurveReferenceKey>(self, args)) key->SetCurve(args[0]);
    return result;
}

// Whole: [alpha, red, green, blue] in 0..1; by index one element.
ZVRValue& GetColour(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // KeyOf is used instead of Scalar because an index is allowed on this property.
    const auto* key = KeyOf<CColorTrackKey>(self);
    if (!key) return result;
    const int64_t index = PropertyIndexArg(args, 0);
    if (index != kNoIndex) {
        // The test for "no index" must come first, or a read of the whole colour could be taken
        // for a bad index. Index 2 gives green; index 4 or -1 raises and leaves result unchanged.
        if (index < 0 || index >= CColorTrackKey::kElements) {
            ZVError(kColourReadIndexError, int(index));
            return result;
        }
        SetNumber(result, key->Element(int32_t(index)));
        return result;
    }
    resultset::SetNewArray(result, 0);
    // Storing element 3 first brings the array to its full length of four at once, so the later
    // stores do not grow it.
    for (int32_t i = CColorTrackKey::kElements - 1; i >= 0; --i) {
        RValue v{};
        v.val = key->Element(i);
        v.kind = KIND_NUMBER;
        SET_RValue(&result, &v, nullptr, i);
    }
    return result;
}

// Without an index the whole colour is replaced from the value; with one, a single element is.
ZVRValue& SetColour(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    auto* key = KeyOf<CColorTrackKey>(self);
    if (!key || !args || !args[0]) return result;
    // An index that does not fit an int32 is passed on as -1, which names no element. A plain cast
    // would wrap it: 4294967296 would become 0 and overwrite alpha.
    const int64_t index = PropertyIndexArg(args, 1);
    if (index == kNoIndex)
        key->SetColour(args[0]);
    else
        key->SetElement(index < INT32_MIN || index > INT32_MAX ? -1 : int32_t(index), args[0]);
    return result;
}

// ---- message-event keys ---------------------------------------------------------

ZVRValue& GetEvents(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const auto* key = KeyOf<CMessageEventKey>(self);
    if (!key) return result;
    const int64_t index = PropertyIndexArg(args, 0);
    if (index != kNoIndex) {
        // With no events the count is 0, so any index raises. The cast to size_t below relies on
        // this test having removed negative indexes.
        if (index < 0 || index >= key->EventCount()) {
            ZVError(kEventReadIndexError, int(index), key->EventCount());
            return result;
        }
        SetText(result, key->m_events[size_t(index)].c_str());
        return result;
    }
    resultset::SetNewArray(result, 0);
    // Filled from the last entry down, as in GetColour. Here v holds a string made for this pass,
    // so it is freed after the array has been given it; the numbers of a colour need no such step.
    for (int32_t i = key->EventCount() - 1; i >= 0; --i) {
        RValue v{};
        ZVCreateString(&v, key->m_events[size_t(i)].c_str());
        SET_RValue(&result, &v, nullptr, i);
        FREE_RValue(&v);
    }
    return result;
}

// Takes the whole list or one entry, with the same treatment of an index beyond int32 as in
// SetColour.
ZVRValue& SetEvents(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    auto* key = KeyOf<CMessageEventKey>(self);
    if (!key || !args || !args[0]) return result;
    const int64_t index = PropertyIndexArg(args, 1);
    if (index == kNoIndex)
        key->SetEvents(args[0]);
    else
        key->SetEvent(index < INT32_MIN || index > INT32_MAX ? -1 : int32_t(index), args[0]);
    return result;
}

// ---- the lists ------------------------------------------------------------------

template <typename Fn>
void* Routine(Fn fn) {
    // Erases the function type so that one table can hold all accessors. The compiler no longer
    // checks the signature after this, so a new accessor must match the others exactly.
    return reinterpret_cast<void*>(fn);
}

// Stands first in each list below, which keeps "channel" at the front as the header promises.
#define KEY_CHANNEL \
    { "channel", Routine(&GetChannel), Routine(&SetChannel) }
// Takes getter and setter from one field name, so a property cannot read one field and write
// another.
#define KEY_INT(K, field, name) \
    { name, Routine(&GetInt<K, &K::field>), Routine(&SetInt<K, &K::field>) }

const SharedPrototypeProperty kBaseList[] = {KEY_CHANNEL};
const SharedPrototypeProperty kGraphicList[] = {KEY_CHANNEL, KEY_INT(CGraphicTrackKey, m_spriteIndex, "spriteIndex")};
const SharedPrototypeProperty kInstanceList[] = {KEY_CHANNEL, KEY_INT(CInstanceTrackKey, m_objectIndex, "objectIndex")};
const SharedPrototypeProperty kParticleList[] = {KEY_CHANNEL,
                                                 KEY_INT(CParticleTrackKey, m_systemIndex, "particleSystemIndex")};
const SharedPrototypeProperty kSequenceList[] = {KEY_CHANNEL,
                                                 {"sequence", Routine(&GetSequence), Routine(&SetSequence)}};
// The order of entries is the order SequenceKeyData_Properties reports. Adding an entry needs no
// count to be changed, as the class rows work it out from the array.
const SharedPrototypeProperty kAudioList[] = {
    KEY_CHANNEL,
    KEY_INT(CAudioTrackKey, m_soundIndex, "soundIndex"),
    KEY_INT(CAudioTrackKey, m_emitterIndex, "emitterIndex"),
    KEY_INT(CAudioTrackKey, m_playbackMode, "playbackMode"),
};
// "wrap" and "wrapMode" are separate fields: a flag and a whole number, and setting one here does
// not touch the other.
const SharedPrototypeProperty kTextList[] = {
    KEY_CHANNEL,
    {"text", Routine(&GetText), Routine(&SetTextValue)},
    {"wrap", Routine(&GetFlag<CTextTrackKey, &CTextTrackKey::m_wrap>),
     Routine(&SetFlag<CTextTrackKey, &CTextTrackKey::m_wrap>)},
    {"wrapMode", Routine(&GetWrapMode), Routine(&SetInt<CTextTrackKey, &CTextTrackKey::m_wrapMode>)},
    {"alignmentV", Routine(&GetAlignmentV), Routine(&SetAlignmentV)},
    {"alignmentH", Routine(&GetAlignmentH), Routine(&SetAlignmentH)},
    KEY_INT(CTextTrackKey, m_origin, "origin"),
    KEY_INT(CTextTrackKey, m_fontIndex, "fontIndex"),
};
const SharedPrototypeProperty kSpriteFramesList[] = {KEY_CHANNEL,
                                                     KEY_INT(CSpriteFramesTrackKey, m_imageIndex, "imageIndex")};
const SharedPrototypeProperty kBoolList[] = {KEY_CHANNEL,
                                             {"value", Routine(&GetFlag<CBoolTrackKey, &CBoolTrackKey::m_value>),
                                              Routine(&SetFlag<CBoolTrackKey, &CBoolTrackKey::m_value>)}};
const SharedPrototypeProperty kStringList[] = {KEY_CHANNEL, {"value", Routine(&GetString), Routine(&SetString)}};
// Both spellings use the same accessors, so a colour written under one name is read back under the
// other.
const SharedPrototypeProperty kColourList[] = {
    KEY_CHANNEL,
    {"color", Routine(&GetColour), Routine(&SetColour)},
    {"colour", Routine(&GetColour), Routine(&SetColour)},
    {"curve", Routine(&GetCurve), Routine(&SetCurve)},
};
// Serves real and audio-effect keys alike. "value" works on a key as long as its class is, or
// derives from, CRealTrackKey.
const SharedPrototypeProperty kRealList[] = {
    KEY_CHANNEL,
    {"value", Routine(&GetReal), Routine(&SetReal)},
    {"curve", Routine(&GetCurve), Routine(&SetCurve)},
};
const SharedPrototypeProperty kMessageEventList[] = {KEY_CHANNEL, {"events", Routine(&GetEvents), Routine(&SetEvents)}};

#undef KEY_INT
#undef KEY_CHANNEL

// A keyframe kind's class.
struct KeyClass {
    // The track type or event-key number that ClassOf compares with.
    int32_t type;
    // Names, property list and the prototype pointer, which is null until a face of this kind is
    // set up.
    SequenceFaceClass face;
};

// Adjacent literals are joined, so "SequenceRealKeyframeData" also yields
// "SequenceRealKeyframeDataPrototype". The name must therefore be a literal, and list the array
// itself, since its length is counted.
#define KEY_CLASS(type, name, list)                                                      \
    {                                                                                    \
        type, { name, name "Prototype", list, SequenceFacePropertyCount(list), nullptr } \
    }
// Not const, because the prototype pointers change. Rows sharing a list, as real and audio-effect
// do, still have separate prototypes.
KeyClass g_keyClasses[] = {
    KEY_CLASS(SEQ_TRACK_GRAPHIC, "SequenceGraphicKeyframeData", kGraphicList),
    KEY_CLASS(SEQ_TRACK_INSTANCE, "SequenceInstanceKeyframeData", kInstanceList),
    KEY_CLASS(SEQ_TRACK_PARTICLE, "SequenceParticleKeyframeData", kParticleList),
    KEY_CLASS(SEQ_TRACK_SEQUENCE, "SequenceSequenceKeyframeData", kSequenceList),
    KEY_CLASS(SEQ_TRACK_AUDIO, "SequenceAudioKeyframeData", kAudioList),
    KEY_CLASS(SEQ_TRACK_TEXT, "SequenceTextKeyframeData", kTextList),
    KEY_CLASS(SEQ_TRACK_SPRITEFRAMES, "SequenceSpriteFramesKeyframeData", kSpriteFramesList),
    KEY_CLASS(SEQ_TRACK_BOOL, "SequenceBoolKeyframeData", kBoolList),
    KEY_CLASS(SEQ_TRACK_STRING, "SequenceStringKeyframeData", kStringList),
    KEY_CLASS(SEQ_TRACK_COLOUR, "SequenceColourKeyframeData", kColourList),
    KEY_CLASS(SEQ_TRACK_REAL, "SequenceRealKeyframeData", kRealList),
    KEY_CLASS(SEQ_TRACK_AUDIOEFFECT, "SequenceAudioEffectKeyframeData", kRealList),
    KEY_CLASS(SEQ_KEYS_MESSAGE_EVENT, "SequenceMessageEventKeyframeData", kMessageEventList),
};
#undef KEY_CLASS
// Moment events and any other kind: the base list.
SequenceFaceClass g_baseClass{"SequenceKeyframeData", "SequenceKeyframeDataPrototype", kBaseList,
                              SequenceFacePropertyCount(kBaseList), nullptr};

// Returns a reference to the global entry, not a copy, so that a prototype made through it is
// found by the next face. A type without a row gets the base class, so the lookup cannot fail.
SequenceFaceClass& ClassOf(int32_t type) {
    for (KeyClass& c : g_keyClasses)
        if (c.type == type) return c.face;
    return g_baseClass;
}

}  // namespace

// A null face is ignored.
void SequenceKeyData_Setup(ZVObjectBase* face, int32_t type) {
    if (!face) return;
    // The face keeps the class name its kind gives (the names the keyframe
    // built-ins report); its prototype is that of its class.
    ClassOf(type).Setup(face);
}

const SharedPrototypeProperty* SequenceKeyData_Properties(int32_t type, int32_t* count) {
    return ClassOf(type).Properties(count);
}

// Drops the pointers without deleting the objects. The base class is outside the table and needs
// its own line; a pointer left behind would tie new faces to a prototype of the old runtime.
void SequenceKeyData_ForgetPrototypes() {
    for (KeyClass& c : g_keyClasses) c.face.prototype = nullptr;
    g_baseClass.prototype = nullptr;
}
