// The animation curve and sequence built-ins: finding curves and sequences by
// id, name or struct, creating and destroying them, new empty channels,
// points, tracks and keyframes, channel evaluation, the objects a sequence
// creates and instance overrides. The result is -1 until a built-in succeeds.
#include "runtime/builtins/layers/AnimCurveFunctions.h"

#include <cstring>
#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/world/Object.h"

namespace {

using namespace assetresults;

// Resolves script arguments to animation curves, channels and sequences, and returns them to
// script as structs, numbers or arrays. Most built-ins set a default number, check the argument
// count, resolve the argument through CurveArg, SequenceArg or StructOf, and replace the default
// only once every check has passed. Curves are looked up in g_AnimCurveManager and sequences in
// g_SequenceManager, so what a call finds depends on what those two hold at that moment. Script
// names reach these functions through the registration at the end.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    // The old value is released while its kind is still in place; once the kind is overwritten,
    // nothing would tell what the result used to hold.
    FREE_RValue(&result);
    result.flags = 0;
    // A null object becomes undefined instead of a struct with a null pointer, so a lookup that
    // finds nothing can be passed in directly.
    if (!obj) {
        result.kind = KIND_UNDEFINED;
        return;
    }
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

// Gives null both for a value of another kind and for a struct value with no object behind it, so
// callers need only one null test before they read m_kind.
ZVObjectBase* StructOf(const RValue* v) { return KIND_OF(v) == KIND_STRUCT ? v->pObj : nullptr; }

// A curve argument: a curve struct, or a curve reference or index checked
// against the table (a struct of another kind gives null).
CAnimCurve* CurveArg(RValue* args, int i) {
    if (KIND_OF(&args[i]) == KIND_STRUCT) {
        ZVObjectBase* obj = args[i].pObj;
        // The kind is tested before the cast because a struct value can hold an object of a
        // different class behind the same base pointer. A mismatch returns here and never falls
        // through to the id lookup.
        return obj && obj->m_kind == OBJECT_KIND_ANIMCURVE ? static_cast<CAnimCurve*>(obj) : nullptr;
    }
    // The table's size bounds the ids: a freed slot below it is no reason to
    // refuse the curves above it.
    const int32_t id = ZVGetRef(args, i, reftag::kAnimCurve, g_AnimCurveManager.TableSize(), nullptr, false, false);
    // An id within bounds can still find nothing, so callers test the returned pointer before
    // using it.
    return g_AnimCurveManager.GetCurveFromID(id);
}

CSequence* SequenceArg(RValue* args, int i) { return GetSequenceFromRValue(&args[i]); }

// A sequence has a separate object that represents it in script, found by the sequence's id. Null
// goes in and out unchanged, and SetStruct then turns it into undefined.
CSequenceObject* SequenceStruct(const CSequence* s) {
    return s ? g_SequenceManager.GetSequenceObject(s->m_id) : nullptr;
}

}  // namespace

// ---- curves -----------------------------------------------------------------------

void F_AnimcurveGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("animcurve_get() - requires a curve ID");
        return;
    }
    CAnimCurve* curve = CurveArg(args, 0);
    if (!curve) {
        ZVError("animcurve_get() - specified curve not valid");
        return;
    }
    // The result holds the very curve that was found, not a copy of it.
    SetStruct(result, curve);
}

