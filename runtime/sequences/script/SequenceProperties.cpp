// The scalar properties of the script face of a sequence: its name, playback
// settings, length, origin and volume, read and written on the sequence the
// face names, its top-level tracks and the methods it runs for its events. Refused settings print on the debug
// console and change nothing.
#include <cmath>

#include "runtime/core/objects/PropertyIndex.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/script/SequenceKeyframeList.h"
#include "runtime/sequences/script/SequenceTrackList.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Connects the script face of a sequence to the CSequence it names and exposes settings, keyframe
// lists, tracks and event methods through one property table. The face holds an ID that is looked
// up in the manager at each access, so when the ID finds nothing a read leaves `result` alone and
// a write does nothing. Scalar and event routines refuse an index first, while the tracks routines
// pass it on to the track list code. Event methods are kept in the manager under the sequence's ID
// and event number, not in the sequence.
ZVObjectBase* g_pSequencePrototype = nullptr;

// Table entries are untyped, so a routine with the wrong parameters would still compile here and
// go wrong only when called.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

CSequence* SequenceOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    // The kind is tested before the downcast because m_sequenceID exists only in a
    // CSequenceObject.
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCE) return nullptr;
    return g_SequenceManager.GetSequenceFromID(static_cast<CSequenceObject*>(obj)->m_sequenceID);
}

// A getter's or setter's sequence, after the index test every scalar makes.
CSequence* Scalar(CInstance* self, ZVRValue** args, int indexAt) {
    // The index test runs first, so an indexed access is turned away even when the face no longer
    // finds a sequence.
    return PropertyIndexedScalar(args, indexAt) ? nullptr : SequenceOf(self);
}

using resultset::SetNumber;

// Widening a float to double is exact, so a script reads precisely the stored value.
ZVRValue& GetFloat(CInstance* self, ZVRValue& result, ZVRValue** args, float CSequence::*field) {
    if (const CSequence* s = Scalar(self, args, 0)) SetNumber(result, double(s->*field));
    return result;
}

// Stores the value as a float through `limit`.
template <typename Limit>
ZVRValue& SetFloat(CInstance* self, ZVRValue& result, ZVRValue** args, float CSequence::*field, Limit limit) {
    CSequence* s = Scalar(self, args, 1);
    // `limit` sees the value after it is narrowed to float, so what is checked is exactly what is
    // stored.
    if (s && args && args[0]) s->*field = limit(float(REAL_RValue(args[0])));
    return result;
}

// Lets negative values through, for settings where they are accepted.
float Unchecked(float v) { return v; }
// -3 gives 0 and 2.5 stays 2.5. NaN fails the comparison and so also becomes 0.
float NotBelowZero(float v) { return v > 0 ? v : 0; }

// An integer setting from 0 to `highest`; anything else (negative values too) is refused.
ZVRValue& SetChoice(CInstance* self, ZVRValue& result, ZVRValue** args, int32_t CSequence::*field, uint32_t highest,
                    const char* property) {
    CSequence* s = Scalar(self, args, 1);
    if (!s || !args || !args[0]) return result;
    const int32_t v = INT32_RValue(args[0]);
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and is above
    // any small `highest`. With a highest of 2, the values 0, 1 and 2 pass, while 3 and -1 are
    // refused.
    if (uint32_t(v) > highest) {
        // The value is printed after its conversion to an integer, and as a double because the
        // format is %f.
        dbg_csol.Output("Trying to set %s property of sequence to out-of-bounds value %f\n", property, double(v));
        return result;
    }
    s->*field = v;
    return result;
}

// The event members: the method the sequence runs for the event (kept by
// the manager, which calls it), or -1 when it has none.
template <int32_t Event>
ZVRValue& GetEvent(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The event number is a template argument, so this one body serves all eight event members in
    // the table.
    const CSequence* s = Scalar(self, args, 0);
    if (!s) return result;
    // The stored method stays with the manager. The script gets a copy, made after the old content
    // of `result` is released.
    if (const RValue* method = g_SequenceManager.GetEventMethod(s->m_id, Event)) {
        FREE_RValue(&result);
        COPY_RValue(&result, method);
    } else {
        SetNumber(result, -1);
    }
    return result;
}

