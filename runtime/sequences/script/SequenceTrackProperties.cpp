// The properties of the track classes.
#include "runtime/sequences/script/SequenceTrackProperties.h"
#include "runtime/core/objects/PropertyIndex.h"

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceFaceClass.h"
#include "runtime/sequences/script/SequenceKeyframeList.h"
#include "runtime/sequences/script/SequenceTrackList.h"

namespace {

// Serves the script properties of track faces from three tables: plain tracks, clip masks and
// parameter tracks. ClassOf maps a track type to one of five class objects, each pairing a table
// with its class and prototype names, and both set-up and the property list go through it.
// Accessors turn `self` into a live track first, and the scalar ones refuse an index before that.
// A clip mask's mask and subject are ordinary children found by their type, so writing them edits
// the same child list that "tracks" shows.
CSequenceBaseTrack* TrackOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCETRACK) return nullptr;
    return static_cast<CSequenceTrackObject*>(obj)->m_pTrack;
}

// The track of a scalar property's accessor, after the index test: an index
// raises and gives null.
CSequenceBaseTrack* Scalar(CInstance* self, ZVRValue** args, int indexAt) {
    return PropertyIndexedScalar(args, indexAt) ? nullptr : TrackOf(self);
}

// The value a setter assigns, or null when the track or the value is missing.
ZVRValue* Assigned(CSequenceBaseTrack*& track, CInstance* self, ZVRValue** args) {
    // `track` is set even when the value turns out to be missing, so callers must test the
    // returned value and not the track alone.
    track = Scalar(self, args, 1);
    return track && args ? args[0] : nullptr;
}

using resultset::SetNumber;

// The track's face as a struct, or the number -1 without a track.
void SetTrack(RValue& result, CSequenceBaseTrack* track) {
    FREE_RValue(&result);
    result.flags = 0;
    // The argument may be null, as when a clip mask has no mask or a track no link. A null face
    // then leads to the -1 below.
    if (CSequenceTrackObject* face = Sequence_TrackFace(track)) {
        result.pObj = face;
        result.kind = KIND_STRUCT;
        return;
    }
    result.val = -1;
    result.kind = KIND_NUMBER;
}

ZVRValue& GetType(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0)) SetNumber(result, t->m_type);
    return result;
}

ZVRValue& GetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequenceBaseTrack* t = Scalar(self, args, 0);
    if (!t) return result;
    FREE_RValue(&result);
    // A track without a name reads as an empty string.
    ZVCreateString(&result, t->m_pName ? t->m_pName : "");
    return result;
}

// A new name also says what the track drives ("position" and kin).
ZVRValue& SetName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* t = nullptr;
    ZVRValue* value = Assigned(t, self, args);
    if (!value) return result;
    // Any value is taken as its text, as string() gives it.
    const char* text = ZVGetString(value, 0);
    // The name is stored first: AssignBuiltinTrackName takes no argument, so it can only work from
    // what the track already holds.
    t->SetName(text ? text : "");
    t->AssignBuiltinTrackName();
    return result;
}

ZVRValue& GetBuiltInName(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Scripts see this as "subType". It has no setter of its own and follows from the name.
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0)) SetNumber(result, t->m_builtinName);
    return result;
}

// Traits read back as a 32-bit integer, not a number.
ZVRValue& GetTraits(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequenceBaseTrack* t = Scalar(self, args, 0);
    if (!t) return result;
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_INT32;
    // All 64 bits are cleared first, since the next line writes only 32 and would otherwise leave
    // part of an old payload behind.
    result.v64 = 0;
    result.v32 = t->m_traits;
    return result;
}

ZVRValue& SetTraits(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* t = nullptr;
    // The integer replaces all the traits at once, so a script that wants to change one bit must
    // read and combine them first.
    if (ZVRValue* value = Assigned(t, self, args)) t->m_traits = INT32_RValue(value);
    return result;
}

ZVRValue& GetVisible(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Both the track's own switch and the invisible tag count: a tagged track reads 0 even while
    // visible() is true.
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0))
        SetNumber(result, t->visible() && !t->GetTag(SEQ_TAG_INVISIBLE) ? 1 : 0);
    return result;
}

ZVRValue& SetVisible(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* t = nullptr;
    if (ZVRValue* value = Assigned(t, self, args)) t->setVisible(BOOL_RValue(value));
    return result;
}

ZVRValue& GetEnabled(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // As with visible, the disable tag overrides the track's own switch in what scripts read.
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0))
        SetNumber(result, t->enabled() && !t->GetTag(SEQ_TAG_DISABLE) ? 1 : 0);
    return result;
}

ZVRValue& SetEnabled(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* t = nullptr;
    if (ZVRValue* value = Assigned(t, self, args)) t->setEnabled(BOOL_RValue(value));
    return result;
}

ZVRValue& IsLinked(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0)) SetNumber(result, t->getLinkedTrack() ? 1 : 0);
    return result;
}

ZVRValue& GetLinkedTrack(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // An unlinked track reads as -1, so a script can tell it from a struct without asking "linked"
    // first.
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0)) SetTrack(result, t->getLinkedTrack());
    return result;
}