// The kind of the second argument picks the search: a string is matched against channel names,
// anything else is read as an index. A name that is not found leaves -1 without an error, while an
// index out of range raises one.
void F_AnimcurveGetChannel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 2) {
        ZVError("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = nullptr;
    // The struct case is handled here instead of through CurveArg so that a wrong struct gets its
    // own message. Any other value is read as a plain integer id, without the reference check that
    // CurveArg makes.
    if (KIND_OF(&args[0]) == KIND_STRUCT) {
        ZVObjectBase* obj = args[0].pObj;
        if (!obj || obj->m_kind != OBJECT_KIND_ANIMCURVE) {
            ZVError("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
            return;
        }
        curve = static_cast<CAnimCurve*>(obj);
    } else {
        curve = g_AnimCurveManager.GetCurveFromID(ZVGetInt32(args, 0));
    }
    // An id that finds no curve is not an error here; the caller just gets -1.
    if (!curve) return;
    if (KIND_OF(&args[1]) == KIND_STRING) {
        const char* name = ZVGetString(args, 1);
        // Slots may be null and channels may have no name, and both are passed over. The
        // comparison is case-sensitive, and with duplicate names the first channel wins.
        for (CAnimCurveChannel* c : curve->channels)
            if (c && c->name && std::strcmp(c->name, name) == 0) {
                SetStruct(result, c);
                return;
            }
        return;
    }
    const int32_t index = ZVGetInt32(args, 1);
    // The size is cast to a signed type so that a negative index is not turned into a huge
    // unsigned one. With 3 channels, 0 to 2 pass, while -1 and 3 raise the error.
    if (index < 0 || index >= int32_t(curve->channels.size())) {
        ZVError("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    CAnimCurveChannel* channel = curve->channels[size_t(index)];
    // An index within range can still land on an empty slot, which must not be returned as a
    // channel.
    if (!channel) {
        ZVError("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    SetStruct(result, channel);
}

// Finds the first channel with the given name and returns its position, or leaves -1 without an
// error when no name matches.
void F_AnimcurveGetChannelIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 2) {
        ZVError("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve = CurveArg(args, 0);
    if (!curve) {
        ZVError("animcurve_get_channel_index() - specified curve not valid");
        return;
    }
    if (KIND_OF(&args[1]) != KIND_STRING) {
        ZVError("animcurve_get_channel_index() - second parameter should be a channel name");
        return;
    }
    const char* name = ZVGetString(args, 1);
    for (size_t i = 0; i < curve->channels.size(); ++i) {
        const CAnimCurveChannel* c = curve->channels[i];
        if (c && c->name && std::strcmp(c->name, name) == 0) {
            // Empty slots count towards the position, so the number can be used as the index in
            // animcurve_get_channel. With an empty slot followed by "x" and "y", asking for "y"
            // gives 2.
            SetNumber(result, double(i));
            return;
        }
    }
}

void F_AnimcurveChannelEvaluate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Unlike its neighbours this one starts from 0, so a failed evaluation yields 0 and not -1.
    SetNumber(result, 0);
    if (argc != 2) {
        ZVError("animcurve_channel_evaluate() - wrong number of arguments");
        return;
    }
    // Only a channel struct is accepted. A number or string comes back from StructOf as null and
    // meets the same error as a struct of the wrong kind.
    ZVObjectBase* obj = StructOf(&args[0]);
    if (!obj || obj->m_kind != OBJECT_KIND_ANIMCURVECHANNEL) {
        ZVError("animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    SetNumber(result, double(static_cast<CAnimCurveChannel*>(obj)->Evaluate(ZVGetFloat(args, 1))));
}

// Returns the new curve as a struct, not as an id. The argument count is not looked at.
void F_AnimcurveCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, -1);
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    if (!curve) {
        ZVError("animcurve_create() - could not create new curve");
        return;
    }
    SetStruct(result, curve);
}

void F_AnimcurveDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("animcurve_destroy() - requires a curve ID or object");
        return;
    }
    CAnimCurve* curve = CurveArg(args, 0);
    // This test comes first so that a curve from the game data gets the specific message. A null
    // curve skips it and is caught by the next test.
    if (curve && curve->fromGameData) {
        ZVError("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    // A struct can refer to a curve that the manager no longer lists, so a non-null pointer alone
    // is not enough to go on to FreeCurve.
    if (!curve || !g_AnimCurveManager.IsLiveCurve(curve)) {
        ZVError("animcurve_destroy() - specified curve not valid");
        return;
    }
    // The result stays -1 after a successful destroy too, so it does not tell success from
    // failure.
    g_AnimCurveManager.FreeCurve(curve);
}

// Answers 1 or 0 once the count is right; -1 is left only when the count is wrong.
void F_AnimcurveExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    if (KIND_OF(&args[0]) == KIND_STRUCT) {
        const ZVObjectBase* obj = args[0].pObj;
        // A struct of another kind answers 0 without raising, and the kind test guards the cast
        // that follows it.
        const bool live = obj && obj->m_kind == OBJECT_KIND_ANIMCURVE &&
                          g_AnimCurveManager.IsLiveCurve(static_cast<const CAnimCurve*>(obj));
        SetNumber(result, live ? 1 : 0);
        return;
    }
    const int32_t id = ZVGetRef(args, 0, reftag::kAnimCurve, g_AnimCurveManager.TableSize(), nullptr, true, true);
    SetNumber(result, AnimCurve_Exists(id) ? 1 : 0);
}

// The new channel belongs to no curve yet and is not entered in the curve manager here. The result
// value carries the only pointer to it.
void F_AnimcurveChannelNew(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetStruct(result, new CAnimCurveChannel());
}

// As with a new channel, the point is made on its own and attached to nothing here.
void F_AnimcurvePointNew(RValue& result, CInstance*, CInstance*, int, RValue*) { SetStruct(result, new CCurvePoint()); }

// ---- sequences --------------------------------------------------------------------

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, -1);
    CSequence* s = g_SequenceManager.GetNewSequence();
    if (!s) {
        ZVError("sequence_create() - could not create new sequence");
        return;
    }
    // The manager creates the sequence, but script receives the object that stands for it, fetched
    // by id.
    SetStruct(result, SequenceStruct(s));
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequence_destroy() - requires a sequence ID or object");
        return;
    }
    CSequence* s = SequenceArg(args, 0);
    // Tested before the null case so that a sequence from the game data gets its own message; the
    // leading null test keeps IsFromGameData from being asked about nothing.
    if (s && g_SequenceManager.IsFromGameData(s)) {
        ZVError("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    if (!s) {
        ZVError("sequence_destroy() - specified sequence not valid");
        return;
    }
    g_SequenceManager.FreeSequence(s);
}

void F_SequenceGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequence_get() - requires a sequence ID");
        return;
    }
    CSequence* s = SequenceArg(args, 0);
    if (!s) {
        ZVError("sequence_get() - specified sequence not valid");
        return;
    }
    // If the sequence has no script object, the result becomes undefined instead of keeping the
    // -1.
    SetStruct(result, SequenceStruct(s));
}