// Stores any value (undefined removes it); only a method is ever called.
template <int32_t Event>
ZVRValue& SetEvent(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequence* s = Scalar(self, args, 1);
    // The sequence is used only for its ID, which is why a const pointer is enough for a setter.
    if (s && args && args[0]) g_SequenceManager.SetEventMethod(s->m_id, Event, args[0]);
    return result;
}

// Sequence_Properties reports the rows in this order. Both users take the count from sizeof, so a
// new row needs no other change.
const SharedPrototypeProperty kSequenceProperties[] = {
    {"name", Routine(&Sequence_prop_GetName), Routine(&Sequence_prop_SetName)},
    {"loopmode", Routine(&Sequence_prop_GetLoopmode), Routine(&Sequence_prop_SetLoopmode)},
    {"playbackSpeed", Routine(&Sequence_prop_GetPlaybackSpeed), Routine(&Sequence_prop_SetPlaybackSpeed)},
    {"playbackSpeedType", Routine(&Sequence_prop_GetPlaybackSpeedType), Routine(&Sequence_prop_SetPlaybackSpeedType)},
    {"length", Routine(&Sequence_prop_GetLength), Routine(&Sequence_prop_SetLength)},
    {"xorigin", Routine(&Sequence_prop_GetXOrigin), Routine(&Sequence_prop_SetXOrigin)},
    {"yorigin", Routine(&Sequence_prop_GetYOrigin), Routine(&Sequence_prop_SetYOrigin)},
    {"volume", Routine(&Sequence_prop_GetVolume), Routine(&Sequence_prop_SetVolume)},
    {"messageEventKeyframes", Routine(&Sequence_prop_GetMessageEventKeyframes),
     Routine(&Sequence_prop_SetMessageEventKeyframes)},
    {"momentKeyframes", Routine(&Sequence_prop_GetMomentKeyframes), Routine(&Sequence_prop_SetMomentKeyframes)},
    {"tracks", Routine(&Sequence_prop_GetTracks), Routine(&Sequence_prop_SetTracks)},
    {"event_create", Routine(&GetEvent<SEQ_EVENT_CREATE>), Routine(&SetEvent<SEQ_EVENT_CREATE>)},
    {"event_destroy", Routine(&GetEvent<SEQ_EVENT_DESTROY>), Routine(&SetEvent<SEQ_EVENT_DESTROY>)},
    {"event_clean_up", Routine(&GetEvent<SEQ_EVENT_CLEANUP>), Routine(&SetEvent<SEQ_EVENT_CLEANUP>)},
    {"event_step", Routine(&GetEvent<SEQ_EVENT_STEP>), Routine(&SetEvent<SEQ_EVENT_STEP>)},
    {"event_step_begin", Routine(&GetEvent<SEQ_EVENT_STEP_BEGIN>), Routine(&SetEvent<SEQ_EVENT_STEP_BEGIN>)},
    {"event_step_end", Routine(&GetEvent<SEQ_EVENT_STEP_END>), Routine(&SetEvent<SEQ_EVENT_STEP_END>)},
    {"event_async_system", Routine(&GetEvent<SEQ_EVENT_ASYNC_SYSTEM>), Routine(&SetEvent<SEQ_EVENT_ASYNC_SYSTEM>)},
    {"event_broadcast_message", Routine(&GetEvent<SEQ_EVENT_BROADCAST_MESSAGE>),
     Routine(&SetEvent<SEQ_EVENT_BROADCAST_MESSAGE>)},
};

}  // namespace

// Only the pointer is cleared. Without this, faces of a new runtime would be set up with the old
// runtime's prototype.
void Sequence_ForgetPrototype() { g_pSequencePrototype = nullptr; }

// `count` must not be null, as it is written without a test.
const SharedPrototypeProperty* Sequence_Properties(int32_t* count) {
    *count = int32_t(sizeof kSequenceProperties / sizeof kSequenceProperties[0]);
    return kSequenceProperties;
}