// ---- clip masks -----------------------------------------------------------------

CSequenceBaseTrack* FirstOfType(const CSequenceBaseTrack* owner, int32_t type) {
    // Looks at direct children only and takes the first match in list order.
    for (CSequenceBaseTrack* t = owner->m_pChildren; t; t = t->m_pNext)
        if (t->m_type == type) return t;
    return nullptr;
}

// Counts every child, not just those of one type, because ReplaceTrack takes a position in the
// whole list. With a subject first and a mask second, the mask is at 1.
int32_t PositionOf(const CSequenceBaseTrack* owner, const CSequenceBaseTrack* track) {
    int32_t at = 0;
    for (const CSequenceBaseTrack* t = owner->m_pChildren; t; t = t->m_pNext, ++at)
        if (t == track) return at;
    return -1;
}

template <int32_t Type>
ZVRValue& GetPart(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The part is searched for at each read, so it follows changes made through "tracks".
    if (const CSequenceBaseTrack* t = Scalar(self, args, 0)) SetTrack(result, FirstOfType(t, Type));
    return result;
}

// The mask (subject) takes the place of the first sub-track of its type, or
// goes in at the front when there is none; the track it replaces leaves the
// list whole and lives on through its face.
template <int32_t Type>
ZVRValue& SetPart(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* clip = nullptr;
    ZVRValue* value = Assigned(clip, self, args);
    if (!value) return result;
    CSequenceBaseTrack* track = nullptr;
    if (KIND_OF(value) == KIND_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_SEQUENCETRACK)
        track = static_cast<CSequenceTrackObject*>(value->pObj)->m_pTrack;
    // A face whose track is gone fails here like a value that is no track, and so does a subject
    // track written to "mask".
    if (!track || track->m_type != Type) {
        ZVError(Type == SEQ_TRACK_CLIPMASK_MASK ? "Attempting to set mask track to an invalid value"
                                                : "Attempting to set subject track to an invalid value");
        return result;
    }
    // Refuses a track that contains this clip mask, as the parent links would then form a loop.
    if (clip->IsWithin(track)) {
        ZVError("Sequence track has invalid parent");
        return result;
    }
    CSequenceBaseTrack* old = FirstOfType(clip, Type);
    // Writing the current part back must stop here. Otherwise the detach below would take `old`
    // itself off the list, and PositionOf would return -1.
    if (old == track) return result;
    if (old) {
        // Take the new track off its old list first: it may sit before the old one.
        track->Detach();
        // The position is counted after the detach, so it fits the list as it now stands. The call
        // to Sequence_TrackFace gives the replaced track the face that keeps it.
        if (CSequenceBaseTrack* dropped = clip->ReplaceTrack(track, PositionOf(clip, old))) Sequence_TrackFace(dropped);
    } else {
        clip->AddTrack(track, false);
    }
    return result;
}

// ---- parameter tracks ---------------------------------------------------------

ZVRValue& GetInterpolation(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // dynamic_cast gives null both for a missing track and for one of another class, so `result`
    // is left alone in both cases.
    if (const auto* t = dynamic_cast<const CSequenceParameterTrack*>(Scalar(self, args, 0)))
        SetNumber(result, t->interpolation);
    return result;
}

ZVRValue& SetInterpolation(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceBaseTrack* t = nullptr;
    ZVRValue* value = Assigned(t, self, args);
    // `t` is still null when an index was refused, and casting null gives null, so the test below
    // covers that too.
    auto* p = dynamic_cast<CSequenceParameterTrack*>(t);
    if (!value || !p) return result;
    const int32_t v = INT32_RValue(value);
    // The unsigned cast turns -1 into 4294967295, so only 0 and 1 pass and a negative value is
    // refused with the large ones.
    if (uint32_t(v) > 1u) {
        dbg_csol.Output("Trying to set interpolation property of track to out-of-bounds value %f\n", double(v));
        return result;
    }
    p->interpolation = v;
    return result;
}