void F_SequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequence_exists() - requires a sequence ID or struct");
        return;
    }
    if (KIND_OF(&args[0]) == KIND_STRUCT) {
        const ZVObjectBase* obj = args[0].pObj;
        // The script object holds only the sequence's id, so the sequence is looked up again and
        // then tested for being live. The kind test must come first, because m_sequenceID exists
        // only in this class.
        const bool live = obj && obj->m_kind == OBJECT_KIND_SEQUENCE &&
                          g_SequenceManager.IsLiveSequence(g_SequenceManager.GetSequenceFromID(
                              static_cast<const CSequenceObject*>(obj)->m_sequenceID));
        SetNumber(result, live ? 1 : 0);
        return;
    }
    const int32_t id =
        ZVGetRef(args, 0, elementrefs::kSequenceRefTag, g_SequenceManager.SequenceCapacity(), nullptr, true, true);
    // For an id or reference, finding a sequence under it is the whole test; the separate live
    // check is made only for structs.
    SetNumber(result, g_SequenceManager.GetSequenceFromID(id) ? 1 : 0);
}

// The argument is a numeric track type. Types that Sequence_NewTrackObject does not support come
// back as null, which is turned into the error below.
void F_SequenceTrackNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequencetrack_new() - requires a type parameter");
        return;
    }
    CSequenceTrackObject* track = Sequence_NewTrackObject(ZVGetInt32(args, 0));
    if (!track) {
        ZVError("Unsupported track type");
        return;
    }
    SetStruct(result, track);
}

// Makes the keyframe container for a track type; the values a keyframe holds are separate objects
// made by F_SequenceKeyframeDataNew.
void F_SequenceKeyframeNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequencekeyframe_new() - requires a type parameter");
        return;
    }
    CKeyframeObject* k = Sequence_NewKeyframeObject(ZVGetInt32(args, 0));
    if (!k) {
        ZVError("Unsupported keyframe type");
        return;
    }
    SetStruct(result, k);
}