void SequenceObject_Setup(ZVObjectBase* obj) {
    // The address of the pointer is passed, so the prototype made for the first face is found
    // again by later ones.
    JS_SharedPrototypeObjectConstructor(obj, &g_pSequencePrototype, "Sequence", "SequencePrototype",
                                        kSequenceProperties,
                                        int32_t(sizeof kSequenceProperties / sizeof kSequenceProperties[0]));
}

ZVRValue& Sequence_prop_GetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequence* s = Scalar(self, args, 0);
    if (!s) return result;
    FREE_RValue(&result);
    // A sequence without a name reads as an empty string, not as undefined.
    ZVCreateString(&result, s->m_pName ? s->m_pName : "");
    return result;
}

ZVRValue& Sequence_prop_SetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequence* s = Scalar(self, args, 1);
    if (!s || !args || !args[0]) return result;
    // Any value is taken as its text, as string() gives it.
    const char* text = ZVGetString(args[0], 0);
    // The copy is made before the old name is freed, so the order holds even if `text` points into
    // the old name. The sequence owns the copy and frees it at the next rename.
    char* copy = ZVStrDup(text ? text : "");
    ZVStrFree(s->m_pName);
    s->m_pName = copy;
    return result;
}

ZVRValue& Sequence_prop_GetLoopmode(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CSequence* s = Scalar(self, args, 0)) SetNumber(result, s->m_loopmode);
    return result;
}

ZVRValue& Sequence_prop_SetLoopmode(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Accepts 0, 1 and 2. Anything else is reported on the console and the old mode stays.
    return SetChoice(self, result, args, &CSequence::m_loopmode, 2, "loopmode");
}

ZVRValue& Sequence_prop_GetPlaybackSpeed(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetFloat(self, result, args, &CSequence::m_playbackSpeed);
}

ZVRValue& Sequence_prop_SetPlaybackSpeed(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Zero and negative speeds are stored as given.
    return SetFloat(self, result, args, &CSequence::m_playbackSpeed, Unchecked);
}

ZVRValue& Sequence_prop_GetPlaybackSpeedType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CSequence* s = Scalar(self, args, 0)) SetNumber(result, s->m_playbackSpeedType);
    return result;
}

ZVRValue& Sequence_prop_SetPlaybackSpeedType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Only 0 and 1 are accepted.
    return SetChoice(self, result, args, &CSequence::m_playbackSpeedType, 1, "playbackSpeedType");
}

ZVRValue& Sequence_prop_GetLength(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetFloat(self, result, args, &CSequence::m_length);
}

ZVRValue& Sequence_prop_SetLength(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // A negative length is stored as 0 without a message, unlike the choice settings, which refuse
    // a bad value and keep the old one.
    return SetFloat(self, result, args, &CSequence::m_length, NotBelowZero);
}

ZVRValue& Sequence_prop_GetXOrigin(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetFloat(self, result, args, &CSequence::m_xorigin);
}

ZVRValue& Sequence_prop_SetXOrigin(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Origins may be negative, so no limit applies.
    return SetFloat(self, result, args, &CSequence::m_xorigin, Unchecked);
}

ZVRValue& Sequence_prop_GetYOrigin(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetFloat(self, result, args, &CSequence::m_yorigin);
}

ZVRValue& Sequence_prop_SetYOrigin(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return SetFloat(self, result, args, &CSequence::m_yorigin, Unchecked);
}

ZVRValue& Sequence_prop_GetVolume(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetFloat(self, result, args, &CSequence::m_volume);
}

ZVRValue& Sequence_prop_SetVolume(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // There is a lower limit only: -0.5 becomes 0, while 1.5 is kept.
    return SetFloat(self, result, args, &CSequence::m_volume, NotBelowZero);
}

ZVRValue& Sequence_prop_GetTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Uses SequenceOf and not Scalar, because an index is valid here and picks one track.
    if (CSequence* s = SequenceOf(self)) TrackList_Get({s, nullptr}, result, args);
    return result;
}

ZVRValue& Sequence_prop_SetTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // `args` is passed on unchecked, since TrackList_Set tests the array and its first entry
    // itself.
    if (CSequence* s = SequenceOf(self)) TrackList_Set({s, nullptr}, args);
    return result;
}