// The cast discards the routine's type, so a getter and a setter swapped in a row would still
// compile.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// The first ten entries are the same in every track list.
const SharedPrototypeProperty kTrackProperties[] = {
    {"type", Routine(&GetType), nullptr},
    {"name", Routine(&GetName), Routine(&SetName)},
    {"subType", Routine(&GetBuiltInName), nullptr},
    {"traits", Routine(&GetTraits), Routine(&SetTraits)},
    {"tracks", Routine(&SequenceTrack_prop_GetTracks), Routine(&SequenceTrack_prop_SetTracks)},
    {"visible", Routine(&GetVisible), Routine(&SetVisible)},
    {"enabled", Routine(&GetEnabled), Routine(&SetEnabled)},
    {"linked", Routine(&IsLinked), nullptr},
    {"linkedTrack", Routine(&GetLinkedTrack), nullptr},
    {"keyframes", Routine(&SequenceTrack_prop_GetKeyframes), Routine(&SequenceTrack_prop_SetKeyframes)},
};
// A class takes one flat table, so the ten shared rows are repeated here with "mask" and "subject"
// after them. A change to a shared row has to be made in all three tables.
const SharedPrototypeProperty kClipMaskProperties[] = {
    {"type", Routine(&GetType), nullptr},
    {"name", Routine(&GetName), Routine(&SetName)},
    {"subType", Routine(&GetBuiltInName), nullptr},
    {"traits", Routine(&GetTraits), Routine(&SetTraits)},
    {"tracks", Routine(&SequenceTrack_prop_GetTracks), Routine(&SequenceTrack_prop_SetTracks)},
    {"visible", Routine(&GetVisible), Routine(&SetVisible)},
    {"enabled", Routine(&GetEnabled), Routine(&SetEnabled)},
    {"linked", Routine(&IsLinked), nullptr},
    {"linkedTrack", Routine(&GetLinkedTrack), nullptr},
    {"keyframes", Routine(&SequenceTrack_prop_GetKeyframes), Routine(&SequenceTrack_prop_SetKeyframes)},
    {"mask", Routine(&GetPart<SEQ_TRACK_CLIPMASK_MASK>), Routine(&SetPart<SEQ_TRACK_CLIPMASK_MASK>)},
    {"subject", Routine(&GetPart<SEQ_TRACK_CLIPMASK_SUBJECT>), Routine(&SetPart<SEQ_TRACK_CLIPMASK_SUBJECT>)},
};
// Used by the real, audio effect and colour classes, with "interpolation" as the one row beyond
// the shared ten.
const SharedPrototypeProperty kParameterProperties[] = {
    {"type", Routine(&GetType), nullptr},
    {"name", Routine(&GetName), Routine(&SetName)},
    {"subType", Routine(&GetBuiltInName), nullptr},
    {"traits", Routine(&GetTraits), Routine(&SetTraits)},
    {"tracks", Routine(&SequenceTrack_prop_GetTracks), Routine(&SequenceTrack_prop_SetTracks)},
    {"visible", Routine(&GetVisible), Routine(&SetVisible)},
    {"enabled", Routine(&GetEnabled), Routine(&SetEnabled)},
    {"linked", Routine(&IsLinked), nullptr},
    {"linkedTrack", Routine(&GetLinkedTrack), nullptr},
    {"keyframes", Routine(&SequenceTrack_prop_GetKeyframes), Routine(&SequenceTrack_prop_SetKeyframes)},
    {"interpolation", Routine(&GetInterpolation), Routine(&SetInterpolation)},
};

// The class that ClassOf falls back on. The row count comes from the table itself, so it follows
// when rows are added.
SequenceFaceClass g_trackClass{"SequenceTrack", "SequenceTrackPrototype", kTrackProperties,
                               SequenceFacePropertyCount(kTrackProperties), nullptr};
SequenceFaceClass g_clipMaskClass{"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", kClipMaskProperties,
                                  SequenceFacePropertyCount(kClipMaskProperties), nullptr};
// The three parameter classes share a table but are separate objects, so each has its own name and
// its own prototype.
SequenceFaceClass g_realClass{"SequenceRealTrack", "SequenceRealTrackPrototype", kParameterProperties,
                              SequenceFacePropertyCount(kParameterProperties), nullptr};
SequenceFaceClass g_audioEffectClass{"SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype",
                                     kParameterProperties, SequenceFacePropertyCount(kParameterProperties), nullptr};
// The colour track's prototype is named without "Track".
SequenceFaceClass g_colourClass{"SequenceColourTrack", "SequenceColourPrototype", kParameterProperties,
                                SequenceFacePropertyCount(kParameterProperties), nullptr};

// Returns a reference, so a prototype stored during set-up stays in the global object. A track
// type without a case gets the plain track class and therefore only the ten shared properties.
SequenceFaceClass& ClassOf(int32_t type) {
    switch (type) {
        case SEQ_TRACK_CLIPMASK:
            return g_clipMaskClass;
        case SEQ_TRACK_REAL:
            return g_realClass;
        case SEQ_TRACK_AUDIOEFFECT:
            return g_audioEffectClass;
        case SEQ_TRACK_COLOUR:
            return g_colourClass;
        default:
            return g_trackClass;
    }
}

}  // namespace

// The type comes from the caller and is not read from the face, so it must be the type of the
// face's own track. Otherwise the face gets another class's properties.
void SequenceTrack_Setup(ZVObjectBase* face, int32_t type) {
    if (!face) return;
    ClassOf(type).Setup(face);
}

const SharedPrototypeProperty* SequenceTrack_Properties(int32_t type, int32_t* count) {
    return ClassOf(type).Properties(count);
}

void SequenceTrack_ForgetPrototypes() {
    // The list holds pointers, so the loop clears the globals and not copies. A new class object
    // must be added here as well as in ClassOf, or its prototype would outlive the runtime that
    // made it.
    for (SequenceFaceClass* c : {&g_trackClass, &g_clipMaskClass, &g_realClass, &g_audioEffectClass, &g_colourClass})
        c->prototype = nullptr;
}