// Works as F_SequenceKeyframeNew does, but makes a CTrackKeyObject, not a CKeyframeObject.
void F_SequenceKeyframeDataNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequencekeyframedata_new() - requires a type parameter");
        return;
    }
    CTrackKeyObject* k = Sequence_NewKeyframeDataObject(ZVGetInt32(args, 0));
    if (!k) {
        ZVError("Unsupported keyframe type");
        return;
    }
    SetStruct(result, k);
}

void F_SequenceGetObjects(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) {
        ZVError("sequence_get_objects() - wrong number of arguments");
        return;
    }
    const CSequence* s = SequenceArg(args, 0);
    // A sequence that cannot be found leaves -1 without an error, so script must tell a number
    // from an array.
    if (!s) return;
    std::vector<int32_t> ids;
    // The ids are gathered first because the array is created at its final length. A sequence that
    // creates no objects gives an empty array, not -1.
    Sequence_GetObjectIDs(s, ids);
    RefDynamicArrayOfRValue* a = SetNewArray(result, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        RValue& e = a->m_items[i];
        e.flags = 0;
        e.kind = KIND_REF;
        // A reference keeps its tag in the upper 32 bits and the id in the lower 32, so object 5
        // becomes the object tag shifted up by 32 with 5 below it. The cast to uint32_t matters: a
        // negative id would otherwise be sign-extended and overwrite the tag.
        e.v64 = int64_t((uint64_t(reftag::kObject) << 32) | uint32_t(ids[i]));
    }
}

void F_SequenceInstanceOverrideObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 3) {
        ZVError("sequence_instance_override_object() - wrong number of arguments");
        return;
    }
    ZVObjectBase* obj = StructOf(&args[0]);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCEINSTANCE) {
        ZVError("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    auto* inst = static_cast<CSequenceInstance*>(obj);
    // The instance stores its sequence by id, so the sequence may no longer be found even though
    // the instance is valid. In that case nothing is overridden and no error is raised.
    const CSequence* s = g_SequenceManager.GetSequenceFromID(inst->m_sequence);
    if (!s) return;
    const int32_t object = ZVGetRef(args, 1, reftag::kObject, g_ObjectNumber, nullptr, false, false);
    const int32_t target = ZVGetInt32(args, 2);
    // The scope is a local that lives until the function returns, so the sequence pushed on it
    // stays there for the whole of SetupInstances.
    SeqStackScope scope;
    scope.Push(s);
    // The override is applied to the sequence's own tracks. The result is left at -1 in this case
    // as well.
    inst->SetupInstances(s->m_pTracks, object, target, -1);
}

// The number beside each function agrees with the count the function itself insists on where it
// checks argc, so the two have to be changed together.
void InitAnimCurveSequenceFunctions() {
    Function_Add("animcurve_get", F_AnimcurveGet, 1, false);
    Function_Add("animcurve_get_channel", F_AnimcurveGetChannel, 2, false);
    Function_Add("animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2, false);
    Function_Add("animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2, false);
    Function_Add("sequence_create", F_SequenceCreate, 0, false);
    Function_Add("sequence_destroy", F_SequenceDestroy, 1, false);
    Function_Add("sequence_get", F_SequenceGet, 1, false);
    Function_Add("sequence_exists", F_SequenceExists, 1, false);
    Function_Add("animcurve_create", F_AnimcurveCreate, 0, false);
    Function_Add("animcurve_destroy", F_AnimcurveDestroy, 1, false);
    Function_Add("animcurve_exists", F_AnimcurveExists, 1, false);
    Function_Add("animcurve_channel_new", F_AnimcurveChannelNew, 0, false);
    Function_Add("animcurve_point_new", F_AnimcurvePointNew, 0, false);
    Function_Add("sequence_keyframe_new", F_SequenceKeyframeNew, 1, false);
    Function_Add("sequence_keyframedata_new", F_SequenceKeyframeDataNew, 1, false);
    Function_Add("sequence_track_new", F_SequenceTrackNew, 1, false);
    Function_Add("sequence_get_objects", F_SequenceGetObjects, 1, false);
    Function_Add("sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3, false);
}
